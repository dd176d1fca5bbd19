// Milliseconds per 720 x 486 frame of the cylinder's set-up and geometry stage (projection,
// shading set-up, outline rows, every mesh row mapped and lit), upright and tilted, and of whole
// faces (every stage and the way out: straight, shifted by a fractional centre, turned), on the
// calling thread and with the host's worker pool: the mean and the best frame of each. Each line
// also prints a checksum of the mesh and its shading entries, or of the frame, taken after the timed
// frames, the same on both.
#include "mapping/CylinderGeometryProcess.h"
#include "mapping/CylinderLightRun.h"
#include "mapping/CylinderSupport.h"
#include "mapping/MeshResamplerLanes.h"
#include "mapping/RenderCylinderFace.h"
#include "mapping/TiltedColumnLanes.h"
#include "filters/RotateResample.h"
#include "imaging/BalancedGroups.h"
#include "imaging/NudgePixWorld.h"
#include "imaging/SampledPixWorld.h"
#include "imaging/WorkCost.h"
#include "bench/BenchHost.h"
#include "bench/BenchTable.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

uint32_t Mix(uint32_t h, uint32_t v)
{
    return (h ^ v) * 16777619u;
}

// One frame of the stages; with `sum`, the checksum of what they made (not timed: summing every
// cell took about a quarter of the tilted line).
uint32_t RenderOnce(Host& host, PixWorld& source, PixWorld& target, float tilt, bool sum)
{
    const Point anchor = {kHeight / 2, kWidth / 2};
    CylinderSupport s(&host, nullptr, anchor, true, &source, &target, 0, tilt, 30, 0.8f, 4, 0, 1, false, 0, 40, 60,
                      30, 0xFFFFFFFF, 200, 100, -300, 20, 0, 0, 0, 0, 0, float(kWidth), float(kHeight), false, 255, 0);
    if (s.ok)
        s.PrepareProjection();
    if (s.ok)
        s.SetUpShading();
    if (!s.ok)
        return 0;
    if (tilt != 0.0f)
        s.ComputeOutlineRows();
    CylinderGeometryProcess process(&host, &s);
    process.Process();
    uint32_t h = 2166136261u;
    for (int32_t y = 0; sum && y < s.meshRows; ++y) {
        if (!s.mesh->rowActive[y])
            continue;
        for (int32_t c = s.mesh->rowFirst[y]; c <= s.mesh->rowLast[y]; ++c) {
            h = Mix(h, uint32_t(s.mesh->Row(y)[c].v));
            h = Mix(h, uint32_t(s.mesh->Row(y)[c].h));
            h = Mix(h, uint32_t(s.shadeRows[y * s.columns + c].diffuse));
        }
    }
    return h;
}

// The mean of the frames and the best one (steadier on a busy machine).
struct Timing {
    double mean = 0;
    double best = 1e9;

    void Add(double ms, int frames)
    {
        mean += ms / frames;
        best = std::min(best, ms);
    }
};

Timing Time(Host& host, PixWorld& source, PixWorld& target, float tilt, int frames, uint32_t* sum)
{
    // Warm-up: the pool's weighing times new work once on the pool and once here before it decides.
    for (int i = 0; i < 3; ++i)
        RenderOnce(host, source, target, tilt, false);
    Timing t;
    for (int i = 0; i < frames; ++i) {
        const double start = Now();
        RenderOnce(host, source, target, tilt, false);
        t.Add(Now() - start, frames);
    }
    *sum = RenderOnce(host, source, target, tilt, true);
    return t;
}

struct FaceCase {
    const char* name;
    float tumble, rotation, centreOffsetH;
    uint8_t quality;
};

uint32_t RenderFace(Host& host, PixWorld& source, PixWorld& target, const FaceCase& c)
{
    RenderCylinderFace(&host, &source, &target, 0, c.tumble, 40, c.rotation, 0, 0, float(kWidth), float(kHeight), 0.8f,
                       0.9f, 4, 0.8f, 0, 40, 60, 30, 0xFFFFFFFF, 200, 100, -300, 20, 0, false, false, c.quality,
                       c.centreOffsetH, 0, false, 100, 0);
    uint32_t h = 2166136261u;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            h = Mix(h, target.PixelRow(y)[x]);
    return h;
}

Timing TimeFace(Host& host, PixWorld& source, PixWorld& target, const FaceCase& c, int frames, uint32_t* sum)
{
    for (int i = 0; i < 3; ++i)  // warm-up, as above
        RenderFace(host, source, target, c);
    Timing t;
    for (int i = 0; i < frames; ++i) {
        const double start = Now();
        RenderCylinderFace(&host, &source, &target, 0, c.tumble, 40, c.rotation, 0, 0, float(kWidth), float(kHeight),
                           0.8f, 0.9f, 4, 0.8f, 0, 40, 60, 30, 0xFFFFFFFF, 200, 100, -300, 20, 0, false, false,
                           c.quality, c.centreOffsetH, 0, false, 100, 0);
        t.Add(Now() - start, frames);
    }
    *sum = RenderFace(host, source, target, c);
    return t;
}

// The share of a face's mapped pixels that the busiest of five row groups holds, rows cut evenly
// and cut by the mapped pixels: what the longest job of a pool of four and the calling thread
// does, apart from any machine load.
struct EvenGroups : LineGroup {
};

void PrintCut(const CylinderSupport& s, int32_t rows, int32_t width, float tilt)
{
    const auto weight = [&s, width](int32_t row) -> int64_t {
        const int64_t fill = width / 32 + 1;
        if (!s.mesh->rowActive[row])
            return fill;
        const int32_t start = std::clamp(s.mesh->rowFirst[row], int32_t(0), width);
        const int32_t end = std::clamp(s.mesh->rowLast[row], start, width);
        return fill + (end - start);
    };
    double total = 0;
    for (int32_t y = 0; y < rows; ++y)
        total += double(weight(y));
    const auto busiest = [&](const LineGroup& g) {
        double most = 0;
        for (int32_t k = 0; k < g.groupCount; ++k) {
            double sum = 0;
            for (int32_t y = g.firstLine[k]; y <= g.lastLine[k]; ++y)
                sum += double(weight(y));
            most = std::max(most, sum);
        }
        return 100.0 * most / total;
    };
    EvenGroups even;
    even.SetLineCountAndGroups(rows, 5);
    const double evenShare = busiest(even);
    BalanceGroups(even, weight);
    std::printf("  resample cut, tilt %g: busiest of 5 groups %.0f%% of the work with even rows, %.0f%% balanced\n",
                tilt, evenShare, busiest(even));
}

// The stages of a straight face timed one by one on the calling thread, as the render core runs
// them: where a frame's time goes (the best of the frames, steadier than the mean on a busy machine).
void TimePieces(Host& host, PixWorld& source, PixWorld& target, float tilt, float diffuse, int frames)
{
    enum { kSupport, kProjection, kShading, kOutline, kGeometry, kResample, kNudge, kFree, kPieces };
    static const char* const names[kPieces] = {"support", "projection", "shading", "outline",
                                               "geometry", "resample", "nudge", "free"};
    double best[kPieces];
    for (double& b : best)
        b = 1e9;
    for (int i = 0; i <= frames; ++i) {
        double t[kPieces + 1];
        t[0] = Now();
        const Point anchor = {kHeight / 2, kWidth / 2};
        SampledPixWorld sampler(source, kHeight, kWidth, 0, SampledPixWorld::kAreaSampling);
        auto* s = new CylinderSupport(&host, &sampler, anchor, true, &source, &target, 0, tilt, 40, 0.8f, 0.9f, 4,
                                      0.80198f, false, 0, 40, diffuse, diffuse == 0 ? 0 : 30, 0xFFFFFFFF, 200, 100,
                                      -300, 20, 0, 0, 0, 0, 0, float(kWidth), float(kHeight), false, 254, 0);
        t[1] = Now();
        s->PrepareProjection();
        t[2] = Now();
        s->SetUpShading();
        t[3] = Now();
        if (tilt != 0.0f)
            s->ComputeOutlineRows();
        t[4] = Now();
        CylinderGeometryProcess process(&host, s);
        process.Process();
        t[5] = Now();
        s->RunCylinderResample(&target);
        t[6] = Now();
        {
            NudgePixWorld nudge(&host, &target, 0.3f, 0.0f, 0, 254);
            nudge.Run();
        }
        t[7] = Now();
        // Frame 0 is not timed.
        if (i == 0 && diffuse != 0)
            PrintCut(*s, kHeight, kWidth, tilt);
        delete s;
        t[8] = Now();
        if (i > 0)
            for (int k = 0; k < kPieces; ++k)
                best[k] = std::min(best[k], t[k + 1] - t[k]);
    }
    std::printf("  pieces, tilt %g%s:", tilt, diffuse == 0 ? ", ambient only" : "");
    for (int k = 0; k < kPieces; ++k)
        std::printf(" %s %.2f", names[k], best[k]);
    std::printf("\n");
}

// The two ways out after the resample timed on their own, on the calling thread and with the pool
// (the best frame of each): the shift by a fractional centre (its scratch set up and cleared, then
// shifted) and the turn by 25 degrees of a work image the size of the frame.
void TimeWaysOut(Host& serial, Host& pooled, PixWorld& source, PixWorld& target, int frames)
{
    double best[2][2] = {{1e9, 1e9}, {1e9, 1e9}};
    Host* hosts[2] = {&serial, &pooled};
    for (int i = 0; i <= frames; ++i)
        for (int h = 0; h < 2; ++h) {
            const double t0 = Now();
            {
                NudgePixWorld nudge(hosts[h], &target, 0.3f, 0.0f, 0, 254);
                nudge.Run();
            }
            const double t1 = Now();
            {
                RotateResample turn(hosts[h], &source, &target, 25.0f, -float(kWidth / 2), -float(kHeight / 2), 1.0f,
                                    float(kWidth / 2), float(kHeight / 2), false, true, false);
                turn.Run();
            }
            const double t2 = Now();
            // Frame 0 is not timed.
            if (i > 0) {
                best[h][0] = std::min(best[h][0], t1 - t0);
                best[h][1] = std::min(best[h][1], t2 - t1);
            }
        }
    std::printf("  ways out, one thread | pool: shift %.2f | %.2f, turn %.2f | %.2f\n", best[0][0], best[1][0],
                best[0][1], best[1][1]);
}

void Row(const char* name, const Timing& one, const Timing& many, uint32_t a, uint32_t b)
{
    char note[96];
    std::snprintf(note, sizeof note, "best %.2f %.2f; %08x %08x%s", one.best, many.best, a, b, a == b ? "" : " DIFFER");
    PrintBenchRow("cylinder", name, one.mean, many.mean, note);
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 10;
    // A second argument keeps only the lines whose name holds it ("pieces" for the stage times,
    // "all" for every line).
    const char* only =
        argc > 2 && std::strcmp(argv[2], "all") != 0 && std::strcmp(argv[2], "sse2") != 0 ? argv[2] : nullptr;
    // A third argument "always" hands every batch to the pool, whatever the learnt costs say: what
    // the cut gives when the pool is used.
    if (argc > 3 && std::strcmp(argv[3], "always") == 0)
        SetPoolGateForTest(kPoolGateAlwaysPool);
    // "sse2" anywhere after the frame count holds the light's lanes to SSE2's two, and the tilted
    // rows' roots and the mesh resampler's quads to its four.
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "sse2") == 0) {
            SetCylinderLightLaneLimitForTest(2);
            SetTiltedColumnLaneLimitForTest(4);
            SetMeshResampleLaneLimitForTest(4);
        }
    const auto wanted = [only](const char* name) { return only == nullptr || std::strstr(name, only) != nullptr; };
    const Rect bounds = {0, 0, kHeight, kWidth};
    PixWorld source(&bounds), target(&bounds);
    BenchTestHost serial;
    BenchTestHost pooled(BenchProcessors());
    pooled.SetMultiprocessing(true);
    PrintBenchHeading("cylinder", "cylinder geometry and faces, 720x486, ms per frame (mean; the best in the note)",
                      BenchPoolThreads(pooled), frames);
    const struct {
        const char* name;
        float tilt;
    } cases[] = {{"Cylinder geometry, upright, lit", 0.0f}, {"Cylinder geometry, tilted 20, lit", 20.0f}};
    for (const auto& c : cases) {
        if (!wanted(c.name))
            continue;
        uint32_t a = 0, b = 0;
        const Timing one = Time(serial, source, target, c.tilt, frames, &a);
        const Timing many = Time(pooled, source, target, c.tilt, frames, &b);
        Row(c.name, one, many, a, b);
    }
    // A card with a pattern, so that the checksums see the mapping.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            source.PixelRow(y)[x] = 0xFF000000u | uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8 | uint32_t((x ^ y) & 255);
    const FaceCase faces[] = {{"Cylinder face, upright", 0, 0, 0, 2},
                              {"Cylinder face, tilted 20", -20, 0, 0, 2},
                              {"Cylinder face, shifted centre", -20, 0, 0.3f, 2},
                              {"Cylinder face, turned 25", -20, 25, 0, 2},
                              {"Cylinder face, tilted, draft", -20, 0, 0, 1}};
    for (const auto& c : faces) {
        if (!wanted(c.name))
            continue;
        uint32_t a = 0, b = 0;
        const Timing one = TimeFace(serial, source, target, c, frames, &a);
        const Timing many = TimeFace(pooled, source, target, c, frames, &b);
        Row(c.name, one, many, a, b);
    }
    std::printf("learnt hand-over: %.1f us with the threads spinning, %.1f us after they blocked\n",
                BatchOverheadMicroseconds(true), BatchOverheadMicroseconds(false));
    if (wanted("pieces")) {
        TimePieces(serial, source, target, 0, 60, frames);
        TimePieces(serial, source, target, 20, 60, frames);
        TimePieces(serial, source, target, 0, 0, frames);
        TimeWaysOut(serial, pooled, source, target, frames);
    }
    return 0;
}
