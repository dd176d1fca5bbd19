// Milliseconds per frame of compositing a filter's result over its 720 x 486 source through each
// apply mode, on the calling thread and split into row bands on the host's worker pool.
// The HSL modes (17 to 20) run on the widest lanes the processor has (AVX-512, AVX2 or SSE2);
// "composite_bench.exe 20 avx2" or "... 20 sse2" holds them to the narrower ones.
#include "tests/support/TestHost.h"
#include "imaging/CompositePixWorld.h"
#include "imaging/HslModeRows.h"
#include "imaging/WorkerPool.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const int kWidth = 720;
const int kHeight = 486;

// The benchmarks run on the test host: real worker pool, multiprocessing switchable.
using BenchHost = TestHost;

struct Settings {
    uint8_t mode;
    int32_t mix;
    int32_t opacity;
};

void Composite(PixWorld& source, PixWorld& destination, const Settings& s)
{
    CompositeParams p;
    p.source = &source;
    p.destination = &destination;
    p.mode = s.mode;
    p.mix = s.mix;
    p.opacity = s.opacity;
    p.width = source.Width();
    p.useDestination = 1;
    CompositePixWorld(&p);
}

// One band of rows of both frames, composited as its own pair of views.
class BandJob : public Job {
public:
    void Run() override { Composite(source, destination, *settings); }
    PixWorld source;
    PixWorld destination;
    const Settings* settings = nullptr;
};

double Now()
{
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

double SingleThreaded(PixWorld& source, PixWorld& destination, const Settings& s, int frames)
{
    const double start = Now();
    for (int i = 0; i < frames; ++i)
        Composite(source, destination, s);
    return (Now() - start) / frames;
}

double Pooled(WorkerPool* pool, std::vector<uint32_t>& source, std::vector<uint32_t>& destination,
              const Settings& s, int frames)
{
    const int bands = std::max(1, 3 * int(pool->RunningThreadCount()));
    const int bandRows = kHeight / bands;
    std::vector<BandJob> jobs(static_cast<size_t>(bands));
    for (int k = 0; k < bands; ++k) {
        const int top = k * bandRows;
        const int rows = k == bands - 1 ? kHeight - top : bandRows;
        jobs[size_t(k)].source.SetPixels(kWidth, rows, kWidth * 4, source.data() + size_t(top) * kWidth);
        jobs[size_t(k)].destination.SetPixels(kWidth, rows, kWidth * 4, destination.data() + size_t(top) * kWidth);
        jobs[size_t(k)].settings = &s;
    }
    const double start = Now();
    for (int i = 0; i < frames; ++i) {
        for (BandJob& job : jobs)
            pool->PostJob(&job);
        pool->WaitForJobs(bands);
    }
    return (Now() - start) / frames;
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    // "sse2" or "avx2" after the frame count: the HSL modes on no more than four or eight lanes.
    if (argc > 2 && std::strcmp(argv[2], "sse2") == 0)
        SetHslLaneLimitForTest(4);
    if (argc > 2 && std::strcmp(argv[2], "avx2") == 0)
        SetHslLaneLimitForTest(8);
    std::vector<uint32_t> sourceMemory(size_t(kWidth) * kHeight);
    std::vector<uint32_t> destinationMemory(sourceMemory.size());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            sourceMemory[size_t(y) * kWidth + x] = 0xFF000000u | uint32_t((x * 7 + y * 3) & 0xFFFFFF);
            destinationMemory[size_t(y) * kWidth + x] = 0xC0000000u | uint32_t((x * 131 + y * 17) & 0xFFFFFF);
        }
    PixWorld source(kWidth, kHeight, sourceMemory.data(), 0);
    PixWorld destination(kWidth, kHeight, destinationMemory.data(), 0);

    // A single-processor machine makes no pool; claim two so the pooled run exists.
    if (!HasMultipleProcessors())
        SetProcessorCountOverride(2);
    BenchHost host(ProcessorCount());
    SetProcessorCountOverride(0);
    WorkerPool* pool = host.GetWorkerPool();

    std::printf("720x486 composite, %d frames per figure, ms/frame\n", frames);
    std::printf("mode  direct: thread  pool   mixed: thread  pool\n");
    for (int mode = 0; mode <= 28; ++mode) {
        // Direct path (full mix, some opacity so mode 0 works too) and the mix path.
        const Settings direct = {uint8_t(mode), 256, 200};
        const Settings mixed = {uint8_t(mode), 128, 200};
        SingleThreaded(source, destination, direct, 1);   // warm-up
        const double directSingle = SingleThreaded(source, destination, direct, frames);
        const double mixedSingle = SingleThreaded(source, destination, mixed, frames);
        double directPool = -1.0, mixedPool = -1.0;
        if (pool != nullptr) {
            directPool = Pooled(pool, sourceMemory, destinationMemory, direct, frames);
            mixedPool = Pooled(pool, sourceMemory, destinationMemory, mixed, frames);
        }
        std::printf("%4d  %13.3f %6.3f  %13.3f %6.3f\n", mode, directSingle, directPool, mixedSingle, mixedPool);
    }
    std::printf("modes 17-20: %d lanes\n", int(HslLanesInUse()));
    if (pool == nullptr)
        std::printf("no worker pool: pool columns are -1\n");
    else
        std::printf("worker pool: %d threads\n", int(pool->RunningThreadCount()));
    return 0;
}
