// The zone threads of a frame: the rows split into one band per zone, the calling thread doing
// zone 0 and one thread per further zone at the highest priority, all awaited. The threads are
// started when a frame first needs them and kept for the frames after it, parked between calls
// (a moment's spin, then a wait on an event of their own); a thread parked a second and a half
// with no frame ends by itself. Each thread holds a reference on the plug-in's module while it
// lives, so a host that frees the plug-in never unloads code a thread runs: the module goes with
// the last thread. A single zone, and a zone whose thread cannot start, run on the calling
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

// Runs body(zone) for zone 0 .. zones - 1, zone 0 here and each other zone on its thread, and
// returns when all are done. Each zone's elapsed milliseconds go to the shell's zone times; an
// exception ends only its own zone.
void RunZoneThreads(int zones, void (*body)(int zone));
// The same for a frame of `units` (its pixels) of work, whose zones go to their threads only when
// that was seen to pay for this body and zone count: the threads' wake-up can cost more than a
// small frame's zones take, most on few processors. Every zone still runs, here when not there;
// now and then the way not taken is tried again, so a change of machine load is followed.
void RunZoneThreads(int zones, void (*body)(int zone), int64_t units);
// Test seam: false sends every zone of a weighed frame to its thread, as the unweighed call does.
void SetZoneWeighingForTest(bool weigh);

// Ends the zone threads: they are told to end and awaited. From the plug-in's unload (under the
// system's loader lock, where nothing may be awaited) no thread is left, as each held the
// module: only the handles are let go.
void EndZoneThreads(bool unloading);
// Lets go of the threads' handles and events without waiting for anything.
void ReleaseZoneHandles();
// Zone threads running now.
int ZoneThreadCount();

// Tests replace thread creation to see a zone that cannot start (null restores CreateThread).
// The threads already running are ended first, so that the next frame starts its own.
typedef HANDLE(WINAPI* ZoneThreadStarter)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD,
                                          LPDWORD);
void SetZoneThreadStarter(ZoneThreadStarter starter);

}  // namespace keying
