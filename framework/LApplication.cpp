/*
 * Runs the editor's message loop and decides what becomes of failures that escape it. Run
 * initializes, then takes one guarded turn after another until the state is quitting; each turn
 * handles one message or gives time to the idlers. Exceptions caught inside window and timer
 * procedures are kept and rethrown in the loop, where RunFailed shows or drops them. DoQuit only
 * sets the state and cancels open system dialogs, so the loop ends once control returns to it.
 */
#include "framework/LApplication.h"
#include "framework/LPeriodical.h"
#include "framework/UDesktop.h"
#include "port/ErrorBox.h"
#include "port/LException.h"
#include "port/MemoryHandles.h"
#include "port/ProcedureGuard.h"
#include "port/Resources.h"
#include "port/StThreadWindowsHeld.h"
#include "port/StringHelpers.h"
#include "port/ToolboxMisc.h"
#include "port/XTrackable.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

LApplication* LApplication::sCurrent = nullptr;

namespace {
void WriteToDebugger(const char* text)
{
    OutputDebugStringA(text);
}
// Never null, since SetDebugWriter puts the default back when given null; RunFailed calls it
// unchecked.
LApplication::DebugWriter gDebugWriter = WriteToDebugger;

constexpr int16_t kErrorList = 420;
constexpr int16_t kCaptionList = 424;
constexpr int16_t kMemoryErrorItem = 3;
constexpr int16_t kCantUndoList = 151;  // item 1 "Can't Undo"
}  // namespace

LApplication::LApplication() : LCommander(nullptr)
{
    mState = programState_StartingUp;
    sCurrent = this;
    // Starts the idle timer at 6 x 16 = 96 ms.
    SetSleepTime(6);
    int32_t response = 0;
    Gestalt('sysv', &response);
}

LApplication::~LApplication()
{
    if (mIdleTimer != 0)
        KillTimer(nullptr, mIdleTimer);
    mIdleTimer = 0;
    // A later application may have registered itself meanwhile, and its entry must stay.
    if (sCurrent == this)
        sCurrent = nullptr;
}

void LApplication::SetSleepTime(int32_t ticks)
{
    mSleepTime = ticks;
    // A timer without a window gets a new id each time, so the old one must be killed or it would
    // go on ticking. A sleep time of 0 leaves no timer and makes ProcessNextEvent poll instead of
    // wait.
    if (mIdleTimer != 0)
        KillTimer(nullptr, mIdleTimer);
    mIdleTimer = 0;
    if (ticks != 0)
        mIdleTimer = SetTimer(nullptr, 0, UINT(ticks) * 16, IdleTimerProc);
}

void CALLBACK LApplication::IdleTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    // An exception must not unwind through the system code that called this procedure, so the
    // guard keeps it for RethrowProcedureException.
    GuardProcedure([] {
        EventRecord empty;
        empty.Clear();
        LPeriodical::DevoteTimeToIdlers(empty);
    });
}

LApplication::DebugWriter LApplication::SetDebugWriter(DebugWriter writer)
{
    DebugWriter previous = gDebugWriter;
    gDebugWriter = writer != nullptr ? writer : WriteToDebugger;
    return previous;
}

void LApplication::Run()
{
    // Allows one memory failure to be shown again in this run, even if an earlier run showed one.
    mMemoryFailureShown = false;
    try {
        Initialize();
        LCommander::SwitchTarget(this);
        // Set before StartUp, so a quit made there is kept and the loop below never turns.
        mState = programState_ProcessingEvents;
    } catch (const LException& e) {
        // Without its windows the application has nothing to loop for.
        ReportCaughtException(e);
        mState = programState_Quitting;
        return;
    } catch (...) {
        mState = programState_Quitting;
        return;
    }
    StartUp();
    while (mState != programState_Quitting)
        RunGuardedTurn();
    // A failure caught inside a system loop during the last turn is still reported.
    try {
        RethrowProcedureException();
    } catch (const std::bad_alloc&) {
        RunFailed(memFullErr, nullptr);
    } catch (const LException& e) {
        RunFailed(e.GetErrorCode(), &e);
    } catch (...) {
    }
}

void LApplication::RunGuardedTurn()
{
    // The guard covers a single turn, so a failing command or message costs that turn and the loop
    // goes on.
    try {
        ProcessNextEvent();
    } catch (const std::bad_alloc&) {
        RunFailed(memFullErr, nullptr);
    } catch (const LException& e) {
        RunFailed(e.GetErrorCode(), &e);
    } catch (int32_t code) {
        RunFailed(code, nullptr);
    } catch (...) {
        if (mDropsFailures)
            RunFailed(0, nullptr);
    }
}

void LApplication::RunFailed(int32_t code, const LException* exception)
{
    // std::current_exception is empty outside a handler, so this must run while the failure is
    // still being handled.
    const CommandT command = LCommander::TakeFailedCommand(std::current_exception());
    const bool shownCommand = command != cmd_Nothing &&
                              std::find(mShownCommands.begin(), mShownCommands.end(), command) != mShownCommands.end();
    if (!mDropsFailures || shownCommand) {
        if (exception != nullptr)
            ReportCaughtException(*exception);
        else
            ReportCaughtErrorCode(code);
        return;
    }
    char text[80];
    std::snprintf(text, sizeof(text), "ZelkoFX: exception dropped, error code %ld\n", long(code));
    gDebugWriter(text);
    // Failures reported above, for a shown command or while nothing is dropped, do not set this
    // flag.
    if (code == memFullErr && !mMemoryFailureShown) {
        mMemoryFailureShown = true;
        ReportCaughtErrorCode(memFullErr);
    }
}

void LApplication::ProcessNextEvent()
{
    LCommander::SetUpdateCommandStatus(false);
    MSG message = {};
    bool taken;
    // Polls without waiting when there is no sleep time or something is tracking. Otherwise
    // GetMessageA blocks, and the idle timer is what wakes it in a quiet period.
    if (mSleepTime == 0 || XTrackable::IsAnyTracking()) {
        taken = PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != 0;
    } else {
        GetMessageA(&message, nullptr, 0, 0);
        // The application's own idle tick is no message.
        taken = !(message.message == WM_TIMER && message.hwnd == nullptr &&
                  message.lParam == reinterpret_cast<LPARAM>(&IdleTimerProc));
    }
    EventRecord& event = EventRecord::From(message);
    // Leaves before attachments, idlers or repeaters see the message.
    if (taken && message.message == WM_QUIT) {
        mState = programState_Quitting;
        return;
    }
    if (taken) {
        // An attachment that forbids the host's action stops both accelerator and dispatch, but
        // the repeaters below still get their time.
        if (ExecuteAttachments(msg_Event, &event)) {
            // An accelerator is a command of the top-level window, also while a child control
            // (an edit field) has the keyboard.
            HWND commandWindow = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
            if (commandWindow == nullptr)
                commandWindow = message.hwnd;
            // A key taken as an accelerator must not be dispatched as well, or it would also be
            // typed into the focused control.
            if (mAccelerators == nullptr || !TranslateAcceleratorA(commandWindow, mAccelerators, &message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            // What a window or timer procedure caught comes out here, to this loop's guard.
            RethrowProcedureException();
        }
    } else {
        // An idle tick keeps its record for the idlers; only an empty poll is cleared. A tick
        // taken by PeekMessageA counts as a message and reaches the idlers through IdleTimerProc
        // instead.
        if (message.message != WM_TIMER)
            event.Clear();
        LPeriodical::DevoteTimeToIdlers(event);
    }
    // Without this exception, a repeater that redraws a window could keep itself running through
    // the paints it causes.
    if (message.message != WM_PAINT && message.message != WM_ENTERIDLE)
        LPeriodical::DevoteTimeToRepeaters(event);
}

void LApplication::ShowAboutBox()
{
    UDesktop::Deactivate();
    Alert(128, nullptr);
    UDesktop::Activate();
}

void LApplication::SendAEQuit()
{
    DoQuit(int32_t(kAskSave));
}

void LApplication::DoQuit(int32_t saveOption)
{
    if (AttemptQuit(saveOption)) {
        // Set first, so that Run finds it as soon as the cancelled dialogs have returned.
        mState = programState_Quitting;
        LCommander::SetUpdateCommandStatus(false);
        EndSystemDialogs();
    }
}

namespace {
BOOL CALLBACK EndSystemDialog(HWND window, LPARAM)
{
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    // #32770 is the window class of system dialogs. A longer class name is cut to 15 characters
    // and cannot match.
    if (std::strcmp(name, "#32770") == 0 && IsWindowVisible(window))
        EndDialog(window, IDCANCEL);
    // Goes on to the next window, since several dialogs may be open at once.
    return TRUE;
}
}  // namespace

void LApplication::EndSystemDialogs()
{
    // A quit taken inside a system dialog's loop (an alert, a file dialog, wherever it stands and
    // whatever has the keyboard) only ends the program once that loop returns: each is cancelled.
    EnumThreadWindows(GetCurrentThreadId(), EndSystemDialog, 0);
}

bool LApplication::ObeyCommand(CommandT command, void* parameter)
{
    switch (command) {
    case cmd_About:
        ShowAboutBox();
        return true;
    case cmd_Quit:
        SendAEQuit();
        return true;
    default:
        return LCommander::ObeyCommand(command, parameter);
    }
}

void LApplication::FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, uint16_t& mark,
                                     unsigned char* name)
{
    if (command == cmd_About || command == cmd_Quit) {
        enabled = true;
        return;
    }
    // An undoer attached to the application answers Undo before this; without one nothing can be undone.
    if (command == cmd_Undo) {
        enabled = false;
        if (name != nullptr)
            LoadIndexedString(name, kCantUndoList, 1);
        return;
    }
    LCommander::FindCommandStatus(command, enabled, usesMark, mark, name);
}

void LApplication::ComposeReport(int32_t code, const char* message, char* text, size_t size)
{
    // A text too long for the buffer is cut and still terminated.
    if (message != nullptr)
        std::snprintf(text, size, "Exception caught in LApplication.\rError Code: %ld\r%s", long(code), message);
    else
        std::snprintf(text, size, "Exception caught in LApplication.\rError Code: %ld", long(code));
}

void LApplication::ReportCaughtException(const LException& exception)
{
    Str255 listed = {0};
    // Without a listed text, a memory failure falls through to the composed report. The 256-byte
    // buffer holds the longest Pascal string, 255 characters and the terminator.
    if (exception.GetErrorCode() == memFullErr && GetIndexedString(kErrorList, kMemoryErrorItem, listed, 255)) {
        char text[256];
        CopyPascalToC(text, listed);
        ShowReport(text);
        return;
    }
    char text[512];
    ComposeReport(exception.GetErrorCode(), exception.what(), text, sizeof(text));
    ShowReport(text);
}

void LApplication::ReportCaughtErrorCode(int32_t code)
{
    // Wrapped so that both kinds of failure pass through the virtual ReportCaughtException, and
    // overriding that one is enough to change both.
    LException wrapped(code);
    ReportCaughtException(wrapped);
}

void LApplication::ShowReport(const char* text)
{
    char caption[256] = "Zelko FX Error";
    Str255 listed = {0};
    // The built-in caption stays when the list has no item 1.
    if (GetIndexedString(kCaptionList, 1, listed, 255))
        CopyPascalToC(caption, listed);
    // Lives until the message box has returned.
    StThreadWindowsHeld held(MainWindowHandle);
    MessageBoxA(MainWindowHandle, text, caption, MB_ICONERROR);
}
