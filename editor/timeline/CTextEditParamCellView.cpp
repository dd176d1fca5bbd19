/*
 * Runs the name row of a numeric parameter. FinishCreateSelf finds the controls, then
 * SetRenderTree ties the cell to its node and the edit field to the cell, so the path must be set
 * before the document. After that the field reads its value through the cell, and the cell turns
 * messages from the triangle and the field into document changes and broadcasts.
 */
#include "editor/timeline/CTextEditParamCellView.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/KeyFrameShepherd.h"
#include "editor/document/ParamTree.h"
#include "editor/document/RenderTree.h"
#include "editor/timeline/RowControls.h"
#include "framework/LButtonControls.h"
#include "framework/UReanimator.h"

using namespace RowControls;

CTextEditParamCellView::CTextEditParamCellView(LStream* stream) : CBaseParamCellView(stream) {}

void CTextEditParamCellView::FinishCreateSelf()
{
    CBaseParamCellView::FinishCreateSelf();
    mDisclosure = Require<LDisclosureTriangle>(*this, 'Flip');
    mEditControl = Require<CParamEditControl>(*this, CParamEditControl::class_ID);
    UReanimator::LinkListenerToControls(this, this, kControlList);
    mEditControl->AddListener(this);
}

void CTextEditParamCellView::SetRenderTree(RenderTree* document)
{
    if (mNodePath.empty())
        throw LException('asrt');
    ThrowIfNil(document);
    CBaseParamCellView::SetRenderTree(document);
    auto* param = dynamic_cast<ParamNode*>(document->FindNodeByPath(mNodePath));
    if (param == nullptr)
        throw LException('nilP');
    // Stored before the field gets the cell, because GetCellParamCode returns -1 until then.
    mParamID = param->GetCode();
    mEditControl->SetCell(this);
    ShowIf(*mDisclosure, document->CountChildrenAt(mNodePath) != 0);
}

void CTextEditParamCellView::AdjustControl()
{
    Indent(mIndent, mDepth, mTitlePane, mDisclosure);
}

float CTextEditParamCellView::GetCurrentValue()
{
    if (mRenderTree == nullptr)
        return 0.0f;
    return mRenderTree->GetShepherd().GetParamValue(mNodePath, mParamID);
}

void CTextEditParamCellView::ListenToMessage(MessageT message, void*)
{
    switch (message) {
    case 'Flip':
        // The node changes before the broadcast: the window's handler asks the cell whether it is
        // expanded to choose between inserting and removing rows.
        mRenderTree->SetNodeExpanded(mNodePath, mDisclosure->GetValue() != 0);
        BroadcastMessage('Flip', this);
        break;
    case CStaticEditField::msg_TargetOffDuty:
        BroadcastMessage(CStaticEditField::msg_TargetOffDuty, nullptr);
        break;
    case msg_KeyFramesRestored:
        // Undo and Redo only say that the list was restored; the field does not hear that itself.
        if (mEditControl->GetCell() != nullptr)
            mEditControl->UpdateValue();
        break;
    default:
        break;
    }
}
