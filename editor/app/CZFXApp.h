// The editing application of one set-up call: owns the timeline, control and composite preview
// windows, takes the application-level commands and keys, listens to its windows, and ends the
// run through the host's close-editor operations, which leave the host's result word.
#pragma once
#include "editor/document/NodePath.h"
#include "editor/document/RenderTreeDependent.h"
#include "editor/player/MonitorPlayerClient.h"
#include "framework/LApplication.h"
#include "framework/LBroadcaster.h"
#include <string>
#include <vector>

class CFilterMenuHandler;
class CPlayer;
class CWindowMenu;
class CZFXAppAttachment;
class LWindow;
class PixWorld;
class RenderTree;

// Commands of the application, its windows and the attachment.
enum : CommandT {
    cmd_ZFXNew = 2,
    cmd_ZFXOpenSettings = 3,
    cmd_ZFXSaveSettings = 5,
    cmd_ZFXPreferences = 27,
    cmd_ZFXInsertSettings = 1002,
    cmd_ZFXSaveSelectedTracks = 1003,
    cmd_ZFXNewFilter = 1023,
    cmd_ZFXMediaFilesWindow = 1036,
    cmd_ZFXDisplayHQOnMonitor = 1039,
    cmd_ZFXDisplayOnMonitor = 1041,
    cmd_ZFXRefreshImage = 1042,
    cmd_ZFXPreviewToRam = 1053,
    cmd_ZFXSnapAllHome = 1054,
    cmd_ZFXTimelineWindow = 1055,
    cmd_ZFXControlWindow = 1056,
    cmd_ZFXCompositeWindow = 1057,
    cmd_ZFXToolWindow = 1058,
    cmd_ZFXRamPreviewOnMonitor = 1060,
    cmd_ZFXFirstFilter = 2000,
    cmd_ZFXLastFilter = 2254,
};

// Messages the application hears.
enum : MessageT {
    msg_ZFXCloseSaving = 900,      // the timeline window's 'OK  ' button
    msg_ZFXCloseDiscarding = 901,  // its 'Cncl' button
    msg_ZFXPreviewNode = 'pvSC',
    msg_TimelineWindowDeleted = 'tlWD',
    msg_ControlWindowDeleted = 'ctWD',
    msg_PreviewWindowDeleted = 'pvWD',
    msg_ToolWindowDeleted = 'ttWD',
};

// As a player client the application feeds the host's external monitor: the current frame when
// "Update Monitor" is on, and its own cache of frames during a RAM preview on the monitor.
class CZFXApp : public LApplication, public LListener, public LBroadcaster, public RenderTreeDependent,
                public MonitorPlayerClient {
public:
    // View resources of the windows the application makes.
    enum : int16_t {
        kControlWindowView = 1,
        kPreviewWindowView = 2,
        kToolWindowView = 4,
        kPrefsWindowView = 6,
        kMediaWindowView = 7,
        kAboutBoxView = 6000,
        kTimelineWindowView = 12000,
        kWindowMenuId = 133,
    };

    // Registers every view class of the editor and listens to the document and its architect.
    CZFXApp(RenderTree& document, CPlayer* player);
    ~CZFXApp() override;

    // LApplication.
    void Initialize() override;
    void Run() override;
    void StartUp() override;
    void ShowAboutBox() override;
    bool ObeyCommand(CommandT command, void* parameter) override;
    void FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, uint16_t& mark,
                           unsigned char* name) override;
    bool HandleKeyPress(const EventRecord& event) override;
    void ListenToMessage(MessageT message, void* parameter) override;

    // An image for the host's monitor, row-reversed when its row order is not the monitor's.
    virtual void ShowWorldOnMonitor(PixWorld& image);

    // Window placement.
    virtual void PlaceWindowsByDefault();
    virtual void PlaceControlWindow();
    virtual void PlacePreviewWindow();
    virtual void PlaceTimelineWindow();
    virtual void CheckMissingMedia();
    virtual bool HasMissingMedia();
    // The full paths of the files in use that cannot be read, each once; their load alerts stay
    // hidden while the files are tried.
    std::vector<std::string> FindMissingMediaFiles();
    // One question naming every missing file; Yes opens a Media Files window.
    void OfferMissingMedia(const std::vector<std::string>& paths);
    virtual void SaveWindowPlacement(LWindow* window);
    virtual void RestoreWindowPlacement(LWindow* window, bool placeIfNone);

    void UpdateWindowTitle();
    void CreateTimelineWindow(bool show);
    void CreateControlWindow(bool show);
    void CreatePreviewWindow(bool show);
    void StepCurrentFrame(int16_t delta);
    void ShowPreviewWindowForNode(const NodePath* path);

    LWindow* GetTimelineWindow() const { return mTimelineWindow; }
    LWindow* GetControlWindow() const { return mControlWindow; }
    LWindow* GetPreviewWindow() const { return mPreviewWindow; }
    LWindow* GetToolWindow() const { return mToolWindow; }
    CWindowMenu* GetWindowMenu() const { return mWindowMenu; }
    CZFXAppAttachment* GetAppAttachment() const { return mAppAttachment; }
    CPlayer* GetPlayer() const { return mPlayer; }

    // The desktop's work area the default placement lays the windows out in (the system's unless
    // replaced, for tests of other screens).
    typedef void (*WorkAreaReader)(RECT* area);
    static WorkAreaReader SetWorkAreaReader(WorkAreaReader reader);

private:
    // The saved rectangle's index of a main window, or -1.
    int IndexOfMainWindow(const LWindow* window) const;
    void AddMainWindow(LWindow* window);
    void OpenToolWindow();
    // The preferences window, set up from the host's preferences.
    void OpenPrefsWindow();
    void OpenListedWindow(int16_t viewId);

    CWindowMenu* mWindowMenu = nullptr;
    CZFXAppAttachment* mAppAttachment = nullptr;
    LWindow* mControlWindow = nullptr;
    LWindow* mPreviewWindow = nullptr;
    LWindow* mTimelineWindow = nullptr;
    LWindow* mToolWindow = nullptr;
    CPlayer* mPlayer;
    std::vector<CFilterMenuHandler*> mFilterHandlers;  // owned through the attachment list
};
