#include "filters/pixel/ClampWorldToVideoLevels.h"

#include "base/Host.h"
#include "imaging/JobBatch.h"
#include "imaging/LineGroup.h"
#include "imaging/PixWorld.h"
#include "imaging/RowPointer.h"
#include "imaging/VideoLevels.h"

void ClipToNTSCJob::Run()
{
    const int32_t width = world->Width();
    for (int32_t y = firstRow; y <= lastRow; ++y) {
        RowPointer row;
        row.SetWorldRow(*world, y);
        ClampToVideoLevels(row, width);
    }
}

void ClampWorldToVideoLevels(PixWorld* world, Host* host)
{
    if (world == nullptr || !world->HasPixels())
        return;
    const int32_t width = world->Width();
    const int32_t height = world->Height();
    if (width <= 0 || height <= 0)
        return;
    // A frame takes a few tens of microseconds: often too little for the pool.
    static WorkCost cost;
    JobBatch batch(host != nullptr ? host->GetWorkerPool() : nullptr, cost, int64_t(width) * height);
    const int32_t shares = batch.Shares() < LineGroup::kMaxGroups ? batch.Shares() : LineGroup::kMaxGroups;
    ClipToNTSCJob jobs[LineGroup::kMaxGroups];
    int32_t first = 0;
    for (int32_t k = 0; k < shares; ++k) {
        ClipToNTSCJob& job = jobs[k];
        job.world = world;
        job.firstRow = first;
        job.lastRow = first + (height - first) / (shares - k) - 1;
        first = job.lastRow + 1;
    }
    // The first share is this thread's; a job the queue cannot take is done here.
    for (int32_t k = 1; k < shares; ++k)
        if (jobs[k].firstRow <= jobs[k].lastRow && !batch.Post(&jobs[k]))
            batch.RunHere(&jobs[k]);
    batch.RunHere(&jobs[0]);
    batch.Wait();
}
