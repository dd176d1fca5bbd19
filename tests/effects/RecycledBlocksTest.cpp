// A ripple frame's bytes do not depend on what the kept table blocks held before.
#include "effects/ripple/CircularRippleCells.h"
#include "effects/ripple/RenderRippleFilter.h"
#include "effects/ripple/RippleParams.h"
#include "imaging/RecycledBlocks.h"
#include "tests/effects/EffectTestSupport.h"
#include "tests/support/PixWorldHelpers.h"
#include "tests/support/PoisonedKeptBlocks.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <vector>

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
            // Cells kept from the render before would hide the poisoned blocks.
            CircularRippleCells::Forget();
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
