/*
 * Runs the effect editor's application object: it makes the timeline, control and composite
 * preview windows, keeps one pointer to each, and routes commands, keys and messages among them,
 * the document and the host. A pointer is set as soon as its window is made and cleared when the
 * window's deletion message arrives, so a null pointer means the window is not open. Placement
 * goes through the user preferences: each main window has a fixed slot, read when the window is
 * made and written when it goes. The attachments made at initialization must exist before the
 * first window, because every main window is registered with them.
 */
#include "editor/app/CZFXApp.h"

#include "base/EditorHost.h"
#include "base/EditorSeam.h"
#include "base/UserPrefs.h"
#include "editor/app/CFilterMenuHandler.h"
#include "editor/app/CWindowMenu.h"
#include "editor/app/CZFXAppAttachment.h"
#include "editor/app/EditorClassRegistry.h"
#include "editor/app/StAboutBoxDialogHandler.h"
#include "editor/document/NodePath.h"
#include "editor/document/ParamTree.h"
#include "editor/document/RenderTree.h"
#include "editor/document/TrackArchitect.h"
#include "editor/params/ParamPageBuilder.h"
#include "editor/media/CMediaWindow.h"
#include "editor/player/CPlayer.h"
#include "editor/prefs/CPrefsWindow.h"
#include "editor/preview/CPreviewWindow.h"
#include "editor/tools/CToolWindow.h"
#include "editor/undo/CMultipleUndoer.h"
#include "engine/BaseMedia.h"
#include "engine/EffectContext.h"
#include "engine/FileBasedMedia.h"
#include "engine/RenderTreeNode.h"
#include "framework/LEditField.h"
#include "framework/LWindow.h"
#include "framework/UDesktop.h"
#include "port/ErrorBox.h"
#include "port/LException.h"
#include "port/NativeWindows.h"
#include "port/QuestionBox.h"
#include "port/StThreadWindowsHeld.h"
#include "port/StringHelpers.h"
#include "port/WindowManager.h"
#include <string>

namespace {
constexpr uint16_t kCheckMark = 18;
constexpr int16_t kCaptionList = 424;
constexpr int16_t kProductNameItem = 1;
constexpr int16_t kHideToolWindowItem = 11;
constexpr int16_t kShowToolWindowItem = 12;
constexpr int32_t kWindowRectsItem = 42;

// Falls back to the whole primary screen when the system does not report a work area, so the
// placement code has a usable rectangle either way.
void SystemWorkArea(RECT* area)
{
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, area, 0))
        *area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}
// WorkArea goes through this pointer, so default placement can be computed for a work area other
// than the real one. It is never null: SetWorkAreaReader puts SystemWorkArea back when it is given
// null.
CZFXApp::WorkAreaReader gWorkArea = SystemWorkArea;

RECT WorkArea()
{
    RECT area = {};
    gWorkArea(&area);
    return area;
}

// A window's outer frame on the screen.
RECT FrameOf(LWindow* window)
{
    RECT r = {};
    GetWindowRect(window->GetNativeWindow(), &r);
    return r;
}

// Both ends of the range belong to it.
bool IsFilterCommand(CommandT command)
{
    return command >= cmd_ZFXFirstFilter && command <= cmd_ZFXLastFilter;
}

// ObeyCommand and FindCommandStatus both ask this list, so a number added here is at once carried
// out by the timeline window and has its menu state supplied by it.
bool IsTimelineTrackCommand(CommandT command)
{
    switch (command) {
    case 1020:
    case 1023:
    case 1024:
    case 1025:
    case 1035:
    case 3000:
    case 3001:
    case 3002:
    case 3003:
    case 3004:
    case 3005:
    case 3007:
    case 3008:
        return true;
    default:
        return false;
    }
}

// Adds the attachment to the window without giving it away: the application owns it.
void ShareAttachment(LWindow* window, LAttachment* attachment)
{
    // The last argument, false, keeps ownership with the application. One attachment serves
    // several windows, so a window that deleted it would leave the others with a dangling pointer.
    if (window != nullptr && attachment != nullptr)
        window->AddAttachment(attachment, nullptr, false);
}

// Turns a window that could not be made into an exception, so callers use the result without a
// null test.
LWindow* MakeWindow(int16_t viewId, LCommander* super)
{
    LWindow* window = LWindow::CreateWindow(viewId, super);
    if (window == nullptr)
        throw LException('nilP');
    return window;
}

// The node at the whole path; null when an index leads nowhere (the document's own search stops at
// the last node it reached, which would preview a node nobody asked for).
RenderTreeNode* NodeAtWholePath(const RenderTree& document, const NodePath& path)
{
    // An empty path gives the node the walk starts from. Path entries are child numbers counted
    // from 1: {2, 1} leads to the first child of the start node's second child, while {2, 5} gives
    // null if that second child has only three children.
    RenderTreeNode* node = document.FindNodeByPath(NodePath());
    for (int32_t k : path) {
        if (node == nullptr || k < 1 || k > node->CountChildren())
            return nullptr;
        node = node->GetChild(int16_t(k));
    }
    return node;
}

// The preview windows of the window menu's list, first listed first: the application's own
// composite window is not listed.
std::vector<CPreviewWindow*> ListedPreviewWindows(CWindowMenu* menu)
{
    std::vector<CPreviewWindow*> windows;
    if (menu == nullptr)
        return windows;
    // Asking for the list rebuilds it first, so windows opened or closed since the last menu
    // update are accounted for. The result is copied into a vector, which stays as it is when the
    // menu rebuilds its own list later. TArray counts from 1.
    const TArray<LWindow*>& listed = menu->GetWindowList();
    for (int32_t i = 1; i <= listed.GetCount(); ++i)
        if (auto* preview = dynamic_cast<CPreviewWindow*>(listed[i]))
            windows.push_back(preview);
    return windows;
}
}  // namespace

// Returns the reader that was in force so that the caller can put it back; null selects the
// system's work area again.
CZFXApp::WorkAreaReader CZFXApp::SetWorkAreaReader(WorkAreaReader reader)
{
    WorkAreaReader previous = gWorkArea;
    gWorkArea = reader != nullptr ? reader : SystemWorkArea;
    return previous;
}

namespace {
// Checks the host inside the constructor's initializer list, where a base class needs a reference:
// a missing host throws here, before a null pointer is dereferenced.
EditorHost& EditorHostOf(EditorHost* host)
{
    if (host == nullptr)
        throw LException('nilP');
    return *host;
}
}  // namespace

CZFXApp::CZFXApp(RenderTree& document, CPlayer* player)
    : RenderTreeDependent(&document), MonitorPlayerClient(EditorHostOf(GetEditorHost()), this), mPlayer(player)
{
    // Window and page classes are registered before any window can be made from its view number;
    // the windows themselves come later, in StartUp.
    RegisterEditorClasses();
    // Tracks build their parameter rows from the pages while the page classes are registered.
    InstallParamTreeLinks(BuildTrackParamTree);
    RegisterWindowClass(kWindowClassName, nullptr);
    // What the document and its architect broadcast arrives in ListenToMessage, together with the
    // messages of the windows.
    document.AddListener(this);
    document.GetArchitect().AddListener(this);
    SetDropsFailures(true);
    // What fails in the clipboard or a settings file is told to the user, who waits on it.
    SetShownCommands({cmd_Cut, cmd_Copy, cmd_Paste, cmd_ZFXOpenSettings, cmd_ZFXSaveSettings, cmd_ZFXInsertSettings,
                      cmd_ZFXSaveSelectedTracks});
}

CZFXApp::~CZFXApp()
{
    // Each window still open keeps where it stood for the next run.
    for (LWindow* window : {mControlWindow, mPreviewWindow, mTimelineWindow})
        if (window != nullptr)
            SaveWindowPlacement(window);
    CacheCleared();
    // Preview windows of single nodes, the preferences and the media files window are nobody
    // else's: they go while the document they follow still exists. One at a time, since a window
    // that goes may take another with it.
    for (;;) {
        // The snapshot is taken afresh in every round and only one window is deleted per round, so
        // a pointer to a window that went along with another is never used. The loop ends when
        // only the four windows held in members are left.
        LWindow* other = nullptr;
        for (LCommander* sub : mSubCommanders.Snapshot()) {
            auto* window = dynamic_cast<LWindow*>(sub);
            if (window != nullptr && window != mToolWindow && window != mPreviewWindow && window != mControlWindow &&
                window != mTimelineWindow) {
                other = window;
                break;
            }
        }
        if (other == nullptr)
            break;
        delete other;
    }
    // The windows go before the attachments they share; their deletion messages still find the
    // application whole.
    for (LWindow** slot : {&mToolWindow, &mPreviewWindow, &mControlWindow, &mTimelineWindow}) {
        // Each slot is read just before its deletion, since the message of a window deleted
        // earlier may have cleared it. Clearing it again afterwards also covers a window that sent
        // no deletion message.
        LWindow* window = *slot;
        if (window != nullptr) {
            delete window;
            *slot = nullptr;
        }
    }
}

// ---- Start-up ----

void CZFXApp::Initialize()
{
    // The attachments and the window menu are created here because StartUp, which runs later,
    // makes windows that share the attachment and are entered in the menu.
    LApplication::Initialize();
    AddAttachment(new CMultipleUndoer(mDocument));
    mAppAttachment = new CZFXAppAttachment(mDocument, this);
    AddAttachment(mAppAttachment);
    mWindowMenu = new CWindowMenu(kWindowMenuId);
    AddAttachment(mWindowMenu);
    HINSTANCE module = GetResourceModule();
    SetAcceleratorTable(LoadAcceleratorsA(module, "ACCEL1"));
}

void CZFXApp::Run()
{
    // The host's window is taken as the main window before any editor window exists.
    // CreateTimelineWindow puts its own window there only when this left it null.
    if (EditorHost* host = GetEditorHost())
        MainWindowHandle = host->GetParentWindow();
    // Initialize, the target, then StartUp, and the loop, which drops what escapes one event.
    LApplication::Run();
    // Every close-editor operation gives the host its window back; a loop ended otherwise (a quit
    // message, a start without windows) must do it here.
    if (EditorHost* host = GetEditorHost())
        if (host->IsModal())
            host->EndModal();
}

void CZFXApp::StartUp()
{
    try {
        // Tried before the windows render anything: the user hears of every missing file at once,
        // not of one file per alert as each loads.
        const std::vector<std::string> missing = FindMissingMediaFiles();
        // All three are made hidden and shown together further down, once every one has its place.
        // Until then their positions may be provisional: the timeline is made first, so without a
        // saved place it is laid out as if the other two did not exist.
        CreateTimelineWindow(false);
        CreateControlWindow(false);
        CreatePreviewWindow(false);
        const UserPrefs& prefs = GetHost()->GetUserPrefs();
        bool allSaved = true;
        // A rectangle with equal left and right edges counts as not saved. One such entry is
        // enough to lay out all the windows anew: if only the timeline's is empty, the control and
        // preview windows give up their saved places too, so that the three fit together.
        for (const Rect& r : prefs.windowRects)
            allSaved = allSaved && r.left != r.right;
        if (allSaved) {
            if (mTimelineWindow != nullptr)
                UDesktop::SelectDeskWindow(mTimelineWindow);
        } else {
            PlaceWindowsByDefault();
        }
        for (LWindow* window : {mControlWindow, mPreviewWindow, mTimelineWindow})
            if (window != nullptr)
                window->Show();
        // Asked only after the windows are shown, because the question is owned by the timeline
        // window and a Yes opens the media window at once.
        if (!missing.empty())
            OfferMissingMedia(missing);
    } catch (...) {
        // A failed start is not passed on. The program state is set to quitting instead, and Run
        // can still give the host its window back.
        mState = programState_Quitting;
    }
}

void CZFXApp::ShowAboutBox()
{
    StAboutBoxDialogHandler handler(kAboutBoxView, this);
    handler.GetDialog()->Show();
    // Each step handles part of the dialog's events and returns 0 as long as nothing has ended it.
    while (handler.DoModalStep() == 0) {
    }
}

// ---- Windows ----

void CZFXApp::AddMainWindow(LWindow* window)
{
    // Entering the window here excludes it from the menu's own list. The main windows have
    // commands of their own for opening them, with a check mark from FindCommandStatus.
    if (mWindowMenu != nullptr)
        mWindowMenu->AddWindow(window);
    ShareAttachment(window, mAppAttachment);
    if (LBroadcaster* broadcaster = dynamic_cast<LBroadcaster*>(window))
        broadcaster->AddListener(this);
}

// Does nothing when the window already exists, so it can be called for a first opening as well as
// for a reopening. The same holds for the control and preview windows.
void CZFXApp::CreateTimelineWindow(bool show)
{
    if (mTimelineWindow != nullptr)
        return;
    LWindow* window = MakeWindow(kTimelineWindowView, this);
    // The member is set before the calls below: UpdateWindowTitle works on the member, and
    // RestoreWindowPlacement finds the window's slot by comparing it with the members. A window
    // not yet stored there would stay where it was made.
    mTimelineWindow = window;
    AddMainWindow(window);
    // The handler is tied to this window's own menu, so each new timeline window gets a new one.
    // It is kept in mFilterHandlers as well, so that the deletion message can detach it before the
    // menu goes.
    CFilterMenuHandler* filters = new CFilterMenuHandler(window->GetNativeMenu());
    AddAttachment(filters);
    mFilterHandlers.push_back(filters);
    if (RenderTreeDependent* dependent = dynamic_cast<RenderTreeDependent*>(window))
        dependent->SetRenderTree(mDocument);
    // This is the opposite direction to AddMainWindow: there the application listens to the
    // window, here the window listens to the application.
    if (LListener* listener = dynamic_cast<LListener*>(window))
        AddListener(listener);
    if (MainWindowHandle == nullptr)
        MainWindowHandle = window->GetNativeWindow();
    UpdateWindowTitle();
    RestoreWindowPlacement(window, true);
    if (show)
        window->Show();
}

void CZFXApp::CreateControlWindow(bool show)
{
    if (mControlWindow != nullptr)
        return;
    LWindow* window = MakeWindow(kControlWindowView, this);
    mControlWindow = window;
    AddMainWindow(window);
    if (RenderTreeDependent* dependent = dynamic_cast<RenderTreeDependent*>(window))
        dependent->SetRenderTree(mDocument);
    if (LListener* listener = dynamic_cast<LListener*>(window))
        AddListener(listener);
    RestoreWindowPlacement(window, true);
    if (show)
        window->Show();
}

void CZFXApp::CreatePreviewWindow(bool show)
{
    if (mPreviewWindow != nullptr)
        return;
    LWindow* window = MakeWindow(kPreviewWindowView, this);
    mPreviewWindow = window;
    // The composite: no node, the whole effect.
    if (auto* preview = dynamic_cast<CPreviewWindow*>(window))
        preview->SetPreviewNode(mDocument, nullptr, NodePath());
    else if (RenderTreeDependent* dependent = dynamic_cast<RenderTreeDependent*>(window))
        dependent->SetRenderTree(mDocument);
    AddMainWindow(window);
    RestoreWindowPlacement(window, true);
    if (show)
        window->Show();
}

void CZFXApp::UpdateWindowTitle()
{
    if (mTimelineWindow == nullptr)
        return;
    Str255 product = {0};
    if (!GetIndexedString(kCaptionList, kProductNameItem, product, 255))
        CopyCToPascal(product, "Zelko FX");
    // Pascal strings hold their length in byte 0 and the text from byte 1 on, hence the +1 here
    // and for the effect's name. With the fallback name and an effect called Glow the title reads
    // "Zelko FX - Glow"; without a context or a name it ends after the dash.
    std::string title(reinterpret_cast<const char*>(product + 1), product[0]);
    title += " - ";
    if (EffectContext* context = GetContext()) {
        const unsigned char* name = context->GetName();
        if (name != nullptr)
            title.append(reinterpret_cast<const char*>(name + 1), name[0]);
    }
    // A Pascal string's length byte cannot count beyond 255, so a longer title is cut at its end.
    if (title.size() > 255)
        title.resize(255);
    Str255 text;
    CopyCToPascal(text, title.c_str());
    mTimelineWindow->SetDescriptor(text);
}

namespace {

// Carries the question into the window enumeration and the answer out of it, since the callback
// gets just one parameter.
struct OpenSearch {
    bool (*isKind)(LWindow*);
    LWindow* found;
};

BOOL CALLBACK FindOpenWindowOfKind(HWND handle, LPARAM parameter)
{
    auto* search = reinterpret_cast<OpenSearch*>(parameter);
    // Native windows without a framework object give null and are passed over, as are hidden ones.
    // Returning FALSE ends the enumeration at the first match.
    LWindow* window = LWindow::FetchWindowObject(handle);
    if (window != nullptr && IsWindowVisible(handle) && search->isKind(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The shown window of that kind on this thread, or null.
LWindow* OpenWindowOfKind(bool (*isKind)(LWindow*))
{
    OpenSearch search = {isKind, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindOpenWindowOfKind, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool IsMediaWindow(LWindow* window) { return dynamic_cast<CMediaWindow*>(window) != nullptr; }
bool IsPrefsWindow(LWindow* window) { return dynamic_cast<CPrefsWindow*>(window) != nullptr; }

}  // namespace

void CZFXApp::OpenListedWindow(int16_t viewId)
{
    // One media window: a second would show the same list, and every command made another that
    // stayed.
    if (viewId == kMediaWindowView) {
        if (LWindow* open = OpenWindowOfKind(IsMediaWindow)) {
            open->Select();
            return;
        }
    }
    // Reached for every view other than the media window's, and for that one only while none is
    // shown. The new window is excluded from the menu's list and gets the document before it
    // appears.
    LWindow* window = MakeWindow(viewId, this);
    if (mWindowMenu != nullptr)
        mWindowMenu->AddWindow(window);
    if (RenderTreeDependent* dependent = dynamic_cast<RenderTreeDependent*>(window))
        dependent->SetRenderTree(mDocument);
    window->Show();
}

void CZFXApp::OpenPrefsWindow()
{
    // One preferences window: OK in a second one would write its older values over what the user
    // had just set in the first.
    if (LWindow* open = OpenWindowOfKind(IsPrefsWindow)) {
        open->Select();
        return;
    }
    LWindow* made = MakeWindow(kPrefsWindowView, this);
    auto* window = dynamic_cast<CPrefsWindow*>(made);
    // The window is still hidden here, so after a failure the user would have no way to close it;
    // it is deleted before the error goes on. The deletion uses the uncast pointer, because the
    // cast one is null when the view made some other class.
    try {
        if (window == nullptr)
            throw LException('nilP');
        window->SetUp(GetContext(), GetHost());
        window->SetDocument(mDocument);
    } catch (...) {
        delete made;
        throw;
    }
    if (mWindowMenu != nullptr)
        mWindowMenu->AddWindow(window);
    window->Show();
}

void CZFXApp::OpenToolWindow()
{
    // The command is a toggle: with the tool window open it closes it and does nothing more.
    // FindCommandStatus names the menu item to match.
    if (mToolWindow != nullptr) {
        LWindow* window = mToolWindow;
        delete window;  // its deletion message clears the pointer
        mToolWindow = nullptr;
        return;
    }
    LWindow* window = MakeWindow(kToolWindowView, this);
    mToolWindow = window;
    if (RenderTreeDependent* dependent = dynamic_cast<RenderTreeDependent*>(window))
        dependent->SetRenderTree(mDocument);
    if (LBroadcaster* broadcaster = dynamic_cast<LBroadcaster*>(window))
        broadcaster->AddListener(this);
    if (mWindowMenu != nullptr)
        mWindowMenu->AddWindow(window);
    CToolWindow* tools = dynamic_cast<CToolWindow*>(window);
    // The preview windows' class and the player both keep a pointer to the tool window from here
    // on. The handling of msg_ToolWindowDeleted sets both back to null, so a new holder of this
    // pointer must be reset there too.
    CPreviewWindow::SetCurrent(tools);
    window->Show();
    // The player shows its render times and the RAM preview's rate there.
    if (mPlayer != nullptr)
        mPlayer->SetToolWindow(tools);
}

void CZFXApp::ShowPreviewWindowForNode(const NodePath* path)
{
    if (path == nullptr)
        return;
    // The choice goes in three steps: a window that already shows this node is brought to the
    // front, otherwise Alt re-targets an existing node window, otherwise a new one is made.
    // Windows about to close are passed over in the first two steps, as they would vanish under
    // the user.
    RenderTreeNode* node = NodeAtWholePath(*mDocument, *path);
    if (node == nullptr)
        throw LException('nilP');
    const std::vector<CPreviewWindow*> previews = ListedPreviewWindows(mWindowMenu);
    for (CPreviewWindow* preview : previews) {
        if (preview->GetPreviewNode() == node && !preview->IsClosePending()) {
            preview->Show();
            UDesktop::SelectDeskWindow(preview);
            return;
        }
    }
    CPreviewWindow* window = nullptr;
    // With Alt the last listed node window is re-targeted, whatever window is in front; the
    // composite window is not listed and stays the whole effect's.
    if (IsKeyDown(VK_MENU))
        for (auto at = previews.rbegin(); at != previews.rend() && window == nullptr; ++at)
            if (*at != mPreviewWindow && !(*at)->IsClosePending())
                window = *at;
    if (window == nullptr) {
        // Unlike the other windows made here, this one is not passed to AddWindow. It therefore
        // appears in the menu's list once visible, and that list is where the next call looks for
        // it.
        LWindow* made = MakeWindow(kPreviewWindowView, this);
        window = dynamic_cast<CPreviewWindow*>(made);
        if (window == nullptr) {
            delete made;
            throw LException('nilP');
        }
    }
    window->SetPreviewNode(mDocument, node, *path);
    window->Show();
    UDesktop::SelectDeskWindow(window);
}

// ---- Commands ----

bool CZFXApp::ObeyCommand(CommandT command, void* parameter)
{
    EditorHost* host = GetEditorHost();
    switch (command) {
    case cmd_Quit:
        // The application quits only when the host reports the editor as closed; otherwise the
        // editor stays open. The two close messages in ListenToMessage follow the same rule.
        if (host != nullptr && host->CloseEditorAsking(*GetContext(), MainWindowHandle))
            SendAEQuit();
        return false;
    case cmd_ZFXPreferences:
        OpenPrefsWindow();
        return false;
    case cmd_ZFXMediaFilesWindow:
        OpenListedWindow(kMediaWindowView);
        return false;
    case cmd_ZFXDisplayHQOnMonitor:
    case cmd_ZFXDisplayOnMonitor:
        if (host != nullptr && host->CanShowFrame() && mPlayer != nullptr) {
            // This is a reference to the live preferences, so the high-quality settings are in
            // force for everyone while the frame renders. The old values are kept in locals and
            // written back on both the normal and the failing way out.
            UserPrefs& prefs = host->GetUserPrefs();
            const int16_t quality = prefs.previewQuality;
            const int16_t resolution = prefs.previewResolution;
            const bool best = command == cmd_ZFXDisplayHQOnMonitor;
            try {
                if (best) {
                    prefs.previewQuality = 2;
                    prefs.previewResolution = 1;
                    // The document is resized only if the resolution really changes. With a stored
                    // resolution of 3 it is set to 1, the document resized, the frame rendered and
                    // shown, then 3 restored and the document resized again; with a stored 1 both
                    // resizes are skipped.
                    if (resolution != 1)
                        mDocument->ResizeToHostFrame();
                }
                mPlayer->RenderCurrentFrame();
                ShowWorldOnMonitor(*host->GetFrameWorld());
            } catch (...) {
                prefs.previewQuality = quality;
                prefs.previewResolution = resolution;
                throw;
            }
            prefs.previewQuality = quality;
            prefs.previewResolution = resolution;
            if (best && resolution != 1)
                mDocument->ResizeToHostFrame();
        }
        return false;
    case cmd_ZFXRefreshImage:
        if (mPlayer != nullptr)
            mPlayer->RefreshMedia(true);
        return false;
    case cmd_ZFXPreviewToRam:
        // The window's own handling: the commander's default would hand it straight back up here.
        return mPreviewWindow != nullptr && mPreviewWindow->ObeyCommand(command, parameter);
    case cmd_ZFXTimelineWindow:
        if (mTimelineWindow == nullptr) {
            CreateTimelineWindow(false);
            UpdateWindowTitle();
            mTimelineWindow->Show();
        } else {
            mTimelineWindow->Show();
            UDesktop::SelectDeskWindow(mTimelineWindow);
        }
        return false;
    case cmd_ZFXControlWindow:
        if (mControlWindow == nullptr) {
            CreateControlWindow(true);
        } else {
            mControlWindow->Show();
            UDesktop::SelectDeskWindow(mControlWindow);
        }
        return false;
    case cmd_ZFXCompositeWindow:
        if (mPreviewWindow == nullptr) {
            CreatePreviewWindow(true);
        } else {
            mPreviewWindow->Show();
            UDesktop::SelectDeskWindow(mPreviewWindow);
        }
        return false;
    case cmd_ZFXToolWindow:
        OpenToolWindow();
        return false;
    case cmd_ZFXRamPreviewOnMonitor:
        if (host != nullptr && host->CanShowFrame())
            StartRamPreview();
        return false;
    default:
        break;
    }
    // These commands reach the timeline window even when another window is in front. Without a
    // timeline window they end here and are not handed to the base class.
    if (IsFilterCommand(command))
        return mTimelineWindow != nullptr && mTimelineWindow->ObeyCommand(command, parameter);
    if (IsTimelineTrackCommand(command)) {
        if (mTimelineWindow != nullptr)
            mTimelineWindow->ObeyCommand(command, parameter);
        return false;
    }
    return LApplication::ObeyCommand(command, parameter);
}

void CZFXApp::FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, uint16_t& mark,
                                unsigned char* name)
{
    EditorHost* host = GetEditorHost();
    // Tested before the switch, so the timeline window alone decides on its track commands. When
    // it is not open, the caller's values stay as they were passed in.
    if (IsTimelineTrackCommand(command)) {
        if (mTimelineWindow != nullptr)
            mTimelineWindow->FindCommandStatus(command, enabled, usesMark, mark, name);
        return;
    }
    switch (command) {
    case cmd_ZFXNew:
    case cmd_ZFXPreferences:
    case cmd_ZFXMediaFilesWindow:
        enabled = true;
        return;
    case cmd_ZFXTimelineWindow:
    case cmd_ZFXControlWindow:
    case cmd_ZFXCompositeWindow: {
        const LWindow* window = command == cmd_ZFXTimelineWindow  ? mTimelineWindow
                                : command == cmd_ZFXControlWindow ? mControlWindow
                                                                  : mPreviewWindow;
        enabled = true;
        usesMark = true;
        // The mark tells that the window exists, not that it is visible or in front; 0 removes a
        // mark set earlier.
        mark = window != nullptr ? kCheckMark : 0;
        return;
    }
    case cmd_ZFXToolWindow:
        enabled = true;
        // The name may be null when the caller wants only the state. Otherwise at most 255
        // characters are written, the most a Pascal string can hold.
        if (name != nullptr)
            GetIndexedString(kCaptionList, mToolWindow != nullptr ? kHideToolWindowItem : kShowToolWindowItem, name,
                             255);
        return;
    case cmd_ZFXRefreshImage:
        enabled = host != nullptr && host->CanFetchFrames();
        return;
    case cmd_ZFXPreviewToRam:
        if (mPreviewWindow != nullptr)
            mPreviewWindow->FindCommandStatus(command, enabled, usesMark, mark, name);
        return;
    case cmd_ZFXDisplayHQOnMonitor:
    case cmd_ZFXDisplayOnMonitor:
    case cmd_ZFXRamPreviewOnMonitor:
        enabled = host != nullptr && host->CanShowFrame();
        return;
    default:
        LApplication::FindCommandStatus(command, enabled, usesMark, mark, name);
    }
}

bool CZFXApp::HandleKeyPress(const EventRecord& event)
{
    if (event.message == WM_KEYDOWN) {
        // Shift turns a step of one frame into one of ten, in either direction.
        const bool shift = (ModifierKeyState() & shiftKey) != 0;
        switch (event.wParam) {
        case VK_LEFT:
            StepCurrentFrame(int16_t(shift ? -10 : -1));
            return true;
        case VK_RIGHT:
            StepCurrentFrame(int16_t(shift ? 10 : 1));
            return true;
        // Reported as handled although nothing is done, so the key goes no further up.
        case VK_HELP:
            return true;
        default:
            break;
        }
    }
    return LCommander::HandleKeyPress(event);
}

void CZFXApp::StepCurrentFrame(int16_t delta)
{
    Host* host = GetHost();
    const int32_t current = host->GetCurrentFrame();
    const int32_t count = host->GetFrameCount();
    if (delta > 0) {
        const int32_t next = current + delta;
        mDocument->SetCurrentFrame(next < count ? next : count, false);
    } else if (delta < 0) {
        // From frame 4 a step of -10 gives -6, which becomes frame 0 with the second argument
        // true; a step of -1 gives frame 3 with false. A delta of 0 changes nothing.
        const int32_t next = current + delta;
        // Clamped at the start, the host's time cursor is moved as well.
        if (next < 0)
            mDocument->SetCurrentFrame(0, true);
        else
            mDocument->SetCurrentFrame(next, false);
    }
}

// ---- Messages ----

void CZFXApp::ListenToMessage(MessageT message, void* parameter)
{
    EditorHost* host = GetEditorHost();
    switch (message) {
    case msg_ZFXCloseSaving:
        if (host != nullptr && host->CloseEditorSaving(*GetContext(), MainWindowHandle))
            SendAEQuit();
        break;
    case msg_ZFXCloseDiscarding:
        if (host != nullptr && host->CloseEditorDiscarding(*GetContext(), MainWindowHandle))
            SendAEQuit();
        break;
    case msg_ZFXPreviewNode:
        ShowPreviewWindowForNode(static_cast<const NodePath*>(parameter));
        break;
    case msg_TimelineWindowDeleted:
    case msg_ControlWindowDeleted:
    case msg_PreviewWindowDeleted: {
        LWindow** slot = message == msg_TimelineWindowDeleted  ? &mTimelineWindow
                         : message == msg_ControlWindowDeleted ? &mControlWindow
                                                               : &mPreviewWindow;
        if (*slot == nullptr)
            break;
        // The order matters: the window's frame can be read only while its native window exists,
        // and its preference slot is found only while the member still points to it. The pointer
        // is therefore cleared last.
        SaveWindowPlacement(*slot);
        if (mWindowMenu != nullptr)
            mWindowMenu->RemoveWindow(*slot);
        // The filter popup hangs in the timeline's menu, which goes with the window.
        if (message == msg_TimelineWindowDeleted)
            for (CFilterMenuHandler* handler : mFilterHandlers)
                handler->DetachFromMenu();
        *slot = nullptr;
        break;
    }
    case msg_ToolWindowDeleted:
        // Every pointer to the tool window is dropped here, whether the user closed it, the
        // command toggled it or the application is being destroyed.
        mToolWindow = nullptr;
        CPreviewWindow::SetCurrent(nullptr);
        if (mPlayer != nullptr)
            mPlayer->SetToolWindow(nullptr);
        LCommander::SetUpdateCommandStatus(true);
        break;
    default:
        break;
    }
}

// ---- Host monitor ----

void CZFXApp::ShowWorldOnMonitor(PixWorld& image)
{
    monitor.ShowWorld(image);
}

// ---- Missing media ----

void CZFXApp::CheckMissingMedia()
{
    // The suppression is a counter, not a flag, so nested users do not switch alerts back on for
    // one another. It must be lowered on every way out, including the exception path.
    ++EditorAlertSuppression;
    try {
        if (HasMissingMedia())
            ObeyCommand(cmd_ZFXMediaFilesWindow, nullptr);
    } catch (...) {
        --EditorAlertSuppression;
        throw;
    }
    --EditorAlertSuppression;
}

bool CZFXApp::HasMissingMedia()
{
    EffectContext* context = GetContext();
    if (context == nullptr)
        return false;
    for (BaseMedia* media = context->GetMediaList(); media != nullptr; media = media->GetNextMedia()) {
        FileBasedMedia* file = dynamic_cast<FileBasedMedia*>(media);
        // Media that nothing uses are ignored, so a missing file that no longer matters does not
        // open the window. The walk stops at the first hit.
        if (file != nullptr && BaseMedia::GetUseCount(file) > 0 && file->IsMissing())
            return true;
    }
    return false;
}

std::vector<std::string> CZFXApp::FindMissingMediaFiles()
{
    std::vector<std::string> paths;
    EffectContext* context = GetContext();
    if (context == nullptr)
        return paths;
    // IsMissing is asked with alerts suppressed, so that the files end up in one common question
    // instead of separate alerts.
    ++EditorAlertSuppression;
    try {
        for (BaseMedia* media = context->GetMediaList(); media != nullptr; media = media->GetNextMedia()) {
            FileBasedMedia* file = dynamic_cast<FileBasedMedia*>(media);
            if (file == nullptr || BaseMedia::GetUseCount(file) <= 0 || !file->IsMissing())
                continue;
            std::string path;
            file->GetFile().GetPathString(path);
            // Several media may refer to the same file, and the user should see each path once.
            // Paths are compared exactly as text and kept in the order of the media list.
            bool listed = false;
            for (const std::string& p : paths)
                listed = listed || p == path;
            if (!listed)
                paths.push_back(path);
        }
    } catch (...) {
        --EditorAlertSuppression;
        throw;
    }
    --EditorAlertSuppression;
    return paths;
}

void CZFXApp::OfferMissingMedia(const std::vector<std::string>& paths)
{
    // A long list would push the buttons off the screen.
    const size_t kMostListed = 20;
    std::string text = paths.size() == 1 ? "This media file cannot be found:\r\n\r\n"
                                         : "These media files cannot be found:\r\n\r\n";
    // With 23 paths the first 20 are listed, followed by "... and 3 more"; with 20 or fewer the
    // extra line is left out.
    for (size_t i = 0; i < paths.size() && i < kMostListed; ++i)
        text += paths[i] + "\r\n";
    if (paths.size() > kMostListed)
        text += "... and " + std::to_string(paths.size() - kMostListed) + " more\r\n";
    text += "\r\nThe channels that show them stay empty until they are found.\r\n"
            "Open the Media Files window to search for them or replace them?";
    Str255 product = {0};
    if (!GetIndexedString(kCaptionList, kProductNameItem, product, 255))
        CopyCToPascal(product, "Zelko FX");
    const std::string caption(reinterpret_cast<const char*>(product + 1), product[0]);
    HWND owner = mTimelineWindow != nullptr ? mTimelineWindow->GetNativeWindow() : MainWindowHandle;
    int answer;
    {
        // The block ends the hold as soon as the box is answered. The media window opened below
        // must not be made while the thread's windows are still held.
        StThreadWindowsHeld held(owner);
        answer = MessageBoxA(owner, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONWARNING);
    }
    if (answer == IDYES)
        ObeyCommand(cmd_ZFXMediaFilesWindow, nullptr);
}

// ---- Placement ----

int CZFXApp::IndexOfMainWindow(const LWindow* window) const
{
    // The numbers are positions in the preferences' windowRects and so part of what is stored:
    // exchanging two of them would give each window the other's saved place. Windows other than
    // the three main ones get -1 and are neither saved nor restored.
    if (window == nullptr)
        return -1;
    if (window == mControlWindow)
        return 0;
    if (window == mPreviewWindow)
        return 1;
    if (window == mTimelineWindow)
        return 2;
    return -1;
}

void CZFXApp::SaveWindowPlacement(LWindow* window)
{
    const int index = IndexOfMainWindow(window);
    if (index < 0 || window->GetNativeWindow() == nullptr)
        return;
    const RECT r = FrameOf(window);
    UserPrefs& prefs = GetHost()->GetUserPrefs();
    // Rect takes top, left, bottom, right, while RECT begins with left. The values are screen
    // coordinates of the outer frame, the same measure RestoreWindowPlacement compares against.
    prefs.windowRects[index] = Rect{int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
    prefs.MarkChanged(true, kWindowRectsItem);
}

void CZFXApp::RestoreWindowPlacement(LWindow* window, bool placeIfNone)
{
    const int index = IndexOfMainWindow(window);
    if (index < 0)
        return;
    const Rect saved = GetHost()->GetUserPrefs().windowRects[index];
    // Equal left and right edges mean that no place was saved. The default place depends on which
    // other windows are open at this moment.
    if (saved.left == saved.right) {
        if (!placeIfNone)
            return;
        if (index == 0)
            PlaceControlWindow();
        else if (index == 1)
            PlacePreviewWindow();
        else
            PlaceTimelineWindow();
        return;
    }
    // The framework moves and resizes by differences. For a saved span of 100 to 900 and a current
    // one of 40 to 640, the window moves right by 60 and grows by 800 - 600 = 200. Moving does not
    // change the size, so one reading of the frame serves both calls.
    const RECT r = FrameOf(window);
    window->MoveWindowBy(int16_t(saved.left - r.left), int16_t(saved.top - r.top));
    window->ResizeWindowBy(int16_t((saved.right - saved.left) - (r.right - r.left)),
                           int16_t((saved.bottom - saved.top) - (r.bottom - r.top)));
}

void CZFXApp::PlaceWindowsByDefault()
{
    // The order is required: the preview window is fitted to the right edge and height of the
    // control window, and the timeline goes below what those two occupy.
    PlaceControlWindow();
    PlacePreviewWindow();
    PlaceTimelineWindow();
    if (mTimelineWindow != nullptr)
        UDesktop::SelectDeskWindow(mTimelineWindow);
}

void CZFXApp::PlaceControlWindow()
{
    if (mControlWindow == nullptr)
        return;
    const RECT c = FrameOf(mControlWindow);
    // Moving by the negated position puts the frame's top left corner at 0, 0 of the screen.
    mControlWindow->MoveWindowBy(int16_t(-c.left), int16_t(-c.top));
}

void CZFXApp::PlacePreviewWindow()
{
    if (mPreviewWindow == nullptr)
        return;
    if (mControlWindow == nullptr) {
        // The zoom comes before the measurement, because it may change the frame that the move is
        // computed from.
        mPreviewWindow->DoSetZoom(true);
        const RECT p = FrameOf(mPreviewWindow);
        mPreviewWindow->MoveWindowBy(int16_t(-p.left), int16_t(-p.top));
        return;
    }
    const RECT w = WorkArea();
    const RECT c = FrameOf(mControlWindow);
    RECT p = FrameOf(mPreviewWindow);
    // As tall as the control window, but never past the work area's bottom.
    int32_t height = c.bottom - c.top;
    if (height > w.bottom)
        height = w.bottom;
    // The preview takes the width left beside the control window. With a work area ending at 1920,
    // a control window ending at 400 and a preview 600 wide, it grows by 1520 - 600 = 920; a
    // negative result shrinks it.
    const int32_t dw = (w.right - c.right) - (p.right - p.left);
    const int32_t dh = height - (p.bottom - p.top);
    mPreviewWindow->ResizeWindowBy(int16_t(dw), int16_t(dh));
    // Measured again after the resize, so the move starts from where the frame really is. The
    // window ends up against the control window's right edge with its top at 0.
    p = FrameOf(mPreviewWindow);
    mPreviewWindow->MoveWindowBy(int16_t(c.right - p.left), int16_t(-p.top));
}

void CZFXApp::PlaceTimelineWindow()
{
    if (mTimelineWindow == nullptr)
        return;
    const RECT w = WorkArea();
    RECT t = FrameOf(mTimelineWindow);
    int32_t top = 0;
    int32_t width = w.right - w.left;
    int32_t height = w.bottom - w.top;
    // With both windows open the timeline spans from the control window's left edge to the
    // preview's right edge. If the control window spans 0 to 400 and ends at 700, the preview ends
    // at 1920 and the work area at 1040, the timeline gets top 700, width 1920 and height 340.
    if (mControlWindow != nullptr && mPreviewWindow != nullptr) {
        const RECT c = FrameOf(mControlWindow);
        const RECT p = FrameOf(mPreviewWindow);
        top = c.bottom;
        width = p.right - c.left;
        height = w.bottom - c.bottom;
    } else if (mControlWindow != nullptr || mPreviewWindow != nullptr) {
        // With only one of the two open, the timeline goes below that one but keeps the full width
        // of the work area.
        const RECT x = FrameOf(mControlWindow != nullptr ? mControlWindow : mPreviewWindow);
        top = x.bottom;
        height = w.bottom - x.bottom;
    }
    mTimelineWindow->MoveWindowBy(int16_t(-t.left), int16_t(top - t.top));
    // The frame is read again after the move, so the size differences rest on the window as it now
    // stands.
    t = FrameOf(mTimelineWindow);
    mTimelineWindow->ResizeWindowBy(int16_t(width - (t.right - t.left)), int16_t(height - (t.bottom - t.top)));
}
