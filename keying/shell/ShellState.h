// The shell's module-level state: one instance per plug-in file, touched by the host's thread
// only, except the zone times that each zone thread writes into its own slot.
#pragma once
#include "sdk/premiere/PremiereRecords.h"

#include <cstdint>
#include <windows.h>

namespace keying {

// The largest control record of the three effects.
const int kMaxRecordSize = 312;
// The zone-thread handle table: at most this many zones per frame.
const int kMaxZones = 20;

struct ShellState {
    HINSTANCE instance = nullptr;
    SYSTEM_INFO systemInfo = {};
    // The selector of the call that runs, 1 otherwise: 0 means a render call is running.
    volatile int16_t callState = 1;
    // Host record handle of the current call (an effect or a filter record, by the effect).
    void* hostRecordHandle = nullptr;
    // The control record in use: the settings handle's block during set-up, the render's record
    // while a render's zones run.
    uint8_t* record = nullptr;
    uint8_t cancelCopy[kMaxRecordSize] = {};
    uint8_t undoCopy[kMaxRecordSize] = {};
    // The frame of a render call.
    uint8_t* renderRecord = nullptr;
    PrFrameBufferHandle source1 = nullptr;
    PrFrameBufferHandle source2 = nullptr;
    PrFrameBufferHandle destination = nullptr;
    // 1 when the settings handle existed before this set-up call.
    int originFlag = 0;
    // Microseconds per zone (all waves of the frame) and for the whole frame, of the last run;
    // the zones that run had (0: no frame yet).
    volatile uint32_t zoneTimes[kMaxZones] = {};
    uint32_t frameTime = 0;
    volatile int zonesRun = 0;
    // Tests set a zone count in place of the processor count (0: the processors).
    int zoneCountOverride = 0;
};

extern ShellState gShell;

// The zones of this call: the processor count, but no more than the processors this process may
// run on (its affinity mask), at least 1 and at most kMaxZones.
int ZoneCount();
// The processors this process may run on: the processor count of this call, or fewer when the
// process's affinity mask allows fewer.
int AvailableProcessors();
// A steady clock in microseconds, for the timing box.
int64_t MicrosecondClock();

}  // namespace keying
