// The zone threads of a frame: the rows split into one band per zone, the calling thread doing
// zone 0 and one thread per further zone at the highest priority, all awaited. The threads are
// started when a frame first needs them and kept for the frames after it, parked between calls
// (a moment's spin, then a wait on an event of their own), until the plug-in is unloaded. A
// single zone, and a zone whose thread cannot start, run on the calling thread, so the whole
// frame is always done.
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

// Runs body(zone) for zone 0 .. zones - 1, zone 0 here and each other zone on its thread, and
// returns when all are done. Each zone's elapsed milliseconds go to the shell's zone times; an
// exception ends only its own zone.
void RunZoneThreads(int zones, void (*body)(int zone));

// Ends the zone threads. From the plug-in's unload (under the system's loader lock, where no
// thread can finish its exit) the parked threads are stopped where they wait; otherwise they
// are told to end and awaited.
void EndZoneThreads(bool unloading);
// Zone threads running now.
int ZoneThreadCount();

// Tests replace thread creation to see a zone that cannot start (null restores CreateThread).
// The threads already running are ended first, so that the next frame starts its own.
typedef HANDLE(WINAPI* ZoneThreadStarter)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD,
                                          LPDWORD);
void SetZoneThreadStarter(ZoneThreadStarter starter);

}  // namespace keying
