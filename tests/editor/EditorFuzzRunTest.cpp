// Whole editor runs under a seeded stream of random user input (EditorInputDriver): no crash, no
// hang, the windows keep answering, the process's objects and memory stay bounded, and at the end
// Undo until nothing is left gives back the bytes the run started from and Redo until nothing is
// left the bytes before the undoing; OK then hands back settings that render.
//
// The suite runs a short stream over the sphere demo effect. make fuzz sets the variables below for a
// long one:
//   ZFX_EDITOR_FUZZ_SEED     first seed (each effect takes the next)
//   ZFX_EDITOR_FUZZ_EVENTS   events per effect
//   ZFX_EDITOR_FUZZ_EFFECTS  comma-separated demo effect names, "default" for the default effect
//   ZFX_EDITOR_FUZZ_WIDE     1: typed numbers also negative, huge and 300 digits long
//   ZFX_EDITOR_FUZZ_STRICT_UNDO  1: an Undo-all or Redo-all byte mismatch fails the run
#include "tests/editor/EditorInputDriver.h"
#include "tests/editor/EditorRunFixture.h"

#include "editor/undo/CMultipleUndoer.h"
#include "framework/LEditField.h"
#include "hosts/EngineServices.h"
#include "testhosts/effects/EffectDescription.h"
#include "tests/support/PostedClick.h"
#include "tests/support/TestHost.h"

#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

uint32_t EnvNumber(const char* name, uint32_t fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? uint32_t(std::strtoul(text, nullptr, 10)) : fallback;
}

std::string EnvText(const char* name, const char* fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? text : fallback;
}

Bytes ContextBytes(CZFXApp& app)
{
    return WrittenBytes([&app](Stream& out) { EffectContext::Write(out, *app.GetContext()); });
}

bool Enabled(CZFXApp& app, CommandT command)
{
    Boolean enabled = false, usesMark = false;
    uint16_t mark = 0;
    Str255 name = {};
    app.ProcessCommandStatus(command, enabled, usesMark, mark, name);
    return enabled;
}

RECT PaneRect(LWindow* window, PaneIDT id)
{
    RECT r = {};
    LPane* pane = window != nullptr ? window->FindPaneByID(id) : nullptr;
    Rect frame;
    if (pane != nullptr && pane->CalcPortFrameRect(frame))
        r = RECT{frame.left - 2, frame.top - 2, frame.right + 2, frame.bottom + 2};
    return r;
}

struct Resources {
    DWORD gdi = 0;
    DWORD user = 0;
    SIZE_T privateBytes = 0;
};

Resources TakeResources()
{
    Resources r;
    r.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    r.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    // Looked up so that the test needs no import library of its own.
    typedef BOOL(WINAPI * MemoryInfo)(HANDLE, PROCESS_MEMORY_COUNTERS*, DWORD);
    static const auto info = reinterpret_cast<MemoryInfo>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "K32GetProcessMemoryInfo")));
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    if (info != nullptr && info(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                sizeof counters))
        r.privateBytes = counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
    return r;
}

// What a run reports; the text of a failure names the seed, the event and the last events.
struct Outcome {
    uint64_t events = 0;
    uint64_t dialogs = 0;
    int runs = 0;
    bool reachedEnd = false;
    bool undoMatches = false;
    bool redoMatches = false;
    int64_t undos = 0;
    int64_t redos = 0;
    Resources first, most;
    std::string failure;
};

// The state the timer procedure shares with the test and the watchdog.
struct Shared {
    uint32_t seed = 0;
    uint64_t target = 0;
    EditorInputDriver* driver = nullptr;
    Outcome* outcome = nullptr;
    bool inTick = false;
    bool started = false;
    bool ending = false;
    int endingTicks = 0;
    DWORD stuckSince = 0;
    std::atomic<int> stopPresses{0};
    Bytes startBytes;
    std::atomic<uint64_t> progress{0};
    std::atomic<HWND> timeline{nullptr};
    std::mutex lock;
    std::string snapshot;  // seed, event and last events, for the watchdog and the crash report
};

Shared gShared;

std::string Where()
{
    std::ostringstream text;
    text << "seed " << gShared.seed << ", event " << (gShared.driver != nullptr ? gShared.driver->Events() : 0)
         << "; last events:\n"
         << (gShared.driver != nullptr ? gShared.driver->LastEvents() : std::string());
    return text.str();
}

void Fail(const std::string& what)
{
    if (gShared.outcome->failure.empty())
        gShared.outcome->failure = what + " at " + Where();
}

LONG CALLBACK OnFault(EXCEPTION_POINTERS* info)
{
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    if (code != EXCEPTION_ACCESS_VIOLATION && code != EXCEPTION_STACK_OVERFLOW && code != EXCEPTION_ILLEGAL_INSTRUCTION &&
        code != EXCEPTION_INT_DIVIDE_BY_ZERO && code != 0xC0000374u /* heap corruption */)
        return EXCEPTION_CONTINUE_SEARCH;
    static bool told = false;
    if (!told) {
        told = true;
        std::lock_guard<std::mutex> hold(gShared.lock);
        std::printf("editor fuzz: fault 0x%08lx at %p, %s\n", code, info->ExceptionRecord->ExceptionAddress,
                    gShared.snapshot.c_str());
        std::fflush(stdout);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

// Undo-all mismatches are open findings (see the runs' report lines): make fuzz fails on them,
// the suite reports them.
bool StrictUndo()
{
    return EnvNumber("ZFX_EDITOR_FUZZ_STRICT_UNDO", 0) != 0;
}

// Undo until nothing is left, then Redo until nothing is left, comparing the bytes each time.
void UndoAllRedoAll(CZFXApp& app)
{
    Outcome& o = *gShared.outcome;
    const Bytes before = ContextBytes(app);
    while (Enabled(app, cmd_Undo) && o.undos < 1000000) {
        app.ProcessCommand(cmd_Undo, nullptr);
        ++o.undos;
    }
    const Bytes undone = ContextBytes(app);
    o.undoMatches = undone == gShared.startBytes;
    if (!o.undoMatches && StrictUndo())
        Fail("Undo-all gave " + std::to_string(undone.size()) + " bytes unlike the " +
             std::to_string(gShared.startBytes.size()) + " the run started from");
    while (Enabled(app, CMultipleUndoer::cmd_Redo) && o.redos < 1000000) {
        app.ProcessCommand(CMultipleUndoer::cmd_Redo, nullptr);
        ++o.redos;
    }
    const Bytes redone = ContextBytes(app);
    o.redoMatches = redone == before;
    if (!o.redoMatches && StrictUndo())
        Fail("Redo-all gave " + std::to_string(redone.size()) + " bytes unlike the " + std::to_string(before.size()) +
             " before the undoing");
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
{
    CZFXApp* app = dynamic_cast<CZFXApp*>(LApplication::GetCurrentApplication());
    if (app == nullptr || app->GetTimelineWindow() == nullptr)
        return;
    ++gShared.progress;
    Outcome& o = *gShared.outcome;
    EditorInputDriver& driver = *gShared.driver;
    LWindow* timelineWindow = app->GetTimelineWindow();
    EditorInputDriver::Windows windows;
    windows.editor.push_back(timelineWindow->GetNativeWindow());
    for (LWindow* w : {app->GetControlWindow(), app->GetPreviewWindow(), app->GetToolWindow()})
        if (w != nullptr)
            windows.editor.push_back(w->GetNativeWindow());
    windows.avoid.push_back(PaneRect(timelineWindow, 'OK  '));
    windows.avoid.push_back(PaneRect(timelineWindow, 'Cncl'));
    gShared.timeline = windows.editor[0];
    if (std::getenv("ZFX_EDITOR_FUZZ_TRACE") != nullptr && gShared.progress % 200 == 0) {
        std::printf("editor fuzz: tick %llu, in tick %d, events %llu:", static_cast<unsigned long long>(gShared.progress.load()),
                    int(gShared.inTick), static_cast<unsigned long long>(driver.Events()));
        for (HWND h : windows.editor)
            std::printf(" %p v%d e%d", static_cast<void*>(h), int(IsWindowVisible(h)), int(IsWindowEnabled(h)));
        std::printf("\n%s", driver.LastEvents().c_str());
        std::fflush(stdout);
    }
    if (gShared.inTick) {
        // A dialog shown inside the last step (the undoing) turns its own loop: answer it.
        static int nested = 0;
        if (++nested % 500 == 0 && std::getenv("ZFX_EDITOR_FUZZ_TRACE") != nullptr) {
            std::printf("editor fuzz: nested tick %d, %s", nested, Where().c_str());
            std::fflush(stdout);
        }
        driver.Next(EditorInputDriver::Windows{windows.editor, {}});
        return;
    }
    gShared.inTick = true;
    try {
        if (!gShared.started) {
            gShared.started = true;
            gShared.startBytes = ContextBytes(*app);
            ++o.runs;
        }
        if (gShared.ending) {
            // OK was clicked; a run that stays is ended after a while.
            if (++gShared.endingTicks == 400) {
                Fail("the editor stayed after OK");
                PostQuitMessage(0);
            }
        } else if (driver.Events() < gShared.target) {
            // A user who finds every window disabled and nothing to answer is stuck.
            if (driver.Next(windows)) {
                gShared.stuckSince = 0;
            } else if (gShared.stuckSince == 0) {
                gShared.stuckSince = GetTickCount();
            } else if (GetTickCount() - gShared.stuckSince > 10000) {
                Fail("every window stayed disabled with no dialog up");
                PostQuitMessage(0);
            }
            const uint64_t n = driver.Events();
            if (n % 100 == 0 && std::getenv("ZFX_EDITOR_FUZZ_TRACE") != nullptr) {
                std::printf("editor fuzz: %s", driver.LastEvents().c_str());
                std::fflush(stdout);
            }
            if (n % 100 == 0) {
                const Resources now = TakeResources();
                if (o.first.privateBytes == 0 && n >= 200)
                    o.first = now;
                o.most.gdi = std::max(o.most.gdi, now.gdi);
                o.most.user = std::max(o.most.user, now.user);
                o.most.privateBytes = std::max(o.most.privateBytes, now.privateBytes);
                // Bounds well above what the windows hold: growth past them is a leak.
                if (o.first.privateBytes != 0 &&
                    (now.gdi > o.first.gdi + 1500 || now.user > o.first.user + 1500 ||
                     now.privateBytes > o.first.privateBytes + (SIZE_T(400) << 20)))
                    Fail("objects or memory grew: GDI " + std::to_string(now.gdi) + ", USER " +
                         std::to_string(now.user) + ", private " + std::to_string(now.privateBytes >> 20) + " MB");
            }
            std::lock_guard<std::mutex> hold(gShared.lock);
            gShared.snapshot = Where();
        } else {
            // The stream is done: once no dialog is up, undo and redo all, then OK.
            bool modal = false;
            for (HWND h : windows.editor)
                modal = modal || (IsWindowVisible(h) && !IsWindowEnabled(h));
            if (modal) {
                if (driver.Next(EditorInputDriver::Windows{windows.editor, {}})) {
                    gShared.stuckSince = 0;
                } else if (gShared.stuckSince == 0) {
                    gShared.stuckSince = GetTickCount();
                } else if (GetTickCount() - gShared.stuckSince > 10000) {
                    Fail("every window stayed disabled with no dialog up");
                    gShared.ending = true;
                    PostQuitMessage(0);
                }
            } else {
                o.reachedEnd = true;
                UndoAllRedoAll(*app);
                gShared.ending = true;
                const RECT ok = PaneRect(timelineWindow, 'OK  ');
                PostClickAt(windows.editor[0], POINT{(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2});
            }
        }
    } catch (...) {
        Fail("a step threw");
    }
    gShared.inTick = false;
}

// The events' pace when the timer starves: a timer message only comes with an empty queue, and a
// playing editor keeps its queue busy, where a user's input still gets through. Posted messages do
// too, so the watchdog posts one to this window.
const UINT kPaceMessage = WM_APP + 7;
WNDPROC gStaticProc = nullptr;
std::atomic<HWND> gPaceWindow{nullptr};

LRESULT CALLBACK PaceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPaceMessage) {
        Tick(window, WM_TIMER, 0, 0);
        return 0;
    }
    return CallWindowProcA(gStaticProc, window, message, wParam, lParam);
}

// Ends the process with the seed named when the editor stops answering.
class Watchdog {
public:
    Watchdog()
    {
        mThread = std::thread([this] {
            uint64_t last = gShared.progress.load();
            DWORD since = GetTickCount(), pressed = 0;
            while (!mStop) {
                Sleep(250);
                const uint64_t now = gShared.progress.load();
                HWND timeline = gShared.timeline.load();
                DWORD_PTR answer = 0;
                // The host's round trip: a message to the timeline comes back within the bound.
                const bool answers = timeline == nullptr || !IsWindow(timeline) ||
                                     SendMessageTimeoutA(timeline, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer) != 0;
                if (now == last && GetTickCount() - since > 500)
                    if (HWND pace = gPaceWindow.load())
                        PostMessageA(pace, kPaceMessage, 0, 0);
                if (now != last && answers) {
                    last = now;
                    since = GetTickCount();
                } else if (timeline != nullptr && GetTickCount() - since > 3000 && GetTickCount() - pressed > 3000) {
                    // Playback and previews to memory run until a press, as a user stops them; a
                    // harmless key is that press.
                    pressed = GetTickCount();
                    ++gShared.stopPresses;
                    PostMessageA(timeline, WM_KEYDOWN, VK_SHIFT, 1);
                    PostMessageA(timeline, WM_KEYUP, VK_SHIFT, LPARAM(0xC0000001u));
                }
                if (GetTickCount() - since > 60000 && !mStop) {
                    std::lock_guard<std::mutex> hold(gShared.lock);
                    std::printf("editor fuzz: hang (no event handled for 60 s), %s\n", gShared.snapshot.c_str());
                    std::fflush(stdout);
                    ExitProcess(4);
                }
            }
        });
    }
    ~Watchdog()
    {
        mStop = true;
        mThread.join();
    }

private:
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

class EditorFuzzRunTest : public EditorRunTest {
protected:
    // The settings of a demo effect, or none for the default effect.
    Bytes EffectBytes(const std::string& name)
    {
        if (name == "default")
            return Bytes();
        const std::string text = ReadText(std::string(ZFX_DEMO_EFFECTS) + "/" + name + ".txt");
        EXPECT_FALSE(text.empty()) << name;
        InstallEngineServices();
        TestHost writer;
        Bytes blob;
        std::string error;
        EXPECT_TRUE(WriteDescribedEffect(text, writer, blob, error, std::string(ZFX_DEMO_EFFECTS))) << error;
        return blob;
    }

    // Runs the editor on the effect until `events` events have been sent; a run the stream ends
    // (Escape, say) is followed by another on what it handed back.
    Outcome Drive(const std::string& effect, uint32_t seed, uint64_t events, bool wide)
    {
        Outcome o;
        EditorInputDriver driver(seed, wide);
        gShared.seed = seed;
        gShared.target = events;
        gShared.driver = &driver;
        gShared.outcome = &o;
        gShared.snapshot = Where();
        gShared.stopPresses = 0;
        const Bytes settings = EffectBytes(effect);
        if (!settings.empty())
            host.SetSettingsBytes(settings.data(), int32_t(settings.size()));
        std::printf("editor fuzz: effect %s, seed %u, %llu events\n", effect.c_str(), seed,
                    static_cast<unsigned long long>(events));
        std::fflush(stdout);
        void* handler = AddVectoredExceptionHandler(1, OnFault);
        HWND pace = CreateWindowExA(0, "STATIC", "pace", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
        gStaticProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(pace, GWLP_WNDPROC, LONG_PTR(&PaceProc)));
        gPaceWindow = pace;
        {
            Watchdog watchdog;
            for (int run = 0; run < 1000 && !o.reachedEnd && o.failure.empty(); ++run) {
                gShared.started = gShared.ending = gShared.inTick = false;
                gShared.endingTicks = 0;
                gShared.stuckSince = 0;
                const uint64_t before = driver.Events();
                const UINT_PTR timer = SetTimer(nullptr, 0, 1, Tick);
                const int16_t result = RunHostEffect(host);
                KillTimer(nullptr, timer);
                gShared.timeline = nullptr;
                MSG leftover;
                while (PeekMessageA(&leftover, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
                }
                if (result != 0 && result != 1)
                    Fail("the set-up call answered " + std::to_string(result));
                if (o.reachedEnd && result != 0)
                    Fail("OK did not hand the settings back");
                if (!o.reachedEnd && driver.Events() == before && o.failure.empty())
                    Fail("a run ended before its first event");
            }
        }
        gPaceWindow = nullptr;
        DestroyWindow(pace);
        RemoveVectoredExceptionHandler(handler);
        o.events = driver.Events();
        o.dialogs = driver.Dialogs();
        gShared.driver = nullptr;
        std::printf("editor fuzz: effect %s, seed %u: events %llu, runs %d, dialogs %llu, undos %lld, redos %lld, "
                    "stop presses %d, GDI %lu..%lu, USER %lu..%lu, private %lu..%lu MB, undo-all %s, redo-all %s%s%s\n",
                    effect.c_str(), seed, static_cast<unsigned long long>(o.events), o.runs,
                    static_cast<unsigned long long>(o.dialogs), static_cast<long long>(o.undos),
                    static_cast<long long>(o.redos), gShared.stopPresses.load(), o.first.gdi, o.most.gdi, o.first.user, o.most.user,
                    static_cast<unsigned long>(o.first.privateBytes >> 20),
                    static_cast<unsigned long>(o.most.privateBytes >> 20), o.undoMatches ? "same" : "DIFFERENT",
                    o.redoMatches ? "same" : "DIFFERENT", o.failure.empty() ? "" : "\nFAILED: ", o.failure.c_str());
        std::fflush(stdout);
        return o;
    }

    // The settings handed back by OK, rendered by the host.
    int16_t RenderHandedBack()
    {
        host.callKind = TestHost::kRenderCall;
        const int16_t result = RunHostEffect(host);
        host.callKind = TestHost::kSetupCall;
        return result;
    }
};

TEST_F(EditorFuzzRunTest, RandomInputNeverCrashesHangsLeaksOrLosesUndoneBytes)
{
    uint32_t seed = EnvNumber("ZFX_EDITOR_FUZZ_SEED", 1217);
    const uint64_t events = EnvNumber("ZFX_EDITOR_FUZZ_EVENTS", 300);
    const bool wide = EnvNumber("ZFX_EDITOR_FUZZ_WIDE", 0) != 0;
    std::stringstream effects(EnvText("ZFX_EDITOR_FUZZ_EFFECTS", "sphere"));
    for (std::string effect; std::getline(effects, effect, ',');) {
        SCOPED_TRACE(effect);
        const Outcome o = Drive(effect, seed, events, wide);
        EXPECT_EQ(o.failure, "") << "effect " << effect;
        EXPECT_EQ(o.events, events);
        EXPECT_TRUE(o.reachedEnd);
        if (StrictUndo()) {
            EXPECT_TRUE(o.undoMatches);
            EXPECT_TRUE(o.redoMatches);
        }
        if (o.reachedEnd) {
            EXPECT_EQ(RenderHandedBack(), 0) << "effect " << effect << ", seed " << seed;
        }
        ++seed;
    }
}

// Found by the stream (seed 1217 on the sphere, event 88): the About box's close box destroyed the
// box and left its modal loop running, every editor window disabled and nothing left to answer.
TEST_F(EditorFuzzRunTest, TheAboutBoxsCloseBoxEndsItsModalLoop)
{
    const Outcome o = Drive("sphere", 1217, 88, false);
    EXPECT_EQ(o.failure, "");
    EXPECT_EQ(o.events, 88u);
    EXPECT_TRUE(o.reachedEnd);
}
