/*
 * Runs the application loop and the modal dialog step against a real Windows message queue. Tests
 * post messages or a quit, let Run, ProcessNextEvent or DoModalStep take them, and look at what
 * idlers, attachments, window procedures or message boxes recorded. Each body runs under a time
 * limit, so a loop that never ends fails the test and does not hang the suite. Queue, command
 * target, resource module and debug writer outlive a single object, so tests drain or reset the
 * ones that matter to them.
 */
#include "FrameworkFixture.h"
#include "framework/LApplication.h"
#include "framework/LDialogBox.h"
#include "framework/LPeriodical.h"
#include "framework/StDialogHandler.h"
#include "port/LException.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/support/BoundedRun.h"
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Removes what is queued for this thread without dispatching it, a pending quit included, so that
// the next message taken is the one the test posts.
void DrainQueue()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
}

class Counter : public LPeriodical {
public:
    int calls = 0;
    int quitAt = 0;  // the loop ends at this call; 0: never
    void SpendTime(const EventRecord&) override
    {
        // Counting starts at 1, so a quitAt of 0 never matches, and equality posts the quit only
        // once.
        if (++calls == quitAt)
            PostQuitMessage(0);
    }
};

// Records every message the loop takes.
class Taken : public LAttachment {
public:
    Taken() : LAttachment(msg_Event, true) {}
    std::vector<MSG> messages;

protected:
    // Stores a copy, so the messages can be read after Run has returned.
    void ExecuteSelf(MessageT, void* parameter) override { messages.push_back(*static_cast<MSG*>(parameter)); }
};

}  // namespace

TEST_F(FrameworkTest, PostedQuitEndsTheRunAndLeavesTheQueue)
{
    ASSERT_TRUE(bounded_run::FinishesWithin(10000, [] {
        LApplication application;
        PostQuitMessage(0);
        application.Run();
        EXPECT_EQ(application.GetState(), LApplication::programState_Quitting);
        MSG m;
        // Run must have taken the quit out of the queue; left there, it would end the next loop on
        // this thread at once.
        EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    }));
}

TEST_F(FrameworkTest, IdlersRunOnTheIdleTickWhichIsNotDispatched)
{
    ASSERT_TRUE(bounded_run::FinishesWithin(10000, [] {
        LApplication application;
        auto* taken = new Taken;
        application.AddAttachment(taken);
        // The idle ticks alone end the run, however late a loaded machine delivers them; the
        // bound catches a loop that never idles.
        Counter idler;
        idler.quitAt = 3;
        idler.StartIdling();
        application.SetSleepTime(2);  // every 32 ms
        application.Run();
        EXPECT_EQ(idler.calls, 3);
        // A WM_TIMER with a timer procedure carries that procedure's address in lParam, which
        // tells the idle tick from other timers.
        for (const MSG& m : taken->messages)
            EXPECT_FALSE(m.message == WM_TIMER && m.lParam == reinterpret_cast<LPARAM>(&LApplication::IdleTimerProc));
    }));
}

TEST_F(FrameworkTest, RepeatersFollowEveryMessageButPaintAndEnterIdle)
{
    ASSERT_TRUE(bounded_run::FinishesWithin(10000, [] {
        LApplication application;
        application.SetSleepTime(0);  // polls: never waits
        // A leftover message would be taken by the first step in place of the posted one and spoil
        // its count.
        DrainQueue();
        Counter repeater;
        repeater.StartRepeating();
        const struct {
            UINT message;
            int passes;
        } cases[] = {{WM_PAINT, 0}, {WM_ENTERIDLE, 0}, {WM_USER, 1}, {WM_NULL, 1}};
        for (const auto& c : cases) {
            // Each case counts its own single step: 0 for WM_PAINT and WM_ENTERIDLE, 1 for the
            // others.
            repeater.calls = 0;
            PostThreadMessageA(GetCurrentThreadId(), c.message, 0, 0);
            application.ProcessNextEvent();
            EXPECT_EQ(repeater.calls, c.passes) << c.message;
        }
        // An empty poll is followed by an idle and a repeater pass.
        repeater.calls = 0;
        application.ProcessNextEvent();
        EXPECT_EQ(repeater.calls, 1);
    }));
}

namespace {

// Throws for command 601; the command comes through a window's WM_COMMAND.
class ThrowingApplication : public LApplication {
public:
    bool ObeyCommand(CommandT command, void* parameter) override
    {
        if (command == 601)
            throw LException(1234);
        return LApplication::ObeyCommand(command, parameter);
    }
    void FindCommandStatus(CommandT, Boolean& enabled, Boolean&, uint16_t&, unsigned char*) override { enabled = true; }
};

// Once the box was shown and closed, the loop is still turning: this idler ends it.
class QuitAfterBox : public LPeriodical {
public:
    // Keeps references only, so the application and the watcher must outlive it; the test declares
    // it after both.
    QuitAfterBox(LApplication& application, const MessageBoxWatcher& watcher) : mApplication(application), mWatcher(watcher) {}
    void SpendTime(const EventRecord&) override
    {
        if (mWatcher.Count() >= 1)
            mApplication.DoQuit(0);
    }

private:
    LApplication& mApplication;
    const MessageBoxWatcher& mWatcher;
};

class FailingApplication : public LApplication {
public:
    bool startedUp = false;
    // Run has to deal with this exception itself and must not go on to StartUp, which startedUp
    // would reveal.
    void Initialize() override { throw LException(memFullErr); }
    void StartUp() override { startedUp = true; }
};

}  // namespace

TEST_F(FrameworkTest, ExceptionFromACommandHandlerIsShownAndTheLoopGoesOn)
{
    HMODULE self = GetModuleHandleA(nullptr);
    ASSERT_TRUE(bounded_run::FinishesWithin(15000, [self] {
        SetResourceModule(self);
        SetModuleInstance(self);
        MessageBoxWatcher watcher("", IDOK);
        ThrowingApplication application;
        application.SetSleepTime(0);
        std::unique_ptr<LWindow> window(LWindow::CreateWindow(128, &application));
        // Clears what creating the window left behind, so the command is the first message the
        // loop meets.
        DrainQueue();
        PostMessageA(window->GetNativeWindow(), WM_COMMAND, 601, 0);
        QuitAfterBox quitter(application, watcher);
        quitter.StartIdling();
        application.Run();
        ASSERT_EQ(watcher.Count(), 1);
        EXPECT_NE(watcher.LastText().find("Error Code: 1234"), std::string::npos) << watcher.LastText();
        // The window goes while its application still exists. The target is static, so it is
        // cleared before the application is destroyed too.
        window.reset();
        LCommander::SwitchTarget(nullptr);
    }));
}

TEST_F(FrameworkTest, FailedInitializationEndsTheRun)
{
    HMODULE self = GetModuleHandleA(nullptr);
    ASSERT_TRUE(bounded_run::FinishesWithin(10000, [self] {
        SetResourceModule(self);
        MessageBoxWatcher watcher("", IDOK);
        FailingApplication application;
        application.Run();
        EXPECT_EQ(application.GetState(), LApplication::programState_Quitting);
        EXPECT_FALSE(application.startedUp);
        ASSERT_EQ(watcher.Count(), 1);
        // memFullErr has a text of its own, without the "Error Code" line that other failures
        // show.
        EXPECT_EQ(watcher.LastText(), "Memory Allocation Failed!!!");
    }));
}

namespace {

// The overrides do not call the base class, so a click or a paint request is recorded and has no
// further effect in the handler.
class RecordingDialog : public StDialogHandler {
public:
    using StDialogHandler::StDialogHandler;
    std::vector<POINT> downs;
    int updates = 0;
    void EventMouseDown(const EventRecord& event) override { downs.push_back(POINT{event.pt.x, event.pt.y}); }
    void EventUpdate(const EventRecord&) override { ++updates; }
};

int gClicksSeen = 0;
int gAppMessagesSeen = 0;
// Counts messages that reach a window procedure, which tells dispatching apart from handling by
// the dialog. The counters are global because the procedure has no object to keep them in; each
// test zeroes the one it reads.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN)
        ++gClicksSeen;
    if (message == WM_APP)
        ++gAppMessagesSeen;
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

TEST_F(FrameworkTest, ModalStepRoutesTheLeftButtonToTheHandlerWithoutDispatching)
{
    HMODULE self = GetModuleHandleA(nullptr);
    ASSERT_TRUE(bounded_run::FinishesWithin(10000, [self] {
        SetResourceModule(self);
        SetModuleInstance(self);
        WNDCLASSA counting = {};
        counting.lpfnWndProc = CountingProc;
        counting.hInstance = self;
        counting.lpszClassName = "ZFXTestClicks";
        RegisterClassA(&counting);
        // A window that does not belong to the dialog: the handler must get the click even though
        // it is addressed elsewhere.
        HWND other = CreateWindowExA(0, "ZFXTestClicks", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, self, nullptr);
        DrainQueue();
        {
            RecordingDialog dialog(131, nullptr);
            EXPECT_EQ(StDialogHandler::GetCurrent(), &dialog);
            gClicksSeen = 0;
            PostMessageA(other, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
            // 0 means the dialog goes on; a step that ends it returns a message such as
            // msg_Cancel.
            EXPECT_EQ(dialog.DoModalStep(), 0);
            EXPECT_EQ(dialog.downs.size(), 1u);
            EXPECT_EQ(gClicksSeen, 0);
            // Other messages are dispatched as usual; painting goes through the handler.
            SendMessageA(dialog.GetDialog()->GetNativeWindow(), WM_PAINT, 0, 0);
            EXPECT_EQ(dialog.updates, 1);
            // Shows that the counter works, so the 0 above really means that the posted click was
            // not dispatched.
            SendMessageA(other, WM_LBUTTONDOWN, 0, 0);
            EXPECT_EQ(gClicksSeen, 1);
        }
        // The end of the block destroyed the dialog, which also gave up its place as the current
        // handler.
        EXPECT_EQ(StDialogHandler::GetCurrent(), nullptr);
        DestroyWindow(other);
    }));
}

// A message already looked at by an earlier peek no longer wakes a wait: the step takes what is
// queued before it waits. A quit ends the dialog as cancelled and stays for the loop around it.
TEST_F(FrameworkTest, ModalStepTakesQueuedMessagesFirstAndLeavesTheQuit)
{
    HMODULE self = GetModuleHandleA(nullptr);
    ASSERT_TRUE(bounded_run::FinishesWithin(10000, [self] {
        SetResourceModule(self);
        SetModuleInstance(self);
        WNDCLASSA counting = {};
        counting.lpfnWndProc = CountingProc;
        counting.hInstance = self;
        counting.lpszClassName = "ZFXTestQueued";
        RegisterClassA(&counting);
        HWND other = CreateWindowExA(0, "ZFXTestQueued", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, self, nullptr);
        {
            RecordingDialog dialog(131, nullptr);
            // Creating the dialog may queue messages, and the step below should find only the
            // WM_APP.
            DrainQueue();
            gAppMessagesSeen = 0;
            PostMessageA(other, WM_APP, 0, 0);
            MSG seen;
            // PM_NOREMOVE leaves the message in the queue but marks it as seen. A step that waited
            // first could then sit until the time limit.
            ASSERT_TRUE(PeekMessageA(&seen, nullptr, WM_APP, WM_APP, PM_NOREMOVE));
            EXPECT_EQ(dialog.DoModalStep(), 0);
            EXPECT_EQ(gAppMessagesSeen, 1);

            PostQuitMessage(7);
            EXPECT_EQ(dialog.DoModalStep(), int32_t(msg_Cancel));
            MSG quit;
            ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
            // The exit code must survive as well: a step that took the quit and posted a new one
            // with 0 would fail here.
            EXPECT_EQ(quit.wParam, WPARAM(7));
        }
        DrainQueue();
        DestroyWindow(other);
    }));
}

namespace {

// Commands 701 to 703 fail; 704 fails through 703 run as a command of its own.
class CommandFailures : public LApplication {
public:
    bool ObeyCommand(CommandT command, void* parameter) override
    {
        switch (command) {
        case 701:
            throw LException(-100);
        case 702:
            throw LException(-43);
        case 703:
            throw std::bad_alloc();
        case 704:
            // The exception passes through two commands, 702 inside and 704 outside. The test
            // lists 704 as shown but not 702, so a box appears only if the outer command counts.
            return ProcessCommand(702, parameter);
        default:
            return LApplication::ObeyCommand(command, parameter);
        }
    }
    void FindCommandStatus(CommandT, Boolean& enabled, Boolean&, uint16_t&, unsigned char*) override { enabled = true; }
};

std::vector<std::string> gWritten;
// Copies the text, so the pointer need not stay valid after the call. The list is global because
// the writer receives nothing but the text.
void KeepWritten(const char* text)
{
    gWritten.push_back(text);
}

// Gives the window one command at a time, each once the loop has finished the one before (a
// box shown for one turns its own loop, which would take the next), then ends the run.
class CommandScript : public LPeriodical {
public:
    CommandScript(LApplication& application, HWND window, std::vector<WPARAM> commands)
        : mApplication(application), mWindow(window), mCommands(std::move(commands))
    {
    }
    void SpendTime(const EventRecord&) override
    {
        MSG m;
        // PM_NOREMOVE only looks. Anything still queued means that earlier work is not finished,
        // so this pass posts nothing and a later one tries again.
        if (PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE))
            return;
        // One command per idle pass: five commands take five passes with an empty queue, and the
        // sixth ends the run.
        if (mNext < mCommands.size())
            PostMessageA(mWindow, WM_COMMAND, mCommands[mNext++], 0);
        else
            mApplication.DoQuit(0);
    }

private:
    LApplication& mApplication;
    HWND mWindow;
    std::vector<WPARAM> mCommands;
    size_t mNext = 0;
};

}  // namespace

// While failures are dropped, those of the commands the user waits on are still shown, and the
// memory alert still comes once for the rest.
TEST_F(FrameworkTest, DroppedFailuresOfShownCommandsAreShown)
{
    HMODULE self = GetModuleHandleA(nullptr);
    ASSERT_TRUE(bounded_run::FinishesWithin(15000, [self] {
        SetResourceModule(self);
        SetModuleInstance(self);
        MessageBoxWatcher watcher("", IDOK);
        gWritten.clear();
        // The writer is not tied to one application, so the old one is kept and put back right
        // after Run, before the ASSERTs, which may leave the lambda early.
        const LApplication::DebugWriter saved = LApplication::SetDebugWriter(KeepWritten);
        CommandFailures application;
        application.SetDropsFailures(true);
        application.SetShownCommands({701, 704});
        application.SetSleepTime(0);
        std::unique_ptr<LWindow> window(LWindow::CreateWindow(128, &application));
        DrainQueue();
        CommandScript script(application, window->GetNativeWindow(), {701, 702, 704, 703, 703});
        script.StartIdling();
        application.Run();
        LApplication::SetDebugWriter(saved);
        // 701 and 704 (whose failure came out of 702 inside it) shown; 702 written down only;
        // two memory failures, one alert.
        const std::vector<std::string> texts = watcher.Texts();
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_NE(texts[0].find("Error Code: -100"), std::string::npos) << texts[0];
        EXPECT_NE(texts[1].find("Error Code: -43"), std::string::npos) << texts[1];
        EXPECT_EQ(texts[2], "Memory Allocation Failed!!!");
        // The written failures are 702 with -43 and both runs of 703, where bad_alloc is recorded
        // as -108, the value of memFullErr. The alert comes once, but each memory failure is
        // written down; 701 and 704 were shown and are not written.
        ASSERT_EQ(gWritten.size(), 3u);
        EXPECT_NE(gWritten[0].find("-43"), std::string::npos) << gWritten[0];
        EXPECT_NE(gWritten[1].find("-108"), std::string::npos) << gWritten[1];
        window.reset();
        LCommander::SwitchTarget(nullptr);
    }));
}
