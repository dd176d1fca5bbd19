// Milliseconds per 720 x 486 frame of the spot light's and the sweep light's row fills and of the
// motion blur in mesh and quad mode, on the calling thread and on the host's worker pool.
// Arguments: frames per figure (20), then optionally "sse2" to hold the spot light's pattern read to
// one pixel at a time where the processor has AVX2, then optionally one name to time alone.
#include "effects/motionblur/MotionBlurProcess.h"
#include "effects/lights/SpotLight.h"
#include "effects/lights/SpotLightLanes.h"
#include "effects/lights/SweepLight.h"
#include "imaging/FilterProcess.h"
#include "imaging/WorkerPool.h"
#include "bench/BenchHost.h"
#include "bench/BenchTable.h"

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

// Fills the light's rows into the destination's pixel rows (as 16.16 intensities). On the pool the
// rows come in more groups than shares, taken by the threads as they come: a row costs what its
// lit span holds, which differs from row to row, and threads woken one after another start late.
class LightRows : public FilterProcess {
public:
    LightRows(Host* host, PixWorld* destination, const SpotLight* light)
        : FilterProcess(host, destination, destination), mLight(light)
    {
    }
    void Process() override
    {
        if (!ok || lineCount <= 0)
            return;
        static WorkCost cost;
        JobBatch batch(multiprocessor ? GetHostCalls().workerPool(GetHost()) : nullptr, cost,
                       int64_t(lineCount) * destination->Width());
        SetLineCountAndGroups(lineCount, batch.HasPool() ? kMaxGroups : 1);
        batch.RunChunks(batch.Shares(), groupCount, [this](int32_t, int32_t g) {
            for (int32_t y = firstLine[g]; y <= lastLine[g]; ++y)
                mLight->FillRow(y, reinterpret_cast<int32_t*>(destination->PixelRow(y)));
        });
    }

private:
    const SpotLight* mLight;
};

// The fastest of the frames: on a shared machine the mean mostly measures the other work.
double MillisecondsPerFrame(const std::function<void()>& render, int frames)
{
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    render();
    double best = 1e30;
    for (int i = 0; i < frames; ++i) {
        QueryPerformanceCounter(&start);
        render();
        QueryPerformanceCounter(&end);
        best = std::min(best, double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart));
    }
    return best;
}

SpotLightSettings Spot(uint8_t kind, uint8_t ring)
{
    SpotLightSettings s;
    s.rows = kHeight;
    s.columns = kWidth;
    s.lightRow = 200.0f;
    s.lightColumn = 80.0f;
    s.height = 400.0f;
    s.aimRow = 260.0f;
    s.aimColumn = 380.0f;
    s.coneAngle = 60.0f;
    s.distanceScale = 256 * 450;
    s.hotSpot = 0.4f;
    s.profileA = FalloffCurve::Smooth(0.4f, 0.75f, 1.0f);
    s.profileB = FalloffCurve::Smooth(0.8f, 0.9f, 1.0f);
    s.ring = ring;
    s.ringInner = 0.3f;
    s.ringRiseEnd = 0.5f;
    s.ringPlateauEnd = 0.7f;
    s.lightKind = kind;
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    int next = 2;
    if (argc > next && std::strcmp(argv[next], "sse2") == 0) {
        SetSpotLightLaneLimitForTest(1);
        ++next;
    }
    const char* only = argc > next ? argv[next] : nullptr;
    Rect bounds{0, 0, kHeight, kWidth};
    PixWorld source(&bounds), target(&bounds);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            source.PixelRow(y)[x] = 0xFF000000u | uint32_t((x * 7 + y * 3) & 0xFFFFFF);

    BenchTestHost host(BenchProcessors());
    WorkerPool* pool = host.GetWorkerPool();

    // A pattern for the modulated spot light: the source's top-left corner, projected straight.
    Rect patternBounds{0, 0, 64, 64};
    PixWorld pattern(&patternBounds);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            pattern.PixelRow(y)[x] = source.PixelRow(y)[x];
    std::vector<int32_t> along(760), depth(760);
    for (size_t i = 0; i < along.size(); ++i) {
        along[i] = int32_t(i) * 256 / 16 - 32 * 256;
        depth[i] = 65536 / 12;
    }
    IntBuffer rowScale;
    rowScale.Allocate(66);
    for (int i = 0; i < 68; ++i)
        rowScale.items[i] = 65536;
    SpotPatternSettings patternSettings;
    patternSettings.pattern = &pattern;
    patternSettings.centreRow = 32 * 256;
    patternSettings.centreColumn = 32 * 256;
    patternSettings.rowLimit = 64 * 256;
    patternSettings.alongColumn = LinearTerm{0.0f, 1.0f};
    patternSettings.acrossRow = LinearTerm{-243.0f, 1.0f};
    patternSettings.alongRow = LinearTerm{0.0f, 0.0f};
    patternSettings.along = SampledTerm{along.data(), int32_t(along.size()), -20 * 256};
    patternSettings.depth = SampledTerm{depth.data(), int32_t(depth.size()), -20 * 256};
    patternSettings.rowScale = &rowScale;

    const SpotLight plain(&host, Spot(0, 0));
    const SpotLight ring(&host, Spot(0, 1));
    const SpotLight modulated(&host, Spot(3, 0), &patternSettings);
    SweepLightSettings sweepSettings;
    sweepSettings.rows = kHeight;
    sweepSettings.columns = kWidth;
    sweepSettings.bandRow = 243.0f;
    sweepSettings.bandColumn = 360.0f;
    sweepSettings.direction = 30.0f;
    sweepSettings.innerHalfWidth = 60.0f;
    sweepSettings.outerHalfWidth = 140.0f;
    sweepSettings.frontOn = 1;
    sweepSettings.frontPosition = 100.0f;
    sweepSettings.frontFade = 80.0f;
    sweepSettings.frontKnee = 30.0f;
    const SweepLight sweep(&host, sweepSettings);

    MeshGrid start(target, 0), end(target, 0);
    for (int32_t r = 0; r <= kHeight; ++r) {
        for (MeshGrid* m : {&start, &end}) {
            m->rowActive[r] = 1;
            m->rowFirst[r] = 0;
            m->rowLast[r] = kWidth;
        }
        for (int32_t c = 0; c <= kWidth; ++c) {
            start.Row(r)[c] = MeshPoint{r * 256 + (c * 37 % 200), c * 256 + (r * 53 % 200)};
            end.Row(r)[c] = MeshPoint{r * 256 + 1200 + (c % 7) * 30, c * 256 - 2400 + (r % 5) * 40};
        }
    }
    const FloatPoint startQuad[4] = {{20, 30}, {10, 690}, {470, 700}, {480, 40}};
    const FloatPoint endQuad[4] = {{40, 60}, {30, 700}, {460, 690}, {470, 50}};

    const struct {
        const char* name;
        std::function<void()> render;
    } renders[] = {
        {"spot", [&] { LightRows(&host, &target, &plain).Process(); }},
        {"spot-ring", [&] { LightRows(&host, &target, &ring).Process(); }},
        {"spot-pattern", [&] { LightRows(&host, &target, &modulated).Process(); }},
        {"sweep", [&] { LightRows(&host, &target, &sweep).Process(); }},
        {"mesh-q0-n2", [&] { MotionBlurProcess(&host, &target, &source, &start, &end, 2, 0).Process(); }},
        {"mesh-q1-n2", [&] { MotionBlurProcess(&host, &target, &source, &start, &end, 2, 1).Process(); }},
        {"mesh-q2-n2", [&] { MotionBlurProcess(&host, &target, &source, &start, &end, 2, 2).Process(); }},
        {"quad-q0-n2", [&] { MotionBlurProcess(&host, &target, &source, startQuad, endQuad, 2, 0).Process(); }},
        {"quad-q2-n2", [&] { MotionBlurProcess(&host, &target, &source, startQuad, endQuad, 2, 2).Process(); }},
        {"quad-q3-n2", [&] { MotionBlurProcess(&host, &target, &source, startQuad, endQuad, 2, 3).Process(); }},
    };

    PrintBenchHeading("light", "spot and sweep lights, motion blur, 720x486, ms per frame (fastest)",
                      BenchPoolThreads(host), frames);
    for (const auto& r : renders) {
        if (only != nullptr && std::strcmp(only, r.name) != 0)
            continue;
        host.SetMultiprocessing(false);
        const double single = MillisecondsPerFrame(r.render, frames);
        const uint32_t a = FrameChecksum(target);
        host.SetMultiprocessing(true);
        const double pooled = pool != nullptr ? MillisecondsPerFrame(r.render, frames) : -1.0;
        const uint32_t b = FrameChecksum(target);
        PrintBenchRow("light", r.name, single, pooled, ChecksumNote(a, b).text);
    }
    rowScale.Free();
    return 0;
}
