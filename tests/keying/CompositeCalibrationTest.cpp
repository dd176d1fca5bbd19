// Calibrations of the compositing effect from samples, on the tables of a default pre-pass
// (blue backing (50, 100, 200), matte level 95).
#include "keying/composite/CompositeCalibration.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace keying::composite;

namespace {

struct Calibrated {
    CntrlRecord record;
    CompositeKeyer keyer;
    Calibrated()
    {
        std::memset(&record, 0, sizeof record);
        CompositeSetDefaults(record);
        keyer.PrePass(record, true, 320);
        CompositeLoadGlobals();
    }
    bool Unchanged()
    {
        CntrlRecord defaults = record;
        CompositeSetDefaults(defaults);
        return std::memcmp(&defaults, &record, sizeof record) == 0;
    }
};

}  // namespace

TEST(CompositeCalibration, BlackMatteNeedsTheBackingChannelAboveTheOthers)
{
    Calibrated c;
    CompositeBlackMatte(c.record, c.keyer, 100, 120, 90);  // S 90 <= K 120
    EXPECT_TRUE(c.Unchanged());
    // A bright sample (red 150 > 125): f = 255 / K(150, 130) = 1.7; the reset dark sample gives
    // gloss 0.
    CompositeBlackMatte(c.record, c.keyer, 150, 130, 255);
    EXPECT_EQ(c.record.matteDensity, 255.0f / 150.0f);
    EXPECT_EQ(c.record.blackGloss, 0.0f);
}

TEST(CompositeCalibration, BlackMatteTakesADarkSampleWhoseOtherChannelsAreZero)
{
    // A dark sample (0, 0, 40) on the blue backing: K(0, 0) = 0. It becomes the dark sample and
    // f = 1; with the reset bright sample (K = 255) the 25 rounds settle at gloss =
    // 40 - trunc(1 x 0) = 40 and f = (255 - 40) / 255, raised to 1.
    Calibrated c;
    ASSERT_EQ(c.keyer.DA(0), 0);
    ASSERT_EQ(c.keyer.DB(0), 0);
    CompositeBlackMatte(c.record, c.keyer, 0, 0, 40);
    EXPECT_EQ(c.record.blackGloss, 40.0f);
    EXPECT_EQ(c.record.matteDensity, 1.0f);
}

TEST(CompositeCalibration, WhiteMatteFromTheSamplesRawMatte)
{
    struct Case {
        int r, g, b;
        float cleanUp;
    };
    // raw 3 or less gives 3.0; raw 50 gives (95/47 - 1) / 3.
    const Case cases[] = {{200, 180, 150, 3.0f}, {50, 100, 103, 3.0f}, {50, 100, 150, (95.0f / 47.0f - 1) / 3}};
    for (const Case& k : cases) {
        Calibrated c;
        c.record.cleanUpBalance = 10;
        CompositeWhiteMatte(c.record, c.keyer, k.r, k.g, k.b);
        EXPECT_NEAR(c.record.cleanUp, k.cleanUp, 1e-6) << k.b;
        EXPECT_EQ(c.record.cleanUpBalance, 50.0f);
    }
}

TEST(CompositeCalibration, BlackMatchStopsAtFiftyBelow)
{
    // Foreground black 100, background black 20: 80 apart, the offset is held at -50.
    Calibrated c;
    const int16_t fg[3] = {100, 100, 100}, bg[3] = {20, 20, 20};
    ASSERT_TRUE(MatchColours(c.record, c.keyer, true, kMatchBlacks, fg, bg));
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_EQ(c.record.fgBlack[ch], -50.0f) << ch;
    EXPECT_EQ(c.record.fgLevel[0], 1.0f);
}

TEST(CompositeCalibration, ZeroSampleComponentChangesNothing)
{
    Calibrated c;
    const int16_t fg[3] = {200, 200, 200}, bg[3] = {0, 100, 100};
    EXPECT_FALSE(MatchColours(c.record, c.keyer, true, kMatchLevels, fg, bg));
    EXPECT_TRUE(c.Unchanged());
}
