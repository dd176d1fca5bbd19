/*
 * Brings the engine's stages up to date in order of dependency and draws what they hold. The
 * passes start with a common front that takes the scene up, transforms its objects and builds the
 * screen polygons and their space tree; strokes, intersections and the planar map are built on
 * those. The stages share the engine's lists, tree and stamps. A stage cut short by an abort is
 * not stamped, so a later call does it again.
 */
#include "vector3d/EnginePasses.h"

#include "vector3d/FillCells.h"
#include "vector3d/HiddenLines.h"
#include "vector3d/ObjectTransform.h"
#include "vector3d/ScreenPolygonBuilder.h"
#include "vector3d/StageGate.h"
#include "vector3d/StrokeExtraction.h"

#include <atomic>
#include <vector>

namespace {

// Every link from the installed scene to the space tree is tested, because a change at the front
// shows in the later stamps only once the stages between have run.
bool GeometryChanged(const StageStamps& s)
{
    return s.IsStale(kStageSceneTakenUp, {kStageSceneInstalled}) ||
           s.IsStale(kStageObjectsTransformed, {kStageSceneTakenUp}) ||
           s.IsStale(kStagePolygons, {kStageObjectsTransformed}) || s.IsStale(kStageSpaceTree, {kStagePolygons});
}

// Below this many faces in all, the objects are transformed on the passes' thread alone: waking
// the helpers would cost more than they take over.
const size_t kSharedTransformFaces = 4096;

// Transforms every object, shared out object by object when its gate finds that it pays; each
// object's transform touches that object only. False when aborted.
bool TransformObjects(VectorEngine& engine, ProgressState& progress)
{
    std::vector<SceneObject*> objects;
    size_t faces = 0;
    for (ObjectNode* node = engine.scene->objects; node != nullptr; node = node->next) {
        objects.push_back(node->object);
        faces += node->object->faces.size();
    }
    const auto alone = [&] {
        for (SceneObject* object : objects) {
            if (progress.Aborted())
                return false;
            TransformObject(*object, engine.view);
        }
        return !progress.Aborted();
    };
    const auto shared = [&] {
        // Each share draws the next index from one counter, so no object is transformed twice and
        // a share with small objects simply takes more of them. The counter and the object list
        // live on this stack frame, so the shares must be finished when Run returns.
        std::atomic<size_t> next{0};
        engine.crew->Run([&](int32_t) {
            for (;;) {
                const size_t i = next.fetch_add(1);
                if (i >= objects.size() || progress.Aborted())
                    return;
                TransformObject(*objects[i], engine.view);
            }
        });
        // An abort that arrives after the last object still counts as unfinished, which withholds
        // the stamp.
        return !progress.Aborted();
    };
    // A single object cannot be shared out, so its threshold is put just out of reach: 10000 faces
    // in one object give 10001, while two objects with the same total give 4096.
    const int64_t least = objects.size() < 2 ? int64_t(faces) + 1 : int64_t(kSharedTransformFaces);
    return RunGated(GateOf(kGatedTransforms), engine.crew, int64_t(faces), least, alone, shared);
}

// The crew's side job takes a function and an untyped pointer; the cast restores the type so that
// the tree's destructor runs.
void DeleteTree(void* tree)
{
    delete static_cast<SpaceTree*>(tree);
}

// The last frame's index is freed by a helper while the polygons are built (some thousand nodes
// and their lists, each back to the heap), and is gone by the end of the scope, thrown or not.
class TreeFreedAside {
public:
    // Takes ownership of the tree, so the caller must have given up its own pointer. Without a
    // crew, or with no tree to free, the work is done at once.
    TreeFreedAside(PassCrew* crew, SpaceTree* tree) : mCrew(crew)
    {
        if (mCrew != nullptr && tree != nullptr)
            mCrew->Aside(DeleteTree, tree);
        else
            delete tree;
    }
    ~TreeFreedAside()
    {
        if (mCrew != nullptr)
            mCrew->FinishAside();
    }
    // A copy would finish the same side job a second time.
    TreeFreedAside(const TreeFreedAside&) = delete;
    TreeFreedAside& operator=(const TreeFreedAside&) = delete;

private:
    PassCrew* mCrew;
};

// Empties what the passes would draw, so nothing of an earlier scene appears once there is none.
// The polygons, the tree and the stamps are left alone.
void ClearResults(VectorEngine& engine)
{
    engine.outlines.Clear();
    engine.highlights.Clear();
    engine.intersections.Clear();
    engine.intersectionSegments.Clear();
    ResetMap(engine.map);
    DropUncoloured(engine.map);
}

// Takes the scene up, transforms the objects, builds the polygons and the index, as far as they
// are stale. False when there is no scene.
bool CommonFront(VectorEngine& engine, ProgressState& progress)
{
    if (engine.scene == nullptr) {
        ClearResults(engine);
        return false;
    }
    // The order matters: each test below reads the stamp that the step before it may just have
    // set.
    StageStamps& s = engine.stamps;
    if (s.IsStale(kStageSceneTakenUp, {kStageSceneInstalled}))
        s.Touch(kStageSceneTakenUp);
    if (!progress.Aborted() && s.IsStale(kStageObjectsTransformed, {kStageSceneTakenUp})) {
        if (TransformObjects(engine, progress))
            s.Touch(kStageObjectsTransformed);
    }
    if (!progress.Aborted() && s.IsStale(kStagePolygons, {kStageObjectsTransformed})) {
        // The engine lets go of the old tree before the polygons are cleared, so an abort or a
        // throw leaves a null pointer here and not one to a freed tree.
        SpaceTree* const old = engine.tree;
        engine.tree = nullptr;
        const TreeFreedAside freeing(engine.crew, old);
        engine.polygons.Clear();
        bool built = false;
        try {
            built = BuildScreenPolygons(*engine.scene, engine.polygons, engine.visibleFaces, progress,
                                        &engine.screenMin, &engine.screenMax, engine.crew);
        } catch (...) {
            // Set on the throwing path too, so the list carries the same sealCount however the
            // build ends.
            engine.polygons.sealCount = 1;
            throw;
        }
        engine.polygons.sealCount = 1;
        if (built && !progress.Aborted())
            s.Touch(kStagePolygons);
    }
    // A null tree forces a build even if the stamp is current.
    if (!progress.Aborted() && (s.IsStale(kStageSpaceTree, {kStagePolygons}) || engine.tree == nullptr)) {
        delete engine.tree;
        // Cleared before the build, so that a throw from it cannot leave the engine holding the
        // deleted tree.
        engine.tree = nullptr;
        engine.tree = BuildSpaceTree(engine.polygons, engine.crew);
        if (!progress.Aborted())
            s.Touch(kStageSpaceTree);
    }
    progress.Set(kSlotSpaceTree, 100);
    // True says only that there is a scene. An aborted front also ends here, so callers poll the
    // abort flag before they use the tree.
    return true;
}

void BuildStrokes(VectorEngine& engine, ProgressState& progress, StrokeList& list, StrokeMode mode, int32_t stage,
                  int32_t slot)
{
    if (progress.Aborted() || !engine.stamps.IsStale(stage, {kStageSpaceTree, kStagePolygons}))
        return;
    list.Clear();
    ExtractStrokes(*engine.scene, list, mode);
    // A list that was only partly cut could show hidden lines, so it is emptied and the stage
    // stays stale.
    if (!RemoveHiddenLines(engine.tree, list, progress, slot, engine.crew) || progress.Aborted()) {
        list.Clear();
        return;
    }
    engine.stamps.Touch(stage);
}

void BuildIntersections(VectorEngine& engine, ProgressState& progress)
{
    if (progress.Aborted() || !engine.stamps.IsStale(kStageIntersections, {kStageSpaceTree, kStagePolygons}))
        return;
    engine.intersectionSegments.Clear();
    bool ok = FindIntersections(engine.polygons, engine.tree, engine.intersectionSegments, progress, engine.crew);
    if (ok && !progress.Aborted()) {
        SegmentsToStrokes(engine.intersectionSegments, engine.intersections);
        // The strokes made from the segments all take the scene's one width and colour.
        for (int32_t i = 0; i < engine.intersections.count; ++i) {
            engine.intersections[i].width = engine.scene->strokeWidth;
            engine.intersections[i].colour = engine.scene->strokeColour;
        }
        ok = RemoveHiddenLines(engine.tree, engine.intersections, progress, kSlotIntersectionHiding, engine.crew);
    }
    // A failed search and a failed hiding step end alike: segments and strokes go together, so
    // neither outlives the other.
    if (!ok || progress.Aborted()) {
        engine.intersectionSegments.Clear();
        engine.intersections.Clear();
        return;
    }
    engine.stamps.Touch(kStageIntersections);
    progress.Set(kSlotFindIntersections, 100);
    progress.Set(kSlotIntersectionHiding, 100);
}

}  // namespace

void ResetProgressFor(const VectorEngine& engine, uint32_t mask, ProgressState& progress)
{
    // The stamps must be read before the passes run, since the passes bring them up to date.
    const StageStamps& s = engine.stamps;
    const bool geometry = GeometryChanged(s);
    // Fills need the outlines to bound their cells, so a mask of 8 counts this work too: 8 & (1 |
    // 8) is not zero.
    const bool outlines = (geometry || s.IsStale(kStageOutlines, {kStageSpaceTree})) &&
                          (mask & (kPassOutlines | kPassFills)) != 0;
    const bool highlights = (geometry || s.IsStale(kStageHighlights, {kStageSpaceTree})) &&
                            (mask & (kPassHighlights | kPassFills)) != 0;
    const bool intersections = (geometry || s.IsStale(kStageIntersections, {kStageSpaceTree})) &&
                               (mask & (kPassIntersections | kPassFills)) != 0;
    const bool fills = (geometry || s.IsStale(kStagePlanarMap, {kStageSpaceTree})) && (mask & kPassFills) != 0;
    progress.Reset(geometry, outlines, highlights, intersections, fills);
}

void RunOutlines(VectorEngine& engine, ProgressState& progress)
{
    if (!CommonFront(engine, progress))
        return;
    BuildStrokes(engine, progress, engine.outlines, kOutlineStrokes, kStageOutlines, kSlotOutlineHiding);
}

void RunHighlights(VectorEngine& engine, ProgressState& progress)
{
    if (!CommonFront(engine, progress))
        return;
    BuildStrokes(engine, progress, engine.highlights, kHighlightStrokes, kStageHighlights, kSlotHighlightHiding);
}

void RunIntersections(VectorEngine& engine, ProgressState& progress)
{
    if (!CommonFront(engine, progress))
        return;
    BuildIntersections(engine, progress);
}

void RunFills(VectorEngine& engine, ProgressState& progress)
{
    // The outline and intersection strokes bound the cells, so they are built whether or not
    // their own passes were asked for.
    if (!CommonFront(engine, progress))
        return;
    BuildStrokes(engine, progress, engine.outlines, kOutlineStrokes, kStageOutlines, kSlotOutlineHiding);
    if (!CommonFront(engine, progress))
        return;
    BuildIntersections(engine, progress);
    StageStamps& s = engine.stamps;
    // The map is cut by outlines and intersections and coloured through the tree, so a change in
    // one of the three makes it stale; highlights play no part.
    if (progress.Aborted() || !s.IsStale(kStagePlanarMap, {kStageOutlines, kStageSpaceTree, kStageIntersections}))
        return;
    ResetMap(engine.map);
    // Colouring must come before merging, which joins neighbours with the same owner. Once a step
    // fails, done keeps the later ones from running.
    bool done = InsertStrokes(engine.map, engine.outlines, engine.intersections, progress);
    done = done && ColourCells(engine.map, engine.tree, progress, engine.crew);
    if (done && !progress.Aborted()) {
        progress.Set(kSlotColourCells, 100);
        done = MergeCells(engine.map, progress, engine.crew);
    }
    if (done && !progress.Aborted()) {
        progress.Set(kSlotMergeCells, 100);
        DropUncoloured(engine.map);
    }
    if (!done || progress.Aborted()) {
        // A partly cut map is never shown: an empty frame that draws nothing.
        ResetMap(engine.map);
        DropUncoloured(engine.map);
        return;
    }
    s.Touch(kStagePlanarMap);
}

bool DrawResults(VectorEngine& engine, VectorDevice& device, uint32_t mask, ProgressState& progress)
{
    ResetProgressFor(engine, mask, progress);
    // Fills go first: they build the outlines and intersections themselves, and the passes below
    // then find those stages current.
    if ((mask & kPassFills) && !progress.Aborted())
        RunFills(engine, progress);
    if ((mask & kPassOutlines) && !progress.Aborted())
        RunOutlines(engine, progress);
    if ((mask & kPassHighlights) && !progress.Aborted())
        RunHighlights(engine, progress);
    if ((mask & kPassIntersections) && !progress.Aborted())
        RunIntersections(engine, progress);

    // The mask alone decides what is drawn: with fills only, the outlines built to bound the cells
    // are not.
    if (mask & kPassFills)
        DrawCells(engine.map, engine.outsideFirst != 0, device);
    if (mask & kPassOutlines)
        for (int32_t i = 0; i < engine.outlines.count; ++i)
            device.DrawStroke(engine.outlines[i]);
    if (mask & kPassHighlights)
        for (int32_t i = 0; i < engine.highlights.count; ++i)
            device.DrawStroke(engine.highlights[i]);
    if (mask & kPassIntersections)
        for (int32_t i = 0; i < engine.intersections.count; ++i)
            device.DrawStroke(engine.intersections[i]);
    return true;
}
