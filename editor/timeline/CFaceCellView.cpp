/*
 * Runs a channel's row by turning its buttons' messages into document changes. SetRenderTree loads
 * the button states from the node and must run before any message that uses mRenderTree. The
 * enable and track-effects toggles post actions, whereas the disclosure triangle sets the node's
 * expanded state directly and then broadcasts. Showing or hiding the options goes through
 * SetHeaderExpanded, whether asked for by 'expD' or by ExpandOptions.
 */
#include "editor/timeline/CFaceCellView.h"
#include "editor/controls/CBevelButton.h"
#include "editor/document/RenderTree.h"
#include "editor/timeline/CMediaBevelButton.h"
#include "editor/timeline/RowControls.h"
#include "editor/undo/TrackActions.h"
#include "framework/LButtonControls.h"
#include "framework/LCommander.h"
#include "framework/UReanimator.h"

using namespace RowControls;

CFaceCellView::CFaceCellView(LStream* stream) : CBaseControlView(stream) {}

CFaceCellView::~CFaceCellView() = default;

void CFaceCellView::FinishCreateSelf()
{
    CBaseControlView::FinishCreateSelf();
    mDisclosure = Require<LDisclosureTriangle>(*this, 'Flip');
    mMediaButton = Require<CMediaBevelButton>(*this, 'facM');
    mTrackEffectsButton = Require<CBevelButton>(*this, 'tfxC');
    mSourceButton = Require<CBevelButton>(*this, 'sSrc');
    mEnableButton = Require<CBevelButton>(*this, 'enbC');
    // The braced list needs one element type, hence the cast of the media button to its base
    // class.
    for (CBevelButton* button :
         {static_cast<CBevelButton*>(mMediaButton), mTrackEffectsButton, mSourceButton, mEnableButton})
        Flatten(*button, *this);
    UReanimator::LinkListenerToControls(this, this, 12120);
}

void CFaceCellView::SetRenderTree(RenderTree* document)
{
    // Null is refused before the base class or a button gets to use the document.
    CBaseControlView::SetRenderTree(ThrowIfNil(document));
    TrackArchitect& architect = document->GetArchitect();
    SetQuietly(*mEnableButton, architect.IsNodeRendered(mNodePath));
    SetQuietly(*mTrackEffectsButton, architect.TestNodeFlags(mNodePath, 0x08));
    ShowIf(*mDisclosure, document->CountChildrenAt(mNodePath) != 0);
    mMediaButton->SetMediaNode(document, this);
    mMediaButton->SelectCurrentMedia();
    // An expanded channel shows its media in a row of its own.
    ShowIf(*mMediaButton, !document->IsNodeExpanded(mNodePath));
}

void CFaceCellView::ListenToMessage(MessageT message, void* parameter)
{
    switch (message) {
    case 'Flip': {
        const bool expand = mDisclosure->GetValue() != 0;
        // The new state is stored before 'Flip' goes out, so a listener that asks the document
        // already finds the row expanded or collapsed.
        mRenderTree->SetNodeExpanded(mNodePath, expand);
        ShowIf(*mMediaButton, !expand);
        BroadcastMessage('Flip', this);
        break;
    }
    case 'enbC':
        LCommander::PostAnAction(
            new CTrackOnAction(mRenderTree->GetArchitect(), mNodePath, mEnableButton->GetValue() != 0));
        break;
    case 'tfxC':
        LCommander::PostAnAction(
            new CEffectsOnAction(mRenderTree->GetArchitect(), mNodePath, mTrackEffectsButton->GetValue() > 0));
        break;
    case 'sSrc':
        BroadcastPath(*this, 'pvSC', mNodePath);
        break;
    case 'expD':
        SetHeaderExpanded(ExpandValue(parameter));
        break;
    case 13:
        mMediaButton->SelectCurrentMedia();
        break;
    default:
        break;
    }
}

void CFaceCellView::SetHeaderExpanded(int16_t value)
{
    const bool expand = value == 1;
    ShowIf(*mSourceButton, expand);
    ShowIf(*mTrackEffectsButton, expand);
    // The shift is relative: the buttons move once, however often the options are shown.
    if (expand != mButtonsShifted)
        ShiftBy(expand ? -kOptionShift : kOptionShift, mEnableButton, mMediaButton);
    // Remembers which way the buttons now stand. Two calls with 1 shift by -kOptionShift once; a
    // later 0 shifts by +kOptionShift, back to the starting place.
    mButtonsShifted = expand;
}

void CFaceCellView::ExpandOptions()
{
    SetHeaderExpanded(1);
}

void CFaceCellView::AdjustControl()
{
    Indent(mIndent, mDepth, mTitlePane, mDisclosure);
}
