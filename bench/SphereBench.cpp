// Milliseconds per 720 x 486 frame of the sphere (one outside pass over the whole frame: wrapped
// all the way round, turned, unlit and lit with a highlight) and of the page turn (the curl of one
// face half turned), in best and draft quality, on the calling thread and on the host's worker
// pool. Arguments: frames per figure (30), then optionally one render (sphere, lit or page) to
// time alone, or "all"; then optionally "sse2" to hold the sphere's light to four lanes.
#include "effects/pageturn/PageTurnEffect.h"
#include "bench/BenchHost.h"
#include "bench/BenchTable.h"
#include "imaging/WorkerPool.h"
#include "mapping/SphereRenderer.h"
#include "mapping/SphereShading.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

const int kWidth = 720;
const int kHeight = 486;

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

// The sphere as the shape draws it at Scale 100, Perspective 80 (camera strength 4), wrap 100.
void Sphere(Host* h, PixWorld* s, PixWorld* t, uint8_t q, float diffuse, float specular)
{
    RenderSphereSide(h, s, t, 0, 1.0f, 1.0f, 4.0f, -20.0f, 10.0f, 35.0f, 0.0f, 0.0f, float(kWidth), float(kHeight),
                     q == 2 ? 0 : 2, false, false, 40.0f, diffuse, specular, 0xFFFFFFFFu, 0.2f * kWidth,
                     0.2f * kHeight, float(kWidth), 6.0f, 0, 0.0f, 0.0f, 1.0f, false, 100.0f, q, 0, 1);
}

// FNV-1a of the pixels: the one-thread and pool renders must agree, and an optimisation must not
// change it.
uint32_t Checksum(const PixWorld& image)
{
    uint32_t h = 2166136261u;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            h ^= image.PixelRow(y)[x];
            h *= 16777619u;
        }
    return h;
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    Rect bounds{0, 0, kHeight, kWidth};
    PixWorld source(&bounds), target(&bounds), back(&bounds);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            source.PixelRow(y)[x] = 0xFF000000u | uint32_t((x * 7 + y * 3) & 0xFFFFFF);
            back.PixelRow(y)[x] = 0xFF000000u | uint32_t((x * 5 + y * 11) & 0xFFFFFF);
        }

    BenchTestHost host(BenchProcessors());
    WorkerPool* pool = host.GetWorkerPool();

    const struct {
        const char* name;
        Render render;
    } renders[] = {
        {"sphere", [](Host* h, PixWorld* s, PixWorld* t, uint8_t q) { Sphere(h, s, t, q, 0.0f, 0.0f); }},
        {"lit", [](Host* h, PixWorld* s, PixWorld* t, uint8_t q) { Sphere(h, s, t, q, 80.0f, 50.0f); }},
        {"page", [&back](Host* h, PixWorld* s, PixWorld* t, uint8_t q) {
             PageTurnEffect effect(h, q, s, &back, t, 30.0f, 50.0f, 0.0f, 50.0f, 45.0f, 50.0f);
             effect.Render();
         }},
    };

    PrintBenchHeading("sphere", "sphere (unlit, lit) and page turn, 720x486, ms per frame (fastest)",
                      BenchPoolThreads(host), frames);
    const char* only = argc > 2 && std::strcmp(argv[2], "all") != 0 ? argv[2] : nullptr;
    if (argc > 3 && std::strcmp(argv[3], "sse2") == 0)
        SetSphereLightLaneLimitForTest(4);
    for (const auto& r : renders) {
        if (only != nullptr && std::strcmp(only, r.name) != 0)
            continue;
        for (uint8_t quality : {uint8_t(2), uint8_t(1)}) {
            host.renderQuality = quality;
            host.SetMultiprocessing(false);
            const double single = MillisecondsPerFrame(host, source, target, r.render, quality, frames);
            const uint32_t sum = Checksum(target);
            host.SetMultiprocessing(true);
            const double pooled =
                pool != nullptr ? MillisecondsPerFrame(host, source, target, r.render, quality, frames) : -1.0;
            char name[32];
            std::snprintf(name, sizeof name, "%s, %s", r.name, quality == 2 ? "best" : "draft");
            PrintBenchRow("sphere", name, single, pooled, ChecksumNote(sum, Checksum(target)).text);
        }
    }
    return 0;
}
