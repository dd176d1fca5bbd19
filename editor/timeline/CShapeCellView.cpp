/*
 * Runs the header row of a track: its name, disclosure triangle, shape menu and option buttons.
 * The render tree holds the state; SetRenderTree and message 8 copy it into the controls. In the
 * other direction, a control's message arrives in ListenToMessage, which posts an action for the
 * shape and the on/off options and changes the tree directly for the disclosure. Which buttons
 * show depends on three things together: whether the header is expanded, whether the node is
 * collapsed, and whether the shape has several faces.
 */
#include "editor/timeline/CShapeCellView.h"
#include "editor/controls/CBevelButton.h"
#include "editor/controls/CBevelButtonImp.h"
#include "editor/document/RenderTree.h"
#include "editor/timeline/CMediaBevelButton.h"
#include "editor/timeline/RowControls.h"
#include "editor/undo/TrackActions.h"
#include "framework/LButtonControls.h"
#include "framework/LCommander.h"
#include "framework/UReanimator.h"
#include "port/QuestionBox.h"
#include <cstring>

using namespace RowControls;

CShapeCellView::CShapeCellView(LStream* stream) : CBaseControlView(stream)
{
    // A darker body marks the track headers among the other rows.
    FloatToRGBColor(&mFillColor, 0.61f, 0.61f, 0.61f);
    FloatToRGBColor(&mLightColor, 0.87f, 0.87f, 0.87f);
    FloatToRGBColor(&mDarkColor, 0.48f, 0.48f, 0.48f);
}

CShapeCellView::~CShapeCellView() = default;

void CShapeCellView::FinishCreateSelf()
{
    mNameField = FindPaneByID('Titl');
    if (mNameField == nullptr)
        throw LException('nilP');
    mEnableButton = Require<CBevelButton>(*this, 'enbC');
    mTrackEffectsButton = Require<CBevelButton>(*this, 'tfxC');
    mSourceButton = Require<CBevelButton>(*this, 'sSrc');
    mMultiChannelButton = Require<CBevelButton>(*this, 'mltI');
    mShapeMenuButton = Require<CBevelButton>(*this, 'shpM');
    mDisclosure = Require<LDisclosureTriangle>(*this, 'Flip');
    mMediaButton = Require<CMediaBevelButton>(*this, 'facM');

    // The cast gives the braced list a single element type; without it the loop would not compile.
    for (CBevelButton* button : {mEnableButton, mTrackEffectsButton, mSourceButton, mMultiChannelButton,
                                 mShapeMenuButton, static_cast<CBevelButton*>(mMediaButton)})
        Flatten(*button, *this);
    if (auto* imp = dynamic_cast<CBevelButtonImp*>(mShapeMenuButton->GetControlImp()))
        imp->SetContentBaseID(kShapeImageOffset);

    UReanimator::LinkListenerToControls(this, this, 12100);
    // The name pane is required, but it need not be an editable field; just that kind is listened
    // to.
    if (auto* field = dynamic_cast<CStaticEditField*>(mNameField))
        field->AddListener(this);
}

// The name's width depends on where the shape menu button lies, so it is fitted again after the
// base class has adapted the row.
void CShapeCellView::AdaptToNewSurroundings()
{
    CBaseControlView::AdaptToNewSurroundings();
    FitNameField();
}

bool CShapeCellView::HasSeveralFaces() const
{
    return mRenderTree->GetArchitect().ShapeHasSeveralFaces(mNodePath);
}

bool CShapeCellView::IsCollapsed() const
{
    return !mRenderTree->IsNodeExpanded(mNodePath);
}

// The media button needs all three: a collapsed node, a shape with one face and an expanded
// header. With several faces the multi-channel button is shown instead.
void CShapeCellView::ShowMediaButtonIfRoom()
{
    ShowIf(*mMediaButton, IsCollapsed() && !HasSeveralFaces() && mHeaderExpanded);
}

void CShapeCellView::SetRenderTree(RenderTree* document)
{
    // Must come first: the face and collapse tests below read the tree through mRenderTree.
    CBaseControlView::SetRenderTree(ThrowIfNil(document));
    if (auto* field = dynamic_cast<CStaticEditField*>(mNameField))
        field->ownerView = this;
    TrackArchitect& architect = document->GetArchitect();
    SelectShapeMenuItem(architect.GetTrackState(mNodePath));
    SetQuietly(*mEnableButton, architect.IsNodeRendered(mNodePath));
    SetQuietly(*mTrackEffectsButton, architect.TestNodeFlags(mNodePath, 0x08));
    SetQuietly(*mMultiChannelButton, architect.IsMultiChannel(mNodePath));
    // This can only hide the button. Showing it is left to SetHeaderExpanded and message 8, which
    // also take the header's state into account.
    if (!HasSeveralFaces())
        mMultiChannelButton->Hide();
    ShowMediaButtonIfRoom();
    mMediaButton->SetMediaNode(document, this);
    mMediaButton->SelectCurrentMedia();
    ShowIf(*mDisclosure, document->CountChildrenAt(mNodePath) != 0);
    if (IsVisible())
        Refresh();
}

// Turns a shape kind into its menu command and then into an item; the 'shpM' case goes the
// opposite way. A kind without an item clears the choice, so the menu does not keep showing the
// previous shape.
void CShapeCellView::SelectShapeMenuItem(uint8_t kind)
{
    const int16_t item = mShapeMenuButton->MenuItemForCommand(int16_t(kind + kFirstShapeCommand));
    if (item >= 1)
        mShapeMenuButton->SetMenuItem(item, false);
    else
        mShapeMenuButton->ClearMenuItem();
}

// The button already has its new value when its message arrives, so the action is built from that
// value and not from its opposite.
void CShapeCellView::PostOption(MessageT message)
{
    TrackArchitect& architect = mRenderTree->GetArchitect();
    switch (message) {
    case 'enbC':
        LCommander::PostAnAction(new CTrackOnAction(architect, mNodePath, mEnableButton->GetValue() != 0));
        break;
    case 'tfxC':
        LCommander::PostAnAction(new CEffectsOnAction(architect, mNodePath, mTrackEffectsButton->GetValue() > 0));
        break;
    case 'mltI':
        LCommander::PostAnAction(
            new CMultiChannelOnAction(architect, mNodePath, mMultiChannelButton->GetValue() > 0));
        break;
    default:
        break;
    }
}

void CShapeCellView::ListenToMessage(MessageT message, void* parameter)
{
    switch (message) {
    case 'Flip':
        // The broadcast below can bring 'Flip' back to this cell; the flag stops that from
        // toggling and broadcasting again. It is reset on an exception too, or the triangle would
        // stay dead.
        if (mInFlipBroadcast)
            return;
        // The tree is changed before the broadcast, so listeners that rebuild rows see the new
        // state.
        mRenderTree->SetNodeExpanded(mNodePath, mDisclosure->GetValue() != 0);
        mInFlipBroadcast = true;
        try {
            BroadcastMessage('Flip', this);
        } catch (...) {
            mInFlipBroadcast = false;
            throw;
        }
        mInFlipBroadcast = false;
        // Collapsing or expanding changes one of the three conditions for the media button, so it
        // is checked again.
        ShowMediaButtonIfRoom();
        break;
    case 'shpM': {
        const int16_t command = mShapeMenuButton->CommandForMenuItem(mShapeMenuButton->GetCurrentMenuItem());
        // Every item carries a shape command; the current shape chosen again still posts.
        if (command >= kFirstShapeCommand)
            LCommander::PostAnAction(new CChangeTrackAction(mRenderTree->GetArchitect(), mNodePath,
                                                            int16_t(uint8_t(command - kFirstShapeCommand))));
        break;
    }
    case 'enbC':
    case 'tfxC':
    case 'mltI':
        PostOption(message);
        break;
    case 'sSrc':
        BroadcastPath(*this, 'pvSC', mNodePath);
        break;
    case 'expD':
        SetHeaderExpanded(ExpandValue(parameter));
        break;
    // Brings the controls in line with the tree after the shape may have changed, including which
    // of the two buttons that depend on the number of faces is shown.
    case 8: {
        TrackArchitect& architect = mRenderTree->GetArchitect();
        SelectShapeMenuItem(architect.GetTrackState(mNodePath));
        // Silenced while its value is set from the tree: a broadcast would come back as 'mltI' and
        // post an action for a change the user did not make.
        mMultiChannelButton->StopBroadcasting();
        if (mHeaderExpanded && HasSeveralFaces()) {
            mMediaButton->Hide();
            // Lets the hidden button's area be redrawn before the other button appears; the same
            // step follows in the other branch.
            UpdatePort();
            mMultiChannelButton->Show();
        } else {
            mMultiChannelButton->Hide();
            UpdatePort();
            if (IsCollapsed() && mHeaderExpanded)
                mMediaButton->Show();
        }
        mMultiChannelButton->SetValue(architect.IsMultiChannel(mNodePath));
        mMultiChannelButton->StartBroadcasting();
        Refresh();
        break;
    }
    case 13:
        mMediaButton->SelectCurrentMedia();
        break;
    case 'TofD':
        BroadcastMessage('TofD', nullptr);
        break;
    default:
        break;
    }
}

// The value 1 shows the option buttons and anything else hides them. Showing them also moves the
// shape menu and enable buttons left by kOptionShift, and hiding moves them back.
void CShapeCellView::SetHeaderExpanded(int16_t value)
{
    if (value == 1) {
        const bool several = HasSeveralFaces();
        ShowIf(*mMultiChannelButton, several);
        if (several)
            mMediaButton->Hide();
        else
            ShowIf(*mMediaButton, IsCollapsed());
        mSourceButton->Show();
        mTrackEffectsButton->Show();
        // The shift is relative: the buttons move once, however often the options are shown.
        if (!mButtonsShifted)
            ShiftBy(-kOptionShift, mShapeMenuButton, mEnableButton);
        mButtonsShifted = true;
        mHeaderExpanded = true;
    } else {
        mSourceButton->Hide();
        mMultiChannelButton->Hide();
        mTrackEffectsButton->Hide();
        mMediaButton->Hide();
        // The buttons move back only if they were moved before, so hiding twice in a row does not
        // push them too far right.
        if (mButtonsShifted)
            ShiftBy(kOptionShift, mShapeMenuButton, mEnableButton);
        mButtonsShifted = false;
        mHeaderExpanded = false;
    }
    // Comes after the shift, because the name's width is measured up to the shape menu button's
    // current place.
    FitNameField();
}

void CShapeCellView::ExpandOptions()
{
    SetHeaderExpanded(1);
}

// The name takes the room up to the shape menu button, less kNameGap: from 60 to a button at 200
// that is 140 minus the gap. When the button lies too close, the width is 0 rather than negative.
void CShapeCellView::FitNameField()
{
    if (mNameField == nullptr || mShapeMenuButton == nullptr)
        return;
    SPoint32 name, menu;
    mNameField->GetFrameLocation(name);
    mShapeMenuButton->GetFrameLocation(menu);
    SDimension16 size;
    mNameField->GetFrameSize(size);
    const int32_t width = menu.h - name.h - kNameGap;
    mNameField->ResizeFrameTo(int16_t(width > 0 ? width : 0), size.height, true);
}

void CShapeCellView::AdjustControl()
{
    Indent(mIndent, mDepth, mNameField, mDisclosure);
}

uint8_t CShapeCellView::FindHitPart(Point portPoint)
{
    return RowControls::FindHitPartBesideName(*this, portPoint, mNameField);
}

// Uses the row's own hit test, so the area that starts a drag is exactly the one that selects the
// row.
bool CShapeCellView::CanDragTrack(Point portPoint)
{
    return FindHitPart(portPoint) == hitPart_Select;
}

void CShapeCellView::SetCellTitle(ConstStr255Param title)
{
    RowControls::SetNameTitle(mNameField, title);
}

StringPtr CShapeCellView::GetCellTitle(Str255 out)
{
    return RowControls::GetNameTitle(mNameField, out);
}

void CShapeCellView::BeginTitleEdit()
{
    RowControls::BeginNameEdit(mNameField);
}

// Starts from the row's body colour, which remains the answer if GetForeAndBackColors leaves the
// value untouched.
RGBColor CShapeCellView::GetNameBackground() const
{
    RGBColor back = mFillColor;
    GetForeAndBackColors(nullptr, &back);
    return back;
}
