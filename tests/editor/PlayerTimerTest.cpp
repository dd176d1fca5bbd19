/*
 * Checks the two ways playback picks a frame: by the clock and by single steps. CPlayerTimer turns
 * the time since Start into a frame number, or -1 when there is none to show; its tests set a fake
 * tick counter by hand, so no real time passes. PlaybackStartPosition and NextPlaybackStep use no
 * clock: the first gives a position to start from, and each step gives the position and direction
 * for the next.
 */
#include "editor/player/CPlayerTimer.h"
#include "editor/player/PlaybackOrder.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// Milliseconds. Tests set it before Start and again before they ask for a frame.
uint32_t g_now = 0;
uint32_t FakeTicks() { return g_now; }

struct ClockFixture : ::testing::Test {
    // Read while the fixture is constructed, before SetUp replaces the source, so TearDown can put
    // the real clock back.
    CPlayerTimer::TickSource saved = CPlayerTimer::tickSource;
    void SetUp() override { CPlayerTimer::tickSource = FakeTicks; }
    void TearDown() override { CPlayerTimer::tickSource = saved; }
};

// Frames seen at the middle of each 100 ms period of a 10 fps run started at tick base.
std::vector<int32_t> Sampled(CPlayerTimer& timer, uint32_t base, int periods)
{
    std::vector<int32_t> frames;
    for (int k = 0; k < periods; ++k) {
        // The middle of a period keeps rounding at its edges out of the result: with base 5000,
        // period 3 is sampled at 5350.
        g_now = base + static_cast<uint32_t>(k) * 100u + 50u;
        frames.push_back(timer.CurrentFrame());
    }
    return frames;
}

TEST_F(ClockFixture, ModesPickTheFrameDueByTheClock)
{
    struct Case {
        uint8_t mode;
        int32_t first;
        std::vector<int32_t> expected;
    };
    // By the clock, ping-pong holds each end for two periods, so four frames repeat after eight: 0
    // 1 2 3 3 2 1 0. The first frame is added to the result, which turns the same run into 20 to
    // 23.
    const Case cases[] = {
        {CPlayerTimer::kPingPong, 0, {0, 1, 2, 3, 3, 2, 1, 0, 0, 1}},
        {CPlayerTimer::kLoop, 0, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1}},
        {CPlayerTimer::kPlayOnce, 0, {0, 1, 2, 3, -1, -1, -1, -1, -1, -1}},
        {7, 0, {0, 1, 2, 3, -1, -1, -1, -1, -1, -1}},  // unknown modes play once
        {CPlayerTimer::kPingPong, 20, {20, 21, 22, 23, 23, 22, 21, 20, 20, 21}},
    };
    for (const Case& c : cases) {
        CPlayerTimer timer;
        g_now = 5000;
        timer.Start(4, c.first, 10.0f, c.mode);
        EXPECT_EQ(Sampled(timer, 5000, 10), c.expected) << "mode " << int(c.mode) << " first " << c.first;
    }
}

// Four frames at 10 fps last 400 ms. At 399 ms the last frame is still due; at 400 the run is
// over.
TEST_F(ClockFixture, PlayOnceEndsExactlyAfterCountPeriods)
{
    CPlayerTimer timer;
    g_now = 1000;
    timer.Start(4, 0, 10.0f, CPlayerTimer::kPlayOnce);
    g_now = 1399;
    EXPECT_EQ(timer.CurrentFrame(), 3);
    g_now = 1400;
    EXPECT_EQ(timer.CurrentFrame(), -1);
}

TEST_F(ClockFixture, TimerThatCannotRunGivesNoFrame)
{
    struct Case {
        uint32_t count;
        float rate;
    };
    // A zero or negative rate or an empty range must leave the timer stopped, even in loop mode.
    // The stored rate is not negative either way.
    const Case cases[] = {{4, 0.0f}, {4, -30.0f}, {0, 30.0f}};
    for (const Case& c : cases) {
        CPlayerTimer timer;
        g_now = 10;
        timer.Start(c.count, 0, c.rate, CPlayerTimer::kLoop);
        EXPECT_FALSE(timer.running);
        EXPECT_GE(timer.rate, 0.0f);
        EXPECT_EQ(timer.CurrentFrame(), -1) << c.count << " frames at " << c.rate;
    }
    CPlayerTimer stopped;
    stopped.Start(4, 0, 10.0f, CPlayerTimer::kLoop);
    stopped.Stop();
    EXPECT_EQ(stopped.CurrentFrame(), -1);
}

TEST_F(ClockFixture, NewTimerDefaultsAndNtscRateTruncates)
{
    CPlayerTimer timer;
    EXPECT_EQ(timer.frameCount, 0u);
    EXPECT_EQ(timer.mode, CPlayerTimer::kLoop);
    EXPECT_FALSE(timer.running);
    EXPECT_EQ(timer.CurrentFrame(), -1);

    // 29.97 fps: frame 1 is due at 33.37 ms, frame 30 at 1001.001 ms, so 1002 ms.
    g_now = 0;
    timer.Start(100, 0, 29.97f, CPlayerTimer::kLoop);
    // The product is cut off, not rounded: 1001 ms times 29.97 fps is 29.99997 frames, which still
    // gives 29.
    const struct { uint32_t ms; int32_t frame; } samples[] = {{33, 0}, {34, 1}, {1000, 29}, {1001, 29}, {1002, 30}};
    for (const auto& s : samples) {
        g_now = s.ms;
        EXPECT_EQ(timer.CurrentFrame(), s.frame) << s.ms << " ms";
    }
}

TEST_F(ClockFixture, TickCounterWrapDoesNotEndTheRun)
{
    CPlayerTimer timer;
    // The unsigned difference 150 - 0xFFFFFF9C wraps round to 250, so frame 2 is due. Comparing
    // the two readings by size would put the present before the start.
    g_now = 0xFFFFFF9Cu;  // 100 ms before the counter wraps
    timer.Start(4, 0, 10.0f, CPlayerTimer::kPlayOnce);
    g_now = 150;  // 250 ms later
    EXPECT_EQ(timer.CurrentFrame(), 2);
}

std::vector<int32_t> Played(int32_t start, int32_t lastFrame, uint8_t mode, int steps)
{
    std::vector<int32_t> shown;
    int32_t position = PlaybackStartPosition(start, lastFrame);
    // Playback sets out forwards. The direction is carried from step to step because ping-pong
    // turns it round at the ends.
    int32_t direction = 1;
    for (int i = 0; i < steps; ++i) {
        const PlaybackStep step = NextPlaybackStep(position, direction, lastFrame, mode);
        if (step.stop) {
            // A stop is noted as -1 and ends the list early, so it can be shorter than steps.
            shown.push_back(-1);
            break;
        }
        position = step.position;
        direction = step.direction;
        shown.push_back(position);
    }
    return shown;
}

TEST(PlaybackOrder, FramesShownFromEachStart)
{
    struct Case {
        int32_t start, lastFrame;
        uint8_t mode;
        int steps;
        std::vector<int32_t> expected;
    };
    // Stepping shows a ping-pong end once, unlike the timer, which holds it for two periods. A
    // start on the last frame acts like a start on 0, so frame 1 comes first.
    const Case cases[] = {
        {0, 3, 1, 7, {1, 2, 3, 2, 1, 0, 1}},  // each end once per pass
        {5, 10, 1, 1, {6}},
        {3, 3, 1, 2, {1, 2}},  // the last frame goes on from the beginning
        {0, 3, 2, 6, {1, 2, 3, 0, 1, 2}},
        {1, 3, 0, 4, {2, 3, -1}},  // play once stops after the last frame
        {2, 3, 9, 3, {3, 3, 3}},   // an unknown mode holds at the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(Played(c.start, c.lastFrame, c.mode, c.steps), c.expected)
            << "from " << c.start << " of " << c.lastFrame << " mode " << int(c.mode);
}

}  // namespace
