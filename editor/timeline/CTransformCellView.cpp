/*
 * Passes a change of the row's triangle on to the document as the expanded state of the row's
 * node, then tells its own listeners.
 */
#include "editor/timeline/CTransformCellView.h"
#include "editor/document/RenderTree.h"
#include "editor/timeline/RowControls.h"
#include "framework/UReanimator.h"

CTransformCellView::CTransformCellView(LStream* stream) : CBaseControlView(stream) {}

CTransformCellView::~CTransformCellView() = default;

void CTransformCellView::FinishCreateSelf()
{
    CBaseControlView::FinishCreateSelf();
    mDisclosure = FindPaneByID('Flip');
    if (mDisclosure == nullptr)
        throw LException('nilP');
    UReanimator::LinkListenerToControls(this, this, 12110);
}

void CTransformCellView::ListenToMessage(MessageT message, void*)
{
    if (message != 'Flip')
        return;
    // The document changes before the broadcast, so a listener that asks it finds the new state.
    mRenderTree->SetNodeExpanded(mNodePath, mDisclosure->GetValue() != 0);
    BroadcastMessage('Flip', this);
}

void CTransformCellView::AdjustControl()
{
    RowControls::Indent(mIndent, mDepth, mTitlePane, mDisclosure);
}
