// The zone threads of one frame: the rows split into one band per zone, one thread per zone at
// the highest priority, all awaited. A single zone, and a zone whose thread cannot start, run on
// the calling thread, so the whole frame is always done.
#pragma once
#include <cstdint>
#include <windows.h>

namespace keying {

struct ZoneBand {
    int32_t firstRow;
    int32_t rows;
};

// Band of zone `zone` of `zones` over `height` rows: height / zones rows each (16-bit division),
// the last zone takes the remainder.
ZoneBand BandOfZone(int zone, int zones, int32_t height);

// Runs body(zone) for zone 0 .. zones - 1, one thread each (one zone: on this thread), and
// returns when all are done. Each zone's elapsed milliseconds go to the shell's zone times; an
// exception ends only its own zone.
void RunZoneThreads(int zones, void (*body)(int zone));

// Tests replace thread creation to see a zone that cannot start (null restores CreateThread).
typedef HANDLE(WINAPI* ZoneThreadStarter)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD,
                                          LPDWORD);
void SetZoneThreadStarter(ZoneThreadStarter starter);

}  // namespace keying
