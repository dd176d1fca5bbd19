#include "editor/player/FrameRateCounter.h"
#include <gtest/gtest.h>

namespace {

TEST(FrameRateCounter, RateChangesOnTheFifteenthFrame)
{
    FrameRateCounter counter;
    counter.Start(1000);
    float rate = -1.0f;
    for (int frame = 1; frame <= 14; ++frame)
        EXPECT_FALSE(counter.FramePlayed(1000 + frame * 40, rate)) << frame;
    EXPECT_EQ(rate, -1.0f);
    ASSERT_TRUE(counter.FramePlayed(1600, rate));
    EXPECT_FLOAT_EQ(rate, 25.0f);  // 15 frames in 600 ms
    // The next run counts from the 15th frame's tick.
    for (int frame = 1; frame <= 14; ++frame)
        EXPECT_FALSE(counter.FramePlayed(1600 + frame * 10, rate));
    ASSERT_TRUE(counter.FramePlayed(2080, rate));
    EXPECT_FLOAT_EQ(rate, 31.25f);  // 15 frames in 480 ms
}

TEST(FrameRateCounter, NoRateFromAZeroTickDifference)
{
    FrameRateCounter counter;
    counter.Start(500);
    float rate = 12.5f;
    for (int frame = 1; frame <= 20; ++frame)
        EXPECT_FALSE(counter.FramePlayed(500, rate)) << frame;
    EXPECT_EQ(rate, 12.5f);
    // Once the clock moves, the frames counted meanwhile all count.
    ASSERT_TRUE(counter.FramePlayed(1500, rate));
    EXPECT_FLOAT_EQ(rate, 21.0f);
}

}  // namespace
