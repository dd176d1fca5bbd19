// The editing application: one per process, run inside the host's call. Run turns the native
// message loop until the application quits; an idle timer without a window runs the idlers every
// sleep time x 16 ms, also inside the system's own modal loops.
#pragma once
#include "framework/LCommander.h"
#include "port/EventRecord.h"
#include <vector>

class LException;

class LApplication : public LCommander {
public:
    enum : uint8_t { programState_StartingUp = 0, programState_ProcessingEvents = 1, programState_Quitting = 2 };
    enum : uint32_t { kAskSave = 'ask ' };

    LApplication();
    ~LApplication() override;

    virtual void Run();
    virtual void ProcessNextEvent();
    virtual void ShowAboutBox();
    virtual void SendAEQuit();
    // Quits when every commander agrees; the system dialogs then open on this thread are
    // cancelled, so that the loop they run returns to the event loop, which ends.
    virtual void DoQuit(int32_t saveOption);
    virtual void StartUp() {}
    virtual void Initialize() {}
    // Show the failure to the user: its text from the error list where there is one, else the
    // composed report.
    virtual void ReportCaughtException(const LException& exception);
    virtual void ReportCaughtErrorCode(int32_t code);
    // Failures that escape a command or message during the run: shown to the user (the
    // default), or dropped as the editor wants them: each written to the debugger output with
    // its code, and only a memory failure shown, once per run.
    void SetDropsFailures(bool drops) { mDropsFailures = drops; }
    bool DropsFailures() const { return mDropsFailures; }
    // Commands the user gives and waits on (copying, saving...): a failure that escapes one of
    // them is shown also while failures are dropped.
    void SetShownCommands(const std::vector<CommandT>& commands) { mShownCommands = commands; }
    // Where dropped failures are written (OutputDebugStringA unless replaced); answers the
    // previous writer.
    typedef void (*DebugWriter)(const char* text);
    static DebugWriter SetDebugWriter(DebugWriter writer);

    bool ObeyCommand(CommandT command, void* parameter) override;
    void FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, uint16_t& mark,
                           unsigned char* name) override;

    void SetSleepTime(int32_t ticks);
    int32_t GetSleepTime() const { return mSleepTime; }
    uint8_t GetState() const { return mState; }
    void SetAcceleratorTable(HACCEL table) { mAccelerators = table; }
    UINT_PTR GetIdleTimer() const { return mIdleTimer; }
    static LApplication* GetCurrentApplication() { return sCurrent; }
    static void CALLBACK IdleTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
    // The text a caught failure is reported with.
    static void ComposeReport(int32_t code, const char* message, char* text, size_t size);

protected:
    // Shows a report under the process-wide parent window.
    virtual void ShowReport(const char* text);

    uint8_t mState = programState_StartingUp;
    int32_t mSleepTime = 0;
    UINT_PTR mIdleTimer = 0;
    HACCEL mAccelerators = nullptr;

private:
    static void EndSystemDialogs();
    void RunGuardedTurn();
    // Called inside the handler that caught the failure.
    void RunFailed(int32_t code, const LException* exception);

    bool mDropsFailures = false;
    std::vector<CommandT> mShownCommands;
    bool mMemoryFailureShown = false;

    static LApplication* sCurrent;
};
