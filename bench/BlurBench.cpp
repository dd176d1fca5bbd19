// Milliseconds per 720 x 486 frame of the blur engines, the Basic Blur's box passes and the
// rotating resampler, on the calling thread (multiprocessing off) and on the host's worker pool.
// Each figure is the fastest of its frames: the machine is shared, and a slow frame measures the
// neighbours. The box sums and the unsharp combine run on the widest lanes the processor has (AVX2
// or SSE2). Arguments: frames per figure (default 20); then optionally "sse2" to hold those to
// four lanes; then optionally a word that the names of the figures to run must contain.
#include "bench/BenchHost.h"
#include "bench/BenchTable.h"
#include "filters/RotateResample.h"
#include "filters/blur/BlurFilters.h"
#include "filters/convolution/DirectionalBlur.h"
#include "filters/convolution/SpreadBlur.h"
#include "filters/convolution/UnSharpMask.h"
#include "imaging/BlurLanes.h"
#include "imaging/FilterGeneralSettings.h"
#include "imaging/WorkerPool.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

const int kWidth = 720;
const int kHeight = 486;

double Now()
{
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

double Time(const std::function<void()>& work, int frames)
{
    work();  // warm-up
    double fastest = 1e30;
    for (int i = 0; i < frames; ++i) {
        const double start = Now();
        work();
        fastest = std::min(fastest, Now() - start);
    }
    return fastest;
}

FilterGeneralSettings AllPixels()
{
    FilterGeneralSettings s{};
    s.criterion = 0;
    s.high = 255.0f;
    s.pixelAspect = 1.0f;
    s.aspectMapping = 1;
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const Rect whole{0, 0, kHeight, kWidth};
    PixWorld source(&whole), destination(&whole);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            source.PixelRow(y)[x] = 0xFF000000u | (uint32_t((x * 7 + y * 3) & 0xFFFFFF) ^ uint32_t((x * y) & 0x3F3F));

    BenchTestHost host(BenchProcessors());
    const bool havePool = host.GetWorkerPool() != nullptr;

    struct Entry {
        const char* name;
        std::function<void()> work;
    };
    const float unsharpRadius = BlurSigma(20.0f, 0.125f, kWidth);
    const std::vector<Entry> entries = {
        {"Gaussian sigma 5 (Medium)",
         [&] {
             SpreadBlur b(&host, &source, &destination, 5.0f, 5.0f, 28, false, whole, 0, 256, 0.0f, true);
             b.Apply();
         }},
        {"Gaussian sigma 20 (Medium)",
         [&] {
             SpreadBlur b(&host, &source, &destination, 20.0f, 20.0f, 28, false, whole, 0, 256, 0.0f, true);
             b.Apply();
         }},
        {"Gaussian sigma 9.5 (High)",
         [&] {
             SpreadBlur b(&host, &source, &destination, 9.50549f, 9.50549f, 14, false, whole, 0, 256, 0.0f, true);
             b.Apply();
         }},
        {"Basic Blur radius 5",
         [&] { BlurPixWorld(&host, &source, &destination, &destination, 1280, 1280, AllPixels(), 0.0f, false, 0); }},
        {"Unsharp Mask (defaults)",
         [&] {
             UnSharpMask u(&host, &source, &destination, unsharpRadius, unsharpRadius, false, whole, 255, 128, 2,
                           nullptr, 0);
             u.Apply();
         }},
        {"Directional sigma 9.5 at 30 deg",
         [&] {
             DirectionalBlur d(&host, &source, &destination, 9.50549f, 30.0f, 0.0f, false, 0, 256, false, whole,
                               1.0f, true);
             d.Apply();
         }},
        {"Directional sigma 9.5 at 0 deg",
         [&] {
             DirectionalBlur d(&host, &source, &destination, 9.50549f, 0.0f, 0.0f, false, 0, 256, false, whole,
                               1.0f, true);
             d.Apply();
         }},
        {"Rotate 17 deg bilinear",
         [&] {
             RotateResample r(&host, &source, &destination, 17.0f, 0.0f, 0.0f, 1.0f, 360.0f, 243.0f, false, true,
                              false);
             r.Run();
         }},
    };
    int next = 2;
    if (argc > next && std::strcmp(argv[next], "sse2") == 0) {
        SetBlurLaneLimitForTest(4);
        ++next;
    }
    const char* only = argc > next ? argv[next] : nullptr;
    char what[96];
    std::snprintf(what, sizeof what, "blurs and the rotation, 720x486, ms per frame (fastest); kernels on %d lanes",
                  int(BlurLanesInUse()));
    PrintBenchHeading("blur", what, BenchPoolThreads(host), frames);
    for (const Entry& e : entries) {
        if (only != nullptr && std::strstr(e.name, only) == nullptr)
            continue;
        host.SetMultiprocessing(false);
        const double single = Time(e.work, frames);
        const uint32_t a = FrameChecksum(destination);
        double pooled = -1.0;
        uint32_t b = a;
        if (havePool) {
            host.SetMultiprocessing(true);
            pooled = Time(e.work, frames);
            b = FrameChecksum(destination);
        }
        PrintBenchRow("blur", e.name, single, pooled, ChecksumNote(a, b).text);
    }
    return 0;
}
