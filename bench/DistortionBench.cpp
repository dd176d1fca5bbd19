// Milliseconds per 720 x 486 frame of the wave, ripple and bulge renders at their filters' default
// settings, in best and draft quality, on the calling thread and on the host's worker pool.
// Arguments: frames per figure (30), then optionally one render (wave, ripple or bulge) and one
// quality (best or draft) to time alone.
#include "effects/bulge/BulgeProcess.h"
#include "effects/ripple/RenderRippleFilter.h"
#include "effects/ripple/RippleParams.h"
#include "effects/wave/WaveParams.h"
#include "effects/wave/WaveProcess.h"
#include "bench/BenchHost.h"
#include "bench/BenchTable.h"
#include "imaging/WorkerPool.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

const int kWidth = 720;
const int kHeight = 486;

WaveParams DefaultWave()
{
    WaveParams p;
    p.waveWidth = 0.0625f * kWidth;
    p.height = 0.03125f * kWidth;
    p.pinMode = 1;
    p.peakY = 0.5f * kHeight;
    p.decayX = float(kWidth);
    p.decayY = 0.5f * kHeight;
    return p;
}

typedef std::function<void(Host*, PixWorld*, PixWorld*, uint8_t)> Render;

// The fastest of the frames: on a machine shared with other work the mean mostly measures the
// others, the fastest frame what the render itself needs.
double MillisecondsPerFrame(TestHost& host, PixWorld& source, PixWorld& target, const Render& render, uint8_t quality,
                            int frames)
{
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    render(&host, &source, &target, quality);  // warm-up: tables built once
    double best = 1e30;
    for (int i = 0; i < frames; ++i) {
        QueryPerformanceCounter(&start);
        render(&host, &source, &target, quality);
        QueryPerformanceCounter(&end);
        best = std::min(best, double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    Rect bounds{0, 0, kHeight, kWidth};
    PixWorld source(&bounds), target(&bounds);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            source.PixelRow(y)[x] = 0xFF000000u | uint32_t((x * 7 + y * 3) & 0xFFFFFF);

    TestHost host(BenchProcessors());
    WorkerPool* pool = host.GetWorkerPool();

    const struct {
        const char* name;
        Render render;
    } renders[] = {
        {"wave", [](Host* h, PixWorld* s, PixWorld* t, uint8_t q) {
             WaveParams p = DefaultWave();
             RenderWaveFilter(h, s, t, &p, q, 0);
         }},
        {"ripple", [](Host* h, PixWorld* s, PixWorld* t, uint8_t q) {
             RippleParams p;
             RenderRippleFilter(h, s, t, &p, q, 0);
         }},
        {"bulge", [](Host* h, PixWorld* s, PixWorld* t, uint8_t q) {
             RenderBulgeFilter(h, s, t, 0.04f, 0.0195f, 0.25f, 0, 1.0f, 0, 0, 0.5f, 0.5f, 0, q);
         }},
    };

    PrintBenchHeading("distortion", "Wave, Ripple, Bulge, 720x486, ms per frame (fastest)", BenchPoolThreads(host),
                      frames);
    const char* only = argc > 2 ? argv[2] : nullptr;
    const char* onlyQuality = argc > 3 ? argv[3] : nullptr;
    for (const auto& r : renders) {
        if (only != nullptr && std::strcmp(only, r.name) != 0)
            continue;
        for (uint8_t quality : {uint8_t(2), uint8_t(1)}) {
            if (onlyQuality != nullptr && std::strcmp(onlyQuality, quality == 2 ? "best" : "draft") != 0)
                continue;
            host.SetMultiprocessing(false);
            const double single = MillisecondsPerFrame(host, source, target, r.render, quality, frames);
            const uint32_t a = FrameChecksum(target);
            host.SetMultiprocessing(true);
            const double pooled =
                pool != nullptr ? MillisecondsPerFrame(host, source, target, r.render, quality, frames) : -1.0;
            const uint32_t b = FrameChecksum(target);
            char name[32];
            std::snprintf(name, sizeof name, "%s, %s", r.name, quality == 2 ? "best" : "draft");
            PrintBenchRow("distortion", name, single, pooled, ChecksumNote(a, b).text);
        }
    }
    return 0;
}
