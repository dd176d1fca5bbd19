// The rendered frame's red, green and blue kept within video levels 16..235 (alpha unchanged):
// with the host's worker pool one job per row, else row by row on the calling thread. Every row
// is clamped exactly once; no abort is polled.
#pragma once
#include "imaging/RowPointer.h"
#include "imaging/WorkerPool.h"
#include <cstdint>

class Host;
class PixWorld;

class ClipToNTSCJob : public Job {
public:
    ~ClipToNTSCJob() override {}
    void Run() override;

    RowPointer row = {nullptr, 0, 0};  // this job's row alone
    int32_t width = 0;
};

// When the job array cannot be had the rows are clamped on the calling thread: the frame never
// goes back unclamped.
void ClampWorldToVideoLevels(PixWorld* world, Host* host);
