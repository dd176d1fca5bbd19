// Milliseconds per frame of drawing shape tracks into a 720 x 486 frame: a turned flat card, and a
// cube with a lit face per side and its drop shadow, each on the calling thread and on the host's
// worker pool. Under each row, the stage times, taken around the polygon services: the faces
// mapped onto their quads, the shadow mattes' drawing (polygon fills and see-through mappings), and
// the rest (media and channel images, faces at rest composited with their light, the mattes'
// clearing, softening and painting through, the shape image's clear and its composite into the
// frame), with how many faces and mattes a frame draws: each is a batch of its own on the pool.
// Arguments: frames per figure (20); then optionally a row (1 to 4) to time alone, for profiling,
// and "sse2" to hold the distorter, the lights and the softening to their SSE2 forms.
#include "engine/Channel.h"
#include "engine/EffectTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"
#include "engine/MediaNode.h"
#include "engine/SolidColorMedia.h"
#include "engine/EffectContext.h"
#include "hosts/EngineServices.h"
#include "imaging/BlurLanes.h"
#include "imaging/PolygonServices.h"
#include "imaging/WorkerPool.h"
#include "shapes/BaseShape.h"
#include "shapes/PolygonDistorterFootprints.h"
#include "shapes/SurfaceLightLanes.h"
#include "bench/BenchHost.h"
#include "bench/BenchTable.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

const int16_t kWidth = 720;
const int16_t kHeight = 486;

typedef std::vector<std::pair<int32_t, float>> Values;

double Now()
{
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// Milliseconds spent in the polygon services since the last reset, on the rendering thread.
struct StageClock {
    double faces = 0;
    double mattes = 0;
    int faceCalls = 0;
    int matteCalls = 0;
};
StageClock gStages;
PolygonServices gInstalled;

void TimedFill(Host* host, PixWorld* destination, const FloatPoint* points, int16_t count, uint32_t colour,
               int16_t opacity, PixWorld* mask, uint8_t colourMode)
{
    const double start = Now();
    gInstalled.fillPolygon(host, destination, points, count, colour, opacity, mask, colourMode);
    gStages.mattes += Now() - start;
    ++gStages.matteCalls;
}

void TimedDistort(Host* host, const PixWorld* source, const FloatPoint* sourceQuad, const FloatPoint* destinationQuad,
                  PixWorld* destination, int16_t opacity, int16_t alphaMode, int16_t alphaOnly, bool useFillColour,
                  uint32_t fillColour, PixWorld* mask, BaseLight* light, int16_t quality)
{
    const double start = Now();
    gInstalled.distortPolygon(host, source, sourceQuad, destinationQuad, destination, opacity, alphaMode, alphaOnly,
                              useFillColour, fillColour, mask, light, quality);
    // A mapping in one colour draws a see-through shadow's matte.
    (useFillColour ? gStages.mattes : gStages.faces) += Now() - start;
    ++(useFillColour ? gStages.matteCalls : gStages.faceCalls);
}

void InstallTimedServices()
{
    gInstalled = GetPolygonServices();
    PolygonServices timed = gInstalled;
    if (timed.fillPolygon != nullptr)
        timed.fillPolygon = TimedFill;
    if (timed.distortPolygon != nullptr)
        timed.distortPolygon = TimedDistort;
    SetPolygonServices(timed);
}

struct Case {
    const char* name;
    uint8_t kind;
    Values values;
};

double MillisecondsPerFrame(const Case& c, bool pool, int frames, uint32_t* checksum, StageClock* stages)
{
    BenchTestHost host(BenchProcessors());
    host.SetMultiprocessing(pool);
    host.SetFrameSize(kWidth, kHeight);
    host.GetFrameWorld()->SetBounds(Rect{0, 0, kHeight, kWidth});
    host.SetFrameCountForTest(100);
    host.SetCurrentFrameForTest(50);
    EffectContext context(host, false);
    BaseTrack* created = context.GetTrackList()->CreateTrack('shap', c.kind, 1);
    EffectTrack* track = static_cast<EffectTrack*>(created);
    KeyFrameList* keys = track->GetKeyFrameList();
    keys->ResetToDefault();
    for (int i = 1; i <= 2; ++i)
        for (const auto& v : c.values)
            keys->GetKeyFrame(i)->PutFloatValue(v.first, v.second);
    const uint32_t colours[6] = {0xFFC04020u, 0xFF20C040u, 0xFF2040C0u, 0xFFC0C020u, 0xFF20C0C0u, 0xFFC020C0u};
    const int16_t faces = track->GetShape()->GetFaceCount();
    for (int16_t n = 1; n <= faces; ++n)
        track->GetChannel(n)->GetMediaNode()->SetMedia(new SolidColorMedia(context, colours[n - 1]));

    PixWorld* frame = host.GetFrameWorld();
    for (int i = 0; i < 2; ++i) {  // warm-up: first allocations of the shape and channel images
        frame->FillRect(frame->bounds, 0xFF000000u);
        track->RenderFrame();
    }
    gStages = StageClock();
    const double start = Now();
    for (int i = 0; i < frames; ++i) {
        frame->FillRect(frame->bounds, 0xFF000000u);
        track->RenderFrame();
    }
    const double ms = (Now() - start) / frames;
    stages->faces = gStages.faces / frames;
    stages->mattes = gStages.mattes / frames;
    stages->faceCalls = gStages.faceCalls / frames;
    stages->matteCalls = gStages.matteCalls / frames;
    *checksum = FrameChecksum(*frame);
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    InstallEngineServices();
    InstallTimedServices();
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    int only = 0;
    bool sse2 = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "sse2") == 0)
            sse2 = true;
        else
            only = std::atoi(argv[i]);
    }
    if (sse2) {
        PolygonDistorterFootprints::SetLaneLimitForTest(4);
        SetSurfaceLightLaneLimitForTest(4);
        SetBlurLaneLimitForTest(4);
    }
    const Values shadow = {{14, 60.0f}, {15, 12.0f}, {16, 45.0f}, {23, 0.01f}};
    std::vector<Case> cases = {
        {"flat card, turned", kShapeFlat, {{6, 15.0f}, {7, 20.0f}, {8, 25.0f}, {1, 80.0f}, {2, 80.0f}}},
        {"flat card, turned, lit, shadow", kShapeFlat,
         {{6, 15.0f}, {7, 20.0f}, {8, 25.0f}, {1, 80.0f}, {2, 80.0f}, {54, 100.0f}, {55, 50.0f}}},
        {"cube, lit, shadow", kShapeCube, {{54, 100.0f}, {55, 50.0f}, {19, 60.0f}}},
        {"cube, lit, shadow, displaced", kShapeCube, {{54, 100.0f}, {55, 50.0f}, {19, 60.0f}, {49, 0.2f}}},
    };
    cases[1].values.insert(cases[1].values.end(), shadow.begin(), shadow.end());
    cases[2].values.insert(cases[2].values.end(), shadow.begin(), shadow.end());
    cases[3].values.insert(cases[3].values.end(), shadow.begin(), shadow.end());

    {
        BenchTestHost probe(BenchProcessors());
        char what[128];
        std::snprintf(what, sizeof what,
                      "shape tracks rendered into a 720x486 frame, ms per frame (mean); distorter, lights and "
                      "softening on %d, %d and %d lanes",
                      int(PolygonDistorterFootprints::LanesInUse()), int(SurfaceLightLanesInUse()),
                      int(BlurLanesInUse()));
        PrintBenchHeading("shape", what, BenchPoolThreads(probe), frames);
        // A batch goes to as many threads as there are shares beside this one's, whatever the
        // pool's size: threads past them sleep through a frame, and each batch's post wakes one.
        if (WorkerPool* pool = probe.GetWorkerPool())
            std::printf("# the pool: %d threads; a batch is cut into %d shares, this thread's and %d threads'\n",
                        int(pool->RunningThreadCount()), int(pool->ShareCount()), int(pool->ShareCount()) - 1);
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        if (only > 0 && size_t(only) != i + 1)
            continue;
        const Case& c = cases[i];
        uint32_t a = 0, b = 0;
        StageClock one, many;
        const double single = MillisecondsPerFrame(c, false, frames, &a, &one);
        const double pooled = MillisecondsPerFrame(c, true, frames, &b, &many);
        PrintBenchRow("shape", c.name, single, pooled, ChecksumNote(a, b).text);
        std::printf("# %s, ms per frame, one thread | pool: mapped faces %.2f | %.2f; shadow mattes %.2f | %.2f; "
                    "the rest %.2f | %.2f; a frame maps %d faces and draws %d mattes\n",
                    c.name, one.faces, many.faces, one.mattes, many.mattes, single - one.faces - one.mattes,
                    pooled - many.faces - many.mattes, one.faceCalls, one.matteCalls);
    }
    return 0;
}
