/*
 * Runs a filter track's header row: the menu button changes the filter, the toggle switches the
 * track on or off, and the triangle expands the node. The first two post actions; expansion is
 * written straight to the document and then broadcast. FinishCreateSelf must have found the
 * controls before SetRenderTree loads their states, and the messages need the document that
 * SetRenderTree supplies.
 */
#include "editor/timeline/CFilterCellView.h"
#include "editor/controls/CBevelButton.h"
#include "editor/document/RenderTree.h"
#include "editor/timeline/FilterMenuHandle.h"
#include "editor/timeline/RowControls.h"
#include "editor/undo/TrackActions.h"
#include "framework/LCommander.h"
#include "framework/UReanimator.h"
#include "port/QuestionBox.h"

using namespace RowControls;

CFilterCellView::CFilterCellView(LStream* stream) : CBaseControlView(stream)
{
    FloatToRGBColor(&mFillColor, 0.61f, 0.61f, 0.61f);
    FloatToRGBColor(&mLightColor, 0.87f, 0.87f, 0.87f);
    FloatToRGBColor(&mDarkColor, 0.48f, 0.48f, 0.48f);
}

CFilterCellView::~CFilterCellView() = default;

void CFilterCellView::FinishCreateSelf()
{
    CBaseControlView::FinishCreateSelf();
    // Kept as a plain LPane, as only its value and visibility are used; a missing triangle still
    // stops the creation here.
    mDisclosure = FindPaneByID('Flip');
    if (mDisclosure == nullptr)
        throw LException('nilP');
    mEnableButton = Require<CBevelButton>(*this, 'enbC');
    mFilterMenuButton = Require<CBevelButton>(*this, 'filM');
    // The application's menu is shared by every filter row: never the button's to dispose of.
    if (MenuHandle filters = GetFilterMenuHandle())
        mFilterMenuButton->SetMacMenuH(filters, false);
    Flatten(*mEnableButton, *this);
    Flatten(*mFilterMenuButton, *this);
    UReanimator::LinkListenerToControls(this, this, 12130);
}

void CFilterCellView::SetRenderTree(RenderTree* document)
{
    CBaseControlView::SetRenderTree(ThrowIfNil(document));
    SetQuietly(*mEnableButton, document->GetArchitect().IsNodeRendered(mNodePath));
    ShowIf(*mDisclosure, document->CountChildrenAt(mNodePath) != 0);
    mFilterMenuButton->ClearMenuItem();
}

void CFilterCellView::ListenToMessage(MessageT message, void* parameter)
{
    switch (message) {
    case 'Flip':
        // Stored before the broadcast, so listeners that ask the document see the new state.
        mRenderTree->SetNodeExpanded(mNodePath, mDisclosure->GetValue() != 0);
        BroadcastMessage('Flip', this);
        break;
    case 'filM': {
        const int16_t command = mFilterMenuButton->GetChosenCommand();
        // Commands below 2000 name no filter and are ignored. Command 2005 gives filter 5; the
        // cast to uint8_t keeps the number within 0 to 255.
        if (command >= kFirstFilterCommand)
            LCommander::PostAnAction(new CChangeTrackAction(mRenderTree->GetArchitect(), mNodePath,
                                                            int16_t(uint8_t(command - kFirstFilterCommand))));
        break;
    }
    case 'enbC':
        LCommander::PostAnAction(
            new CTrackOnAction(mRenderTree->GetArchitect(), mNodePath, mEnableButton->GetValue() != 0));
        break;
    case 'expD':
        SetHeaderExpanded(ExpandValue(parameter));
        break;
    case 8: {
        // The name is read again from the document, so the title follows the node's present name.
        Str255 name;
        mRenderTree->GetNodeNameAt(mNodePath, name);
        SetCellTitle(name);
        break;
    }
    default:
        break;
    }
}

void CFilterCellView::SetHeaderExpanded(int16_t value)
{
    const bool expand = value == 1;
    // The shift is relative, so it is made only when the state changes; a second 1 in a row would
    // otherwise move the buttons further left.
    if (expand != mButtonsShifted)
        ShiftBy(expand ? -kOptionShift : kOptionShift, mFilterMenuButton, mEnableButton);
    mButtonsShifted = expand;
}

void CFilterCellView::ExpandOptions()
{
    SetHeaderExpanded(1);
}

// A drag may start only where a press would select the row, which leaves presses on other parts to
// their own handling.
bool CFilterCellView::CanDragTrack(Point portPoint)
{
    return FindHitPart(portPoint) == hitPart_Select;
}

void CFilterCellView::AdjustControl()
{
    Indent(mIndent, mDepth, mTitlePane, mDisclosure);
}
