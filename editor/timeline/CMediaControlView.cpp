/*
 * Runs the controls of a media row, with the popup button doing the media work itself.
 * FinishCreateSelf fetches the three buttons, and the other methods rely on them being there.
 * SetRenderTree binds the popup to this row and sets the controls from the node, after which
 * ListenToMessage posts actions, broadcasts the source request or marks the current media again.
 */
#include "editor/timeline/CMediaControlView.h"
#include "editor/controls/CBevelButton.h"
#include "editor/document/RenderTree.h"
#include "editor/timeline/CMediaBevelButton.h"
#include "editor/timeline/RowControls.h"
#include "editor/undo/TrackActions.h"
#include "framework/LCommander.h"
#include "framework/UReanimator.h"

using namespace RowControls;

CMediaControlView::CMediaControlView(LStream* stream) : CBaseControlView(stream) {}

CMediaControlView::~CMediaControlView() = default;

void CMediaControlView::FinishCreateSelf()
{
    CBaseControlView::FinishCreateSelf();
    mMediaButton = Require<CMediaBevelButton>(*this, 'facM');
    mEnableButton = Require<CBevelButton>(*this, 'enbC');
    mSourceButton = Require<CBevelButton>(*this, 'sSrc');
    // The cast gives the braced list a single element type; with two pointer types the loop would
    // not compile.
    for (CBevelButton* button : {static_cast<CBevelButton*>(mMediaButton), mEnableButton, mSourceButton})
        Flatten(*button, *this);
    UReanimator::LinkListenerToControls(this, this, 12190);
}

void CMediaControlView::SetRenderTree(RenderTree* document)
{
    CBaseControlView::SetRenderTree(ThrowIfNil(document));
    SetQuietly(*mEnableButton, document->GetArchitect().IsNodeRendered(mNodePath));
    mMediaButton->SetMediaNode(document, this);
    // Must follow the binding, since the popup finds its media through the document and row set
    // there.
    mMediaButton->SelectCurrentMedia();
}

void CMediaControlView::ListenToMessage(MessageT message, void* parameter)
{
    switch (message) {
    case 'enbC':
        LCommander::PostAnAction(
            new CTrackOnAction(mRenderTree->GetArchitect(), mNodePath, mEnableButton->GetValue() != 0));
        break;
    case 'expD':
        SetOptionsShown(ExpandValue(parameter));
        break;
    // Only the marked item is brought up to date; no action is posted.
    case 13:
        mMediaButton->SelectCurrentMedia();
        break;
    case 'sSrc':
        BroadcastPath(*this, 'pvSC', mNodePath);
        break;
    default:
        break;
    }
}

void CMediaControlView::SetOptionsShown(int16_t value)
{
    // Values 1, 1, 0 move the two buttons left once, leave them, then move them back by the same
    // amount.
    const bool shown = value == 1;
    // The shift is relative: the buttons move once, however often the options are shown.
    if (shown != mButtonsShifted)
        ShiftBy(shown ? -kOptionShift : kOptionShift, mEnableButton, mMediaButton);
    mButtonsShifted = shown;
    ShowIf(*mSourceButton, shown);
}

void CMediaControlView::ExpandOptions()
{
    SetOptionsShown(1);
}

void CMediaControlView::AdjustControl()
{
    // The media row has no triangle: only its title is indented.
    Indent(mIndent, mDepth, mTitlePane, nullptr);
}
