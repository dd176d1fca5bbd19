// Milliseconds per frame of a row process over a 720 x 486 frame, on the calling thread and on
// the host's worker pool.
#include "tests/support/TestHost.h"
#include "imaging/FilterProcess.h"
#include "imaging/RowKernels.h"
#include "imaging/WorkerPool.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The benchmarks run on the test host: real worker pool, multiprocessing switchable.
using BenchHost = TestHost;

// Samples the source one pixel up and left through the point rows, then blends a tint in with
// per-pixel weights: the shape of the distortion processes' row code.
bool gEmptyRows = false;

class BenchWorker : public FilterLineSequence {
public:
    void Run() override
    {
        if (gEmptyRows)
            return;
        PixWorld* src = sampler->source;
        PixWorld* dst = process->destination;
        for (int32_t y = firstLine; y <= lastLine; ++y) {
            if (AbortRequested(y))
                return;
            for (int32_t x = 0; x < bufferLength; ++x)
                rowBufferA[x] = MappedPoint{(y - 1) << 8, (x - 1) << 8};
            uint32_t* out = dst->PixelRow(y);
            for (int32_t x = 0; x < width; ++x) {
                int32_t sy = rowBufferA[x].v >> 8, sx = rowBufferA[x].h >> 8;
                bool inside = sy >= 0 && sy < sampler->rowCount && sx >= 0 && sx < sampler->endColumn;
                out[x] = inside ? src->PixelRow(sy)[sx] : 0;
            }
            for (int32_t x = 0; x < width; ++x)
                tintWeights[x] = (x * 37 + y * 11) % 300;
            BlendColorRowWeighted(out, tintColour, width, tintWeights, tintMode, tintOpacity);
        }
    }
};

class BenchProcess : public FilterProcess {
public:
    using FilterProcess::FilterProcess;
    void Process() override
    {
        RunWorkers<BenchWorker>([this](BenchWorker& worker, int32_t) {
            InitProcessWorker(&worker, this, 1, 0xFF3080C0u, 4, 1, 200);
            return worker.ok != 0;
        });
    }
};

double MillisecondsPerFrame(BenchHost& host, PixWorld& source, PixWorld& destination, int frames)
{
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (int i = 0; i < frames; ++i) {
        BenchProcess process(&host, &destination, &source);
        process.Process();
    }
    QueryPerformanceCounter(&end);
    return double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart) / frames;
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    Rect bounds{0, 0, 486, 720};
    PixWorld source(&bounds), destination(&bounds);
    for (int y = 0; y < 486; ++y)
        for (int x = 0; x < 720; ++x)
            source.PixelRow(y)[x] = 0xFF000000u | uint32_t((x * 7 + y * 3) & 0xFFFFFF);

    // A single-processor machine makes no pool; claim two so the pooled run exists.
    if (!HasMultipleProcessors())
        SetProcessorCountOverride(2);
    BenchHost host(ProcessorCount());
    SetProcessorCountOverride(0);
    WorkerPool* pool = host.GetWorkerPool();

    host.SetMultiprocessing(false);
    MillisecondsPerFrame(host, source, destination, 3);  // warm-up
    double single = MillisecondsPerFrame(host, source, destination, frames);
    std::printf("720x486 row process, %d frames\n", frames);
    std::printf("calling thread: %.3f ms/frame\n", single);

    host.SetMultiprocessing(true);
    if (pool == nullptr) {
        std::printf("worker pool: none\n");
        return 0;
    }
    MillisecondsPerFrame(host, source, destination, 3);
    double pooled = MillisecondsPerFrame(host, source, destination, frames);
    std::printf("worker pool (%d threads): %.3f ms/frame (x%.2f)\n", int(pool->RunningThreadCount()), pooled,
                single / pooled);
    // What posting and waiting for the groups costs by itself, so the two lines above can be read.
    gEmptyRows = true;
    double overhead = MillisecondsPerFrame(host, source, destination, frames);
    std::printf("worker pool, rows skipped: %.3f ms/frame\n", overhead);
    return 0;
}
