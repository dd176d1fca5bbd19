// Whole editor runs under a seeded stream of random user input (EditorInputDriver), checked as
// they go: no crash, no hang, the windows keep answering, the process's objects and memory stay
// bounded, nothing is written into a freed block, and at the end Undo until nothing is left gives
// back the bytes the run started from (or, after New, the last state with nothing to undo; after a
// settings load, the state just before it), the marks clicks set without an undo step aside,
// and Redo until nothing is left the bytes before the undoing; OK then hands back settings that
// render. A failure names the seed, the event and the last events.
//
// The test fixture `EditorFuzzRunTest` runs one stream with `Drive`; tests that replay a seed's
// prefix use it too.
#pragma once
#include "tests/editor/EditorInputDriver.h"
#include "tests/editor/EditorRunFixture.h"

#include "editor/document/DocumentMessages.h"
#include "editor/player/CPlayerTimer.h"
#include "editor/undo/CMultipleUndoer.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"
#include "engine/RenderTreeNode.h"
#include "framework/LPeriodical.h"
#include "hosts/EngineServices.h"
#include "media/DefaultFolders.h"
#include "port/EventRecord.h"
#include "port/ProcedureGuard.h"
#include "testhosts/effects/EffectDescription.h"
#include "tests/support/PostedClick.h"
#include "tests/support/TestHost.h"

// The program's allocator is the freed-block check's (defined in one other source of this program).
#define FREED_BLOCK_CHECK_ALLOCATOR_ELSEWHERE
#include "tests/support/FreedBlockCheck.h"

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <thread>

namespace editor_fuzz {

inline uint32_t EnvNumber(const char* name, uint32_t fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? uint32_t(std::strtoul(text, nullptr, 10)) : fallback;
}

inline std::string EnvText(const char* name, const char* fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? text : fallback;
}

inline Bytes ContextBytes(CZFXApp& app)
{
    return WrittenBytes([&app](Stream& out) { EffectContext::Write(out, *app.GetContext()); });
}

// The effect's bytes, and the same with what changes without an undo step left out: the marks a
// click sets (the nodes' selection and disclosure, the keyframes' selection and each list's current
// keyframe), the nodes' drag lock, which the end of every drag or paste clears from the whole tree,
// and the effect's name, which a save gives it. An Undo puts back what its edit changed, and a
// snapshot taken with the edit, but no click's marks, no lock cleared elsewhere and no save's name.
struct EffectState {
    Bytes exact;
    Bytes edits;
};

inline EffectState TakeState(CZFXApp& app)
{
    EffectState state;
    state.exact = ContextBytes(app);
    std::vector<std::pair<RenderTreeNode*, int16_t>> flags;
    std::vector<std::pair<KeyFrameList*, int32_t>> currents;
    std::vector<KeyFrame*> selected;
    const int16_t marks = RenderTreeNode::kSelected | RenderTreeNode::kExpanded | RenderTreeNode::kProtected;
    std::function<void(RenderTreeNode*)> clear = [&](RenderTreeNode* node) {
        if (node == nullptr)
            return;
        flags.emplace_back(node, node->GetFlags());
        node->SetFlags(int16_t(node->GetFlags() & ~marks));
        if (KeyFrameList* list = node->GetKeyFrameList()) {
            currents.emplace_back(list, list->GetCurrentIndex());
            list->SetCurrentIndex(0);
            for (int32_t i = 1; i <= list->Count(); ++i)
                if (KeyFrame* key = list->GetKeyFrame(i); key != nullptr && key->IsSelected()) {
                    selected.push_back(key);
                    key->SetSelected(false);
                }
        }
        // A tab whose option names no tab of its own lists no children (its lookup throws).
        int16_t count = 0;
        try {
            count = node->CountChildren();
        } catch (const LException&) {
        }
        for (int16_t i = 1; i <= count; ++i)
            clear(node->GetChild(i));
    };
    StringPtr name = app.GetContext()->GetName();
    Str255 savedName;
    std::memcpy(savedName, name, size_t(name[0]) + 1);
    // Put back last to first, whatever happened: a list reached twice keeps what it had the first
    // time, and the editor keeps the marks it had.
    auto putBack = [&] {
        std::memcpy(name, savedName, size_t(savedName[0]) + 1);
        for (KeyFrame* key : selected)
            key->SetSelected(true);
        for (auto c = currents.rbegin(); c != currents.rend(); ++c)
            c->first->SetCurrentIndex(c->second);
        for (auto f = flags.rbegin(); f != flags.rend(); ++f)
            f->first->SetFlags(f->second);
    };
    try {
        clear(app.GetContext());
        name[0] = 0;
        state.edits = ContextBytes(app);
    } catch (...) {
        putBack();
        throw;
    }
    putBack();
    return state;
}

inline bool Enabled(CZFXApp& app, CommandT command)
{
    Boolean enabled = false, usesMark = false;
    uint16_t mark = 0;
    Str255 name = {};
    app.ProcessCommandStatus(command, enabled, usesMark, mark, name);
    return enabled;
}

inline RECT PaneRect(LWindow* window, PaneIDT id)
{
    RECT r = {};
    LPane* pane = window != nullptr ? window->FindPaneByID(id) : nullptr;
    Rect frame;
    if (pane != nullptr && pane->CalcPortFrameRect(frame))
        r = RECT{frame.left - 2, frame.top - 2, frame.right + 2, frame.bottom + 2};
    return r;
}

// The process's GDI objects, its windows and menus, and its private memory.
struct Resources {
    DWORD gdi = 0;
    DWORD user = 0;
    SIZE_T privateBytes = 0;
};

inline BOOL CALLBACK CountWindow(HWND window, LPARAM count)
{
    ++*reinterpret_cast<DWORD*>(count);
    return TRUE;
}

inline BOOL CALLBACK CountProcessWindow(HWND window, LPARAM count)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) {
        ++*reinterpret_cast<DWORD*>(count);
        EnumChildWindows(window, CountWindow, count);
    }
    return TRUE;
}

// The system's own counts where it keeps them; else counted: every handle index the GDI table
// holds an object at (a handle without its upper word names the entry whatever its generation),
// and the process's windows, the message-only ones too, and its menus.
inline Resources TakeResources()
{
    Resources r;
    r.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    r.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    if (r.gdi == 0) {
        for (uintptr_t index = 1; index < 0x10000; ++index)
            if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0)
                ++r.gdi;
    }
    if (r.user == 0) {
        EnumWindows(CountProcessWindow, reinterpret_cast<LPARAM>(&r.user));
        HWND message = nullptr;
        while ((message = FindWindowExA(HWND_MESSAGE, message, nullptr, nullptr)) != nullptr)
            CountProcessWindow(message, reinterpret_cast<LPARAM>(&r.user));
        for (uintptr_t index = 0; index < 0x10000; index += 2)
            if (IsMenu(reinterpret_cast<HMENU>(index + 0x20)))
                ++r.user;
    }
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

// The process's objects one by one, so that what a closed editor left can be named.
struct Objects {
    std::vector<std::pair<uintptr_t, DWORD>> gdi;  // handle index, object type
    std::vector<HWND> windows;
    std::vector<uintptr_t> menus;
};

inline BOOL CALLBACK ListWindow(HWND window, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

inline BOOL CALLBACK ListProcessWindow(HWND window, LPARAM list)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        EnumChildWindows(window, ListWindow, list);
    }
    return TRUE;
}

inline Objects ListObjects()
{
    Objects o;
    for (uintptr_t index = 1; index < 0x10000; ++index)
        if (const DWORD type = GetObjectType(reinterpret_cast<HGDIOBJ>(index)))
            o.gdi.emplace_back(index, type);
    EnumWindows(ListProcessWindow, reinterpret_cast<LPARAM>(&o.windows));
    HWND message = nullptr;
    while ((message = FindWindowExA(HWND_MESSAGE, message, nullptr, nullptr)) != nullptr)
        ListProcessWindow(message, reinterpret_cast<LPARAM>(&o.windows));
    for (uintptr_t index = 0; index < 0x10000; index += 2)
        if (IsMenu(reinterpret_cast<HMENU>(index + 0x20)))
            o.menus.push_back(index + 0x20);
    return o;
}

// What is in `after` and not in `before`, counted by kind: GDI objects by type, windows by class
// and title, menus.
inline std::string NewObjects(const Objects& before, const Objects& after)
{
    static const char* const kTypes[] = {"?", "pens", "brushes", "DCs", "metafile DCs", "palettes", "fonts",
                                         "bitmaps", "regions", "metafiles", "memory DCs", "extended pens",
                                         "enhanced metafile DCs", "enhanced metafiles", "colour spaces"};
    std::map<std::string, int> counts;
    for (const auto& object : after.gdi)
        if (std::find(before.gdi.begin(), before.gdi.end(), object) == before.gdi.end())
            ++counts[std::string("GDI ") + (object.second < 15 ? kTypes[object.second] : "?")];
    for (HWND window : after.windows) {
        if (std::find(before.windows.begin(), before.windows.end(), window) != before.windows.end())
            continue;
        char className[64] = {}, title[48] = {};
        GetClassNameA(window, className, sizeof className);
        GetWindowTextA(window, title, sizeof title);
        ++counts[std::string("window ") + className + " \"" + title + "\""];
    }
    for (uintptr_t menu : after.menus)
        if (std::find(before.menus.begin(), before.menus.end(), menu) == before.menus.end())
            ++counts["menu"];
    std::string text;
    for (const auto& count : counts)
        text += (text.empty() ? "" : ", ") + count.first + " x" + std::to_string(count.second);
    return text;
}

// What a run reports; the text of a failure names the seed, the event and the last events.
struct Outcome {
    uint64_t events = 0;
    uint64_t dialogs = 0;
    uint64_t fileDialogs = 0;
    uint64_t digest = 0;
    int runs = 0;
    bool reachedEnd = false;
    bool undoMatches = false;
    bool redoMatches = false;
    int64_t undos = 0;
    int64_t redos = 0;
    // Undo-all gave back the edits but not the marks clicks set since or a save's name (no undo
    // step takes them).
    bool undoMarksDiffer = false;
    // The event whose answer loaded the settings Undo-all was compared against the state before;
    // 0 when that was the last state with nothing to undo.
    uint64_t baselineLoad = 0;
    Resources first, most;
    // Objects the editor's runs left behind once closed (GDI, USER), and what they are.
    long leftGdi = 0, leftUser = 0;
    std::string leftObjects;
    double seconds = 0;  // the stream's runs, from the first editor's opening to the last's close
    std::string failure;
    std::vector<std::string> all;  // every event, when the driver kept them
};

// How a run is checked.
struct Checks {
    bool strictUndo = false;  // an Undo-all or Redo-all byte mismatch fails the run
    bool freedBlocks = false;  // freed blocks are held filled and checked after every block of events
    bool strictLeaks = false;  // objects a closed editor left past the bound fail the run
    uint32_t seconds = 0;      // when not 0, the stream ends after this time even short of its events
};

constexpr uint64_t kBlock = 100;  // events between two checks
// Bounds well above what the windows hold: growth past them grows with the events.
constexpr DWORD kObjectGrowth = 1500;
constexpr SIZE_T kMemoryGrowth = SIZE_T(400) << 20;
// Objects a closed editor may leave (kept brushes, fonts and cursors made once).
constexpr long kObjectsLeft = 64;
constexpr DWORD kRoundTripMs = 30000;
constexpr DWORD kHangMs = 60000;
constexpr DWORD kStopPressMs = 10000;

// The state the timer procedure shares with the test and the watchdog.
struct Shared {
    uint32_t seed = 0;
    uint64_t target = 0;
    EditorInputDriver* driver = nullptr;
    Outcome* outcome = nullptr;
    Checks checks;
    DWORD deadline = 0;  // tick count the stream ends at; 0: none
    std::unique_ptr<FreedBlockCheck> freed;
    bool inTick = false;
    bool started = false;
    bool ending = false;
    bool turnDue = true;  // the editor's idle work is owed its turn before the next event
    bool traceAll = false;  // ZFX_EDITOR_FUZZ_TRACE=all: every event is printed as it is sent
    int endingTicks = 0;
    DWORD stuckSince = 0;
    std::atomic<int> stopPresses{0};
    EffectState start;  // what Undo-all is to give back
    // While a file dialog's answer is handled: the state before it, where a settings load it makes
    // starts from (Undo of the load goes back there and no further, as the history below it goes).
    EffectState beforeAnswer;
    uint64_t answerEvent = 0;  // the answer's event; 0 once the editor is back from its dialogs
    std::atomic<uint64_t> progress{0};
    // Where a run's time goes (ZFX_EDITOR_FUZZ_PROFILE): seconds in the idle turns, in choosing
    // and posting events, in the checks after each block; ticks that found the editor busy.
    double idleSeconds = 0, chooseSeconds = 0, checkSeconds = 0;
    // Per kind of event (a command by its number, a key by its name): count, seconds from
    // sending it until the editor was idle again, seconds of the idle turn after it.
    struct KindTime {
        uint64_t count = 0;
        double handling = 0, idle = 0;
    };
    std::map<std::string, KindTime> kinds;
    std::string lastKind;
    double lastSent = 0;
    uint64_t ticks = 0, busyTicks = 0;
    std::atomic<HWND> timeline{nullptr};
    std::mutex lock;
    std::string snapshot;  // seed, event and last events, for the watchdog and the crash report
};

inline Shared gShared;

inline std::string Where()
{
    std::ostringstream text;
    text << "seed " << gShared.seed << ", event " << (gShared.driver != nullptr ? gShared.driver->Events() : 0)
         << "; last events:\n"
         << (gShared.driver != nullptr ? gShared.driver->LastEvents() : std::string());
    return text.str();
}

inline void Fail(const std::string& what)
{
    if (gShared.outcome->failure.empty())
        gShared.outcome->failure = what + " at " + Where();
}

inline LONG CALLBACK OnFault(EXCEPTION_POINTERS* info)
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

// Where two byte strings first differ, for a mismatch's report.
inline std::string FirstDifference(const Bytes& a, const Bytes& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return " (first difference at byte " + std::to_string(i) + ")";
}

// Undo until nothing is left, then Redo until nothing is left, comparing the bytes each time.
// Steps the stream itself left undone are redone first: Redo-all goes up to the last of them.
inline void UndoAllRedoAll(CZFXApp& app)
{
    Outcome& o = *gShared.outcome;
    while (Enabled(app, CMultipleUndoer::cmd_Redo) && o.redos < 1000000) {
        app.ProcessCommand(CMultipleUndoer::cmd_Redo, nullptr);
        ++o.redos;
    }
    const Bytes before = ContextBytes(app);
    while (Enabled(app, cmd_Undo) && o.undos < 1000000) {
        app.ProcessCommand(cmd_Undo, nullptr);
        ++o.undos;
    }
    const EffectState undoneState = TakeState(app);
    const Bytes& undone = undoneState.edits;
    o.undoMatches = undone == gShared.start.edits;
    o.undoMarksDiffer = o.undoMatches && undoneState.exact != gShared.start.exact;
    // ZFX_EDITOR_FUZZ_DUMP=PATH: the bytes of a mismatch in PATH-*.bin, to be compared.
    const std::string dump = EnvText("ZFX_EDITOR_FUZZ_DUMP", "");
    auto save = [&dump](const char* name, const Bytes& bytes) {
        std::ofstream(dump + "-" + name + ".bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    if (!o.undoMatches && !dump.empty()) {
        save("undone", undone);
        save("baseline", gShared.start.edits);
    }
    if (!o.undoMatches && gShared.checks.strictUndo)
        Fail("Undo-all gave " + std::to_string(undone.size()) + " bytes unlike the " +
             std::to_string(gShared.start.edits.size()) +
             (o.baselineLoad != 0 ? " before the settings load at event " + std::to_string(o.baselineLoad)
                                  : std::string(" the run started from")) +
             FirstDifference(undone, gShared.start.edits));
    while (Enabled(app, CMultipleUndoer::cmd_Redo) && o.redos < 1000000) {
        app.ProcessCommand(CMultipleUndoer::cmd_Redo, nullptr);
        ++o.redos;
    }
    const Bytes redone = ContextBytes(app);
    o.redoMatches = redone == before;
    if (!o.redoMatches && !dump.empty()) {
        save("redone", redone);
        save("before", before);
    }
    if (!o.redoMatches && gShared.checks.strictUndo)
        Fail("Redo-all gave " + std::to_string(redone.size()) + " bytes unlike the " + std::to_string(before.size()) +
             " before the undoing" + FirstDifference(redone, before));
}

// Every heap of the process walked whole. Where the system checks heap blocks' tails (the tail
// checking of the image's global flag, or Wine's heap checking) this finds a write past a block;
// the held freed blocks are still allocated here, so one freed since the last check has its tail
// looked at too.
inline void ValidateHeaps()
{
    HANDLE heaps[256];
    const DWORD count = GetProcessHeaps(256, heaps);
    for (DWORD i = 0; i < count && i < 256; ++i)
        if (!HeapValidate(heaps[i], 0, nullptr)) {
            char text[96];
            std::snprintf(text, sizeof text, "heap %p failed its check (a write past a block or after a free)",
                          heaps[i]);
            Fail(text);
        }
}

// Nothing written into a freed block since the last check; the held blocks then go back.
inline void CheckFreedBlocks()
{
    if (!gShared.freed)
        return;
    ValidateHeaps();
    if (!gShared.freed->Untouched())
        Fail("a block was written after it was freed");
    // A block held twice was freed twice.
    std::vector<void*> held;
    held.reserve(freed_block_check::kMaxHeld);  // nothing allocated or freed under the lock
    {
        freed_block_check::Lock lock;
        for (int i = 0; i < freed_block_check::gHeldCount; ++i)
            held.push_back(freed_block_check::gHeld[i].block);
    }
    std::sort(held.begin(), held.end());
    if (std::adjacent_find(held.begin(), held.end()) != held.end())
        Fail("a block was freed twice");
    gShared.freed.reset();
    gShared.freed.reset(new FreedBlockCheck);
}

// The checks after a block of events: freed blocks, objects and memory.
inline void CheckBlock(uint64_t n)
{
    Outcome& o = *gShared.outcome;
    CheckFreedBlocks();
    const Resources now = TakeResources();
    if (o.first.privateBytes == 0 && n >= 2 * kBlock)
        o.first = now;
    o.most.gdi = std::max(o.most.gdi, now.gdi);
    o.most.user = std::max(o.most.user, now.user);
    o.most.privateBytes = std::max(o.most.privateBytes, now.privateBytes);
    if (o.first.privateBytes != 0 && (now.gdi > o.first.gdi + kObjectGrowth || now.user > o.first.user + kObjectGrowth ||
                                      now.privateBytes > o.first.privateBytes + kMemoryGrowth))
        Fail("objects or memory grew: GDI " + std::to_string(now.gdi) + ", USER " + std::to_string(now.user) +
             ", private " + std::to_string(now.privateBytes >> 20) + " MB");
}

// ---- Lockstep ----
// The stream is a function of the seed and of the editor's state where events are chosen: only
// once the queue holds no posted message or input and no modal loop is starting (a system dialog
// made, its owner disabled, not yet shown), and after exactly one turn of the editor's idle work
// (playback, the preview's update), run here instead of from the framework's idle timer, whose
// turns fall at wall-clock times. Real mouse input (the pointer the driver moves, a window
// appearing under it) is dropped: only the stream's own messages reach the windows. The players'
// clock moves a fixed step per reading, so a preview to memory plays the same frames, and one that
// loops is stopped by a press after a fixed count of readings, as a user stops it.
inline HHOOK gMouseHook = nullptr;
inline HHOOK gMessageHook = nullptr;
inline uint32_t gPlayerClock = 0;
inline uint32_t gClockReads = 0;
// A player's loop reads the clock once a turn and a turn takes milliseconds under Wine: 20 ms a
// reading still shows every frame (33 ms apart at 30 frames a second), and 150 readings (3 s of
// the players' time) play the frames through and back before the press.
constexpr uint32_t kClockStep = 20;     // milliseconds per reading
constexpr uint32_t kReadsToStop = 150;  // readings between two events before a press stops the player

inline uint32_t PlayerClock()
{
    gPlayerClock += kClockStep;
    if (++gClockReads == kReadsToStop)
        if (HWND timeline = gShared.timeline.load())
            PostMessageA(timeline, WM_KEYDOWN, VK_SHIFT, 1);
    return gPlayerClock;
}

inline LRESULT CALLBACK DropMouseInput(int code, WPARAM wParam, LPARAM lParam)
{
    return code >= 0 ? 1 : CallNextHookEx(nullptr, code, wParam, lParam);
}

inline UINT_PTR gTickTimer = 0;  // the stream's own timer

// The next step comes as soon as the editor has handled the event, not at the timer's next tick
// (10 ms apart at best): a message posted behind the event's messages, posted again behind what
// they posted in turn. Where the editor also has input or windows to paint, the timer's tick,
// which comes after those, takes the step as before.
constexpr UINT kProbeMessage = WM_APP + 42;
constexpr int kProbeReposts = 64;
inline HWND gProbeWindow = nullptr;
inline bool gProbePosted = false;
inline int gProbeReposts = 0;
inline uint64_t gProbeSteps = 0;  // steps the probe took rather than the timer (for the profile)

inline void PostProbe()
{
    if (gProbeWindow != nullptr && !gProbePosted) {
        gProbePosted = true;
        gProbeReposts = 0;
        PostMessageA(gProbeWindow, kProbeMessage, 0, 0);
    }
}

// The framework's idle timer (any thread timer but the stream's) comes as nothing.
inline LRESULT CALLBACK QuietIdleTimer(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        MSG* message = reinterpret_cast<MSG*>(lParam);
        if (message->message == WM_TIMER && message->hwnd == nullptr && message->wParam != gTickTimer)
            message->message = WM_NULL;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

inline BOOL CALLBACK FindUnshownDialog(HWND window, LPARAM found)
{
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    HWND owner = GetWindow(window, GW_OWNER);
    if (!IsWindowVisible(window) && lstrcmpA(className, "#32770") == 0 && owner != nullptr && !IsWindowEnabled(owner)) {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
    }
    return TRUE;
}

// The editor's other windows a user opened and may close again (preferences, media files, a
// track's preview), in the order the run first met them, so that a seed picks the same one again.
inline std::vector<HWND> gMetWindows;

inline BOOL CALLBACK CollectShownWindow(HWND window, LPARAM list)
{
    if (IsWindowVisible(window) && LWindow::FetchWindowObject(window) != nullptr)
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// Adds them to `editor` while no modal window holds the editor (one that does is a dialog to
// answer, not a window to click in).
inline void AddOtherWindows(std::vector<HWND>& editor)
{
    gMetWindows.erase(std::remove_if(gMetWindows.begin(), gMetWindows.end(), [](HWND h) { return !IsWindow(h); }),
                      gMetWindows.end());
    if (editor.empty() || !IsWindowEnabled(editor[0]))
        return;
    std::vector<HWND> shown;
    EnumThreadWindows(GetCurrentThreadId(), CollectShownWindow, reinterpret_cast<LPARAM>(&shown));
    std::vector<std::pair<std::string, HWND>> fresh;
    for (HWND h : shown) {
        if (std::find(gMetWindows.begin(), gMetWindows.end(), h) != gMetWindows.end() ||
            std::find(editor.begin(), editor.end(), h) != editor.end())
            continue;
        char title[128] = {};
        GetWindowTextA(h, title, sizeof title);
        fresh.emplace_back(title, h);
    }
    std::sort(fresh.begin(), fresh.end());
    for (const auto& f : fresh)
        gMetWindows.push_back(f.second);
    for (HWND h : gMetWindows)
        if (std::find(shown.begin(), shown.end(), h) != shown.end() && std::find(editor.begin(), editor.end(), h) == editor.end())
            editor.push_back(h);
}

// A point the stream may choose its next event at.
inline bool Idle()
{
    if (HIWORD(GetQueueStatus(QS_POSTMESSAGE | QS_INPUT | QS_SENDMESSAGE)) != 0)
        return false;
    bool starting = false;
    EnumThreadWindows(GetCurrentThreadId(), FindUnshownDialog, reinterpret_cast<LPARAM>(&starting));
    return !starting;
}

// Seconds on a steady clock.
inline double Now()
{
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return double(count.QuadPart) / double(frequency.QuadPart);
}

// The kind of an event's line "#n what ...": its words up to the window or the text it names.
inline std::string KindOf(const std::string& line)
{
    std::string what = line.substr(std::min(line.find(' ') + 1, line.size()));
    size_t cut = what.size();
    for (const char* stop : {" to ", " in ", " (", " \"", " with"})
        cut = std::min(cut, what.find(stop));
    return what.substr(0, cut);
}

inline void IdleTurn()
{
    GuardProcedure([] {
        EventRecord empty;
        empty.Clear();
        LPeriodical::DevoteTimeToIdlers(empty);
    });
    gClockReads = 0;
}

inline BOOL CALLBACK FindFileDialog(HWND window, LPARAM found)
{
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if (IsWindowVisible(window) && lstrcmpA(className, "#32770") == 0 &&
        (GetDlgItem(window, cmb13) != nullptr || GetDlgItem(window, edt1) != nullptr)) {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
    }
    return TRUE;
}

inline bool FileDialogUp()
{
    bool found = false;
    EnumThreadWindows(GetCurrentThreadId(), FindFileDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Open Settings keeps only its own action in the history, so Undo-all comes back to the state
// just before the load, not to the run's start: a load the stream's answer to a file dialog made
// moves the bytes Undo-all is compared with there. An Undo or Redo of the load (the same message)
// comes with no answer pending and moves nothing.
class LoadWatch : public LListener {
public:
    void ListenToMessage(MessageT message, void* parameter) override
    {
        if (message != msg_EffectReplaced || parameter == nullptr || gShared.answerEvent == 0)
            return;
        gShared.start = gShared.beforeAnswer;
        gShared.outcome->baselineLoad = gShared.answerEvent;
        gShared.answerEvent = 0;
    }
};

inline LoadWatch gLoadWatch;

// The driver's next event, the bytes before it kept where it answers a file dialog.
inline bool SendNext(CZFXApp& app, const EditorInputDriver::Windows& windows)
{
    EditorInputDriver& driver = *gShared.driver;
    const bool fileDialog = FileDialogUp();
    bool modal = fileDialog;
    for (HWND h : windows.editor)
        modal = modal || (IsWindowVisible(h) && !IsWindowEnabled(h));
    if (!modal)
        gShared.answerEvent = 0;
    EffectState before;
    if (fileDialog) {
        // The dialog's answer must go out whatever the effect's state: a stream stuck here would
        // never end.
        try {
            before = TakeState(app);
        } catch (...) {
            std::printf("editor fuzz: the effect could not be written under a file dialog at event %llu\n",
                        static_cast<unsigned long long>(driver.Events()));
            std::fflush(stdout);
        }
    }
    const uint64_t fileDialogs = driver.FileDialogs();
    const bool sent = driver.Next(windows);
    if (driver.FileDialogs() != fileDialogs) {
        gShared.beforeAnswer = std::move(before);
        gShared.answerEvent = driver.Events();
    }
    return sent;
}

// One event of the stream, or its end: Undo-all and Redo-all, then OK.
inline void Choose(CZFXApp& app, LWindow* timelineWindow, const EditorInputDriver::Windows& windows)
{
    Outcome& o = *gShared.outcome;
    EditorInputDriver& driver = *gShared.driver;
    if (driver.Events() < gShared.target && gShared.deadline != 0 && int32_t(GetTickCount() - gShared.deadline) > 0) {
        // A run given a time rather than a count ends its stream where the time runs out.
        std::printf("editor fuzz: time budget reached at event %llu\n",
                    static_cast<unsigned long long>(driver.Events()));
        std::fflush(stdout);
        gShared.target = driver.Events();
    } else if (driver.Events() < gShared.target) {
        // Undo-all comes back to the last state with nothing to undo: New and the other
        // replacements of the effect clear the history.
        if (!Enabled(app, cmd_Undo)) {
            // Under a dialog that holds the effect half changed (a media chooser) it cannot be
            // written: the state before stays the baseline.
            try {
                gShared.start = TakeState(app);
                o.baselineLoad = 0;
            } catch (...) {
            }
        }
        // A user who finds every window disabled and nothing to answer is stuck.
        const double choosing = Now();
        const bool sent = SendNext(app, windows);
        gShared.chooseSeconds += Now() - choosing;
        if (sent) {
            if (gShared.traceAll) {
                std::printf("editor fuzz: %s%s\n", driver.LastEvent().c_str(),
                            Enabled(app, cmd_Undo) ? "" : " (nothing to undo before it)");
                std::fflush(stdout);
            }
            gShared.stuckSince = 0;
            gShared.turnDue = true;
            gShared.lastKind = KindOf(driver.LastEvent());
            gShared.lastSent = Now();
            PostProbe();
        } else if (gShared.stuckSince == 0) {
            gShared.stuckSince = GetTickCount();
        } else if (GetTickCount() - gShared.stuckSince > 10000) {
            Fail("every window stayed disabled with no dialog up");
            PostQuitMessage(0);
        }
        const uint64_t n = sent ? driver.Events() : 1;
        if (n % kBlock == 0 && std::getenv("ZFX_EDITOR_FUZZ_TRACE") != nullptr) {
            std::printf("editor fuzz: %s", driver.LastEvents().c_str());
            std::fflush(stdout);
        }
        if (n % kBlock == 0)
        {
            const double checking = Now();
            CheckBlock(n);
            gShared.checkSeconds += Now() - checking;
        }
        // Long runs tell how far they got, for a run stopped before its end.
        if (n % 5000 == 0 && n > 0) {
            const Resources now = TakeResources();
            std::printf("editor fuzz: progress seed %u, events %llu, dialogs %llu, GDI %lu, USER %lu, private %lu MB\n",
                        gShared.seed, static_cast<unsigned long long>(n),
                        static_cast<unsigned long long>(driver.Dialogs()), now.gdi, now.user,
                        static_cast<unsigned long>(now.privateBytes >> 20));
            std::fflush(stdout);
        }
        std::lock_guard<std::mutex> hold(gShared.lock);
        gShared.snapshot = Where();
    } else {
        // The stream is done: once no dialog or popup menu is up, undo and redo all, then OK.
        bool modal = false;
        for (HWND h : windows.editor)
            modal = modal || (IsWindowVisible(h) && !IsWindowEnabled(h));
        const bool closing = driver.Close(EditorInputDriver::Windows{windows.editor, {}});
        if (closing || modal) {
            if (closing) {
                gShared.turnDue = true;
                PostProbe();
            }
            if (gShared.stuckSince == 0) {
                gShared.stuckSince = GetTickCount();
            } else if (GetTickCount() - gShared.stuckSince > 10000) {
                Fail(closing ? "a dialog stayed open at the stream's end" : "every window stayed disabled with no dialog up");
                gShared.ending = true;
                PostQuitMessage(0);
            }
        } else {
            o.reachedEnd = true;
            UndoAllRedoAll(app);
            CheckFreedBlocks();
            gShared.ending = true;
            const RECT ok = PaneRect(timelineWindow, 'OK  ');
            PostClickAt(windows.editor[0], POINT{(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2});
        }
    }
}

inline void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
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
    AddOtherWindows(windows.editor);
    windows.avoid.push_back(PaneRect(timelineWindow, 'OK  '));
    windows.avoid.push_back(PaneRect(timelineWindow, 'Cncl'));
    gShared.timeline = windows.editor[0];
    if (gShared.inTick) {
        // A dialog shown inside the driver's own step (the undoing, an idle turn) turns its own
        // loop: it is left unanswered in kind, so the stream neither grows nor loads a file.
        if (Idle())
            driver.Close(EditorInputDriver::Windows{windows.editor, {}});
        return;
    }
    gShared.inTick = true;
    try {
        if (!gShared.started) {
            gShared.started = true;
            gMetWindows.clear();
            gShared.start = TakeState(*app);
            o.baselineLoad = 0;
            gShared.answerEvent = 0;
            if (!app->GetRenderTree()->HasListener(&gLoadWatch))
                app->GetRenderTree()->AddListener(&gLoadWatch);
            ++o.runs;
        }
        if (gShared.ending) {
            // OK was clicked; a run that stays is ended after a while. A click on a timeline
            // behind another window only brings it forward, so OK is clicked again meanwhile.
            if (++gShared.endingTicks == 400) {
                Fail("the editor stayed after OK");
                PostQuitMessage(0);
            } else if (gShared.endingTicks % 100 == 0 && Idle()) {
                const RECT ok = PaneRect(timelineWindow, 'OK  ');
                PostClickAt(windows.editor[0], POINT{(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2});
            }
        } else if (++gShared.ticks, !Idle()) {
            ++gShared.busyTicks;
        } else {
            // The editor's idle work gets one turn after each event, before the next is chosen;
            // where it is not idle a later tick comes once the queue is empty.
            if (gShared.turnDue) {
                gShared.turnDue = false;
                const double idling = Now();
                IdleTurn();
                gShared.idleSeconds += Now() - idling;
                if (gShared.lastSent != 0) {
                    Shared::KindTime& kind = gShared.kinds[gShared.lastKind];
                    ++kind.count;
                    kind.handling += idling - gShared.lastSent;
                    kind.idle += Now() - idling;
                    gShared.lastSent = 0;
                }
            }
            Choose(*app, timelineWindow, windows);
        }
    } catch (...) {
        Fail("a step threw");
    }
    gShared.inTick = false;
}

inline LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kProbeMessage)
        return DefWindowProcA(window, message, wParam, lParam);
    gProbePosted = false;
    const DWORD queued = HIWORD(GetQueueStatus(QS_POSTMESSAGE | QS_INPUT | QS_SENDMESSAGE | QS_PAINT));
    if (queued == 0) {
        ++gProbeSteps;
        Tick(nullptr, WM_TIMER, gTickTimer, 0);
    } else if (queued == QS_POSTMESSAGE && gProbeReposts < kProbeReposts) {
        // Behind what the event's handling posted.
        gProbePosted = true;
        ++gProbeReposts;
        PostMessageA(window, kProbeMessage, 0, 0);
    }
    return 0;
}

inline HWND ProbeWindow()
{
    WNDCLASSA kind = {};
    kind.lpfnWndProc = ProbeProc;
    kind.hInstance = GetModuleHandleA(nullptr);
    kind.lpszClassName = "ZfxFuzzProbe";
    RegisterClassA(&kind);  // fails harmlessly when already registered
    return CreateWindowExA(0, kind.lpszClassName, "probe", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, kind.hInstance,
                           nullptr);
}

// Ends the process with the seed named when the editor stops answering: a message round trip to
// the timeline longer than the bound, or no event handled for longer than the other.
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
                const DWORD asked = GetTickCount();
                const bool answers = timeline == nullptr || !IsWindow(timeline) ||
                                     SendMessageTimeoutA(timeline, WM_NULL, 0, 0, SMTO_NORMAL, kRoundTripMs, &answer) != 0 ||
                                     !IsWindow(timeline);
                if (!answers && !mStop)
                    Hang("the timeline did not answer a message within " + std::to_string(kRoundTripMs / 1000) +
                         " s (asked " + std::to_string(GetTickCount() - asked) + " ms ago)");
                if (now != last) {
                    last = now;
                    since = GetTickCount();
                } else if (timeline != nullptr && GetTickCount() - since > kStopPressMs &&
                           GetTickCount() - pressed > kStopPressMs) {
                    // A loop that runs until a press and does not read the players' clock gets a
                    // harmless key as that press. It comes at a time of its own, so a run that
                    // needed one may not replay: the report counts them.
                    pressed = GetTickCount();
                    ++gShared.stopPresses;
                    {
                        std::lock_guard<std::mutex> hold(gShared.lock);
                        std::printf("editor fuzz: a stop press after %s", gShared.snapshot.c_str());
                        std::fflush(stdout);
                    }
                    PostMessageA(timeline, WM_KEYDOWN, VK_SHIFT, 1);
                    PostMessageA(timeline, WM_KEYUP, VK_SHIFT, LPARAM(0xC0000001u));
                }
                if (GetTickCount() - since > kHangMs && !mStop)
                    Hang("no event handled for " + std::to_string(kHangMs / 1000) + " s");
            }
        });
    }
    ~Watchdog()
    {
        mStop = true;
        mThread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    static void Hang(const std::string& why)
    {
        std::lock_guard<std::mutex> hold(gShared.lock);
        std::printf("editor fuzz: hang (%s), %s\n", why.c_str(), gShared.snapshot.c_str());
        PrintWhereTheWindowsThreadIs();
        std::fflush(stdout);
        ExitProcess(4);
    }

    // The return addresses on the stopped thread's stack (for addr2line), a few times apart: where
    // it loops or waits.
    static void PrintWhereTheWindowsThreadIs()
    {
        HANDLE thread = mWindowsThread;
        if (thread == nullptr)
            return;
        for (int sample = 0; sample < 3; ++sample) {
            if (SuspendThread(thread) == DWORD(-1))
                return;
            CONTEXT context = {};
            context.ContextFlags = CONTEXT_FULL;
            std::string frames;
            if (GetThreadContext(thread, &context)) {
#ifdef _WIN64
                for (int depth = 0; depth < 32 && context.Rip != 0; ++depth) {
                    char address[24];
                    std::snprintf(address, sizeof address, " %llx", static_cast<unsigned long long>(context.Rip));
                    frames += address;
                    DWORD64 image = 0;
                    PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &image, nullptr);
                    if (function == nullptr)
                        break;
                    void* handlerData = nullptr;
                    DWORD64 establisher = 0;
                    RtlVirtualUnwind(UNW_FLAG_NHANDLER, image, context.Rip, function, &context, &handlerData,
                                     &establisher, nullptr);
                }
#else
                char address[24];
                std::snprintf(address, sizeof address, " %lx", static_cast<unsigned long>(context.Eip));
                frames += address;
#endif
            }
            ResumeThread(thread);
            std::printf("editor fuzz: the windows' thread at%s\n", frames.c_str());
            Sleep(200);
        }
    }

public:
    static inline HANDLE mWindowsThread = nullptr;  // the thread the editor's windows run on

private:

    std::atomic<bool> mStop{false};
    std::thread mThread;
};

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), std::streamsize(size));
}

inline void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "\\" + name;
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                RemoveTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

// The folder the stream's file dialogs are answered in: settings that read, an empty file, junk,
// a small picture, and names that cannot be written (a read-only file, a folder, a folder that is
// not there, a name longer than a path may be).
class ScratchFolder {
public:
    ScratchFolder(uint32_t seed, const Bytes& settings)
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(sizeof temp, temp);
        mFolder = std::string(temp) + "zfx-fuzz-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(seed);
        RemoveTree(mFolder);
        CreateDirectoryA(mFolder.c_str(), nullptr);
        WriteFileBytes(Path("kept.zfx"), settings.data(), settings.size());
        WriteFileBytes(Path("empty.zfx"), "", 0);
        uint8_t junk[96];
        for (size_t i = 0; i < sizeof junk; ++i)
            junk[i] = uint8_t(i * 37 + 11);
        WriteFileBytes(Path("junk.zfx"), junk, sizeof junk);
        // 4 by 2 pixels of 24 bits, rows of 12 bytes.
        uint8_t bmp[54 + 24] = {'B', 'M', sizeof bmp, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 4, 0, 0, 0,
                                2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 24, 0, 0, 0};
        for (size_t i = 54; i < sizeof bmp; ++i)
            bmp[i] = uint8_t(i * 5);
        WriteFileBytes(Path("picture.bmp"), bmp, sizeof bmp);
        WriteFileBytes(Path("read-only.zfx"), settings.data(), settings.size());
        SetFileAttributesA(Path("read-only.zfx").c_str(), FILE_ATTRIBUTE_READONLY);
        CreateDirectoryA(Path("folder.zfx").c_str(), nullptr);
        for (const char* name : {"kept.zfx", "empty.zfx", "junk.zfx", "picture.bmp", "read-only.zfx", "folder.zfx",
                                 "new.zfx", "new.bmp", "missing\\new.zfx"})
            mNames.push_back(Path(name));
        mNames.push_back(Path(std::string(240, 'n') + ".zfx"));
    }
    ~ScratchFolder() { RemoveTree(mFolder); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::vector<std::string>& Names() const { return mNames; }

private:
    std::string Path(const std::string& name) const { return mFolder + "\\" + name; }

    std::string mFolder;
    std::vector<std::string> mNames;
};

}  // namespace editor_fuzz

class EditorFuzzRunTest : public EditorRunTest {
protected:
    // The settings of a demo effect, or none for the default effect.
    Bytes EffectBytes(const std::string& name)
    {
        if (name == "default")
            return Bytes();
        const std::string text = editor_fuzz::ReadText(std::string(ZFX_DEMO_EFFECTS) + "/" + name + ".txt");
        EXPECT_FALSE(text.empty()) << name;
        InstallEngineServices();
        TestHost writer;
        Bytes blob;
        std::string error;
        EXPECT_TRUE(WriteDescribedEffect(text, writer, blob, error, std::string(ZFX_DEMO_EFFECTS))) << error;
        return blob;
    }

    // The stream the first runs were recorded with, unchecked for freed blocks: seeds found then
    // replay with it.
    editor_fuzz::Outcome Drive(const std::string& effect, uint32_t seed, uint64_t events, bool wide)
    {
        EditorInputDriver::Options options;
        options.wideNumbers = wide;
        editor_fuzz::Checks checks;
        checks.strictUndo = editor_fuzz::EnvNumber("ZFX_EDITOR_FUZZ_STRICT_UNDO", 0) != 0;
        return Drive(effect, seed, events, options, checks);
    }

    // Runs the editor on the effect until `events` events have been sent; a run the stream ends
    // (Escape, say) is followed by another on what it handed back.
    editor_fuzz::Outcome Drive(const std::string& effect, uint32_t seed, uint64_t events,
                               EditorInputDriver::Options options, const editor_fuzz::Checks& checks)
    {
        using namespace editor_fuzz;
        Outcome o;
        // Every stream starts from the same state, whatever ran before it in the process: so a
        // seed replays alone as it ran among others.
        StartClean();
        const Bytes settings = EffectBytes(effect);
        if (!settings.empty())
            host.SetSettingsBytes(settings.data(), int32_t(settings.size()));
        std::unique_ptr<ScratchFolder> scratch;
        if (options.full) {
            scratch.reset(new ScratchFolder(seed, settings.empty() ? DefaultEffectBytes() : settings));
            options.fileNames = scratch->Names();
        }
        EditorInputDriver driver(seed, options);
        gShared.seed = seed;
        gShared.target = events;
        gShared.driver = &driver;
        gShared.outcome = &o;
        gShared.checks = checks;
        gShared.traceAll = EnvText("ZFX_EDITOR_FUZZ_TRACE", "") == "all";
        gShared.snapshot = Where();
        gShared.stopPresses = 0;
        gShared.idleSeconds = gShared.chooseSeconds = gShared.checkSeconds = 0;
        gShared.kinds.clear();
        gShared.lastSent = 0;
        FILETIME created, exited, kernelStart, userStart;
        GetThreadTimes(GetCurrentThread(), &created, &exited, &kernelStart, &userStart);
        gShared.ticks = gShared.busyTicks = 0;
        std::printf("editor fuzz: effect %s, seed %u, %llu events%s\n", effect.c_str(), seed,
                    static_cast<unsigned long long>(events), options.full ? "" : " (first stream)");
        std::fflush(stdout);
        const KeyStateReader savedKeys = options.full ? SetKeyStateReader(EditorInputDriver::KeyState) : nullptr;
        void* handler = AddVectoredExceptionHandler(1, OnFault);
        gMouseHook = SetWindowsHookExA(WH_MOUSE, DropMouseInput, nullptr, GetCurrentThreadId());
        gMessageHook = SetWindowsHookExA(WH_GETMESSAGE, QuietIdleTimer, nullptr, GetCurrentThreadId());
        gProbeWindow = ProbeWindow();
        gProbePosted = false;
        gProbeSteps = 0;
        const CPlayerTimer::TickSource savedClock = CPlayerTimer::tickSource;
        CPlayerTimer::tickSource = PlayerClock;
        gPlayerClock = 0;
        gClockReads = 0;
        // The first editor of the process makes what it keeps for later ones (fonts, brushes,
        // cursors): one opened and closed at once first, so that those are not taken for leaks.
        static bool warmedUp = false;
        if (!warmedUp) {
            warmedUp = true;
            gShared.target = 0;
            gShared.started = gShared.ending = gShared.inTick = false;
            gShared.turnDue = true;
            gShared.endingTicks = 0;
            gShared.stuckSince = 0;
            gTickTimer = SetTimer(nullptr, 0, 1, Tick);
            RunHostEffect(host);
            KillTimer(nullptr, gTickTimer);
            MSG leftover;
            while (PeekMessageA(&leftover, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
            }
            PumpPostedMessages();
            gShared.target = events;
            gShared.ending = false;
            o = Outcome();
            StartClean();
            if (!settings.empty())
                host.SetSettingsBytes(settings.data(), int32_t(settings.size()));
        }
        const Resources before = TakeResources();
        const Objects beforeObjects = ListObjects();
        gShared.deadline = checks.seconds != 0 ? (GetTickCount() + checks.seconds * 1000u) | 1u : 0;
        if (checks.freedBlocks)
            gShared.freed.reset(new FreedBlockCheck);
        const DWORD started = GetTickCount();
        {
            if (Watchdog::mWindowsThread == nullptr)
                DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &Watchdog::mWindowsThread,
                                0, FALSE, DUPLICATE_SAME_ACCESS);
            Watchdog watchdog;
            for (int run = 0; run < 1000 && !o.reachedEnd && o.failure.empty(); ++run) {
                gShared.started = gShared.ending = gShared.inTick = false;
                gShared.turnDue = true;
                gShared.endingTicks = 0;
                gShared.stuckSince = 0;
                const uint64_t was = driver.Events();
                gTickTimer = SetTimer(nullptr, 0, 1, Tick);
                const int16_t result = RunHostEffect(host);
                KillTimer(nullptr, gTickTimer);
                gShared.timeline = nullptr;
                MSG leftover;
                while (PeekMessageA(&leftover, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
                }
                if (result != 0 && result != 1)
                    Fail("the set-up call answered " + std::to_string(result));
                if (o.reachedEnd && result != 0)
                    Fail("OK did not hand the settings back");
                if (!o.reachedEnd && driver.Events() == was && o.failure.empty())
                    Fail("a run ended before its first event");
            }
        }
        o.seconds = double(GetTickCount() - started) / 1000.0;
        gShared.freed.reset();
        // What the closed editor left: windows go with the messages still queued.
        PumpPostedMessages();
        const Resources after = TakeResources();
        o.leftGdi = long(after.gdi) - long(before.gdi);
        o.leftUser = long(after.user) - long(before.user);
        o.leftObjects = NewObjects(beforeObjects, ListObjects());
        // The first stream of the process also makes what the system keeps once a file dialog, the
        // clipboard or a message box was used (image lists, icons, hidden windows): its count is
        // told, and the streams after it are held to the bound.
        static int streams = 0;
        if (o.failure.empty() && ++streams > 1 && checks.strictLeaks &&
            (o.leftGdi > kObjectsLeft || o.leftUser > kObjectsLeft))
            o.failure = "the closed editor left " + std::to_string(o.leftGdi) + " GDI and " +
                        std::to_string(o.leftUser) + " USER objects at seed " + std::to_string(seed) + ", event " +
                        std::to_string(driver.Events()) + ": " + o.leftObjects;
        CPlayerTimer::tickSource = savedClock;
        UnhookWindowsHookEx(gMessageHook);
        UnhookWindowsHookEx(gMouseHook);
        gMessageHook = gMouseHook = nullptr;
        DestroyWindow(gProbeWindow);
        gProbeWindow = nullptr;
        RemoveVectoredExceptionHandler(handler);
        if (options.full)
            SetKeyStateReader(savedKeys);
        o.events = driver.Events();
        o.dialogs = driver.Dialogs();
        o.fileDialogs = driver.FileDialogs();
        o.digest = driver.Digest();
        o.all = driver.AllEvents();
        {
            std::lock_guard<std::mutex> hold(gShared.lock);
            gShared.driver = nullptr;
        }
        std::printf("editor fuzz: effect %s, seed %u: events %llu, runs %d, dialogs %llu, file dialogs %llu, "
                    "undos %lld, redos %lld, stop presses %d, GDI %lu..%lu, USER %lu..%lu, private %lu..%lu MB, "
                    "left GDI %ld, left USER %ld, undo-all %s, redo-all %s, seconds %.1f, events/s %.1f%s%s%s%s\n",
                    effect.c_str(), seed, static_cast<unsigned long long>(o.events), o.runs,
                    static_cast<unsigned long long>(o.dialogs), static_cast<unsigned long long>(o.fileDialogs),
                    static_cast<long long>(o.undos), static_cast<long long>(o.redos), gShared.stopPresses.load(),
                    o.first.gdi, o.most.gdi, o.first.user, o.most.user,
                    static_cast<unsigned long>(o.first.privateBytes >> 20),
                    static_cast<unsigned long>(o.most.privateBytes >> 20), o.leftGdi, o.leftUser,
                    o.undoMatches ? "same" : "DIFFERENT", o.redoMatches ? "same" : "DIFFERENT", o.seconds,
                    o.seconds > 0 ? double(o.events) / o.seconds : 0.0,
                    o.undoMarksDiffer ? ", Undo-all left the marks of later clicks or the name of a save" : "",
                    o.baselineLoad != 0
                        ? (", Undo-all baseline: the bytes before the settings load at event " +
                           std::to_string(o.baselineLoad)).c_str()
                        : "",
                    o.failure.empty() ? "" : "\nFAILED: ", o.failure.c_str());
        if (std::getenv("ZFX_EDITOR_FUZZ_PROFILE") != nullptr) {
            std::printf("editor fuzz: profile: idle turns %.2f s, choosing %.2f s, checks %.2f s, ticks %llu, busy %llu, "
                        "steps without waiting for the timer %llu\n",
                        gShared.idleSeconds, gShared.chooseSeconds, gShared.checkSeconds,
                        static_cast<unsigned long long>(gShared.ticks), static_cast<unsigned long long>(gShared.busyTicks),
                        static_cast<unsigned long long>(gProbeSteps));
            FILETIME kernelEnd, userEnd;
            GetThreadTimes(GetCurrentThread(), &created, &exited, &kernelEnd, &userEnd);
            auto seconds = [](const FILETIME& t) {
                return double(uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e7;
            };
            std::printf("editor fuzz: profile: the editor's thread ran %.2f s (user %.2f s) of the %.1f s\n",
                        seconds(kernelEnd) - seconds(kernelStart) + seconds(userEnd) - seconds(userStart),
                        seconds(userEnd) - seconds(userStart), o.seconds);
            std::vector<std::pair<double, std::string>> order;
            for (const auto& kind : gShared.kinds)
                order.emplace_back(kind.second.handling + kind.second.idle, kind.first);
            std::sort(order.rbegin(), order.rend());
            for (size_t i = 0; i < order.size() && i < 30; ++i) {
                const Shared::KindTime& kind = gShared.kinds[order[i].second];
                std::printf("editor fuzz: profile: %-28s x%-5llu handling %7.2f s, idle turn %6.2f s, %6.1f ms each\n",
                            order[i].second.c_str(), static_cast<unsigned long long>(kind.count), kind.handling,
                            kind.idle, 1000.0 * order[i].first / double(kind.count));
            }
        }
        if (!o.leftObjects.empty())
            std::printf("editor fuzz: the closed editor left %s\n", o.leftObjects.c_str());
        std::fflush(stdout);
        return o;
    }

    // No preferences file, no remembered settings or media folder (an earlier stream's scratch
    // folder, gone), an empty clipboard and a host as the fixture made it.
    void StartClean()
    {
        DeletePreferences();
        RegDeleteKeyA(HKEY_CLASSES_ROOT, kDefaultSettingsPathKey);
        RegDeleteKeyA(HKEY_CLASSES_ROOT, kDefaultMediaPathKey);
        ForgetDefaultFolders();
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
        host.~EditorTestHost();
        new (&host) EditorTestHost();
        host.parentWindow = parent;
        host.SetFrameCountForTest(30);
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
