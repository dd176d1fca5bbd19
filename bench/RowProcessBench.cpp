// Milliseconds per frame of a row process over a 720 x 486 frame, on the calling thread and on
// the host's worker pool.
#include "bench/BenchHost.h"
#include "bench/BenchTable.h"
#include "imaging/FilterProcess.h"
#include "imaging/WorkCost.h"
#include "imaging/RowKernels.h"
#include "imaging/WorkerPool.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The benchmarks run on the test host: real worker pool, multiprocessing switchable.
using BenchHost = BenchTestHost;

// Samples the source one pixel up and left through the point rows, then blends a tint in with
// per-pixel weights: the shape of the distortion processes' row code.
bool gEmptyRows = false;
// Rows of arithmetic alone instead: a chain of multiplies per pixel, no reads and one store. Cut
// the same way, their ratio is what this machine's processors give pooled work that needs nothing
// from memory, the mark the other ratios are to be read against (on a virtual machine, processors
// that share a core or a host give well under one frame's work each).
bool gArithmeticRows = false;

void ArithmeticRow(uint32_t* out, int32_t width, int32_t y)
{
    for (int32_t x = 0; x < width; ++x) {
        uint32_t v = uint32_t(x) * 720u + uint32_t(y);
        for (int k = 0; k < 48; ++k)
            v = v * 1103515245u + 12345u;
        out[x] = v | 0xFF000000u;
    }
}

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

// A worker type of its own: the pool's weighing learns a cost per pixel for each.
class ArithmeticWorker : public FilterLineSequence {
public:
    void Run() override
    {
        for (int32_t y = firstLine; y <= lastLine; ++y) {
            if (AbortRequested(y))
                return;
            ArithmeticRow(process->destination->PixelRow(y), width, y);
        }
    }
};

class BenchProcess : public FilterProcess {
public:
    using FilterProcess::FilterProcess;
    void Process() override
    {
        if (gArithmeticRows) {
            RunWorkers<ArithmeticWorker>([this](ArithmeticWorker& worker, int32_t) {
                InitProcessWorker(&worker, this, 0, 0, 0, 1, 0);
                return worker.ok != 0;
            });
            return;
        }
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

    BenchHost host(BenchProcessors());
    WorkerPool* pool = host.GetWorkerPool();
    PrintBenchHeading("row_process", "720x486 row process, ms per frame (mean)", BenchPoolThreads(host), frames);

    enum RowKind { kSampledRows, kEmptyRows, kArithmetic };
    static const char* const kNames[] = {"row process", "row process, rows skipped",
                                         "arithmetic rows, no reads"};
    for (RowKind kind : {kSampledRows, kEmptyRows, kArithmetic}) {
        // Without rows, what handing the groups out costs by itself: a microsecond a frame, so
        // many more frames for a mean the clock's steps and one descheduled moment do not swamp.
        const bool empty = kind == kEmptyRows;
        gEmptyRows = empty;
        gArithmeticRows = kind == kArithmetic;
        const int count = empty ? frames * 500 : frames;
        host.SetMultiprocessing(false);
        MillisecondsPerFrame(host, source, destination, 3);  // warm-up
        const double single = MillisecondsPerFrame(host, source, destination, count);
        const uint32_t a = FrameChecksum(destination);
        double pooled = -1.0;
        uint32_t b = a;
        if (pool != nullptr) {
            host.SetMultiprocessing(true);
            MillisecondsPerFrame(host, source, destination, 3);
            pooled = MillisecondsPerFrame(host, source, destination, count);
            b = FrameChecksum(destination);
        }
        PrintBenchRow("row_process", kNames[kind], single, pooled, ChecksumNote(a, b).text);
    }
    gArithmeticRows = false;
    // What the pool's hand-over costs by itself: an empty batch forced onto the pool, back to back
    // (the threads still spinning from the last) and with a pause before each (the threads have
    // blocked on their events). The weighing learns these costs from real batches: the last
    // lines show what it learnt in this run.
    gEmptyRows = true;
    if (pool != nullptr) {
        host.SetMultiprocessing(true);
        SetPoolGateForTest(kPoolGateAlwaysPool);
        MillisecondsPerFrame(host, source, destination, 3);
        const double warm = MillisecondsPerFrame(host, source, destination, frames);
        double cold = 0;
        for (int i = 0; i < frames; ++i) {
            Sleep(2);
            cold += MillisecondsPerFrame(host, source, destination, 1) / frames;
        }
        SetPoolGateForTest(kPoolGateMeasured);
        PrintBenchRow("row_process", "empty batch forced on the pool", 0.0, warm, "threads spinning");
        PrintBenchRow("row_process", "empty batch forced, threads blocked", 0.0, cold, "after a 2 ms pause");
        std::printf("learnt hand-over: %.1f us with the threads spinning, %.1f us after they blocked\n",
                    BatchOverheadMicroseconds(true), BatchOverheadMicroseconds(false));
    }
    return 0;
}
