#include "filters/pixel/ClampWorldToVideoLevels.h"

#include "base/Host.h"
#include "imaging/PixWorld.h"
#include "imaging/VideoLevels.h"
#include "port/TryAllocate.h"

#include <memory>

void ClipToNTSCJob::Run()
{
    ClampToVideoLevels(row, width);
}

void ClampWorldToVideoLevels(PixWorld* world, Host* host)
{
    if (world == nullptr || !world->HasPixels())
        return;
    const int32_t width = world->Width();
    const int32_t height = world->Height();
    if (width <= 0 || height <= 0)
        return;
    WorkerPool* pool = host != nullptr ? host->GetWorkerPool() : nullptr;
    std::unique_ptr<ClipToNTSCJob[]> jobs(pool != nullptr ? TryNewArray<ClipToNTSCJob>(size_t(height)) : nullptr);
    if (!jobs) {
        for (int32_t y = 0; y < height; ++y) {
            RowPointer row;
            row.SetWorldRow(*world, y);
            ClampToVideoLevels(row, width);
        }
        return;
    }
    int32_t posted = 0;
    for (int32_t y = 0; y < height; ++y) {
        ClipToNTSCJob& job = jobs[size_t(y)];
        job.row.SetWorldRow(*world, y);
        job.width = width;
        // A job the queue cannot take is done here.
        if (pool->PostJob(&job) == noErr)
            ++posted;
        else
            job.Run();
    }
    pool->WaitForJobs(posted);
}
