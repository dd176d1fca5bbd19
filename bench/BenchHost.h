// The host the benchmarks render through: the test host with a real worker pool made for the
// machine's own processors (those the process may run on share the work), or, on a machine of
// one processor, for two claimed ones so that the pooled figures exist.
#pragma once
#include "imaging/PixWorld.h"
#include "imaging/WorkerPool.h"
#include "tests/support/TestHost.h"

#include <cstdint>

// The test host counts abort polls in one counter that every thread writes (tests read it); the
// effects poll once a row or strip, and on the pool that counter's cache line passing between
// processors took a large share of a pooled frame. The benches' host answers a poll from its own
// state without writing, as a host does.
class BenchTestHost : public TestHost {
public:
    explicit BenchTestHost(int processorCount = 1) : TestHost(processorCount) {}
    int32_t CheckAbort(int32_t, int32_t) override { return 0; }
};

// The processor count to make a pooled test host with: 0 is the machine's own.
inline int BenchProcessors()
{
    return HasMultipleProcessors() ? 0 : 2;
}

inline int BenchPoolThreads(Host& host)
{
    WorkerPool* pool = host.GetWorkerPool();
    return pool != nullptr ? int(pool->RunningThreadCount()) : 0;
}

// A checksum of a frame's pixels, so that the pool's bytes can be seen to be the calling thread's.
inline uint32_t FrameChecksum(const PixWorld& w)
{
    uint32_t h = 2166136261u;
    for (int32_t y = 0; y < w.Height(); ++y)
        for (int32_t x = 0; x < w.Width(); ++x) {
            h ^= w.PixelRow(y)[x];
            h *= 16777619u;
        }
    return h;
}
