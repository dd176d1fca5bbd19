#include "base/Host.h"

#include "imaging/WorkerPool.h"
#include "port/XSync.h"
#include "tests/support/BoundedRun.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const DWORD kFinishMs = 10000;

using bounded_run::FinishesWithin;

// Takes ownership out of the pointer before deleting, so the caller's pointer is null afterwards
// and cannot delete the host a second time if the limit runs out. The answer is false when the
// destructor has not returned in time.
bool DestroyWithin(std::unique_ptr<TestHost>& host, DWORD ms)
{
    TestHost* h = host.release();
    return FinishesWithin(ms, [h] { delete h; });
}

// Only the pure operations filled in: everything else is the base's answer.
class PlainHost : public Host {
public:
    // The four-character constant becomes the host kind, which BaseAnswers reads back through
    // GetHostKind.
    PlainHost() : Host('Plai') {}
    void GetSourceFrame(int16_t, PixWorld&) override {}
    void GetOutputFrame(PixWorld&) override {}
    bool IsFieldRendering() override { return false; }
    void GetHostName(Str255 out) override { out[0] = 0; }
    void FetchFrameAt(int32_t, int16_t, PixWorld&) override {}
    uint8_t GetRenderQuality() override { return 1; }
    int16_t ReportPendingError() override { return pendingError; }
    void SetFrameCountForTest(int32_t frames) { frameCount = frames; }
};

// A host that reports its own video size.
class SpecsHost : public PlainHost {
public:
    bool HasVideoSpecs() override { return true; }
    // The outputs are filled in even when the answer is false, so a caller that ignores the return
    // value would wrongly see 720 x 576.
    bool GetVideoSpecs(int32_t* width, int32_t* height, float* rate) override
    {
        *width = 720;
        *height = 576;
        *rate = 25;
        return answer;
    }
    bool answer = true;
};

// The counter is atomic because a pool thread raises it while the test's thread reads it.
class CountingJob : public Job {
public:
    void Run() override { ++runs; }
    std::atomic<int> runs{0};
};

class HostTest : public testing::Test {
protected:
    // Runs even when an ASSERT leaves the test early, so an injected failure cannot leak into the
    // next test.
    void TearDown() override
    {
        SetProcessorCountOverride(0);
        SetThreadStartFailuresForTest(0);
        SetSyncCreationFailuresForTest(0);
    }
};

}  // namespace

TEST_F(HostTest, PoolOnlyOnSeveralProcessorsAndCappedAtFour)
{
    std::unique_ptr<TestHost> single(new TestHost(1));
    EXPECT_EQ(single->GetWorkerPool(), nullptr);
    EXPECT_TRUE(DestroyWithin(single, kFinishMs));

    std::unique_ptr<TestHost> eight(new TestHost(8));
    WorkerPool* pool = eight->GetWorkerPool();
    ASSERT_NE(pool, nullptr);
    // Eight processors still give four threads, the upper limit.
    EXPECT_EQ(pool->RunningThreadCount(), 4);

    CountingJob job;
    ASSERT_EQ(pool->PostJob(&job), noErr);
    // The wait is bounded: a pool that never runs the job fails here instead of blocking the whole
    // program.
    ASSERT_TRUE(FinishesWithin(kFinishMs, [pool] { pool->WaitForJobs(1); }));
    EXPECT_EQ(job.runs.load(), 1);
    EXPECT_TRUE(DestroyWithin(eight, kFinishMs));
}

TEST_F(HostTest, PoolHandedOutOnlyWhileMultiprocessingIsOnAndNotParked)
{
    std::unique_ptr<TestHost> host(new TestHost(2));
    WorkerPool* pool = host->GetWorkerPool();
    ASSERT_NE(pool, nullptr);

    host->SetMultiprocessing(false);
    EXPECT_EQ(host->GetWorkerPool(), nullptr);
    host->SetMultiprocessing(true);
    // The same pointer comes back: switching multiprocessing off withholds the pool but does not
    // destroy it.
    EXPECT_EQ(host->GetWorkerPool(), pool);

    host->SuspendWorkerPool();
    EXPECT_EQ(host->GetWorkerPool(), nullptr);
    host->SuspendWorkerPool();
    host->CreateWorkerPool();  // a parked pool counts: no second one
    EXPECT_EQ(host->GetWorkerPool(), nullptr);
    // One resume undoes both suspends above, so parking is a state and not a count; the further
    // resume below changes nothing.
    host->ResumeWorkerPool();
    EXPECT_EQ(host->GetWorkerPool(), pool);
    host->ResumeWorkerPool();
    EXPECT_EQ(host->GetWorkerPool(), pool);

    // Destroyed while parked: the parked pool's threads are stopped too.
    host->SuspendWorkerPool();
    EXPECT_TRUE(DestroyWithin(host, kFinishMs));
}

TEST_F(HostTest, PoolThatCannotWorkIsNeverHandedOut)
{
    {
        SCOPED_TRACE("no thread starts");
        // The watcher closes the error box, which would otherwise wait for a user.
        MessageBoxWatcher watcher("ZFX API Error", IDOK);
        SetThreadStartFailuresForTest(-1);
        std::unique_ptr<TestHost> host(new TestHost(2));
        // Failures are injected just around the constructor, since that is where the pool is
        // started; the checks and the destructor then run under normal conditions.
        SetThreadStartFailuresForTest(0);
        EXPECT_EQ(host->GetWorkerPool(), nullptr);
        // A half-built pool must still be torn down without waiting for threads that never
        // started.
        EXPECT_TRUE(DestroyWithin(host, kFinishMs));
    }
    {
        SCOPED_TRACE("the done queue's event is missing");
        SetSyncCreationFailuresForTest(1, 1);
        std::unique_ptr<TestHost> host(new TestHost(4));
        SetSyncCreationFailuresForTest(0);
        EXPECT_EQ(host->GetWorkerPool(), nullptr);
        EXPECT_TRUE(DestroyWithin(host, kFinishMs));
    }
}

TEST_F(HostTest, PixelAspectFromFrameSize)
{
    // The expected aspect is 4/3 divided by width/height: for 720 x 486 that is (4 x 486) / (3 x
    // 720) = 1944 / 2160 = 0.9.
    const struct {
        int16_t width, height;
        float aspect;
    } cases[] = {
        {640, 480, 1.0f},
        {720, 486, 0.9f},
        {720, 480, 0.8888889f},
        {320, 240, 1.0f},
    };
    TestHost host;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        host.SetFrameSize(c.width, c.height);
        EXPECT_FLOAT_EQ(host.GetPixelAspect(), c.aspect);
    }
    host.SetFrameSize(640, 480);
    // EXPECT_FLOAT_EQ tolerates a few units in the last place, so the exact value needs a check of
    // its own.
    EXPECT_EQ(host.GetPixelAspect(), 1.0f);  // exactly, not nearly

    PlainHost plain;  // the preference default is 640 x 480
    EXPECT_EQ(plain.GetFrameWidth(), 640.0f);
    EXPECT_EQ(plain.GetFrameHeight(), 480.0f);
    EXPECT_EQ(plain.GetPixelAspect(), 1.0f);
}

TEST_F(HostTest, FrameSizeFromHostVideoSpecsWhenItHasThem)
{
    SpecsHost host;
    EXPECT_EQ(host.GetFrameWidth(), 720.0f);
    EXPECT_EQ(host.GetFrameHeight(), 576.0f);
    // 720 x 576 gives 2304 / 2160, about 1.0667, so the aspect follows the host's size and not the
    // preference.
    EXPECT_FLOAT_EQ(host.GetPixelAspect(), 0.8f * 4.0f / 3.0f);
    // HasVideoSpecs still says true; the failed query alone must bring back the preference size.
    host.answer = false;
    EXPECT_EQ(host.GetFrameWidth(), 640.0f);
    EXPECT_EQ(host.GetFrameHeight(), 480.0f);
}

TEST_F(HostTest, FieldToRenderFollowsFrameParityAndFieldOrder)
{
    // Field 0 means whole frames. With field rendering on, an even frame gives 1 and an odd one 2,
    // and reversing swaps them: frame 7 gives 2, or 1 when reversed.
    const struct {
        bool fieldRendering;
        int32_t frame;
        bool reversed;
        uint8_t field;
    } cases[] = {
        {false, 7, false, 0}, {true, 7, false, 2}, {true, 7, true, 1},
        {true, 6, false, 1},  {true, 6, true, 2},  {true, 0, false, 1},
    };
    TestHost host;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        host.fieldRendering = c.fieldRendering;
        host.reverseFieldOrder = c.reversed;
        host.SetCurrentFrameForTest(c.frame);
        EXPECT_EQ(host.GetFieldToRender(), c.field);
    }
}

TEST_F(HostTest, BaseAnswers)
{
    PlainHost host;
    EXPECT_TRUE(host.AllowsThreads());
    EXPECT_EQ(host.CheckAbort(0, 0), 0);
    EXPECT_FALSE(host.HasVideoSpecs());
    EXPECT_EQ(host.GetHostKind(), int32_t('Plai'));
    EXPECT_NE(host.GetFrameWorld(), nullptr);
    // The world exists but has no image, so a non-null pointer alone does not mean there are
    // pixels to read.
    EXPECT_FALSE(host.GetFrameWorld()->HasPixels());
    EXPECT_EQ(host.GetSourceCount(), 2);
    EXPECT_TRUE(host.AreSourcesStill());
    EXPECT_TRUE(host.CanFetchFrames());
    EXPECT_TRUE(host.IsMonitorBottomUp());
    EXPECT_FALSE(host.HasQualitySetting());
    EXPECT_FALSE(host.IsDraftQuality());
    EXPECT_FALSE(host.ReverseFieldOrder());
    EXPECT_FLOAT_EQ(host.GetFrameRate(), 29.97f);
    EXPECT_EQ(host.GetPendingError(), noErr);
    EXPECT_EQ(host.GetDefaultInterpolation(), 5);

    // The base keeps no effect-defined length and stores the frame as given.
    EXPECT_FALSE(host.SetDuration(90));
    EXPECT_EQ(host.GetFrameCount(), 30);
    host.SetCurrentFrame(45, true);
    // Frame 45 lies past the 30-frame length and is kept; clamping belongs to
    // SetCurrentFrameClamped.
    EXPECT_EQ(host.GetCurrentFrame(), 45);

    MessageBoxWatcher watcher("", IDOK);
    host.ShowAlert(5);  // the base shows nothing
    EXPECT_EQ(watcher.Count(), 0);
}

TEST_F(HostTest, FrameAndDurationClamping)
{
    PlainHost host;
    EXPECT_EQ(host.GetFrameCount(), 30);
    EXPECT_EQ(host.GetCurrentFrame(), 0);
    // The allowed range is 0 to the frame count inclusive, so 30 of 30 stays 30 while 45 drops to
    // 30.
    const struct {
        int32_t frame, stored;
    } cases[] = {{45, 30}, {-3, 0}, {30, 30}, {29, 29}, {0, 0}};
    for (const auto& c : cases) {
        host.SetCurrentFrameClamped(c.frame);
        EXPECT_EQ(host.GetCurrentFrame(), c.stored) << c.frame;
    }

    host.SetCurrentFrameClamped(20);
    host.StoreDuration(10);  // re-clamps the current frame
    EXPECT_EQ(host.GetFrameCount(), 10);
    EXPECT_EQ(host.GetCurrentFrame(), 10);
    // A zero length is replaced by the default of 30, unlike the negative one below.
    host.StoreDuration(0);
    EXPECT_EQ(host.GetFrameCount(), 30);
    host.StoreDuration(-4);  // kept as given
    EXPECT_EQ(host.GetFrameCount(), -4);

    host.StoreDuration(60);
    host.SetCurrentFrameClamped(15);
    // Effect time is the current frame over the length: 15 / 60 = 0.25.
    EXPECT_FLOAT_EQ(host.GetEffectTime(), 0.25f);
}

TEST_F(HostTest, OutOfMemoryAlertShowsErrorAlertThree)
{
    PlainHost host;
    MessageBoxWatcher watcher("", IDOK);
    host.ShowOutOfMemoryAlert();
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.LastText(), "Memory Allocation Failed!!!");
}

TEST_F(HostTest, TestHostAbortsAfterTheGivenPolls)
{
    TestHost host;
    EXPECT_EQ(host.CheckAbort(0, 0), 0);
    host.SetAbortAfter(2, 5);
    // The poll made above was counted as well, so the count starts again before the two free
    // polls.
    host.abortPolls = 0;
    EXPECT_EQ(host.CheckAbort(0, 0), 0);
    EXPECT_EQ(host.CheckAbort(0, 0), 0);
    // With SetAbortAfter(2, 5), two polls answer 0 and the third answers 5.
    EXPECT_EQ(host.CheckAbort(0, 0), 5);
    EXPECT_EQ(host.abortPolls.load(), 3);
    host.ShowOutOfMemoryAlert();
    EXPECT_EQ(host.outOfMemoryAlerts.load(), 1);
}
