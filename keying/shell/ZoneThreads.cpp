#include "keying/shell/ZoneThreads.h"

#include "keying/shell/ShellState.h"
#include "port/XSpinWait.h"

namespace keying {

namespace {

ZoneThreadStarter gStarter = nullptr;

struct ZoneJob {
    void (*body)(int zone);
    int zone;
};

void RunZone(const ZoneJob& job)
{
    const int64_t t = MicrosecondClock();
    job.body(job.zone);
    gShell.zoneTimes[job.zone] += uint32_t(MicrosecondClock() - t);
}

// A zone ends at its own boundary wherever it runs: nothing unwinds out of a zone thread, and a
// zone on the calling thread cannot leave while other zones still write the frame.
void RunZoneHere(const ZoneJob& job)
{
    try {
        RunZone(job);
    } catch (...) {
    }
}

// A frame's ticket: a frame number above the zone count of that frame. The zone count kQuit
// tells the threads to end.
const LONG kZoneBits = 5;
const LONG kZoneMask = (1 << kZoneBits) - 1;
const LONG kQuit = kZoneMask;

// A thread parked this long with no frame ends by itself.
const DWORD kParkedLimitMs = 1500;

// The thread of one zone. Only that thread touches `seen`.
struct ZoneThread {
    HANDLE thread = nullptr;
    HANDLE wake = nullptr;      // auto-reset; signalled only when the thread sleeps
    volatile LONG sleeping = 0;
    LONG seen = 0;              // the last ticket the thread took
    HMODULE pin = nullptr;      // the module reference the thread starting now holds
};

struct Crew {
    ZoneThread threads[kMaxZones];  // threads[z] runs zone z; zone 0 is the caller's
    volatile LONG ticket = 0;
    void (*volatile body)(int zone) = nullptr;
    volatile LONG pending = 0;      // zones of this frame still running on zone threads
    volatile LONG callerSleeping = 0;
    volatile LONG busy = 0;         // a frame runs
    volatile LONG crowded = 0;      // more zones than processors: spinning yields
    HANDLE done = nullptr;          // auto-reset: the frame's last zone ended while the caller slept
};

Crew gCrew;

// Gives up the thread's place in the crew when no frame runs, so that the next frame starts a
// thread of its own; false when a frame runs or is starting.
bool LeaveCrew(ZoneThread& self)
{
    if (InterlockedCompareExchange(&gCrew.busy, 1, 0) != 0)
        return false;
    HANDLE own = self.thread;
    self.thread = nullptr;
    self.sleeping = 0;
    InterlockedExchange(&gCrew.busy, 0);
    if (own != nullptr)
        CloseHandle(own);
    return true;
}

// Waits, spinning for a moment and then on its event, until the ticket moves past `seen`; false
// when the thread was parked too long and has left the crew.
bool NextTicket(ZoneThread& self, LONG seen, LONG& ticket)
{
    XSpinWait spin(gCrew.crowded != 0);
    for (;;) {
        ticket = gCrew.ticket;
        if (ticket != seen)
            return true;
        if (!spin.Pause())
            break;
    }
    for (;;) {
        // Counted asleep before the last look: the caller either sees it or this look sees the frame.
        InterlockedExchange(&self.sleeping, 1);
        ticket = gCrew.ticket;
        if (ticket != seen) {
            InterlockedExchange(&self.sleeping, 0);
            return true;
        }
        const DWORD woken = WaitForSingleObject(self.wake, kParkedLimitMs);
        InterlockedExchange(&self.sleeping, 0);
        if (woken == WAIT_TIMEOUT && LeaveCrew(self))
            return false;
    }
}

DWORD WINAPI ZoneThreadProc(LPVOID parameter)
{
    const int zone = int(INT_PTR(parameter));
    ZoneThread& self = gCrew.threads[zone];
    const HMODULE pin = self.pin;
    LONG seen = self.seen;
    for (;;) {
        LONG t = 0;
        if (!NextTicket(self, seen, t))
            break;
        void (*body)(int) = gCrew.body;
        // A frame that started meanwhile may have changed the body: look again.
        if (gCrew.ticket != t)
            continue;
        seen = t;
        const LONG zones = t & kZoneMask;
        if (zones == kQuit)
            break;
        if (zone >= zones)
            continue;
        RunZoneHere(ZoneJob{body, zone});
        if (InterlockedDecrement(&gCrew.pending) == 0 && InterlockedExchange(&gCrew.callerSleeping, 0) == 1)
            SetEvent(gCrew.done);
    }
    // The thread has kept the module loaded since it started, so that a host freeing the plug-in
    // never unloads code a thread still runs; it lets go once it is out of that code.
    if (pin != nullptr)
        FreeLibraryAndExitThread(pin, 1);
    return 1;
}

// Starts the thread of zone `zone` when it has none; false when it cannot be had.
bool StartZoneThread(int zone)
{
    ZoneThread& z = gCrew.threads[zone];
    if (z.thread != nullptr)
        return true;
    if (z.wake == nullptr)
        z.wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (z.wake == nullptr)
        return false;
    z.sleeping = 0;
    // The thread takes frames after the one it was made in.
    z.seen = gCrew.ticket;
    z.pin = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&ZoneThreadProc),
                            &z.pin))
        return false;
    const ZoneThreadStarter start = gStarter != nullptr ? gStarter : CreateThread;
    z.thread = start(nullptr, 0, ZoneThreadProc, reinterpret_cast<LPVOID>(INT_PTR(zone)), 0, nullptr);
    if (z.thread == nullptr) {
        FreeLibrary(z.pin);
        z.pin = nullptr;
        return false;
    }
    SetThreadPriority(z.thread, THREAD_PRIORITY_HIGHEST);
    return true;
}

// Answers whether it started zone threads.
bool RunFrame(int zones, void (*body)(int zone))
{
    bool missed[kMaxZones] = {};
    LONG started = 0;
    bool fresh = false;
    for (int z = 1; z < zones; ++z) {
        fresh = fresh || gCrew.threads[z].thread == nullptr;
        if (StartZoneThread(z))
            ++started;
        else
            missed[z] = true;
    }
    gCrew.crowded = zones > AvailableProcessors() ? 1 : 0;
    gCrew.body = body;
    gCrew.pending = started;
    gCrew.callerSleeping = 0;
    const LONG frame = ((gCrew.ticket >> kZoneBits) + 1) & ((1L << (31 - kZoneBits)) - 1);
    InterlockedExchange(&gCrew.ticket, (frame << kZoneBits) | zones);
    for (int z = 1; z < zones; ++z) {
        ZoneThread& t = gCrew.threads[z];
        if (!missed[z] && InterlockedExchange(&t.sleeping, 0) == 1)
            SetEvent(t.wake);
    }
    RunZoneHere(ZoneJob{body, 0});
    // A zone without a thread is done here while the others run.
    for (int z = 1; z < zones; ++z)
        if (missed[z])
            RunZoneHere(ZoneJob{body, z});
    XSpinWait spin(gCrew.crowded != 0);
    while (gCrew.pending != 0 && spin.Pause()) {
    }
    while (gCrew.pending != 0) {
        InterlockedExchange(&gCrew.callerSleeping, 1);
        if (gCrew.pending == 0)
            break;
        WaitForSingleObject(gCrew.done, INFINITE);
    }
    InterlockedExchange(&gCrew.callerSleeping, 0);
    return fresh;
}

// What a unit of a kind of frame took with every zone here and with the zones on their threads,
// each followed over the frames that went that way (a mean, since a frame the threads woke late
// for costs as much as it seems). Written only while the crew is busy, so by one thread.
struct ZoneCost {
    void (*body)(int zone) = nullptr;
    int zones = 0;
    double here = 0;        // microseconds a unit; 0 before the first frame here
    double zoned = 0;
    int sinceHere = 0;      // frames since the last frame here
    int sinceZoned = 0;
    int tryZonedAfter = 0;  // frames here before the next try on the threads; 0 before the first
};

// Zones go to their threads when they take at most this share of the time here.
const double kZonedAtMost = 0.9;
// Frames between two tries of the way not taken; a try on the threads that loses doubles the
// frames before the next, up to the most, as a try wakes threads parked long and costs the most.
const int kTryHereAfter = 32;
const int kTryZonedAfter = 16;
const int kTryZonedAfterMost = 256;
const int kZoneCosts = 16;
ZoneCost gZoneCosts[kZoneCosts];
bool gWeigh = true;

ZoneCost* ZoneCostOf(void (*body)(int zone), int zones)
{
    for (ZoneCost& c : gZoneCosts) {
        if (c.body == body && c.zones == zones)
            return &c;
        if (c.body == nullptr) {
            c.body = body;
            c.zones = zones;
            return &c;
        }
    }
    return nullptr;
}

bool ZonedNow(const ZoneCost& c)
{
    if (c.here <= 0)
        return false;
    if (c.zoned <= 0)
        return true;
    if (c.zoned <= kZonedAtMost * c.here)
        return c.sinceHere < kTryHereAfter;
    return c.sinceZoned >= (c.tryZonedAfter > 0 ? c.tryZonedAfter : kTryZonedAfter);
}

// `started`: the frame started zone threads, whose start is no part of what a frame costs.
void LearnZoneCost(ZoneCost& c, bool zoned, bool started, double perUnit)
{
    c.sinceHere = zoned ? c.sinceHere + 1 : 0;
    c.sinceZoned = zoned ? 0 : c.sinceZoned + 1;
    if (zoned && started)
        return;
    double& figure = zoned ? c.zoned : c.here;
    figure = figure <= 0 ? perUnit : figure + (perUnit - figure) * 0.25;
    if (zoned) {
        const int gap = c.tryZonedAfter > 0 ? c.tryZonedAfter : kTryZonedAfter;
        c.tryZonedAfter = c.zoned <= kZonedAtMost * c.here ? kTryZonedAfter
                                                           : (gap * 2 < kTryZonedAfterMost ? gap * 2 : kTryZonedAfterMost);
    }
}

double Microseconds(LONGLONG ticks)
{
    static LONGLONG frequency = 0;
    if (frequency == 0) {
        LARGE_INTEGER f;
        frequency = QueryPerformanceFrequency(&f) && f.QuadPart > 0 ? f.QuadPart : 1000000;
    }
    return double(ticks) * 1.0e6 / double(frequency);
}

LONGLONG Ticks()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

}  // namespace

ZoneBand BandOfZone(int zone, int zones, int32_t height)
{
    const int16_t h = int16_t(int16_t(height) / int16_t(zones));
    ZoneBand band;
    band.firstRow = zone * h;
    band.rows = zone == zones - 1 ? int32_t(int16_t(height)) - h * (zones - 1) : h;
    if (band.rows < 0)
        band.rows = 0;
    return band;
}

void RunZoneThreads(int zones, void (*body)(int zone))
{
    RunZoneThreads(zones, body, 0);
}

void RunZoneThreads(int zones, void (*body)(int zone), int64_t units)
{
    if (zones < 1)
        zones = 1;
    if (zones > kMaxZones)
        zones = kMaxZones;
    if (gShell.zonesRun < zones)
        gShell.zonesRun = zones;
    if (gCrew.done == nullptr)
        gCrew.done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // One zone is the whole frame: the calling thread does it and waits for nothing. So does a
    // frame that finds the threads taken (a call from another thread while one runs), or that
    // cannot have the event to wait on.
    if (zones == 1 || gCrew.done == nullptr || InterlockedExchange(&gCrew.busy, 1) != 0) {
        for (int z = 0; z < zones; ++z)
            RunZoneHere(ZoneJob{body, z});
        return;
    }
    ZoneCost* cost = units > 0 && gWeigh ? ZoneCostOf(body, zones) : nullptr;
    if (cost == nullptr) {
        RunFrame(zones, body);
    } else {
        const bool zoned = ZonedNow(*cost);
        const LONGLONG start = Ticks();
        bool started = false;
        if (zoned) {
            started = RunFrame(zones, body);
        } else {
            for (int z = 0; z < zones; ++z)
                RunZoneHere(ZoneJob{body, z});
        }
        LearnZoneCost(*cost, zoned, started, Microseconds(Ticks() - start) / double(units));
    }
    InterlockedExchange(&gCrew.busy, 0);
}

void SetZoneWeighingForTest(bool weigh)
{
    gWeigh = weigh;
    for (ZoneCost& c : gZoneCosts)
        c = ZoneCost();
}

void EndZoneThreads(bool unloading)
{
    if (unloading) {
        // Every zone thread holds the module, so none is left once it unloads: only the handles
        // go. Nothing is awaited under the loader lock.
        ReleaseZoneHandles();
        return;
    }
    if (InterlockedExchange(&gCrew.busy, 1) != 0)
        return;
    HANDLE threads[kMaxZones];
    int count = 0;
    for (int z = 1; z < kMaxZones; ++z)
        if (gCrew.threads[z].thread != nullptr)
            threads[count++] = gCrew.threads[z].thread;
    if (count > 0) {
        const LONG frame = ((gCrew.ticket >> kZoneBits) + 1) & ((1L << (31 - kZoneBits)) - 1);
        InterlockedExchange(&gCrew.ticket, (frame << kZoneBits) | kQuit);
        for (int z = 1; z < kMaxZones; ++z) {
            ZoneThread& t = gCrew.threads[z];
            if (t.thread != nullptr && InterlockedExchange(&t.sleeping, 0) == 1)
                SetEvent(t.wake);
        }
        for (int i = 0; i < count; ++i)
            WaitForSingleObject(threads[i], 5000);
    }
    ReleaseZoneHandles();
    InterlockedExchange(&gCrew.busy, 0);
}

void ReleaseZoneHandles()
{
    for (int z = 1; z < kMaxZones; ++z) {
        ZoneThread& t = gCrew.threads[z];
        if (t.thread != nullptr)
            CloseHandle(t.thread);
        if (t.wake != nullptr)
            CloseHandle(t.wake);
        t.thread = nullptr;
        t.wake = nullptr;
        t.sleeping = 0;
    }
    if (gCrew.done != nullptr)
        CloseHandle(gCrew.done);
    gCrew.done = nullptr;
}

int ZoneThreadCount()
{
    int count = 0;
    for (int z = 1; z < kMaxZones; ++z)
        if (gCrew.threads[z].thread != nullptr)
            ++count;
    return count;
}

void SetZoneThreadStarter(ZoneThreadStarter starter)
{
    EndZoneThreads(false);
    gStarter = starter;
}

}  // namespace keying
