/*
 * Runs the controls of a mask row: it turns their messages into document changes or into
 * broadcasts for its own listeners. FinishCreateSelf has to come first, because SetRenderTree and
 * SetOptionsShown use the button pointers it fetches without checking them. SetRenderTree then
 * sets the controls from the node at mNodePath.
 */
#include "editor/timeline/CMaskControlView.h"
#include "editor/controls/CBevelButton.h"
#include "editor/document/RenderTree.h"
#include "editor/timeline/RowControls.h"
#include "editor/undo/TrackActions.h"
#include "framework/LButtonControls.h"
#include "framework/LCommander.h"
#include "framework/UReanimator.h"

using namespace RowControls;

CMaskControlView::CMaskControlView(LStream* stream) : CBaseControlView(stream) {}

CMaskControlView::~CMaskControlView() = default;

void CMaskControlView::FinishCreateSelf()
{
    CBaseControlView::FinishCreateSelf();
    // Checked before any listener is linked, so a view without its triangle fails early.
    if (FindPaneByID('Flip') == nullptr)
        throw LException('nilP');
    UReanimator::LinkListenerToControls(this, this, 12120);
    mDisclosure = Require<LDisclosureTriangle>(*this, 'Flip');
    mSourceButton = Require<CBevelButton>(*this, 'sSrc');
    mEnableButton = Require<CBevelButton>(*this, 'enbC');
    Flatten(*mEnableButton, *this);
    Flatten(*mSourceButton, *this);
    UReanimator::LinkListenerToControls(this, this, 12180);
}

// A null document throws before the base class sees it. The triangle is shown only for a node that
// has children.
void CMaskControlView::SetRenderTree(RenderTree* document)
{
    CBaseControlView::SetRenderTree(ThrowIfNil(document));
    SetQuietly(*mEnableButton, document->GetArchitect().IsNodeRendered(mNodePath));
    ShowIf(*mDisclosure, document->CountChildrenAt(mNodePath) != 0);
}

void CMaskControlView::ListenToMessage(MessageT message, void* parameter)
{
    switch (message) {
    case 'Flip':
        mRenderTree->SetNodeExpanded(mNodePath, mDisclosure->GetValue() != 0);
        BroadcastMessage('Flip', this);
        break;
    case 'expD':
        SetOptionsShown(ExpandValue(parameter));
        break;
    // The button already holds its new value here, so the action is given the state to reach, not
    // a request to flip.
    case 'enbC':
        LCommander::PostAnAction(
            new CTrackOnAction(mRenderTree->GetArchitect(), mNodePath, mEnableButton->GetValue() != 0));
        break;
    case 'sSrc':
        BroadcastPath(*this, 'pvSC', mNodePath);
        break;
    case 'TofD':
        BroadcastMessage('TofD', nullptr);
        break;
    default:
        break;
    }
}

void CMaskControlView::SetOptionsShown(int16_t value)
{
    // Values 1, 1, 0 in turn shift the toggle by -kOptionShift, not at all, and by +kOptionShift,
    // which brings it back to where it began.
    const bool shown = value == 1;
    ShowIf(*mSourceButton, shown);
    // The shift is relative: the toggle moves once, however often the options are shown.
    if (shown != mButtonsShifted)
        ShiftBy(shown ? -kOptionShift : kOptionShift, mEnableButton);
    mButtonsShifted = shown;
}

void CMaskControlView::ExpandOptions()
{
    SetOptionsShown(1);
}

void CMaskControlView::AdjustControl()
{
    Indent(mIndent, mDepth, mTitlePane, mDisclosure);
}
