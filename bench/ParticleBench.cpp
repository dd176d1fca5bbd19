// Milliseconds per 720 x 486 frame of the particle renders: the advanced particles at their
// defaults, the basic particles (random drawing order), the same drawn at 60 % of their cells
// (without the polygon mapper installed, so only their cells are cut out, and then with it, so
// each is mapped), and the scatter filter's pixel shifter, each on the calling thread and with
// the host's worker pool. Each line also prints a checksum of the frame, the same on both, so
// that a faster loop can be seen to keep every byte.
#include "particles/PixelShifter.h"
#include "bench/BenchHost.h"
#include "bench/BenchTable.h"
#include "imaging/PolygonServices.h"
#include "imaging/WorkCost.h"
#include "particles/ParticleStageClock.h"
#include "particles/RenderParticles.h"
#include "shapes/PolygonServicesInstall.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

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

void FillPicture(PixWorld& w)
{
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            w.PixelRow(y)[x] = 0xFF000000u | uint32_t((x * 255 / kWidth) << 16 | (y * 255 / kHeight) << 8 |
                                                      ((x ^ y) & 255));
}

uint32_t Checksum(const PixWorld& w)
{
    uint32_t h = 2166136261u;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            h ^= w.PixelRow(y)[x];
            h *= 16777619u;
        }
    return h;
}

struct Case {
    const char* name;
    ParticleParams params;
    bool shifter;
    bool polygons;  // the engine's polygon mapper installed: resized particles are drawn
};

// One frame: the target cleared (the particle filters do) or refilled (the scatter filter works in place).
void RenderOnce(Host& host, const Case& c, PixWorld& source, PixWorld& target)
{
    const Rect bounds = {0, 0, kHeight, kWidth};
    if (c.shifter) {
        target.CopyFrom(source);
        PixelShifter shifter(&host, bounds);
        const Point centre = {kHeight / 2, kWidth / 2};
        shifter.Shift(target, 1.0, 0.08, 3.141592653589793, centre, 0, 0);
        return;
    }
    target.FillRect(bounds, 0);
    RenderParticles(&host, &source, &target, &c.params);
}

double Time(Host& host, const Case& c, PixWorld& source, PixWorld& target, int frames, uint32_t* sum,
            ParticleStageClock* stages)
{
    // Warm-up: the pool's weighing times new work once on the pool and once here before it decides.
    for (int i = 0; i < 3; ++i)
        RenderOnce(host, c, source, target);
    *stages = ParticleStageClock();
    SetParticleStageClock(stages);
    const double start = Now();
    for (int i = 0; i < frames; ++i)
        RenderOnce(host, c, source, target);
    const double ms = (Now() - start) / frames;
    SetParticleStageClock(nullptr);
    *sum = Checksum(target);
    return ms;
}

// The stages of the particle renders, ms per frame on one thread and on the pool, and how many of
// the pool's frames were drawn by jobs on the pool. A draw on the pool also places the particles,
// sets them in motion and moves them to the frame's time (except along a wipe), builds the random
// order (on the calling thread, while the jobs place them), then sorts them into its bands; its
// jobs' waits for particles still being set up or sorted are summed over the jobs (part of the
// draw's time), and so are the jobs' times in each of their steps and from the post to their start.
void PrintStages(const ParticleStageClock& one, const ParticleStageClock& many, int frames)
{
    static const char* const kNames[kParticleStageCount] = {
        "set-up", "motion", "random order", "move and bands", "draw", "draw jobs' waits",
        "jobs' set-up", "jobs' sorts", "jobs' bands", "jobs' starts"};
    std::printf("   stages, ms per frame (one thread / pool):");
    for (int s = 0; s < kParticleStageCount; ++s) {
        if (one.ticks[s] == 0 && many.ticks[s] == 0)
            continue;
        std::printf(" %s %.3f / %.3f;", kNames[s], CounterMicroseconds(one.ticks[s]) / 1000.0 / frames,
                    CounterMicroseconds(many.ticks[s]) / 1000.0 / frames);
    }
    std::printf(" drawn on the pool %d of %d\n", int(many.pooledDraws), int(many.draws));
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 5;
    // A second argument picks one line (1 to 5), for a profile of that render alone; a third of 1
    // or 2 times only the calling thread or only the pool (the other figure prints as 0); a fourth
    // of 1 hands every batch to the pool, whether or not the pool's weighing finds that it pays.
    const int only = argc > 2 ? std::atoi(argv[2]) : 0;
    const int side = argc > 3 ? std::atoi(argv[3]) : 0;
    if (argc > 4 && std::atoi(argv[4]) == 1)
        SetPoolGateForTest(kPoolGateAlwaysPool);
    const Rect bounds = {0, 0, kHeight, kWidth};
    PixWorld source(&bounds), target(&bounds);
    FillPicture(source);

    ParticleParams advanced;   // the advanced filter's defaults
    advanced.count = 40000;
    advanced.scatter = 1000.0f;
    advanced.sizeTweak = 1;
    ParticleParams basic = advanced;
    basic.zOrder = 2;
    basic.gravityDirection = 90.0f;
    ParticleParams scaled = advanced;
    scaled.frameSize = 0.6f;
    const Case cases[] = {
        {"Advanced 2D Particles (defaults)", advanced, false, false},
        {"2D Particles (random order)", basic, false, false},
        {"Particles drawn at 60 %", scaled, false, false},
        {"Scatterize (variance 8)", advanced, true, false},
        {"Particles drawn at 60 %, mapped", scaled, false, true},
    };

    BenchTestHost serial;
    BenchTestHost pooled(BenchProcessors());
    pooled.SetMultiprocessing(true);
    PrintBenchHeading("particle", "particle renders and the pixel shifter, 720x486, ms per frame (mean)",
                      BenchPoolThreads(pooled), frames);
    int line = 0;
    for (const Case& c : cases) {
        if (only != 0 && ++line != only)
            continue;
        uint32_t a = 0, b = 0;
        ParticleStageClock oneStages, manyStages;
        const PolygonServices saved = GetPolygonServices();
        if (c.polygons)
            InstallPolygonServices(nullptr);
        const double one = side == 2 ? 0.0 : Time(serial, c, source, target, frames, &a, &oneStages);
        const double many = side == 1 ? 0.0 : Time(pooled, c, source, target, frames, &b, &manyStages);
        SetPolygonServices(saved);
        PrintBenchRow("particle", c.name, one, many, ChecksumNote(a, b).text);
        if (!c.shifter)
            PrintStages(oneStages, manyStages, frames);
    }
    return 0;
}
