/*
 * Runs the header cell of a 3D container row. FinishCreateSelf finds the controls and links them
 * to this listener, and SetRenderTree then loads their state from the document for the node path
 * already assigned. Clicks come back through ListenToMessage, which changes the document, posts an
 * action or passes a message on. The name's width depends on the icon's position, so it is laid
 * out again when the surroundings, the document or the wide layout change.
 */
#include "editor/timeline/C3DContainerControlView.h"
#include "editor/controls/CBevelButton.h"
#include "editor/document/RenderTree.h"
#include "editor/timeline/RowControls.h"
#include "editor/undo/TrackActions.h"
#include "framework/LButtonControls.h"
#include "framework/LCommander.h"
#include "framework/LGraphicControls.h"
#include "framework/UReanimator.h"
#include "port/QuestionBox.h"
#include <cstring>

using namespace RowControls;

C3DContainerControlView::C3DContainerControlView(LStream* stream) : CBaseControlView(stream)
{
    // The base constructor has already set its own greys; these three replace them, while the
    // indent and selection colours stay.
    FloatToRGBColor(&mFillColor, 0.61f, 0.61f, 0.61f);
    FloatToRGBColor(&mLightColor, 0.87f, 0.87f, 0.87f);
    FloatToRGBColor(&mDarkColor, 0.48f, 0.48f, 0.48f);
}

C3DContainerControlView::~C3DContainerControlView() = default;

// The base version is not called, so mTitlePane stays null and the title methods below work on
// mNameField instead.
void C3DContainerControlView::FinishCreateSelf()
{
    mNameField = FindPaneByID('Titl');
    if (mNameField == nullptr || FindPaneByID('Flip') == nullptr)
        throw LException('nilP');
    // The channel row's list: what this cell does not hold ('facM') is skipped.
    UReanimator::LinkListenerToControls(this, this, 12120);
    mIcon = Require<LIconControl>(*this, '3DIc');
    mDisclosure = Require<LDisclosureTriangle>(*this, 'Flip');
    mTrackEffectsButton = Require<CBevelButton>(*this, 'tfxC');
    mSourceButton = Require<CBevelButton>(*this, 'sSrc');
    mEnableButton = Require<CBevelButton>(*this, 'enbC');
    for (CBevelButton* button : {mTrackEffectsButton, mSourceButton, mEnableButton})
        Flatten(*button, *this);
    UReanimator::LinkListenerToControls(this, this, 12170);
    // The name field is listened to only when it is a CStaticEditField; a plain pane still serves
    // as a name.
    if (auto* field = dynamic_cast<CStaticEditField*>(mNameField))
        field->AddListener(this);
}

void C3DContainerControlView::AdaptToNewSurroundings()
{
    CBaseControlView::AdaptToNewSurroundings();
    LayOutTitle();
}

void C3DContainerControlView::SetRenderTree(RenderTree* document)
{
    CBaseControlView::SetRenderTree(ThrowIfNil(document));
    if (auto* field = dynamic_cast<CStaticEditField*>(mNameField))
        field->ownerView = this;
    // The toggles take their state from the node here. A broadcast would return as 'enbC' or
    // 'tfxC' and post an action nobody asked for, which is why they are set with SetQuietly.
    TrackArchitect& architect = document->GetArchitect();
    SetQuietly(*mEnableButton, architect.IsNodeRendered(mNodePath));
    SetQuietly(*mTrackEffectsButton, architect.TestNodeFlags(mNodePath, 0x08));
    LayOutTitle();
    // A container without children has nothing to expand, so its triangle is hidden.
    ShowIf(*mDisclosure, document->CountChildrenAt(mNodePath) != 0);
}

void C3DContainerControlView::LayOutTitle()
{
    // Either pane is null until FinishCreateSelf has found it, and a layout asked for earlier does
    // nothing.
    if (mNameField == nullptr || mIcon == nullptr)
        return;
    SPoint32 name, icon;
    mNameField->GetFrameLocation(name);
    mIcon->GetFrameLocation(icon);
    SDimension16 size;
    mNameField->GetFrameSize(size);
    // With the name at 40, the icon at 120 and a gap of 5, the width is 75. An icon too far left
    // would give a negative width, which becomes 0.
    const int32_t width = icon.h - name.h - kNameGap;
    mNameField->ResizeFrameTo(int16_t(width > 0 ? width : 0), size.height, true);
}

void C3DContainerControlView::SetWideLayout(int16_t value)
{
    const bool wide = value == 1;
    ShowIf(*mSourceButton, wide);
    ShowIf(*mTrackEffectsButton, wide);
    // The shift is relative: the buttons move once, however often the layout is asked for.
    if (wide != mButtonsShifted)
        ShiftBy(wide ? -kOptionShift : kOptionShift, mEnableButton, mIcon);
    // Asking for the wide layout twice shifts once, and the narrow one then undoes exactly that
    // shift. The title is laid out afterwards because the icon has moved.
    mButtonsShifted = wide;
    LayOutTitle();
}

void C3DContainerControlView::ExpandOptions()
{
    SetWideLayout(1);
}

void C3DContainerControlView::ListenToMessage(MessageT message, void* parameter)
{
    switch (message) {
    case 'Flip':
        // The expanded state is the document's, not an undo step.
        mRenderTree->SetNodeExpanded(mNodePath, mDisclosure->GetValue() != 0);
        // The document already holds the new state when listeners hear of it, so they can read it
        // through IsExpanded.
        BroadcastMessage('Flip', this);
        break;
    case 'expD':
        SetWideLayout(ExpandValue(parameter));
        break;
    case 'enbC':
        // The toggle's new value goes into an action; the document is not changed directly here.
        LCommander::PostAnAction(
            new CTrackOnAction(mRenderTree->GetArchitect(), mNodePath, mEnableButton->GetValue() != 0));
        break;
    case 'tfxC':
        LCommander::PostAnAction(
            new CEffectsOnAction(mRenderTree->GetArchitect(), mNodePath, mTrackEffectsButton->GetValue() > 0));
        break;
    case 'sSrc':
        // The source button changes nothing in this cell: it only sends the node's path out as
        // 'pvSC'.
        BroadcastPath(*this, 'pvSC', mNodePath);
        break;
    case 'TofD':
        BroadcastMessage('TofD', nullptr);
        break;
    default:
        break;
    }
}

uint8_t C3DContainerControlView::FindHitPart(Point portPoint)
{
    // The name is passed explicitly, since the base's own test compares against mTitlePane, which
    // is null here.
    return RowControls::FindHitPartBesideName(*this, portPoint, mNameField);
}

bool C3DContainerControlView::CanDragTrack(Point portPoint)
{
    return FindHitPart(portPoint) == hitPart_Select;
}

void C3DContainerControlView::SetCellTitle(ConstStr255Param title)
{
    RowControls::SetNameTitle(mNameField, title);
}

StringPtr C3DContainerControlView::GetCellTitle(Str255 out)
{
    return RowControls::GetNameTitle(mNameField, out);
}

void C3DContainerControlView::BeginTitleEdit()
{
    RowControls::BeginNameEdit(mNameField);
}

void C3DContainerControlView::AdjustControl()
{
    // Uses only the depth and the panes, so it can run from SetNodePath before a document is set.
    Indent(mIndent, mDepth, mNameField, mDisclosure);
}

RGBColor C3DContainerControlView::GetNameBackground() const
{
    // With a document set, the call replaces this with the row's selected or normal fill, so the
    // name matches the row behind it.
    RGBColor back = mFillColor;
    GetForeAndBackColors(nullptr, &back);
    return back;
}
