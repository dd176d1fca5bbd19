#include "tests/support/TestHost.h"

#include "imaging/WorkerPool.h"

namespace {
// Claims the processor count only while the base constructor makes the pool.
int32_t ClaimProcessors(int count)
{
    SetProcessorCountOverride(count);
    return TestHost::kHostKind;
}
}  // namespace

TestHost::TestHost(int processorCount) : Host(ClaimProcessors(processorCount))
{
    SetProcessorCountOverride(0);
}

TestHost::~TestHost() = default;

int32_t TestHost::CheckAbort(int32_t, int32_t)
{
    int polls = abortPolls++;
    int after = abortAfter.load();
    if (after < 0 || polls < after)
        return 0;
    return abortAnswer.load();
}
