#include "vector3d/PassCrew.h"

#include "port/XSpinWait.h"

#include <process.h>

PassCrew::PassCrew(int32_t helpers)
{
    doneEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (doneEvent == nullptr)
        return;
    if (helpers > kMostHelpers)
        helpers = kMostHelpers;
    for (int32_t i = 0; i < helpers; ++i) {
        Helper& h = helpersArray[helperCount];
        h.crew = this;
        h.share = helperCount + 1;
        h.wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (h.wake == nullptr)
            break;
        const uintptr_t thread = _beginthreadex(nullptr, 0, HelperMain, &h, 0, nullptr);
        if (thread == 0) {
            CloseHandle(h.wake);
            h.wake = nullptr;
            break;
        }
        h.thread = reinterpret_cast<HANDLE>(thread);
        ++helperCount;
    }
    crowded = HelpersForThisMachine(kMostHelpers) < helperCount;
}

PassCrew::~PassCrew()
{
    FinishAside();
    quit.store(1);
    for (int32_t i = 0; i < helperCount; ++i)
        SetEvent(helpersArray[i].wake);
    for (int32_t i = 0; i < helperCount; ++i) {
        WaitForSingleObject(helpersArray[i].thread, INFINITE);
        CloseHandle(helpersArray[i].thread);
        CloseHandle(helpersArray[i].wake);
    }
    if (doneEvent != nullptr)
        CloseHandle(doneEvent);
}

int32_t PassCrew::HelpersForThisMachine(int32_t most)
{
    DWORD_PTR process = 0, system = 0;
    int32_t processors = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
        for (; process != 0; process &= process - 1)
            ++processors;
    }
    const int32_t helpers = processors - 1;
    return helpers < 0 ? 0 : (helpers > most ? most : helpers);
}

void PassCrew::RunShare(int32_t share)
{
    try {
        (*current)(share);
    } catch (...) {
        // Only the first failure is kept; the other shares still run to their end.
        if (failed.exchange(1) == 0)
            firstFailure = std::current_exception();
    }
}

bool PassCrew::RunWaiting(const Helper& h) const
{
    if (aside.load() == kAsidePosted)
        return true;
    const uint32_t seen = gate.load();
    return (seen & kClosed) == 0 && (seen >> 16) != h.lastRun;
}

bool PassCrew::TakeAside()
{
    uint8_t posted = kAsidePosted;
    if (!aside.compare_exchange_strong(posted, kAsideTaken))
        return false;
    try {
        asideWork(asideArgument);
    } catch (...) {
        // Nothing may unwind out of the thread; the work promised not to throw.
    }
    aside.store(kAsideDone);
    return true;
}

void PassCrew::Aside(void (*work)(void*), void* argument)
{
    FinishAside();
    if (helperCount == 0) {
        work(argument);
        return;
    }
    asideWork = work;
    asideArgument = argument;
    aside.store(kAsidePosted);
    // One sleeper is enough; a helper that looks sees it by itself.
    for (int32_t i = 0; i < helperCount; ++i) {
        if (helpersArray[i].asleep.load() != 0) {
            SetEvent(helpersArray[i].wake);
            break;
        }
    }
}

void PassCrew::FinishAside()
{
    uint8_t state = kAsidePosted;
    if (aside.compare_exchange_strong(state, kAsideTaken)) {
        asideWork(asideArgument);
    } else if (state == kAsideTaken) {
        XSpinWait spin(crowded);
        while (aside.load() != kAsideDone) {
            if (!spin.Pause())
                SwitchToThread();
        }
    }
    asideWork = nullptr;
    asideArgument = nullptr;
    aside.store(kAsideNone);
}

void PassCrew::AwaitRun(Helper& h)
{
    XSpinWait spin(crowded);
    while (!quit.load() && !RunWaiting(h)) {
        if (held.load() != 0) {
            // The processor is offered to any other thread that wants it.
            SwitchToThread();
            continue;
        }
        if (!spin.Pause())
            break;
    }
    while (!quit.load() && !RunWaiting(h) && held.load() == 0) {
        // Asleep first, then the gate looked at again: a run that opened meanwhile either is seen
        // here or sees this helper asleep and signals it.
        h.asleep.store(1);
        if (!quit.load() && !RunWaiting(h) && held.load() == 0)
            WaitForSingleObject(h.wake, INFINITE);
        h.asleep.store(0);
    }
}

unsigned __stdcall PassCrew::HelperMain(void* argument)
{
    Helper& h = *static_cast<Helper*>(argument);
    PassCrew& crew = *h.crew;
    for (;;) {
        crew.AwaitRun(h);
        if (crew.quit.load())
            break;
        if (crew.TakeAside())
            continue;
        if (!crew.Join(h))
            continue;  // the run closed before it got in
        crew.RunShare(h.share);  // catches everything
        const uint32_t left = crew.gate.fetch_sub(1) - 1;
        if ((left & kClosed) != 0 && (left & kInside) == 0 && crew.runAsleep.load() != 0)
            SetEvent(crew.doneEvent);
    }
    return 0;
}

void PassCrew::Hold()
{
    // A lone helper is held too: its look gives the processor to any thread that wants it, and
    // a wake-up before each stage cost more than that stage gained from it.
    if (helperCount < 1)
        return;
    held.store(1);
    for (int32_t i = 0; i < helperCount; ++i)
        if (helpersArray[i].asleep.load() != 0)
            SetEvent(helpersArray[i].wake);
}

void PassCrew::Release()
{
    held.store(0);
}

int32_t PassCrew::HelpersAsleep() const
{
    int32_t asleep = 0;
    for (int32_t i = 0; i < helperCount; ++i)
        asleep += helpersArray[i].asleep.load() != 0 ? 1 : 0;
    return asleep;
}

bool PassCrew::Join(Helper& h)
{
    uint32_t seen = gate.load();
    while ((seen & kClosed) == 0 && (seen >> 16) != h.lastRun) {
        if (gate.compare_exchange_weak(seen, seen + 1)) {
            h.lastRun = seen >> 16;
            return true;
        }
    }
    return false;
}

void PassCrew::Run(const std::function<void(int32_t)>& task)
{
    current = &task;
    failed.store(0);
    firstFailure = nullptr;
    // Nobody is inside a closed gate: the last run waited for its helpers to leave.
    generation = (generation + 1) & 0xFFFFu;
    gate.store(generation << 16);
    for (int32_t i = 0; i < helperCount; ++i)
        if (helpersArray[i].asleep.load() != 0)
            SetEvent(helpersArray[i].wake);
    RunShare(0);
    // Helpers that have not begun stay out; those inside are waited for, a moment's look first.
    // A signal left over from an earlier run only makes the check below run again.
    if ((gate.fetch_or(kClosed) & kInside) != 0) {
        XSpinWait spin(crowded);
        while ((gate.load() & kInside) != 0 && spin.Pause()) {
        }
        while ((gate.load() & kInside) != 0) {
            runAsleep.store(1);
            if ((gate.load() & kInside) != 0)
                WaitForSingleObject(doneEvent, INFINITE);
            runAsleep.store(0);
        }
    }
    current = nullptr;
    if (failed.load() != 0) {
        std::exception_ptr failure = firstFailure;
        firstFailure = nullptr;
        std::rethrow_exception(failure);
    }
}
