/*
 * Finds the window's panes, ties them to a document, its preferences and the player, and turns
 * controls, menu commands and mouse tools into calls on the picture and gray panes. SetPreviewNode
 * attaches the document, stores node and path, and ends in Relayout, which later scale and size
 * changes also use. The scale popup holds the current scale, so it must be set before a layout
 * reads it. Preference changes made here come back through ListenToMessage, which then updates the
 * controls. When a document message leaves the shown node unreachable, deletion waits for a later
 * turn of the event loop.
 */
#include "editor/preview/CPreviewWindow.h"
#include "base/EditorHost.h"
#include "editor/controls/CBevelButton.h"
#include "editor/controls/CScrollerView.h"
#include "editor/controls/TimelineCursors.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/KeyFrameShepherd.h"
#include "editor/document/RenderTree.h"
#include "editor/document/TrackArchitect.h"
#include "editor/fields/CTimeCodeControl.h"
#include "editor/preview/CPicturePreview.h"
#include "editor/preview/CPreviewGrayPane.h"
#include "editor/preview/HandTracker.h"
#include "editor/tools/CToolWindow.h"
#include "engine/RenderTreeNode.h"
#include "framework/LBevelButton.h"
#include "framework/LGABevelButtonImp.h"
#include "framework/LScrollerView.h"
#include "framework/UDesktop.h"
#include "framework/UReanimator.h"
#include "port/LException.h"
#include "port/Menus.h"
#include "port/QuestionBox.h"
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr PaneIDT kScroller = 'pvuS';
constexpr PaneIDT kMonitorButton = 'pvxm';
constexpr int16_t kListenedControls = 2;  // RidL 2

// Popup commands are a base plus the stored value, so subtracting the base gives the value back:
// channel command 3902 stands for channel 2.
constexpr int32_t kQualityFirst = 3700;
constexpr int32_t kResolutionBase = 3800;
constexpr int32_t kChannelFirst = 3900, kChannelLast = 3904;
constexpr int32_t kScaleFirst = 4000, kScaleHalf = 4003, kScaleLast = 4008;
constexpr int32_t kShowShape = 4100, kShowMotionPath = 4101, kShowPositionPoint = 4103;
constexpr int32_t kToggleMark = 1045, kPreviewToRam = 1053;
constexpr int32_t kMarkNone = 1063, kMarkTitleSafe = 1064, kMarkGrid = 1065;

// Menu positions, not commands, and in another order: the motion path is command 4101 but item 3,
// the position point command 4103 but item 2.
constexpr int16_t kShapeItem = 1, kPositionPointItem = 2, kMotionPathItem = 3;
constexpr uint16_t kMenuMark = 165;

constexpr int16_t kPlayIcon = 5005, kStopIcon = 5006;
// Indexed by the playback mode, so a mode must be checked to be 0 to 2 before it is used here.
constexpr int16_t kLoopIcons[3] = {5002, 5003, 5004};

// Preference items the window hears or announces.
constexpr int32_t kQualityItem = 18, kResolutionItem = 19, kGridColumnsItem = 31, kGridRowsItem = 32;
constexpr int32_t kLoopItem = 35, kMaskTracksItem = 37, kAt4x3Item = 41;

// The zoomed size is the picture plus the scroll bar and the bottom bar.
constexpr int16_t kChromeWidth = 24, kChromeHeight = 44;

// Shared by all preview windows and not owned by them; it is null until SetCurrent names a tool
// window.
CToolWindow* gToolWindow = nullptr;

// Reads the key at the moment of the call, not from an event; the zoom click and the zoom cursor
// both ask here, so they agree on the direction.
bool AltIsDown() { return IsKeyDown(VK_MENU) != 0; }

}  // namespace

// ---- Construction ----

CPreviewWindow::CPreviewWindow(LStream* stream) : CNoDeactivateWindow(stream) {}

// The broadcast comes first, while the members still exist, so that listeners can drop their
// pointers to the window. After it the window leaves the periodical queue and the preferences,
// which could otherwise call a deleted object.
CPreviewWindow::~CPreviewWindow()
{
    BroadcastMessage(msg_PreviewWindowGone, this);
    mCloser.StopRepeating();
    StopHearingPrefs();
}

// Removes the window from the preferences it was registered with, which mPrefsHost remembers, even
// if the current host has changed since. Clearing the pointer makes a second call harmless.
void CPreviewWindow::StopHearingPrefs()
{
    if (mPrefsHost != nullptr)
        mPrefsHost->GetUserPrefs().RemoveListener(this);
    mPrefsHost = nullptr;
}

// A pane that is missing and a pane of another type both come out of the cast as null, so either
// one throws here and callers can use the result unchecked.
template <typename T>
T* CPreviewWindow::FindPane(PaneIDT id)
{
    return ThrowIfNil(dynamic_cast<T*>(FindPaneByID(id)));
}

// Looks up each pane once and keeps the pointer; a view resource without one of them makes
// creation throw. The four-character ids of the buttons and popups are also the messages that
// ListenToMessage switches on.
void CPreviewWindow::FinishCreateSelf()
{
    mLoopButton = FindPane<LBevelButton>('Loop');
    mPlayButton = FindPane<LBevelButton>('Play');
    mPicture = FindPane<CPicturePreview>('prvU');
    // Keys the picture does not take go to the window.
    mPicture->SetSuperCommander(this);
    mChannelPopup = FindPane<CBevelButton>('Chnl');
    mQualityPopup = FindPane<CBevelButton>('Qual');
    mResolutionPopup = FindPane<CBevelButton>('Resl');
    mScalePopup = FindPane<CBevelButton>('Rtio');
    mControlsPopup = FindPane<CBevelButton>('Cntl');
    mTimeCodeField = FindPane<CTimeCodeControl>('TmCd');
    mGrayPane = FindPane<CPreviewGrayPane>('pvGP');

    // The first argument is the listener, the second the view whose controls are connected to it.
    UReanimator::LinkListenerToControls(this, this, kListenedControls);

    // The bar's buttons lie flat on its texture: no bevel edges.
    LBevelButton* flat[] = {mLoopButton,    mPlayButton,   FindPane<LBevelButton>('Back'),
                            FindPane<LBevelButton>('Frwd'), mQualityPopup, mResolutionPopup,
                            mChannelPopup,  mScalePopup,   mControlsPopup};
    // Only buttons drawn by this implementation have the width to set; others are left as they
    // are.
    for (LBevelButton* button : flat)
        if (auto* imp = dynamic_cast<LGABevelButtonImp*>(button->GetControlImp()))
            imp->SetBevelWidth(-1);
}

// ---- Document ----

void CPreviewWindow::SetRenderTree(RenderTree* document)
{
    RenderTreeDependent::SetRenderTree(document);
    mPicture->SetRenderTree(document);
    // Attaching puts the picture at 1/2 whatever was shown before, and the scale popup is set to
    // the same command below; the two must agree because layouts take the scale from the popup.
    mPicture->SetDisplayRatio(kScaleHalf);

    // The framework keeps each registration once, so a re-targeted window is not told twice.
    if (!document->HasListener(this))
        document->AddListener(this);
    if (!document->GetShepherd().HasListener(this))
        document->GetShepherd().AddListener(this);
    if (!document->GetArchitect().HasListener(this))
        document->GetArchitect().AddListener(this);

    mTimeCodeField->SetRenderTree(document);
    if (!document->HasListener(mTimeCodeField))
        document->AddListener(mTimeCodeField);
    // The window and the time code field listen to each other, so each direction needs its own
    // registration and its own test.
    if (!HasListener(mTimeCodeField))
        AddListener(mTimeCodeField);
    if (!mTimeCodeField->HasListener(this))
        mTimeCodeField->AddListener(this);
    Host* host = GetHost();
    // The registration moves only when the host differs; the old one is removed before mPrefsHost
    // is overwritten, since that pointer is the only record of where to remove it.
    if (mPrefsHost != host) {
        StopHearingPrefs();
        host->GetUserPrefs().AddListener(this);
        mPrefsHost = host;
    }

    const UserPrefs& prefs = host->GetUserPrefs();
    // These calls set the popups without a broadcast, so showing the stored values does not write
    // them back as new choices.
    SetPopupToCommand(mResolutionPopup, kResolutionBase + prefs.previewResolution);
    // The record keeps no channel: the popup shows the picture's.
    SetPopupToCommand(mChannelPopup, kChannelFirst + mPicture->GetChannel());
    SetPopupToCommand(mScalePopup, kScaleHalf);
    SetPopupToCommand(mQualityPopup, kQualityFirst + prefs.previewQuality);

    ShowLoopMode();

    // The button is given its own id as its value message, which ListenToMessage answers with
    // DisplayOnMonitor. Without a host that can show frames it is disabled instead.
    auto* monitor = dynamic_cast<LBevelButton*>(FindPaneByID(kMonitorButton));
    ThrowIfNil(monitor);
    EditorHost* editorHost = GetEditorHost();
    if (editorHost != nullptr && editorHost->CanShowFrame())
        monitor->SetValueMessage(kMonitorButton);
    else
        monitor->Disable();

    if (MenuHandle menu = mControlsPopup->GetMacMenuH()) {
        CheckItem(menu, kShapeItem, mShowShape);
        CheckItem(menu, kMotionPathItem, mShowMotionPath);
        CheckItem(menu, kPositionPointItem, mShowPositionPoint);
    }
}

// The order matters. SetRenderTree comes first because the later steps need the document;
// StartListening undoes the StopListening of a pending close; node and path are stored before the
// title is built from them; and the gray pane is attached before Relayout gives it a scale.
void CPreviewWindow::SetPreviewNode(RenderTree* document, RenderTreeNode* node, const NodePath& path)
{
    SetRenderTree(document);
    // A window re-targeted after it found its old node gone stays open for the new one.
    mCloser.StopRepeating();
    StartListening();
    mNodePath = path;
    mPreviewNode = node;
    // Only a whole-effect window takes over the switches kept with the document; a node's window
    // goes on with its own. The menu is marked again because SetRenderTree has already marked it
    // from the old flags.
    if (node == nullptr) {
        const RenderTree::PreviewOverlays& kept = document->CompositeOverlays();
        mShowShape = kept.shape;
        mShowPositionPoint = kept.positionPoint;
        mShowMotionPath = kept.motionPath;
        if (MenuHandle menu = mControlsPopup->GetMacMenuH()) {
            CheckItem(menu, kShapeItem, mShowShape);
            CheckItem(menu, kMotionPathItem, mShowMotionPath);
            CheckItem(menu, kPositionPointItem, mShowPositionPoint);
        }
    }
    mPicture->SetOverlayMode(node, path);
    UpdateTitle();
    mGrayPane->AttachTo(document, this);
    // The scroll bars and the standard size follow the first layout too.
    Relayout();
}

// Builds the title from the node outwards, dropping the last path step each round. For B under A,
// the first round gives "B" and then " : B", as the path still has two steps; the second puts "A"
// in front and adds no separator. If a step finds no node, the old title stays.
void CPreviewWindow::UpdateTitle()
{
    if (mPreviewNode == nullptr || mDocument == nullptr)
        return;
    NodePath path = mNodePath;
    std::string title;
    while (!path.empty()) {
        RenderTreeNode* node = mDocument->FindNodeByPath(path);
        if (node == nullptr)
            return;
        Str255 name = {0};
        node->GetName(name);
        // A Str255 keeps its length in byte 0 and its text from byte 1.
        title.insert(0, reinterpret_cast<const char*>(name + 1), name[0]);
        if (path.size() > 1)
            title.insert(0, " : ");
        path.pop_back();
    }
    // The length must fit in one byte, so a longer title loses its end, which holds the innermost
    // names.
    if (title.size() > 255)
        title.resize(255);
    Str255 descriptor;
    descriptor[0] = uint8_t(title.size());
    std::memcpy(descriptor + 1, title.data(), title.size());
    SetDescriptor(descriptor);
}

RenderTreeNode* CPreviewWindow::GetPreviewNode()
{
    // A node the document freed is never handed out, even before the window closes for it.
    return NodeIsGone() ? nullptr : mPreviewNode;
}

bool CPreviewWindow::IsChannelOrMediaNode()
{
    // The test for a vanished node must come before the call on mPreviewNode, which may point to
    // freed memory.
    if (mPreviewNode == nullptr || NodeIsGone())
        return false;
    const int32_t kind = mPreviewNode->GetViewPPobID();
    return kind == CPicturePreview::kChannelView || kind == CPicturePreview::kMediaNodeView;
}

// Compares the stored pointer with the node now found at the stored path and never dereferences
// it, so it also works after the node was freed. A live node that the path no longer reaches
// counts as gone too. A whole-effect window has no node and is never gone.
bool CPreviewWindow::NodeIsGone()
{
    return mPreviewNode != nullptr && mDocument->FindNodeByPath(mNodePath) != mPreviewNode;
}

// Called from inside a broadcast, so it only starts the periodical whose SpendTime deletes the
// window. SetPreviewNode can still cancel this by giving the window a new node.
void CPreviewWindow::CloseLater()
{
    // Nothing more is heard: the node the window shows is no longer there.
    StopListening();
    mCloser.StartRepeating();
}

void CPreviewWindow::DeferredClose::SpendTime(const EventRecord&)
{
    StopRepeating();
    // This object goes with the window: nothing may touch it afterwards.
    delete &mWindow;
}

// ---- Popups and buttons ----

int32_t CPreviewWindow::CurrentCommandOf(CBevelButton* popup) const
{
    return popup->CommandForMenuItem(popup->GetCurrentMenuItem());
}

// Shows a command in a popup without broadcasting. Callers use it to reflect a state that already
// holds, so ListenToMessage must not take it for a user's choice.
void CPreviewWindow::SetPopupToCommand(CBevelButton* popup, int32_t command)
{
    // An item the menu lacks is ignored by the button.
    popup->SetMenuItem(popup->MenuItemForCommand(int16_t(command)), false);
}

void CPreviewWindow::ShowLoopMode()
{
    const uint8_t mode = GetHost()->GetUserPrefs().playbackMode;
    // A mode beyond the three icons leaves the button as it is and keeps the index inside
    // kLoopIcons; mode 1 picks icon 5003.
    if (mode > 2)
        return;
    mLoopButton->SetContentResourceID(kLoopIcons[mode]);
    mLoopButton->Refresh();
}

float CPreviewWindow::ScaleFactorOf(int32_t command)
{
    // The exponent is the distance from 4004, so 4002 gives 2 to the power -2, or 0.25.
    if (command < kScaleFirst || command > kScaleLast)
        return 1.0f;
    // 4004 is 1:1; each command away doubles or halves.
    return std::ldexp(1.0f, int(command - (kScaleFirst + 4)));
}

float CPreviewWindow::GetScaleFactor()
{
    // Before FinishCreateSelf has found the popup, the answer is the 1/2 that SetRenderTree starts
    // with.
    if (mScalePopup == nullptr)
        return ScaleFactorOf(kScaleHalf);
    return ScaleFactorOf(CurrentCommandOf(mScalePopup));
}

// The path for menu commands: it flips the flag, which is a reference to the window's own member,
// and then makes the popup's mark match. FollowControlsItem goes the other way and takes the flag
// from the mark.
void CPreviewWindow::ToggleControlsItem(int16_t item, bool& flag, bool rebuild)
{
    flag = !flag;
    if (MenuHandle menu = mControlsPopup->GetMacMenuH())
        CheckItem(menu, item, flag);
    KeepOverlayChoice();
    // The position point and motion path switches ask for a rebuild, the shape switch does not; a
    // rebuild has to come before the overlay is shown.
    if (rebuild)
        mGrayPane->RebuildOverlay();
    mGrayPane->ShowOverlay();
}

// Writes only for a whole-effect window, just as SetPreviewNode reads only for one, so a node's
// window cannot change what the next composite window starts with.
void CPreviewWindow::KeepOverlayChoice()
{
    if (mPreviewNode != nullptr || mDocument == nullptr)
        return;
    RenderTree::PreviewOverlays& kept = mDocument->CompositeOverlays();
    kept.shape = mShowShape;
    kept.positionPoint = mShowPositionPoint;
    kept.motionPath = mShowMotionPath;
}

// Handles a choice made in the controls popup itself: the flag is set from the mark the menu item
// carries now, not flipped, so menu and flag cannot drift apart. An item outside 1 to 3 changes
// nothing, and without a menu the mark counts as off.
void CPreviewWindow::FollowControlsItem(int32_t item)
{
    MenuHandle menu = mControlsPopup->GetMacMenuH();
    int16_t mark = 0;
    if (menu != nullptr && item >= kShapeItem && item <= kMotionPathItem)
        GetItemMark(menu, int16_t(item), &mark);
    switch (item) {
    case kShapeItem:
        mShowShape = mark != 0;
        break;
    case kPositionPointItem:
        mShowPositionPoint = mark != 0;
        mGrayPane->RebuildOverlay();
        break;
    case kMotionPathItem:
        mShowMotionPath = mark != 0;
        mGrayPane->RebuildOverlay();
        break;
    default:
        return;
    }
    KeepOverlayChoice();
    mGrayPane->ShowOverlay();
}

// ---- Layout ----

void CPreviewWindow::Relayout()
{
    // The scale is handed on and the scroll bars adjusted before the picture is measured below.
    mGrayPane->SetScale(GetScaleFactor());
    FindPane<LScrollerView>(kScroller)->AdjustScrollBars();

    SDimension16 picture;
    mPicture->GetFrameSize(picture);
    Rect limits;
    GetMinMaxSize(limits);  // {minHeight, minWidth, maxHeight, maxWidth}
    // A 640 x 360 picture gives 664 x 404. The maximum is applied before the minimum, so the
    // minimum wins if the two conflict.
    int32_t width = picture.width + kChromeWidth;
    int32_t height = picture.height + kChromeHeight;
    width = width > limits.right ? limits.right : width;
    height = height > limits.bottom ? limits.bottom : height;
    width = width < limits.left ? limits.left : width;
    height = height < limits.top ? limits.top : height;
    // Kept for DoSetZoom; the clamping has already brought both values within the 16-bit limits.
    mZoomSize = SDimension16{int16_t(width), int16_t(height)};

    // CurrentFrameChanged compares later images with this size to decide whether a new layout is
    // needed.
    mPicture->GetImageSize(mLastImageWidth, mLastImageHeight);
    Refresh();
}

// The scale popup must already stand at this command, because Relayout and the new factor read the
// scale from it. With the point (90, 50) in the middle of a 300 x 200 pane, going from 1/2 to 1:1
// doubles it to (180, 100), and the scroll goes to (30, 0).
void CPreviewWindow::ApplyScaleAroundCentre(int32_t command)
{
    // The picture point under the middle of the pane, in the scaled picture before the change.
    SDimension16 pane;
    mGrayPane->GetFrameSize(pane);
    Rect paneFrame;
    mGrayPane->CalcPortFrameRect(paneFrame);
    Point middle = {int16_t(paneFrame.top + pane.height / 2), int16_t(paneFrame.left + pane.width / 2)};
    mPicture->PortToLocalPoint(middle);
    SPoint32 image;
    mPicture->LocalToImagePoint(middle, image);
    SDimension16 shown;
    mPicture->GetFrameSize(shown);
    int32_t unscaledWidth = 0, unscaledHeight = 0;
    mPicture->GetImageSize(unscaledWidth, unscaledHeight);
    // The old factor is measured from the picture as shown, since the popup already gives the new
    // one: a 400 wide image shown 200 wide was at 0.5. Zero means that there was no image to
    // measure.
    const float before = unscaledWidth > 0 ? float(shown.width) / float(unscaledWidth) : 0.0f;

    mPicture->SetDisplayRatio(command);
    Relayout();

    const float after = GetScaleFactor();
    // With no old factor, or the same one, the new layout stands and the scroll position is left
    // alone.
    if (before <= 0.0f || after == before)
        return;
    const float ratio = after / before;
    const int32_t x = static_cast<int32_t>(static_cast<float>(image.h) * ratio);
    const int32_t y = static_cast<int32_t>(static_cast<float>(image.v) * ratio);
    FindPane<CScrollerView>(kScroller)->ScrollToPosition(int16_t(x - pane.width / 2), int16_t(y - pane.height / 2));
}

void CPreviewWindow::DoSetBounds(const Rect& bounds)
{
    CNoDeactivateWindow::DoSetBounds(bounds);
    // Bounds can be set before a document is attached. Attaching uses panes that FinishCreateSelf
    // finds, so this test also keeps Relayout away from null pane pointers.
    if (mDocument != nullptr)
        Relayout();
}

void CPreviewWindow::DoSetZoom(bool toStandard)
{
    CNoDeactivateWindow::DoSetZoom(toStandard);
    // The width stays 0 until the first layout, and then there is no standard size to go to.
    // ResizeWindowBy takes differences: from 500 wide to a standard 664 it is given 164.
    if (toStandard && mZoomSize.width > 0) {
        SDimension16 now;
        GetFrameSize(now);
        ResizeWindowBy(int16_t(mZoomSize.width - now.width), int16_t(mZoomSize.height - now.height));
    }
    if (mDocument != nullptr)
        Relayout();
}

// ---- Messages ----

void CPreviewWindow::ListenToMessage(MessageT message, void* parameter)
{
    // Every message needs a document, so one that arrives before SetRenderTree throws.
    ThrowIfNil(mDocument);
    // The result is not used; the lookup only throws if the scroller is missing, before any
    // message is acted on.
    FindPane<LScrollerView>(kScroller);
    UserPrefs& prefs = GetHost()->GetUserPrefs();
    switch (message) {
    case kMonitorButton:
        mPicture->DisplayOnMonitor();
        break;
    case 'Chnl':
        mPicture->SetChannel(uint8_t(CurrentCommandOf(mChannelPopup) - kChannelFirst));
        break;
    case 'Play':
        TogglePlayback();
        break;
    case 'Back':
        mPicture->ShowPreviousFrame();
        break;
    case 'Frwd':
        mPicture->ShowNextFrame();
        break;
    case 'Loop':
        if (prefs.playbackMode > 2)
            break;
        // Steps through 0, 1, 2 and back to 0. The icon is not touched here: MarkChanged announces
        // the item, and the kLoopItem case below redraws it in each window that hears the
        // preferences.
        prefs.playbackMode = uint8_t((prefs.playbackMode + 1) % 3);
        prefs.MarkChanged(true, kLoopItem);
        break;
    case 'Rtio':
        // The popup already stands at the new item when its message arrives, as
        // ApplyScaleAroundCentre requires.
        ApplyScaleAroundCentre(CurrentCommandOf(mScalePopup));
        break;
    case 'Qual':
        prefs.previewQuality = int16_t(uint8_t(CurrentCommandOf(mQualityPopup) - kQualityFirst));
        prefs.MarkChanged(true, kQualityItem);
        break;
    case 'Resl':
        prefs.previewResolution = int16_t(uint8_t(CurrentCommandOf(mResolutionPopup) - kResolutionBase));
        prefs.MarkChanged(true, kResolutionItem);
        break;
    case 'Cntl':
        // The parameter points to the number of the chosen menu item, not to a command.
        if (parameter != nullptr)
            FollowControlsItem(*static_cast<const int32_t*>(parameter));
        break;
    case UserPrefs::ChangedMessage: {
        if (parameter == nullptr)
            break;
        switch (*static_cast<const int32_t*>(parameter)) {
        case kQualityItem:
            // Set silently; a broadcast here would send 'Qual' again and mark the preference as
            // changed once more.
            SetPopupToCommand(mQualityPopup, kQualityFirst + prefs.previewQuality);
            mQualityPopup->Refresh();
            break;
        case kResolutionItem:
            SetPopupToCommand(mResolutionPopup, kResolutionBase + prefs.previewResolution);
            mResolutionPopup->Refresh();
            break;
        case kGridColumnsItem:
        case kGridRowsItem:
        case kMaskTracksItem:
            mPicture->Refresh();
            break;
        case kLoopItem:
            ShowLoopMode();
            break;
        case kAt4x3Item:
            Relayout();
            break;
        default:
            break;
        }
        break;
    }
    case msg_KeyFramesReset:
    case msg_StructureChanged:
    case msg_TrackStateChanged:
    case 9:
    case msg_NodesRemoved:
    case msg_NodesInserted:
    case msg_EffectReplaced:
        // These messages may have removed or moved the node, so its path is looked up again. The
        // document is still in its broadcast, which is why the window is not deleted on the spot.
        if (NodeIsGone())
            CloseLater();
        break;
    case msg_MediaChanged:
        // The new image is loaded before the layout, which measures it.
        mPicture->ShowFrame(GetHost()->GetCurrentFrame());
        Relayout();
        break;
    case msg_TrackRenamed:
        // The title holds the names of all the nodes on the path, so a renamed parent changes it
        // as well.
        UpdateTitle();
        break;
    case 'TofD':
        // Taking the target back ends the field's editing.
        LCommander::SwitchTarget(this);
        LCommander::SetUpdateCommandStatus(true);
        break;
    default:
        break;
    }
}

// ---- Commands ----

void CPreviewWindow::FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, uint16_t& mark,
                                       unsigned char* name)
{
    // Worked out once, through a check that never touches a freed node, for the commands that a
    // channel or media view cannot use.
    const bool channelOrMedia = IsChannelOrMediaNode();
    switch (command) {
    case kToggleMark:
        enabled = !channelOrMedia;
        return;
    case 1047:
    case 1050:
    case 1051:
    case 1052:
        enabled = true;
        return;
    case kPreviewToRam:
        enabled = true;
        usesMark = false;
        mark = 0;
        return;
    case kMarkNone:
    case kMarkTitleSafe:
    case kMarkGrid: {
        usesMark = true;
        // Menu commands and the picture's mark values are separate numberings, so the command is
        // translated before it is compared.
        const uint8_t shown = command == kMarkNone ? CPicturePreview::kMarkNone
                              : command == kMarkTitleSafe ? CPicturePreview::kMarkTitleSafe
                                                          : CPicturePreview::kMarkGrid;
        if (channelOrMedia) {
            // Marks are drawn over the effect only; "None" stays shown as what holds.
            enabled = false;
            mark = command == kMarkNone ? kMenuMark : 0;
        } else {
            enabled = true;
            mark = mPicture->GetMark() == shown ? kMenuMark : 0;
        }
        return;
    }
    case kShowShape:
    case kShowMotionPath:
    case kShowPositionPoint: {
        const bool on = command == kShowShape ? mShowShape : command == kShowMotionPath ? mShowMotionPath
                                                                                        : mShowPositionPoint;
        enabled = true;
        usesMark = true;
        mark = on ? kMenuMark : 0;
        return;
    }
    default:
        break;
    }
    if (command >= kChannelFirst && command <= kChannelLast) {
        enabled = true;
        usesMark = true;
        // The check mark follows the popup, so menu and popup show the same channel; the scales
        // below work alike.
        mark = CurrentCommandOf(mChannelPopup) == command ? kMenuMark : 0;
        return;
    }
    if (command >= kScaleFirst && command <= kScaleLast) {
        enabled = true;
        usesMark = true;
        mark = CurrentCommandOf(mScalePopup) == command ? kMenuMark : 0;
        return;
    }
    CNoDeactivateWindow::FindCommandStatus(command, enabled, usesMark, mark, name);
}

bool CPreviewWindow::ObeyCommand(CommandT command, void* parameter)
{
    switch (command) {
    case kToggleMark:
        mPicture->CycleMark();
        return true;
    case kPreviewToRam:
        StartRamPreview();
        return true;
    case kMarkNone:
        mPicture->SetMark(CPicturePreview::kMarkNone);
        return true;
    case kMarkTitleSafe:
        mPicture->SetMark(CPicturePreview::kMarkTitleSafe);
        return true;
    case kMarkGrid:
        mPicture->SetMark(CPicturePreview::kMarkGrid);
        return true;
    case kShowShape:
        ToggleControlsItem(kShapeItem, mShowShape, false);
        return true;
    case kShowMotionPath:
        ToggleControlsItem(kMotionPathItem, mShowMotionPath, true);
        return true;
    case kShowPositionPoint:
        ToggleControlsItem(kPositionPointItem, mShowPositionPoint, true);
        return true;
    default:
        break;
    }
    if (command >= kChannelFirst && command <= kChannelLast) {
        // The popup is set without a broadcast, so the picture has to be told directly.
        mPicture->SetChannel(uint8_t(command - kChannelFirst));
        SetPopupToCommand(mChannelPopup, command);
        mChannelPopup->Refresh();
        return true;
    }
    if (command >= kScaleFirst && command <= kScaleLast) {
        // The popup comes first: the layout inside ApplyScaleAroundCentre reads the new scale from
        // it.
        SetPopupToCommand(mScalePopup, command);
        ApplyScaleAroundCentre(command);
        return true;
    }
    return CNoDeactivateWindow::ObeyCommand(command, parameter);
}

// ---- Player ----

void CPreviewWindow::PlayStarted()
{
    mPlayButton->SetContentResourceID(kStopIcon);
    mPlayButton->Refresh();
    // Refresh only marks the area as needing a redraw; UpdatePort draws it now, without waiting
    // for the next update event.
    UpdatePort();
}

void CPreviewWindow::FramePlayed(int32_t frame)
{
    mTimeCodeField->SetFrameAndDraw(frame);
    mPicture->PlayFrame(frame);
    mGrayPane->Refresh();
    UpdatePort();
}

void CPreviewWindow::PlayStopped()
{
    mPlayButton->SetContentResourceID(kPlayIcon);
    mPlayButton->Refresh();
    UpdatePort();
}

void CPreviewWindow::CurrentFrameChanged(int32_t frame)
{
    mGrayPane->Refresh();
    mPicture->ShowFrame(frame);
    int32_t width = 0, height = 0;
    mPicture->GetImageSize(width, height);
    // Measured after ShowFrame, so this is the new frame's image. Frames of the same size skip the
    // layout, and the scroll bars and standard size stay as they are.
    if (width != mLastImageWidth || height != mLastImageHeight)
        Relayout();
    UpdatePort();
}

uint32_t CPreviewWindow::CacheRangeStarted(uint32_t count, const int32_t* frames)
{
    // Set before anything is drawn, so that IsCaching already answers true during the redraw;
    // CacheFinished clears it.
    mCaching = true;
    PlayStarted();
    Refresh();
    UpdatePort();
    return mPicture->PrepareCache(count, frames);
}

void CPreviewWindow::FrameCached(int32_t frame)
{
    // The document's current frame stays put during a RAM preview; the field follows the frames.
    mTimeCodeField->SetFrameAndDraw(frame);
    mPicture->CacheOrShowFrame(frame);
}

void CPreviewWindow::CacheFinished()
{
    // Cleared before the picture ends its cache and the window is redrawn, so neither step sees
    // the window as still caching.
    mCaching = false;
    mPicture->EndCache();
    PlayStopped();
    Refresh();
    UpdatePort();
}

void CPreviewWindow::CacheCleared() { mPicture->ClearCache(); }

// Displays nothing itself; the answer is whether the picture reports the frame as missing.
bool CPreviewWindow::ShowOnMonitor(int32_t frame) { return mPicture->IsFrameMissing(frame); }

// ---- Tools ----

void CPreviewWindow::ClickInContent(const EventRecord& event)
{
    // A click on an unselected or disabled window takes the framework's route and never reaches a
    // tool.
    if (!UDesktop::WindowIsSelected(this) || !HasAttribute(windAttr_Enabled)) {
        CNoDeactivateWindow::ClickInContent(event);
        return;
    }
    // A Point holds the vertical value first, so the event's y comes before its x.
    Point where = {int16_t(event.pt.y), int16_t(event.pt.x)};
    GlobalToPortPoint(where);
    SMouseDownEvent click = {event, where, where, false};
    Click(click);
}

void CPreviewWindow::Click(SMouseDownEvent& event)
{
    // Tools act only inside the gray pane, so the buttons and popups outside it work whatever tool
    // is chosen. The other tool values fall through to the ordinary click.
    if (mGrayPane != nullptr && mDocument != nullptr &&
        mGrayPane->PointIsInFrame(event.wherePort.h, event.wherePort.v)) {
        switch (GetHost()->GetUserPrefs().option40) {
        case kHandTool:
            HandToolClick(event);
            return;
        case kZoomTool:
            ZoomToolClick(event);
            return;
        case kPickerTool:
            PickerToolClick(event);
            return;
        default:
            break;
        }
    }
    CNoDeactivateWindow::Click(event);
}

void CPreviewWindow::HandToolClick(const SMouseDownEvent& event)
{
    // The tracker expects a mouse-down in screen coordinates, so the port point is converted back
    // and put into a new event.
    Point where = event.wherePort;
    PortToGlobalPoint(where);
    EventRecord down;
    down.InitWithPoint(where);
    HandTracker& hand = HandTracker::Shared();
    hand.BeginTracking(this);
    hand.TrackMouseDown(down);
}

void CPreviewWindow::PickerToolClick(const SMouseDownEvent& event)
{
    Point where = event.wherePort;
    PortToGlobalPoint(where);
    EventRecord down;
    down.InitWithPoint(where);
    CPreviewColorPicker& picker = CPreviewColorPicker::Shared();
    // The source window and the tool window are handed over before the click that starts the
    // picking; the tool window may be null.
    picker.BeginPicking(gToolWindow, this);
    picker.TrackMouseDown(down);
}

// Zooms one popup item and puts the clicked point in the middle of the pane. A click at picture
// point (100, 80) doubles to (200, 160), and with a 300 x 200 pane the scroll goes to (50, 60).
// This relies on neighbouring items being a factor of two apart.
void CPreviewWindow::ZoomToolClick(const SMouseDownEvent& event)
{
    Point local = event.wherePort;
    mPicture->PortToLocalPoint(local);
    SPoint32 image;
    mPicture->LocalToImagePoint(local, image);
    SDimension16 pane;
    mGrayPane->GetFrameSize(pane);
    const int32_t w = pane.width, h = pane.height;
    CScrollerView* scroller = FindPane<CScrollerView>(kScroller);

    const int16_t current = mScalePopup->GetCurrentMenuItem();
    int32_t x = image.h, y = image.v;
    int16_t next;
    if (!AltIsDown()) {
        next = int16_t(current + 1);
        // At either end of the menu the click does nothing; the test comes before the picture is
        // hidden, so an early return never leaves it hidden.
        if (next > mScalePopup->CountMenuItems())
            return;
        x *= 2;
        y *= 2;
    } else {
        next = int16_t(current - 1);
        if (next < mScalePopup->FirstMenuItem())
            return;
        x /= 2;
        y /= 2;
    }
    // Hidden because the position changes twice: the popup's broadcast scrolls round the old
    // centre, then the scroll below moves to the clicked point. Only the final position is shown.
    mPicture->Hide();
    // The broadcast lays the window out at the new scale before the scroll.
    mScalePopup->SetMenuItem(next, true);
    scroller->ScrollToPosition(int16_t(x - w / 2), int16_t(y - h / 2));
    mPicture->Refresh();
    mPicture->Show();
}

// Id 0 stands for the arrow; the id is remembered either way for GetCursorShown.
void CPreviewWindow::ShowCursor(int16_t id)
{
    mCursorShown = id;
    if (id == 0)
        SetArrowCursor();
    else
        SetTimelineCursor(id);
}

void CPreviewWindow::AdjustMouse(Point portPoint, const EventRecord& event) { AdjustCursorSelf(portPoint, event); }

void CPreviewWindow::AdjustCursorSelf(Point, const EventRecord& event)
{
    // The point passed in is ignored and worked out again from the event's screen position.
    Point where = {int16_t(event.pt.y), int16_t(event.pt.x)};
    GlobalToPortPoint(where);
    if (mGrayPane == nullptr || mDocument == nullptr || !mGrayPane->PointIsInFrame(where.h, where.v)) {
        ShowCursor(0);
        return;
    }
    const bool inPicture = mPicture->PointIsInFrame(where.h, where.v);
    switch (GetHost()->GetUserPrefs().option40) {
    case kHandTool:
        // The hand shows only over the picture, while the zoom cursors cover the whole gray pane.
        ShowCursor(inPicture ? kOpenHandCursor : 0);
        return;
    case kZoomTool: {
        const int16_t item = mScalePopup->GetCurrentMenuItem();
        // Uses the same limits as ZoomToolClick, so the no-zoom cursor appears just where a click
        // would do nothing.
        if (!AltIsDown())
            ShowCursor(item >= mScalePopup->CountMenuItems() ? kNoZoomCursor : kZoomInCursor);
        else
            ShowCursor(item > mScalePopup->FirstMenuItem() ? kZoomOutCursor : kNoZoomCursor);
        return;
    }
    default:
        break;
    }
    // Hand and zoom have returned by now; the remaining tools show the arrow and feed the pixel
    // read-out.
    ShowCursor(0);
    if (inPicture && gToolWindow != nullptr) {
        // Opaque black is what the tool window shows when no pixel can be read, since
        // ReadPreviewPixel then leaves the array untouched.
        uint8_t pixel[4] = {0, 0, 0, 255};  // B, G, R, A
        ReadPreviewPixel(event, pixel);
        gToolWindow->ShowPixelValues(pixel);
    }
}

bool CPreviewWindow::ReadPreviewPixel(const EventRecord& event, uint8_t pixel[4])
{
    Host& host = *GetHost();
    const UserPrefs& prefs = host.GetUserPrefs();
    // Converts shown columns and rows to those of the image: at scale 2 and resolution 2 the
    // divisor is 4, so picture column 120 is image column 30.
    const float s = GetScaleFactor() * float(prefs.previewResolution);
    Point where = {int16_t(event.pt.y), int16_t(event.pt.x)};
    mPicture->GlobalToPortPoint(where);
    // Written as a negated comparison so that a zero, negative or NaN divisor is turned away
    // before the divisions below.
    if (!mPicture->PointIsInFrame(where.h, where.v) || !(s > 0.0f))
        return false;
    mPicture->PortToLocalPoint(where);
    SPoint32 image;
    mPicture->LocalToImagePoint(where, image);
    int32_t x = static_cast<int32_t>(float(image.h) / s);
    const int32_t y = static_cast<int32_t>(float(image.v) / s);
    if (prefs.previewAt4x3 != 0) {
        // The picture is shown round(H x 4/3) wide for every W columns of the frame: a shown
        // column is mapped back across that stretch.
        const float shownWidth = static_cast<float>(host.GetFrameHeight() * 4.0f * (1.0f / 3.0f));
        // With a 720 x 480 frame the shown width is 640, so column 320 maps to 320 x 720 / 640 =
        // 360. A height of zero skips the step and its division.
        if (shownWidth > 0.0f)
            x = static_cast<int32_t>(float(x) * host.GetFrameWidth() / shownWidth);
    }
    const PixWorld& shown = mPicture->GetImage();
    if (!shown.HasPixels())
        return false;
    // The image may be narrower than what the pane shows (a 4:3 display over a narrower frame).
    if (x < 0 || y < 0 || x >= shown.Width() || y >= shown.Height())
        return false;
    // The only write to the caller's array, reached after all the checks; it copies the four bytes
    // of one pixel.
    std::memcpy(pixel, shown.PixelRow(y) + x, 4);
    return true;
}

// ---- Tool window ----

void CPreviewWindow::SetCurrent(CToolWindow* toolWindow) { gToolWindow = toolWindow; }

CToolWindow* CPreviewWindow::GetCurrent() { return gToolWindow; }
