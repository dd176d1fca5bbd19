// The video-level clamp of a rendered frame: on the calling thread, on the pool, and when the job
// array cannot be had.
#include "filters/pixel/ClampWorldToVideoLevels.h"
#include "imaging/ReferenceRandom.h"
#include "tests/filters/FilterTestSupport.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/GuardedMemory.h"

namespace {

uint8_t Level(uint32_t v)
{
    return uint8_t(v < 16 ? 16 : (v > 235 ? 235 : v));
}

// Each colour byte into 16..235 by hand; alpha as it was.
uint32_t Clamped(uint32_t p)
{
    return Px(Level((p >> 16) & 255), Level((p >> 8) & 255), Level(p & 255), p >> 24);
}

void FillRandom(PixWorld& w, uint32_t seed)
{
    ReferenceRandom random(seed);
    for (int y = 0; y < w.Height(); ++y)
        for (int x = 0; x < w.Width(); ++x)
            w.PixelRow(y)[x] = uint32_t(random.Next()) << 17 ^ uint32_t(random.Next()) << 2 ^ uint32_t(random.Next());
}

}  // namespace

TEST(VideoClampTest, ColoursIntoVideoLevelsAlphaKept)
{
    TestHost host;
    GuardedWorld image(5, 1);
    const uint32_t in[] = {Px(255, 128, 0, 0), Px(16, 235, 15, 7), Px(236, 0, 255, 255), Px(100, 17, 234, 128),
                           Px(0, 0, 0, 0)};
    for (int x = 0; x < 5; ++x)
        image->PixelRow(0)[x] = in[x];
    ClampWorldToVideoLevels(&image.World(), &host);
    EXPECT_EQ(image->PixelRow(0)[0], Px(235, 128, 16, 0));  // blue 0, green 128, red 255, alpha 0
    EXPECT_EQ(image->PixelRow(0)[1], Px(16, 235, 16, 7));
    EXPECT_EQ(image->PixelRow(0)[2], Px(235, 16, 235, 255));
    EXPECT_EQ(image->PixelRow(0)[3], Px(100, 17, 234, 128));
    EXPECT_EQ(image->PixelRow(0)[4], Px(16, 16, 16, 0));
}

TEST(VideoClampTest, ThePoolTheCallingThreadAndAFailedJobArrayGiveOnePicture)
{
    TestHost pooled(4);
    pooled.SetMultiprocessing(true);
    ASSERT_NE(pooled.GetWorkerPool(), nullptr);
    TestHost single;
    for (bool bottomUp : {true, false}) {
        SCOPED_TRACE(bottomUp);
        GuardedWorld expected(64, 37, bottomUp), onPool(64, 37, bottomUp), inline_(64, 37, !bottomUp),
            failed(64, 37, bottomUp, kGuardBefore);
        for (PixWorld* w : {&expected.World(), &onPool.World(), &inline_.World(), &failed.World()})
            FillRandom(*w, 7);
        for (int y = 0; y < 37; ++y)
            for (int x = 0; x < 64; ++x)
                expected->PixelRow(y)[x] = Clamped(expected->PixelRow(y)[x]);
        ClampWorldToVideoLevels(&onPool.World(), &pooled);
        ClampWorldToVideoLevels(&inline_.World(), &single);
        {
            FailingAllocation fail(0);
            ClampWorldToVideoLevels(&failed.World(), &pooled);
        }
        EXPECT_TRUE(pixworld_test::SamePixels(expected.World(), onPool.World()));
        EXPECT_TRUE(pixworld_test::SamePixels(expected.World(), inline_.World()));
        EXPECT_TRUE(pixworld_test::SamePixels(expected.World(), failed.World()));
    }
    EXPECT_EQ(pooled.outOfMemoryAlerts.load(), 0);
}

TEST(VideoClampTest, EmptyImagesAreLeftAlone)
{
    // Worlds over real pixels (all far outside video levels) whose bounds hold no row or no
    // column: the second field of a one-row frame, a frame of no width, a frame of no height.
    // None of those pixels may change, on the pool or not; worlds without pixels are passed by.
    TestHost pooled(4);
    pooled.SetMultiprocessing(true);
    TestHost single;
    const uint32_t outside = Px(255, 0, 250, 7);
    for (Host* host : {static_cast<Host*>(&pooled), static_cast<Host*>(&single)}) {
        std::vector<uint32_t> pixels(16, outside);
        PixWorld secondField(8, 1, pixels.data(), 2), noColumns(0, 8, pixels.data(), 0),
            noRows(8, 0, pixels.data(), 0);
        ASSERT_TRUE(secondField.HasPixels());
        ASSERT_EQ(0, secondField.Height());
        ASSERT_EQ(0, noColumns.Width());
        for (PixWorld* w : {&secondField, &noColumns, &noRows}) {
            ClampWorldToVideoLevels(w, host);
            EXPECT_EQ(pixels, std::vector<uint32_t>(16, outside));
        }
        const Rect none = {0, 0, 0, 8};
        PixWorld unallocated, empty(&none);
        ClampWorldToVideoLevels(&unallocated, host);
        ClampWorldToVideoLevels(&empty, host);
        ClampWorldToVideoLevels(nullptr, host);
    }
    EXPECT_EQ(pooled.outOfMemoryAlerts.load(), 0);
}
