// The direct base of every concrete host: the call kind, the host's settings handle, the editor's
// time cursor and monitor, the modal bracket around the editor, the close-editor operations that
// write the edited effect back, and the preferences kept in the engine's ini file.
#pragma once
#include "base/Host.h"
#include "port/MemoryHandles.h"

#include <windows.h>

class EffectContext;
class Stream;

class EditorHost : public Host {
public:
    // Installs the readers' TIFF handlers for this call.
    explicit EditorHost(int32_t hostKind);
    // Unloads the QuickTime layer when a reader loaded it, and releases the TIFF handlers.
    ~EditorHost() override;

    // Shown only in a set-up call while no error is pending.
    void ShowAlert(int16_t item) override;
    void ShowAlertText(const char* text) override;
    // Set-up calls: the preview quality; otherwise the host's draft/best when it reports one and the
    // user follows it, else the draft preference.
    uint8_t GetRenderQuality() override;
    int16_t ReportPendingError() override;

    // Address of the host's field holding the settings handle; asking marks the settings touched.
    virtual Handle* GetSettingsHandleRef() = 0;
    virtual Handle GetSettingsHandle() = 0;  // null when the host has none yet
    virtual bool IsSetupCall() = 0;
    virtual bool IsRenderCall() = 0;
    virtual bool IsIdleCall() = 0;
    virtual bool IsTransition() = 0;  // two sources rather than one
    virtual bool CanSetTimeCursor();
    virtual bool CanGetTimeCursor();
    virtual bool CanShowFrame();
    virtual bool HasTimeCode();
    virtual bool CapabilityA();
    virtual bool SetTimeCursor(int32_t frame);
    virtual bool GetTimeCursor(int32_t* frame);
    virtual bool ShowFrame(PixWorld& frame);
    virtual bool CapabilityB();
    // 0 when the frame rate truncated is 25, else 1.
    virtual uint8_t GetTimeCodeFormat();
    virtual int32_t GetStartTimeCode();  // a frame count
    virtual uint8_t GetUserPrefsFlag();
    virtual HWND GetParentWindow() = 0;
    // Disables the parent window (remembering its state) and cancels any mouse capture.
    virtual void BeginModal();
    virtual void EndModal();
    // Between BeginModal and EndModal: the host's window is still held from the user.
    bool IsModal() const { return modal; }
    // Called by the editor when the user quits. Asking: Yes writes the effect back (result 0), No
    // keeps the host's settings, Cancel keeps the editor open and answers false.
    virtual bool CloseEditorAsking(EffectContext& effect, HWND owner);
    virtual bool CloseEditorSaving(EffectContext& effect, HWND owner);
    virtual bool CloseEditorDiscarding(EffectContext& effect, HWND owner);
    virtual void CallHostNotification();

    // Reads the preferences from the ini file; a failed read keeps the defaults. A stored frame
    // size or rate outside its range is replaced by its default, marked changed and told to the
    // note writer once per process. Host-given frame size and rate are taken over without marking
    // the record changed.
    void LoadPreferences();
    // Writes the preferences when they changed.
    void SavePreferences();
    // Alert with a caption, shown only in a set-up call while the editor does not suppress alerts.
    void ShowAlertWithCaption(int16_t item, ConstStr255Param caption);

    // What a set-up call answers: 0 when the edited settings reached the host, 1 otherwise.
    int16_t GetResultWord() const { return resultWord; }

    // Writes an effect's settings blob. The effect document sits in a layer above this one and
    // installs its writer when its library starts; without one nothing is written back.
    using EffectWriter = void (*)(Stream& stream, EffectContext& effect);
    static void SetEffectWriter(EffectWriter writer);

    // Where notes for whoever runs the host go: the debugger's output unless replaced (null puts
    // it back). Replacing it lets the notes told once per process be told again. Answers the
    // previous writer.
    using NoteWriter = void (*)(const char* text);
    static NoteWriter SetNoteWriter(NoteWriter writer);

protected:
    // Writes the effect into the host's settings handle (made when null). The host's handle changes
    // only when the whole blob could be written; false otherwise.
    bool WriteBackSettings(EffectContext& effect);

    uint8_t parentWasEnabled;
    int16_t resultWord;
    bool modal = false;
};
