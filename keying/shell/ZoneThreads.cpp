#include "keying/shell/ZoneThreads.h"

#include "keying/shell/ShellState.h"

namespace keying {

namespace {

ZoneThreadStarter gStarter = nullptr;

struct ZoneJob {
    void (*body)(int zone);
    int zone;
};

void RunZone(const ZoneJob& job)
{
    const DWORD t = GetTickCount();
    job.body(job.zone);
    gShell.zoneTimes[job.zone] = GetTickCount() - t;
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

DWORD WINAPI ZoneThreadProc(LPVOID parameter)
{
    RunZoneHere(*static_cast<const ZoneJob*>(parameter));
    return 1;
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
    if (zones < 1)
        zones = 1;
    if (zones > kMaxZones)
        zones = kMaxZones;
    // One zone is the whole frame: the calling thread does it and waits for nothing, which spares
    // a thread start per frame (the same rows, the same bytes, its time in the same slot).
    if (zones == 1) {
        RunZoneHere(ZoneJob{body, 0});
        return;
    }
    ZoneJob jobs[kMaxZones];
    HANDLE threads[kMaxZones];
    int started = 0;
    bool missed[kMaxZones] = {};
    const ZoneThreadStarter start = gStarter != nullptr ? gStarter : CreateThread;
    for (int i = 0; i < zones; ++i) {
        jobs[i] = ZoneJob{body, i};
        HANDLE thread = start(nullptr, 0, ZoneThreadProc, &jobs[i], 0, nullptr);
        if (thread == nullptr) {
            missed[i] = true;
            continue;
        }
        SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
        threads[started++] = thread;
    }
    // A zone without a thread is done here while the others run.
    for (int i = 0; i < zones; ++i)
        if (missed[i])
            RunZoneHere(jobs[i]);
    if (started > 0)
        WaitForMultipleObjects(DWORD(started), threads, TRUE, INFINITE);
    for (int i = 0; i < started; ++i)
        CloseHandle(threads[i]);
}

void SetZoneThreadStarter(ZoneThreadStarter starter)
{
    gStarter = starter;
}

}  // namespace keying
