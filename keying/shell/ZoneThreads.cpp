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

DWORD WINAPI ZoneThreadProc(LPVOID parameter)
{
    // Nothing unwinds out of a thread.
    try {
        RunZone(*static_cast<const ZoneJob*>(parameter));
    } catch (...) {
    }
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
            RunZone(jobs[i]);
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
