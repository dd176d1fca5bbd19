// The zone threads of one frame: the rows split into one band per zone, one thread per zone at
// the highest priority, all awaited. A zone whose thread cannot start is run on the calling
// thread, so the whole frame is always done.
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

// Runs body(zone) for zone 0 .. zones - 1, one thread each, and returns when all are done. Each
// zone's elapsed milliseconds go to the shell's zone times.
void RunZoneThreads(int zones, void (*body)(int zone));

// Tests replace thread creation to see a zone that cannot start (null restores CreateThread).
typedef HANDLE(WINAPI* ZoneThreadStarter)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD,
                                          LPDWORD);
void SetZoneThreadStarter(ZoneThreadStarter starter);

}  // namespace keying
