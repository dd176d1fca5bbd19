#include "imaging/JobBatch.h"

#include <atomic>

namespace {
std::atomic<int> gPostFailures{0};

bool PostForcedToFail()
{
    int n = gPostFailures.load();
    while (n > 0) {
        if (gPostFailures.compare_exchange_weak(n, n - 1))
            return true;
    }
    return false;
}
}  // namespace

void SetJobPostFailuresForTest(int count)
{
    gPostFailures.store(count > 0 ? count : 0);
}

JobBatch::~JobBatch()
{
    Wait();
}

bool JobBatch::Post(Job* job)
{
    if (mPool == nullptr || job == nullptr)
        return false;
    OSErr err = PostForcedToFail() ? OSErr(memFullErr) : mPool->PostJob(job);
    if (err != noErr)
        return false;
    ++mPosted;
    return true;
}

void JobBatch::Wait()
{
    if (mPool != nullptr && mPosted > 0)
        mPool->WaitForJobs(mPosted);
    mPosted = 0;
}

bool JobBatch::WaitOne()
{
    if (mPool == nullptr || mPosted <= 0)
        return false;
    mPool->WaitOneDone();
    --mPosted;
    return true;
}
