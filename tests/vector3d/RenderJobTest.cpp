// The render job: stage cache, pass driver, abort, the worker hand-over and progress weights.
#include "VectorTestSupport.h"
#include "tests/support/BoundedRun.h"
#include "vector3d/EnginePasses.h"
#include "vector3d/RenderJob.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vector_test;

namespace {

const uint32_t kAllPasses = kPassOutlines | kPassHighlights | kPassIntersections | kPassFills;

// Two overlapping quads: red behind, blue in front.
VectorScene* TwoQuads()
{
    VectorScene* scene = new VectorScene();
    scene->AddObject(MakeQuad(-60, -30, 20, 30, 8, DirectColourWord(255, 0, 0)));
    scene->AddObject(MakeQuad(-20, -20, 60, 20, 3, DirectColourWord(0, 0, 255)));
    return scene;
}

// Separate quads side by side: one outline stroke each.
VectorScene* SeparateQuads(int count)
{
    VectorScene* scene = new VectorScene();
    for (int i = 0; i < count; ++i)
        scene->AddObject(MakeQuad(float(i) * 30, 0, float(i) * 30 + 20, 20, 5, DirectColourWord(0, 255, 0)));
    return scene;
}

void Stamps(const RenderJob& job, uint32_t out[kStageCount])
{
    std::memcpy(out, job.engine.stamps.stamps, sizeof(uint32_t) * kStageCount);
}

TEST(RenderJobTest, ARunWithNothingChangedRebuildsNoStage)
{
    RenderJob job;
    job.InstallScene(TwoQuads());
    job.SetView(FlatView());
    job.Run(kAllPasses);
    EXPECT_FALSE(job.Failed());
    uint32_t before[kStageCount];
    Stamps(job, before);
    for (int stage = 0; stage < kStageCount; ++stage)
        EXPECT_NE(0u, before[stage]) << stage;
    EXPECT_EQ(3, job.engine.outlines.count);  // the red ring is cut in two where the blue quad hides it
    job.Run(kAllPasses);
    uint32_t after[kStageCount];
    Stamps(job, after);
    EXPECT_EQ(0, std::memcmp(before, after, sizeof before));
    EXPECT_EQ(0.0f, job.progress.total.load());
    EXPECT_EQ(0, job.Percentage());
}

TEST(RenderJobTest, AViewChangeRebuildsFromTheTransformOn)
{
    RenderJob job;
    job.InstallScene(TwoQuads());
    job.SetView(FlatView());
    job.Run(kAllPasses);
    uint32_t before[kStageCount];
    Stamps(job, before);
    job.SetView(FlatView());  // the same view changes nothing
    EXPECT_EQ(before[kStageObjectsTransformed], job.engine.stamps.stamps[kStageObjectsTransformed]);
    EngineView moved = FlatView();
    moved.scale = 2.0f;
    job.SetView(moved);
    job.Run(kAllPasses);
    uint32_t after[kStageCount];
    Stamps(job, after);
    EXPECT_EQ(before[kStageSceneInstalled], after[kStageSceneInstalled]);
    EXPECT_EQ(before[kStageSceneTakenUp], after[kStageSceneTakenUp]);
    for (int stage = kStageObjectsTransformed; stage < kStageCount; ++stage)
        EXPECT_GT(after[stage], before[stage]) << stage;
}

TEST(RenderJobTest, AFillsOnlyRunWeighsEveryStrokeSlot)
{
    RenderJob job;
    job.InstallScene(TwoQuads());
    job.SetView(FlatView());
    job.Run(kPassFills);
    // Weights 4, 4, 7, 4, 18, 3, 1, 2, 36: 79 in all. The highlight slot (4) is weighed but never
    // worked, so the run ends at 100 x 75 / 79 = 94 percent.
    EXPECT_EQ(7900.0f, job.progress.total.load());
    EXPECT_EQ(4.0f, job.progress.weight[kSlotHighlightHiding].load());
    EXPECT_EQ(0, job.progress.Get(kSlotHighlightHiding));
    EXPECT_EQ(94, job.Percentage());
    EXPECT_GT(job.engine.outlines.count, 0);
    EXPECT_EQ(0u, job.engine.stamps.stamps[kStageHighlights]);
}

// Sets the abort flag at the hidden-line removal's first progress report of the outlines and
// notes how many strokes the outline list held then.
struct AbortAtOutlineHiding {
    const StrokeList* outlines = nullptr;
    int32_t strokesWhenAborted = -1;

    static void Hook(ProgressState& progress, int32_t slot, int32_t, void* context)
    {
        AbortAtOutlineHiding& self = *static_cast<AbortAtOutlineHiding*>(context);
        if (slot != kSlotOutlineHiding || progress.Aborted())
            return;
        self.strokesWhenAborted = self.outlines->count;
        progress.SetAbort(true);
    }
};

TEST(RenderJobTest, AnAbortDuringOutlineHidingLeavesTheStageStaleAndTheListEmpty)
{
    // The removal polls the abort flag at strokes 7, 15, ...; the hook aborts at the report that
    // follows the poll at stroke 7. With 9 strokes the removal finishes and the pass sees the
    // abort after it; with 17 the removal itself stops at stroke 15.
    for (const int quads : {9, 17}) {
        RenderJob job;
        job.InstallScene(SeparateQuads(quads));
        job.SetView(FlatView());
        job.Run(kPassOutlines);
        ASSERT_EQ(quads, job.engine.outlines.count);
        EngineView moved = FlatView();
        moved.scale = 2.0f;
        job.SetView(moved);  // every stage from the transform on is stale again

        AbortAtOutlineHiding abort;
        abort.outlines = &job.engine.outlines;
        job.progress.reportHook = AbortAtOutlineHiding::Hook;
        job.progress.reportContext = &abort;
        job.Run(kPassOutlines);
        job.progress.reportHook = nullptr;

        EXPECT_EQ(quads, abort.strokesWhenAborted) << quads;  // extracted, then cut short
        EXPECT_EQ(0u, job.command.load());
        EXPECT_TRUE(job.Failed());
        EXPECT_STREQ("User Aborted", job.Message());
        EXPECT_NE(0u, job.engine.stamps.stamps[kStageSpaceTree]) << quads;
        EXPECT_TRUE(job.engine.stamps.IsStale(kStageOutlines, {kStageSpaceTree, kStagePolygons})) << quads;
        EXPECT_EQ(0, job.engine.outlines.count) << quads;

        // The next run does it again.
        job.Run(kPassOutlines);
        EXPECT_FALSE(job.Failed());
        EXPECT_FALSE(job.engine.stamps.IsStale(kStageOutlines, {kStageSpaceTree, kStagePolygons}));
        EXPECT_EQ(quads, job.engine.outlines.count);
    }
}

TEST(RenderJobTest, NoSceneOrNoPassDrawsNothing)
{
    RenderJob job;
    job.Run(kAllPasses);
    RecordingDevice empty;
    EXPECT_TRUE(DrawWhenIdle(job, empty, kAllPasses));
    EXPECT_TRUE(empty.fills.empty());
    EXPECT_TRUE(empty.strokes.empty());

    job.InstallScene(TwoQuads());
    job.SetView(FlatView());
    RecordingDevice none;
    EXPECT_TRUE(DrawWhenIdle(job, none, 0));
    EXPECT_TRUE(none.fills.empty());
    EXPECT_TRUE(none.strokes.empty());
    RecordingDevice all;
    DrawWhenIdle(job, all, kAllPasses);
    EXPECT_FALSE(all.fills.empty());
    EXPECT_EQ(3u, all.strokes.size());
}

TEST(RenderJobTest, TwoHundredHandOversToTheWorkerLoseNoCommand)
{
    const bool finished = bounded_run::FinishesWithin(120000, [] {
        RenderJob job;
        job.InstallScene(TwoQuads());
        ASSERT_TRUE(job.StartWorker());
        uint32_t lastTransform = 0;
        for (int i = 0; i < 200; ++i) {
            EngineView view = FlatView();
            view.scale = (i % 2) ? 1.0f : 2.0f;
            job.SetView(view);
            job.Run(kPassOutlines | kPassFills);
            ASSERT_TRUE(job.WaitForRun(20000)) << i;
            ASSERT_FALSE(job.Failed()) << i;
            const uint32_t transform = job.engine.stamps.stamps[kStageObjectsTransformed];
            ASSERT_GT(transform, lastTransform) << "run " << i << " did not happen";
            lastTransform = transform;
            ASSERT_EQ(3, job.engine.outlines.count);
        }
        job.StopWorker();
        EXPECT_EQ(0, job.running.load());
        EXPECT_EQ(nullptr, job.worker);
    });
    EXPECT_TRUE(finished);
}

TEST(RenderJobTest, TheWorkersHelpersAreHeldForARunAndLetSleepAfterIt)
{
    RenderJob job;
    job.InstallScene(TwoQuads());
    job.SetView(FlatView());
    ASSERT_TRUE(job.StartWorker());
    if (job.crew == nullptr)
        GTEST_SKIP() << "one processor: the worker has no helpers";
    const int32_t helpers = job.crew->Shares() - 1;
    const auto asleepWithin = [&](int32_t n) {
        for (int i = 0; i < 10000 && job.crew->HelpersAsleep() != n; ++i)
            Sleep(1);
        return job.crew->HelpersAsleep();
    };
    for (int run = 0; run < 3; ++run) {
        job.Run(kAllPasses);
        ASSERT_TRUE(job.WaitForRun(20000));
        EXPECT_FALSE(job.Failed());
        // Between frames the helpers give their processors back.
        EXPECT_EQ(helpers, asleepWithin(helpers)) << "run " << run;
        EngineView view = FlatView();
        view.scale = (run % 2) ? 1.0f : 2.0f;
        job.SetView(view);
    }
    job.StopWorker();
}

TEST(RenderJobTest, StoppingTheWorkerAbortsItsRun)
{
    const bool finished = bounded_run::FinishesWithin(60000, [] {
        RenderJob job;
        VectorScene* scene = new VectorScene();
        for (int i = 0; i < 400; ++i)
            scene->AddObject(MakeQuad(float(i % 20) * 10, float(i / 20) * 10, float(i % 20) * 10 + 25,
                                      float(i / 20) * 10 + 25, float(i), DirectColourWord(uint8_t(i), 0, 0)));
        job.InstallScene(scene);
        job.SetView(FlatView());
        ASSERT_TRUE(job.StartWorker());
        job.Run(kAllPasses);
        job.StopWorker();
        EXPECT_EQ(0u, job.command.load());
        EXPECT_EQ(0, job.running.load());
        // Whether the run was cut short or had finished, the next one completes.
        job.Run(kPassOutlines);
        EXPECT_FALSE(job.Failed());
        EXPECT_NE(0u, job.engine.stamps.stamps[kStageOutlines]);
    });
    EXPECT_TRUE(finished);
}

}  // namespace
