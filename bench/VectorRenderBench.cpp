// Milliseconds per 720 x 486 frame of the vector engine's render job: overlapping spheres turned a
// little every frame, so that every stage is built again, with all four passes and the screen
// drawing: here on the calling thread, alone, and on the job's worker with its helpers.
// Each figure ends with a checksum of its frames' pixels, which must be the same in both.
#include "vector3d/EnginePasses.h"
#include "vector3d/FillCells.h"
#include "vector3d/HiddenLines.h"
#include "vector3d/ObjectTransform.h"
#include "vector3d/RenderJob.h"
#include "vector3d/ScreenPolygonBuilder.h"
#include "vector3d/StrokeExtraction.h"
#include "vector3d/ScreenOutput.h"
#include "vector3d/StageGate.h"

#include "bench/BenchTable.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

const int kWidth = 720;
const int kHeight = 486;
const uint32_t kAllPasses = kPassOutlines | kPassHighlights | kPassIntersections | kPassFills;

double Now()
{
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// A sphere of rings x segments quads, each two triangles wound clockwise when seen from outside
// (screen space is x right, y up, z away).
SceneObject* Sphere(Vec3 centre, float radius, int rings, int segments, ColourWord colour)
{
    std::vector<Vec3> v;
    for (int r = 0; r <= rings; ++r) {
        const float theta = 3.14159265f * float(r) / float(rings);
        for (int s = 0; s < segments; ++s) {
            const float phi = 6.2831853f * float(s) / float(segments);
            v.push_back(Vec3{centre.x + radius * std::sin(theta) * std::cos(phi), centre.y + radius * std::cos(theta),
                             centre.z + radius * std::sin(theta) * std::sin(phi)});
        }
    }
    std::vector<MeshFace> f;
    auto add = [&](int32_t a, int32_t b, int32_t c) {
        const Vec3 n = Cross(Subtract(v[size_t(b)], v[size_t(a)]), Subtract(v[size_t(c)], v[size_t(a)]));
        const Vec3 mid = Scale(Add(Add(v[size_t(a)], v[size_t(b)]), v[size_t(c)]), 1.0f / 3.0f);
        const Vec3 out = Subtract(mid, centre);
        if (Dot(n, n) <= 0.0f)
            return;
        MeshFace face{a, b, c, 0, 0, 0, colour, 0};
        if (Dot(n, out) < 0.0f) {
            face.corner1 = c;
            face.corner2 = b;
        }
        const float length = std::sqrt(Dot(out, out));
        face.nx = out.x / length;
        face.ny = out.y / length;
        face.nz = out.z / length;
        f.push_back(face);
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const int32_t a = r * segments + s, b = r * segments + (s + 1) % segments;
            const int32_t c = a + segments, d = b + segments;
            add(a, b, d);
            add(a, d, c);
        }
    }
    const ObjectStyle style{2.0f, RgbColor{0, 0, 0}, 0, 1.0f, RgbColor{60, 60, 60}, 0, 0, 0};
    SceneObject* o = new SceneObject(int32_t(v.size()), v.data(), int32_t(f.size()), f.data(), style);
    o->cosBreakAngle = std::cos(0.5f);
    o->breakAngleRad = 0.5f;
    return o;
}

VectorScene* Spheres(int* triangles)
{
    VectorScene* scene = new VectorScene();
    *triangles = 0;
    for (int i = 0; i < 8; ++i) {
        const float x = float(i % 4) * 2.2f - 3.3f;
        const float y = float(i / 4) * 2.0f - 1.0f;
        SceneObject* o = Sphere(Vec3{x, y, 12.0f + float(i % 3)}, 1.5f, 24, 32,
                                DirectColourWord(uint8_t(40 + 25 * i), uint8_t(200 - 20 * i), 120));
        *triangles += int(o->faces.size());
        scene->AddObject(o);
    }
    return scene;
}

EngineView ViewTurnedBy(float angle)
{
    EngineView view;
    const float c = std::cos(angle), s = std::sin(angle);
    const float m[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
    std::copy(m, m + 16, view.matrix);
    view.projection = 1.0f;
    view.distance = 0.0f;
    view.extentX = std::tan(0.5f);
    view.extentY = view.extentX * float(kHeight) / float(kWidth);
    view.scale = float(kWidth / 2) / view.extentX;
    return view;
}

// Milliseconds per stage, summed over the timed frames: each stage from the end of the one before
// it to its own end, as the progress hook sees them (on the passes' own thread).
struct StageClock {
    double last = 0;
    double spent[10] = {};
    double drawing = 0;
    bool hidingStarted = false;
};
StageClock* gClock = nullptr;

void StageEnded(ProgressState&, int32_t slot, int32_t percent, void*)
{
    if (gClock == nullptr || slot < 0 || slot >= 10)
        return;
    if (slot == kSlotIntersectionHiding && !gClock->hidingStarted) {
        // The search reports its end only with the hiding's: the hiding's first report ends it.
        gClock->hidingStarted = true;
        const double now = Now();
        gClock->spent[kSlotFindIntersections] += now - gClock->last;
        gClock->last = now;
    }
    if (percent != 100)
        return;
    const double now = Now();
    gClock->spent[slot] += now - gClock->last;
    gClock->last = now;
}

void PrintStages(const char* which, const StageClock& clock, int frames)
{
    static const char* const kNames[10] = {"", "polygons", "index", "outline hiding", "highlight hiding",
                                           "intersections", "intersection hiding", "map", "colouring", "merging"};
    std::printf("# %s, ms per frame:", which);
    for (int slot = 1; slot < 10; ++slot)
        std::printf(" %s %.2f;", kNames[slot], clock.spent[slot] / frames);
    std::printf(" drawing %.2f\n", clock.drawing / frames);
}

uint32_t PixelChecksum(const void* bits)
{
    const uint32_t* p = static_cast<const uint32_t*>(bits);
    uint32_t h = 2166136261u;
    for (int i = 0; i < kWidth * kHeight; ++i)
        h = (h ^ p[i]) * 16777619u;
    return h;
}

double MillisecondsPerFrame(bool worker, int frames, HDC dc, const void* bits, uint32_t* checksum,
                            StageClock* clock)
{
    RenderJob job;
    job.progress.reportHook = StageEnded;
    int triangles = 0;
    job.InstallScene(Spheres(&triangles));
    if (worker && !job.StartWorker())
        std::printf("the worker could not be started; the passes run here\n");
    const RECT frame{0, 0, kWidth, kHeight};
    // The frames draw over each other: the checksum covers them all. The fastest frame is the figure:
    // on a shared machine the mean mostly measures the other work.
    PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS);
    double best = 1e30;
    for (int i = -1; i < frames; ++i) {  // the first frame warms up
        const double start = Now();
        job.SetView(ViewTurnedBy((i % 2) ? 0.01f : -0.01f));
        gClock = i >= 0 ? clock : nullptr;
        clock->last = Now();
        clock->hidingStarted = false;
        job.Run(kAllPasses);
        while (!job.WaitForRun(500)) {
        }
        const double drawn = Now();
        DrawDirect(job, dc, frame, kAllPasses);
        if (i >= 0)
            clock->drawing += Now() - drawn;
        gClock = nullptr;
        if (i >= 0)
            best = std::min(best, Now() - start);
    }
    job.StopWorker();
    GdiFlush();
    *checksum = PixelChecksum(bits);
    return best;
}

// Each stage on its own, on this thread, fastest of `repeats`: what the progress reports lump
// together (the transforms, the polygons and their sort) or leave out (the strokes' extraction,
// the crossings made strokes), and the serial stages, whose time the helpers cannot take.
void PrintStagesAlone(int repeats)
{
    RenderJob job;
    int triangles = 0;
    job.InstallScene(Spheres(&triangles));
    job.SetView(ViewTurnedBy(0.01f));
    job.Run(kAllPasses);
    VectorEngine& engine = job.engine;
    ProgressState progress;
    double spent[13];
    for (double& s : spent)
        s = 1e30;
    const auto time = [&](int stage, double start) { spent[stage] = std::min(spent[stage], Now() - start); };
    PolygonList unsorted;  // one list throughout, so that the sort gathers into kept arrays
    for (int r = 0; r < repeats; ++r) {
        double start = Now();
        for (ObjectNode* node = engine.scene->objects; node != nullptr; node = node->next)
            TransformObject(*node->object, engine.view);
        time(0, start);
        PolygonList polygons;
        FaceBitSet visible;
        Vec2 low, high;
        start = Now();
        BuildScreenPolygons(*engine.scene, polygons, visible, progress, &low, &high);
        time(1, start);
        // The sort again, on the frame's polygons in a shuffled order.
        std::vector<ScreenPolygon> shuffled(polygons.polygons, polygons.polygons + polygons.count);
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(1u + unsigned(r)));
        unsorted.Clear();
        unsorted.Append(shuffled.data(), int32_t(shuffled.size()));
        start = Now();
        unsorted.SortByDepth();
        time(2, start);
        start = Now();
        SpaceTree* tree = BuildSpaceTree(polygons);
        time(3, start);
        StrokeList outlines;
        start = Now();
        ExtractStrokes(*engine.scene, outlines, kOutlineStrokes);
        time(4, start);
        start = Now();
        RemoveHiddenLines(tree, outlines, progress, kSlotOutlineHiding);
        time(5, start);
        IntersectionSegmentList segments;
        start = Now();
        FindIntersections(polygons, tree, segments, progress);
        time(6, start);
        StrokeList intersections;
        start = Now();
        SegmentsToStrokes(segments, intersections);
        time(7, start);
        for (int32_t i = 0; i < intersections.count; ++i) {
            intersections[i].width = engine.scene->strokeWidth;
            intersections[i].colour = engine.scene->strokeColour;
        }
        start = Now();
        RemoveHiddenLines(tree, intersections, progress, kSlotIntersectionHiding);
        time(8, start);
        PlanarMap map;
        ResetMap(map);
        start = Now();
        InsertStrokes(map, outlines, intersections, progress);
        time(9, start);
        start = Now();
        ColourCells(map, tree, progress);
        time(10, start);
        start = Now();
        MergeCells(map, progress);
        time(11, start);
        start = Now();
        DropUncoloured(map);
        ResetMap(map);
        delete tree;
        time(12, start);
    }
    static const char* const kNames[13] = {"transforms", "polygons and sort", "sort", "index", "outline strokes",
                                           "outline hiding", "intersections", "crossings to strokes",
                                           "intersection hiding", "map", "colouring", "merging", "freeing"};
    std::printf("# each stage alone on one thread (fastest of %d), ms:", repeats);
    for (int i = 0; i < 13; ++i)
        std::printf(" %s %.2f;", kNames[i], spent[i]);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    // [frames] [--share-all | --share-none]: the stages' gates weigh whether to share (the
    // default), or every stage that can be shared is, or none is.
    int frames = 10;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--share-all") == 0)
            SetStageGateMode(kStageGatesAlwaysShare);
        else if (std::strcmp(argv[i], "--share-none") == 0)
            SetStageGateMode(kStageGatesNeverShare);
        else
            frames = std::max(1, std::atoi(argv[i]));
    }
    BITMAPINFO info;
    ZeroMemory(&info, sizeof info);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);

    int triangles = 0;
    delete Spheres(&triangles);
    char what[96];
    std::snprintf(what, sizeof what, "%d x %d, %d triangles, all passes, ms per frame (fastest)",
                  kWidth, kHeight, triangles);
    PrintBenchHeading("vector_render", what, PassCrew::HelpersForThisMachine(3) + 1, frames);
    uint32_t a = 0, b = 0;
    StageClock oneClock, workerClock;
    const double one = MillisecondsPerFrame(false, frames, dc, bits, &a, &oneClock);
    const double worker = MillisecondsPerFrame(true, frames, dc, bits, &b, &workerClock);
    PrintStages("stages on one thread (mean)", oneClock, frames);
    PrintStages("stages on the worker and helpers (mean)", workerClock, frames);
    // What each stage's gate learnt: a stage is shared while its shared figure is at most 0.8 of
    // its figure alone.
    std::printf("# gates, ns per unit alone / shared:");
    for (int32_t i = 0; i < kGatedStageCount; ++i) {
        const StageGate& gate = GateOf(GatedStage(i));
        std::printf(" %s %.1f / %.1f;", GatedStageName(GatedStage(i)), gate.AloneNanoseconds(),
                    gate.SharedNanoseconds());
    }
    std::printf("\n");
    PrintStagesAlone(frames);
    char note[96];
    std::snprintf(note, sizeof note, "%s; pool column: the job's worker and helpers", ChecksumNote(a, b).text);
    PrintBenchRow("vector_render", "render job, all passes", one, worker, note);

    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return 0;
}
