// The rendered frame's red, green and blue kept within video levels 16..235 (alpha unchanged):
// with the host's worker pool, when the frame is big enough to gain from it, one job per share
// of rows; else row by row on the calling thread. Every row is clamped exactly once; no abort is
// polled.
#pragma once
#include "imaging/WorkerPool.h"
#include <cstdint>

class Host;
class PixWorld;

class ClipToNTSCJob : public Job {
public:
    ~ClipToNTSCJob() override {}
    void Run() override;

    PixWorld* world = nullptr;
    int32_t firstRow = 0;  // picture rows, 0 = top, inclusive
    int32_t lastRow = -1;
};

void ClampWorldToVideoLevels(PixWorld* world, Host* host);
