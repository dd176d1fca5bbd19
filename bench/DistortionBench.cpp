// Milliseconds per 720 x 486 frame of the wave, ripple and bulge renders at their filters' default
// settings, in best and draft quality, on the calling thread and on the host's worker pool.
// Arguments: frames per figure (30), then optionally one render (wave, ripple or bulge) and one
// quality (best or draft) to time alone; "sse2" anywhere after the frame count holds the quad
// sampler to its four SSE2 lanes. The wave's and the ripple's best quality also show their stages.
#include "effects/bulge/BulgeProcess.h"
#include "effects/distortion/DistortionProcess.h"
#include "effects/ripple/FixedRippleSupport.h"
#include "effects/ripple/RenderRippleFilter.h"
#include "effects/ripple/RippleParams.h"
#include "effects/ripple/RippleProcess.h"
#include "effects/shared/QuadSamplerLanes.h"
#include "effects/shared/WaveTable.h"
#include "effects/wave/FixedWaveSupport.h"
#include "effects/wave/WaveParams.h"
#include "effects/wave/WaveProcess.h"
#include "bench/BenchHost.h"
#include "bench/BenchTable.h"
#include "imaging/LookupTables.h"
#include "imaging/SampledPixWorld.h"
#include "imaging/SineTable.h"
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

double Now()
{
    LARGE_INTEGER frequency, t;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// The default ripple's stages in best quality, as its render runs them (the settings in pixels as
// the render turns them): the support with its tables, the map pass, and the sampling pass with
// the edge pin. The fastest of the frames for each. With `moving`, the radius changes by half a
// pixel every frame, so no frame finds its cells kept.
void RippleStages(TestHost& host, PixWorld& source, PixWorld& target, int frames, bool moving)
{
    enum { kTables, kMap, kSample, kStages };
    static const char* const names[kStages] = {"tables", "map", "sample"};
    RippleParams p;
    p.waveWidth *= float(kWidth);
    p.radius *= float(kWidth);
    p.height *= float(kWidth / 2);
    gArcTanTable.BuildArcTanTable();
    BuildSineTable(gSineTable, false);
    WaveTable table;
    BuildWaveTables(table, p.waveform, true);
    table.Normalize();
    table.ApplyDistortion(p.distortion);
    double best[kStages] = {1e9, 1e9, 1e9};
    for (int i = 0; i <= frames; ++i) {
        double t[kStages + 1];
        RippleParams q = p;
        if (moving && (i & 1))
            q.radius += 0.5f;
        t[0] = Now();
        SampledPixWorld sampler(source, kHeight, kWidth, 0, SampledPixWorld::kAreaSampling);
        FixedRippleSupport support(&host, &sampler, q.centerY * float(kHeight), q.centerX * float(kWidth), &source,
                                   q, table, 180.0f / q.waveWidth);
        t[1] = Now();
        RippleProcess(&host, &support).Process();
        t[2] = Now();
        DistortionProcess(&host, &target, &source, support.coordinateMap.get(), &sampler, true, p.pinMode,
                          p.edgeFraction)
            .Process();
        t[3] = Now();
        if (i > 0)
            for (int k = 0; k < kStages; ++k)
                best[k] = std::min(best[k], t[k + 1] - t[k]);
    }
    std::printf("  ripple, best stages%s%s:", moving ? ", radius moving" : "",
                host.GetWorkerPool() != nullptr ? " (pool)" : "");
    for (int k = 0; k < kStages; ++k)
        std::printf(" %s %.2f", names[k], best[k]);
    std::printf("\n");
}

// The default wave's stages in best quality, as its render runs them (intensity normal, so the
// settings as they stand): the support with its tables, the map of every grid row alone, and the
// render's row workers, which map each row and sample it. The fastest of the frames for each.
void WaveStages(TestHost& host, PixWorld& source, PixWorld& target, int frames)
{
    enum { kTables, kMap, kRows, kStages };
    static const char* const names[kStages] = {"tables", "map alone", "map and sample"};
    const WaveParams p = DefaultWave();
    WaveTable table;
    BuildWaveTables(table, p.waveform, true);
    table.Normalize();
    table.ApplyDistortion(p.distortion);
    BuildSineTable(gSineTable, false);
    std::vector<MappedPoint> points(size_t(kWidth) + 1);
    std::vector<int32_t> weights(size_t(kWidth) + 1);
    double best[kStages] = {1e9, 1e9, 1e9};
    for (int i = 0; i <= frames; ++i) {
        double t[kStages + 1];
        t[0] = Now();
        SampledPixWorld sampler(source, kHeight, kWidth, 0, SampledPixWorld::kAreaSampling);
        FixedWaveSupport support(&host, p, table, kWidth, kHeight);
        t[1] = Now();
        for (int32_t y = 0; y <= kHeight; ++y)
            support.MapRow(y, points.data(), weights.data());
        t[2] = Now();
        WaveProcess(&host, &target, &source, &support, &sampler, true).Process();
        t[3] = Now();
        if (i > 0)
            for (int k = 0; k < kStages; ++k)
                best[k] = std::min(best[k], t[k + 1] - t[k]);
    }
    std::printf("  wave, best stages%s:", host.GetWorkerPool() != nullptr ? " (pool)" : "");
    for (int k = 0; k < kStages; ++k)
        std::printf(" %s %.2f", names[k], best[k]);
    std::printf("\n");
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

    BenchTestHost host(BenchProcessors());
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
    const char* only = nullptr;
    const char* onlyQuality = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "sse2") == 0)
            SetQuadSamplerLaneLimitForTest(4);
        else if (only == nullptr)
            only = argv[i];
        else
            onlyQuality = argv[i];
    }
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
            if (std::strcmp(r.name, "wave") == 0 && quality == 2) {
                host.SetMultiprocessing(false);
                WaveStages(host, source, target, frames);
                if (pool != nullptr) {
                    host.SetMultiprocessing(true);
                    WaveStages(host, source, target, frames);
                }
            }
            if (std::strcmp(r.name, "ripple") == 0 && quality == 2) {
                for (bool moving : {false, true}) {
                    host.SetMultiprocessing(false);
                    RippleStages(host, source, target, frames, moving);
                    if (pool != nullptr) {
                        host.SetMultiprocessing(true);
                        RippleStages(host, source, target, frames, moving);
                    }
                }
            }
        }
    }
    return 0;
}
