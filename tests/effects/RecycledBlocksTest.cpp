// The effects' kept table blocks: which take reuses which given-back block, what is kept at all,
// and that a frame's bytes do not depend on what a kept block held before.
#include "effects/ripple/RenderRippleFilter.h"
#include "effects/ripple/RippleParams.h"
#include "effects/shared/RecycledBlocks.h"
#include "tests/effects/EffectTestSupport.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/PixWorldHelpers.h"
#include "tests/support/PoisonedKeptBlocks.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

const size_t kKB = 1024;

}  // namespace

TEST(RecycledBlocks, AGivenBackBlockServesTheNextTakeOfAboutItsSize)
{
    FreeRecycledBlocks();
    void* big = TakeRecycledBlock(400 * kKB);
    ASSERT_NE(nullptr, big);
    GiveBackRecycledBlock(big);
    EXPECT_EQ(400 * kKB, RecycledBlockBytes());
    // Larger than the block, or less than half of it: a new block; the kept one stays.
    void* larger = TakeRecycledBlock(400 * kKB + 1);
    void* smaller = TakeRecycledBlock(199 * kKB);
    EXPECT_NE(big, larger);
    EXPECT_NE(big, smaller);
    EXPECT_EQ(400 * kKB, RecycledBlockBytes());
    void* again = TakeRecycledBlock(200 * kKB);
    EXPECT_EQ(big, again);
    EXPECT_EQ(0u, RecycledBlockBytes());
    for (void* b : {larger, smaller, again})
        GiveBackRecycledBlock(b);
    FreeRecycledBlocks();
    EXPECT_EQ(0u, RecycledBlockBytes());
}

TEST(RecycledBlocks, SmallBlocksAreFreedAndTheKeptBytesStayBounded)
{
    FreeRecycledBlocks();
    GiveBackRecycledBlock(nullptr);
    GiveBackRecycledBlock(TakeRecycledBlock(16 * kKB));
    EXPECT_EQ(0u, RecycledBlockBytes());
    std::vector<void*> blocks;
    for (int i = 0; i < 20; ++i)
        blocks.push_back(TakeRecycledBlock(8 * kKB * kKB));
    for (void* b : blocks) {
        ASSERT_NE(nullptr, b);
        GiveBackRecycledBlock(b);
    }
    EXPECT_LE(RecycledBlockBytes(), 48 * kKB * kKB);
    EXPECT_GE(RecycledBlockBytes(), 40 * kKB * kKB);
    FreeRecycledBlocks();
}

TEST(RecycledBlocks, TakesAreCountedAllocationsThatCanFail)
{
    FreeRecycledBlocks();
    GiveBackRecycledBlock(TakeRecycledBlock(100 * kKB));
    {
        FailingAllocation fail(0);
        EXPECT_EQ(nullptr, TakeRecycledBlock(100 * kKB));
    }
    EXPECT_EQ(nullptr, TakeRecycledArray<uint64_t>(-1));
    EXPECT_EQ(nullptr, TakeRecycledArray<uint64_t>(int64_t(1) << 62, 4));
    FreeRecycledBlocks();
}

// Every ripple case renders the same bytes whatever its kept blocks held: the tables are filled
// wherever they are read.
TEST(RecycledBlocks, RippleFramesDoNotDependOnWhatKeptBlocksHeld)
{
    const struct {
        float stretch, angle, angular;
        uint8_t quality, twirl;
        int32_t level;
    } cases[] = {{1.0f, 0, 0, 2, 0, 0},      {1.0f, 0, 0.02f, 2, 1, 400}, {1.8f, 90, 0.01f, 2, 2, 300},
                 {2.5f, 30, 0.02f, 2, 3, 300}, {1.0f, 0, 0, 1, 0, 200},     {2.0f, 60, 0, 1, 0, 300}};
    auto source = effect_test::RandomWorld(260, 190, 17);
    for (const auto& c : cases) {
        auto render = [&]() {
            RippleParams p;
            p.stretch = c.stretch;
            p.angle = c.angle;
            p.angularHeight = c.angular;
            p.twirl = c.twirl;
            p.lightLevel = c.level;
            p.centerX = 0.4f;
            p.radius = 0.6f;
            // Draft cases unpinned: the pinned border takes no cell's value.
            p.pinMode = c.quality == 2 ? 1 : 0;
            TestHost host;
            auto target = effect_test::CopyOf(*source);
            RenderRippleFilter(&host, source.get(), target.get(), &p, c.quality, 0);
            return target;
        };
        pixworld_test::PoisonKeptBlocks(0x00);
        const auto zeroed = render();
        pixworld_test::PoisonKeptBlocks(0xA5);
        const auto poisoned = render();
        EXPECT_TRUE(pixworld_test::SamePixels(*zeroed, *poisoned)) << c.stretch << " " << c.angle;
        EXPECT_FALSE(pixworld_test::SamePixels(*source, *zeroed)) << c.stretch << " " << c.angle;
    }
    FreeRecycledBlocks();
}
