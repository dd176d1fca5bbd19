// The timeline's time scale: conversions between frames, fractions and pixel positions, and the
// scales offered by the zoom controls and the resolution menu.
#include "editor/curves/CTickCounter.h"
#include "tests/editor/EditorFixture.h"

namespace {

class TickCounterTest : public EditorFixture {
protected:
    // Each call destroys the counter made before, so a reference from an earlier call must not be
    // used after the next one. The constructor takes no duration, which is why the frame count
    // goes to the host first.
    CTickCounter& Counter(int32_t duration, float p)
    {
        host.SetFrameCountForTest(duration);
        counter.reset(new CTickCounter(document.get(), p));
        return *counter;
    }
    std::unique_ptr<CTickCounter> counter;
};

TEST_F(TickCounterTest, NullDocumentThrows)
{
    try {
        CTickCounter bad(nullptr, 1.0f);
        FAIL();
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), int32_t('nilP'));
    }
}

TEST_F(TickCounterTest, FramesToPositions)
{
    struct Case {
        int32_t duration;
        float p;
        uint32_t frame;
        int16_t x;
    };
    // The positions follow 8 + round(frame x p), with the frame held at D. At 16 pixels a frame,
    // frame 1 gives 8 + 16 = 24, and frame 150 counts as 100: 8 + 1600 = 1608.
    const Case cases[] = {
        {100, 16.0f, 0, 8}, {100, 16.0f, 1, 24}, {100, 16.0f, 100, 1608}, {100, 16.0f, 150, 1608},
        // 0.4 rounds down to 0, 0.8 up to 1, 2.0 stays 2.
        {100, 0.4f, 1, 8}, {100, 0.4f, 2, 9}, {100, 0.4f, 5, 10},
        // Frames far past the end (as unsigned) clamp to D.
        {100, 1.0f, uint32_t(-1), 108},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Counter(c.duration, c.p).FrameToPosition(c.frame), c.x)
            << "D " << c.duration << " p " << c.p << " frame " << c.frame;
    // The extent is the width with 8 pixels on either side: 1600 + 16.
    EXPECT_EQ(Counter(100, 16.0f).GetTimelineExtent(), 1616);
    EXPECT_FLOAT_EQ(Counter(100, 16.0f).GetTimelineWidth(), 1600.0f);
}

TEST_F(TickCounterTest, FractionsToPositions)
{
    // 25 x 0.5 = 12.5 goes away from zero to 13: 8 + 13 x 2.
    EXPECT_EQ(Counter(25, 2.0f).FractionToPosition(0.5f), 8 + 26);
    EXPECT_EQ(Counter(100, 1.0f).FractionToPosition(0.0f), 8);
    EXPECT_EQ(Counter(100, 1.0f).FractionToPosition(1.0f), 108);
    // A fraction whose nearest frame is negative lands on frame D.
    EXPECT_EQ(Counter(100, 1.0f).FractionToPosition(-0.5f), 108);
}

TEST_F(TickCounterTest, PositionsToFrames)
{
    CTickCounter& c = Counter(100, 4.0f);
    // x = 10 is exactly half a frame past frame 0 and stays there.
    const int32_t xs[] = {8, 10, 11, 3, 12, 414, 5000};
    // At 4 pixels a frame, x = 11 is 3/4 of a frame and rounds up to 1. The 3 lies left of the
    // margin and gives 0; 414 would be frame 101.5 and is held at 100.
    const int32_t frames[] = {0, 0, 1, 0, 1, 100, 100};
    for (size_t i = 0; i < sizeof xs / sizeof xs[0]; ++i)
        EXPECT_EQ(c.PositionToFrame(xs[i]), frames[i]) << "x " << xs[i];
    EXPECT_FLOAT_EQ(c.PositionToFraction(8), 0.0f);
    EXPECT_FLOAT_EQ(c.PositionToFraction(-100), 0.0f);
    EXPECT_FLOAT_EQ(c.PositionToFraction(5000), 1.0f);
    EXPECT_FLOAT_EQ(c.PositionToFraction(8 + 4 * 25), 0.25f);
}

TEST_F(TickCounterTest, ZoomLimitsAndFit)
{
    // These values fit 300 / D with a floor of 16: 300 / 18 = 16.67, but 300 / 19 = 15.79 gives
    // 16.
    EXPECT_FLOAT_EQ(Counter(10, 1.0f).GetMaxPixelsPerFrame(), 30.0f);
    EXPECT_NEAR(Counter(18, 1.0f).GetMaxPixelsPerFrame(), 16.67f, 0.005f);
    EXPECT_FLOAT_EQ(Counter(19, 1.0f).GetMaxPixelsPerFrame(), 16.0f);
    EXPECT_FLOAT_EQ(Counter(100, 1.0f).GetMaxPixelsPerFrame(), 16.0f);
    // The margins come off first: (789 - 16) / 100 = 7.73.
    EXPECT_NEAR(Counter(100, 1.0f).GetFitPixelsPerFrame(789), 7.73f, 0.0001f);

    // At 16 px a frame 3000 frames would be 48000 px wide and wrap as 16-bit positions.
    CTickCounter& c = Counter(3000, 1.0f);
    const float max = c.GetMaxPixelsPerFrame();
    EXPECT_LT(max, 16.0f);
    c.SetPixelsPerFrame(max);
    // The width is held just under 16368, about 5.456 pixels a frame for 3000 frames.
    EXPECT_LE(c.GetTimelineWidth(), 16368.0f);
    EXPECT_GE(c.GetTimelineWidth(), 16367.0f);
    EXPECT_LE(c.GetTimelineExtent(), 16368 + 16);
    EXPECT_EQ(c.FrameToPosition(3000), int16_t(c.GetTimelineExtent() - 8));
    // A wrapped position would be negative: 48008 as a 16-bit value is -17528.
    EXPECT_GT(c.FrameToPosition(3000), 0);
}

TEST_F(TickCounterTest, ResolutionMenuScales)
{
    EXPECT_FLOAT_EQ(CTickCounter::PixelsPerFrameForCommand(3400, 25.0f), 16.0f);
    EXPECT_FLOAT_EQ(CTickCounter::PixelsPerFrameForCommand(3404, 25.0f), 1.0f);
    EXPECT_FLOAT_EQ(CTickCounter::PixelsPerFrameForCommand(3405, 25.0f), 0.6f);
    // From 3405 the scale depends on the frame rate: 15 pixels a second is 15 / 25 = 0.6 or 15 /
    // 30 = 0.5 a frame.
    EXPECT_FLOAT_EQ(CTickCounter::PixelsPerFrameForCommand(3405, 30.0f), 0.5f);
    EXPECT_FLOAT_EQ(CTickCounter::PixelsPerFrameForCommand(3408, 30.0f), 0.025f);
    // The commands just outside 3400 to 3408 throw, with the command itself as the error code.
    for (int32_t command : {3399, 3409}) {
        try {
            CTickCounter::PixelsPerFrameForCommand(command, 30.0f);
            ADD_FAILURE() << command;
        } catch (const LException& e) {
            EXPECT_EQ(e.GetErrorCode(), command);
        }
    }
}

TEST_F(TickCounterTest, CurrentFrameGoesThroughTheDocument)
{
    CTickCounter& c = Counter(100, 1.0f);
    host.SetCurrentFrameForTest(4);
    // Drops the messages noted so far, so that the counts below cover one call each.
    spy.Take();
    c.SetCurrentFrame(9, false);
    EXPECT_EQ(host.GetCurrentFrame(), 9);
    EXPECT_EQ(spy.CountOf(msg_CurrentFrameChanged), 1);
    EXPECT_EQ(c.GetPreviousFrame(), 4);
    spy.Take();
    // Setting the frame that is already current sends no message.
    c.SetCurrentFrame(9, false);
    EXPECT_EQ(spy.CountOf(msg_CurrentFrameChanged), 0);
}

}  // namespace
