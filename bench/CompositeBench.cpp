// Milliseconds per frame of compositing a filter's result over its 720 x 486 source through each
// apply mode, on the calling thread and split into row bands on the host's worker pool (as a row
// process would cut it: one band per share, when the frame is big enough to gain from the pool).
// The HSL modes (17 to 20) run on the widest lanes the processor has (AVX-512, AVX2 or SSE2);
// "composite_bench.exe 20 avx2" or "... 20 sse2" holds them to the narrower ones.
#include "bench/BenchHost.h"
#include "bench/BenchTable.h"
#include "imaging/CompositePixWorld.h"
#include "imaging/HslModeRows.h"
#include "imaging/JobBatch.h"
#include "imaging/LineGroup.h"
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
using BenchHost = BenchTestHost;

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

// The composite as a row process on the pool would run it: one band per share when the frame is
// big enough to gain from the pool, the first band here; the whole frame here otherwise.
double Pooled(WorkerPool* pool, std::vector<uint32_t>& source, std::vector<uint32_t>& destination,
              const Settings& s, int frames)
{
    static WorkCost costs[29];
    std::vector<BandJob> jobs(LineGroup::kMaxGroups);
    const double start = Now();
    for (int i = 0; i < frames; ++i) {
        JobBatch batch(pool, costs[s.mode], int64_t(kWidth) * kHeight);
        const int bands = std::min<int>(batch.Shares(), LineGroup::kMaxGroups);
        for (int k = 0; k < bands; ++k) {
            const int top = k * (kHeight / bands);
            const int rows = k == bands - 1 ? kHeight - top : kHeight / bands;
            jobs[size_t(k)].source.SetPixels(kWidth, rows, kWidth * 4, source.data() + size_t(top) * kWidth);
            jobs[size_t(k)].destination.SetPixels(kWidth, rows, kWidth * 4,
                                                  destination.data() + size_t(top) * kWidth);
            jobs[size_t(k)].settings = &s;
        }
        for (int k = 1; k < bands; ++k)
            if (!batch.Post(&jobs[size_t(k)]))
                batch.RunHere(&jobs[size_t(k)]);
        batch.RunHere(&jobs[0]);
        batch.Wait();
    }
    return (Now() - start) / frames;
}

uint32_t Checksum(const std::vector<uint32_t>& pixels)
{
    uint32_t h = 2166136261u;
    for (uint32_t p : pixels) {
        h ^= p;
        h *= 16777619u;
    }
    return h;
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

    BenchHost host(BenchProcessors());
    host.SetMultiprocessing(true);
    WorkerPool* pool = host.GetWorkerPool();
    const int kBlocks = 4;
    const int framesPerBlock = std::max(1, (frames + kBlocks - 1) / kBlocks);
    PrintBenchHeading("composite", "each apply mode over a 720x486 frame, full mix and half, ms per frame (mean)",
                      BenchPoolThreads(host), framesPerBlock * kBlocks);
    const std::vector<uint32_t> destinationStart = destinationMemory;
    for (int mode = 0; mode <= 28; ++mode) {
        // Direct path (full mix, some opacity so mode 0 works too) and the mix path; each figure
        // starts from the same frame, so that the checksums compare the two runs.
        for (int32_t mix : {256, 128}) {
            // The two figures' frames are taken in turn, a quarter at a time: a process here has
            // slow spells of a tenth of a second or more, which two long runs one after the other
            // could see one and not the other.
            const Settings settings = {uint8_t(mode), mix, 200};
            double single = 0.0, pooled = pool != nullptr ? 0.0 : -1.0;
            uint32_t a = 0, b = 0;
            for (int block = 0; block < kBlocks; ++block) {
                destinationMemory = destinationStart;
                SingleThreaded(source, destination, settings, 1);  // warm-up
                destinationMemory = destinationStart;
                single += SingleThreaded(source, destination, settings, framesPerBlock) / kBlocks;
                a = Checksum(destinationMemory);
                b = a;
                if (pool != nullptr) {
                    destinationMemory = destinationStart;
                    Pooled(pool, sourceMemory, destinationMemory, settings, 1);
                    destinationMemory = destinationStart;
                    pooled += Pooled(pool, sourceMemory, destinationMemory, settings, framesPerBlock) / kBlocks;
                    b = Checksum(destinationMemory);
                }
            }
            char name[48], note[64];
            std::snprintf(name, sizeof name, "mode %d, %s", mode, mix == 256 ? "direct" : "mixed");
            std::snprintf(note, sizeof note, "%08x %08x%s", a, b, a == b ? "" : " DIFFER");
            PrintBenchRow("composite", name, single, pooled, note);
        }
    }
    std::printf("modes 17-20: %d lanes\n", int(HslLanesInUse()));
    return 0;
}
