// The colour and tone filters rendered on the effect's frame: worked values from their tables and
// conversions, neutral settings, the channel choices, mix, aborts, damaged settings and buffers
// that cannot be had.
#include "filters/color/ColorBalanceFilter.h"
#include "filters/color/HSLRender.h"
#include "filters/color/InvertFilter.h"
#include "imaging/PixelChooser.h"
#include "tests/filters/FilterTestSupport.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/ChooserSettings.h"
#include "tests/support/GuardedMemory.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <map>

namespace {

// AddFilter takes these numbers to pick the filter under test. The byte type matches the number
// parameter of Render and the number field of Case, so the enumerators can be listed in braces
// without a narrowing error.
enum : uint8_t {
    kColorCorrection = 8,
    kInvert = 9,
    kBrightContrast = 10,
    kColorBalance = 11,
    kTint = 12,
    kTritone = 13,
    kLevels = 14,
    kHSL = 15,
    kShiftChannels = 16,
};

uint32_t Grey(uint32_t v, uint32_t alpha = 255)
{
    return Px(v, v, v, alpha);
}

// The slow wrap the conversion must match: 360 added or taken away one turn at a time in floats.
float WrappedBySteps(float hue)
{
    // Call it only with finite hues of moderate size. An infinite hue, or one so large that 360 is
    // lost in rounding, would never leave the loop, which is why the huge values in the test below
    // are not passed through here.
    while (hue < 0.0f)
        hue = hue + 360.0f;
    // This loop has to come second. Adding a turn to a tiny negative hue such as -1e-10 rounds to
    // exactly 360, and only this loop brings that down to 0.
    while (hue >= 360.0f)
        hue = hue - 360.0f;
    return hue;
}

}  // namespace

class ColorFiltersTest : public FilterFixture {
protected:
    // One row of the worked-value table. Settings are whole numbers inserted straight into the
    // filter's parameters by id, params are floats given through SetParam, and an id left out
    // keeps what AddFilter set up. The in and out rows run in parallel, pixel by pixel, so they
    // must have the same length.
    struct Case {
        const char* what;
        uint8_t number;
        std::map<uint32_t, int32_t> settings;
        std::map<int32_t, float> params;
        std::vector<uint32_t> in;
        std::vector<uint32_t> out;
    };

    // Renders the filter over one row of the given pixels and answers the row.
    std::vector<uint32_t> Render(uint8_t number, const std::map<uint32_t, int32_t>& settings,
                                 const std::map<int32_t, float>& params, const std::vector<uint32_t>& in)
    {
        // Settings and params both have to be in place before Render runs, because nothing is
        // applied afterwards. The filter works on the fixture's frame, so the row is read back
        // from there and not from the track.
        FilterTrack* track = AddFilter(number);
        for (const auto& s : settings)
            track->GetFilter()->GetParams().Insert(s.first, s.second);
        for (const auto& p : params)
            SetParam(track, p.first, p.second);
        SetFrameRow(in);
        track->GetFilter()->Render();
        // Each call takes its own track out again, so repeated calls in one test do not stack
        // filters on each other. It is removed by position, which relies on the added track
        // sitting at 1, and the track pointer must not be used after this line.
        List().RemoveTrack(1);
        std::vector<uint32_t> out;
        for (int x = 0; x < int(in.size()); ++x)
            out.push_back(At(x));
        return out;
    }
};

TEST_F(ColorFiltersTest, HueToChannelWrapsAnyHueAsTurnByTurnWould)
{
    // With bounds 0 and 255 the channel climbs over 0 to 60 degrees, stays full to 180, falls
    // until 240 and is 0 from there on. Hue 30 gives 255 x 30 / 60 = 127.5, cut to 127, and 210
    // gives the same on the way down. The last three are -30, 99 turns plus 30 and -50 turns minus
    // 30, which land on 330, 30 and 330.
    const struct {
        float hue;
        int level;
    } cases[] = {{30, 127}, {90, 255}, {210, 127}, {300, 0}, {-30, 0}, {360 * 99 + 30.0f, 127}, {-360 * 50 - 30.0f, 0}};
    for (const auto& c : cases) {
        // Starts at 1, a level none of the cases expects, so a conversion that wrote nothing would
        // fail.
        uint8_t out = 1;
        HueToChannel(&out, 0, 255, c.hue);
        EXPECT_EQ(out, c.level) << c.hue;
    }
    // Bit for bit what the turns give, over the dial's whole range and at awkward values.
    for (float hue = -36000.0f; hue <= 36000.0f; hue += 0.37f) {
        for (float m2 : {255.0f, 100.25f}) {
            uint8_t expected, got;
            const float w = WrappedBySteps(hue);
            HueToChannel(&expected, 10.5f, m2, w);
            HueToChannel(&got, 10.5f, m2, hue);
            // An assertion that ends the test at the first mismatch, since the two loops make
            // close to 390,000 comparisons and one wrong step could otherwise report a failure for
            // a large share of them.
            ASSERT_EQ(got, expected) << hue;
        }
    }
    // Values at the seams of the wrap: -1e-10 rounds up to a full 360 when a turn is added, -0.0
    // is not below 0 and so is not moved, the 359.99997 pair sits one float step from a full turn,
    // and the rest are whole turns that must land on 0.
    for (float hue : {-1e-10f, -0.0f, 359.99997f, -359.99997f, -36000.0f, 36000.0f, -720.0f}) {
        uint8_t expected, got;
        HueToChannel(&expected, 3.0f, 200.0f, WrappedBySteps(hue));
        HueToChannel(&got, 3.0f, 200.0f, hue);
        EXPECT_EQ(got, expected) << hue;
    }
    // Huge and non-finite hues end at once with a defined level.
    const auto start = std::chrono::steady_clock::now();
    // For 1e30 a turn is far smaller than one rounding step, so subtracting 360 changes nothing.
    // An infinity never shrinks either, and NaN fails every comparison. The non-finite hues are
    // expected to give the lower bound, 20.
    for (float hue : {1e30f, -1e30f, INFINITY, -INFINITY, NAN}) {
        uint8_t out = 1;
        HueToChannel(&out, 20.0f, 200.0f, hue);
        if (std::isfinite(hue))
            EXPECT_EQ(out, HueToChannel(&out, 20.0f, 200.0f, std::fmod(hue, 360.0f) + (hue < 0 ? 360.0f : 0.0f)));
        else
            EXPECT_EQ(out, 20);
    }
    // The clock starts right before the five conversions, so the limit covers them alone and not
    // the long sweep above. A steady clock is used because a change of the system time cannot move
    // it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(ColorFiltersTest, WorkedValues)
{
    // How fractions are dropped differs between filters, so expected values cannot be carried over
    // from one to another. Color Correction 16 to 235 takes 128 to 16 + 128 x 219 / 255 = 125.9,
    // rounded to 126, while HSL saturation -100 takes (200 + 51) / 2 = 125.5 down to 125. Contrast
    // 99 has slope 100 around 128, so 127 gives 28 and 126 is held at 0. Levels on alpha with mix
    // 50 inverts 40 to 215 and goes half way: 40 + (175 x 128 >> 8) = 127.
    const std::vector<Case> cases = {
        {"HSL with no shift truncates on the way back", kHSL, {}, {},
         {Px(0, 7, 66), Grey(100), Px(255, 0, 0), Px(255, 255, 255, 9)},
         {Px(0, 6, 66), Grey(100), Px(255, 0, 0), Px(255, 255, 255, 9)}},
        {"HSL hue 120 and yellow", kHSL, {}, {{132, 120}}, {Px(255, 0, 0), Px(255, 255, 0)},
         {Px(0, 255, 0), Px(0, 255, 255)}},
        {"HSL saturation -100 greys, lightness +100 whitens", kHSL, {}, {{133, -100}},
         {Px(200, 100, 51, 7)}, {Px(125, 125, 125, 7)}},
        {"HSL mix 50", kHSL, {}, {{134, -100}, {116, 50}}, {Grey(100)}, {Grey(50)}},
        {"Invert RGB and RGBA", kInvert, {{10002, 0}}, {}, {Px(30, 20, 10, 40)}, {Px(225, 235, 245, 40)}},
        {"Invert RGBA", kInvert, {{10002, 1}}, {}, {Px(30, 20, 10, 40)}, {Px(225, 235, 245, 215)}},
        {"Invert Luminance", kInvert, {{10002, 9}}, {},
         {Grey(100), Px(255, 0, 0), Grey(0), Grey(255)},
         {Px(154, 155, 154), Px(255, 102, 101), Grey(255), Grey(0)}},
        {"Invert Hue", kInvert, {{10002, 10}}, {}, {Px(255, 0, 0), Px(0, 255, 0)}, {Px(255, 0, 0), Px(0, 0, 255)}},
        {"Invert Saturation", kInvert, {{10002, 11}}, {}, {Grey(100), Px(255, 0, 0)}, {Px(200, 0, 0), Grey(127)}},
        {"Invert Lightness", kInvert, {{10002, 12}}, {}, {Grey(0), Grey(100)}, {Grey(255), Grey(155)}},
        {"Color Correction output 16 to 235", kColorCorrection, {}, {{130, 16}, {131, 235}},
         {Grey(0, 3), Grey(1), Grey(128), Grey(255)}, {Grey(16, 3), Grey(17), Grey(126), Grey(235)}},
        {"Color Correction inverted output", kColorCorrection, {}, {{130, 255}, {131, 0}},
         {Grey(0), Grey(128), Grey(255)}, {Grey(255), Grey(127), Grey(0)}},
        {"Color Correction contrast 100 thresholds", kColorCorrection, {}, {{118, 100}, {130, 16}, {131, 235}},
         {Grey(127), Grey(128)}, {Grey(16), Grey(235)}},
        {"Color Correction hue 120", kColorCorrection, {}, {{132, 120}}, {Px(255, 0, 0)}, {Px(0, 255, 0)}},
        {"Bright/Contrast contrast 99", kBrightContrast, {}, {{118, 99}},
         {Grey(126), Grey(127), Grey(128), Grey(129), Grey(130)},
         {Grey(0), Grey(28), Grey(128), Grey(228), Grey(255)}},
        {"Bright/Contrast brightness 100 (contrast 0 used as 0.01)", kBrightContrast, {}, {{117, 100}},
         {Grey(0), Grey(1), Grey(2)}, {Grey(0), Grey(198), Grey(255)}},
        {"Bright/Contrast brightness -100", kBrightContrast, {}, {{117, -100}},
         {Grey(100), Grey(101), Grey(255)}, {Grey(0), Grey(1), Grey(1)}},
        {"Bright/Contrast contrast -100", kBrightContrast, {}, {{118, -100}}, {Grey(3), Grey(250)},
         {Grey(128), Grey(128)}},
        {"Levels gamma 200", kLevels, {}, {{129, 200}}, {Grey(1), Grey(64), Grey(0), Grey(255)},
         {Grey(16), Grey(128), Grey(0), Grey(255)}},
        {"Levels gamma 1", kLevels, {}, {{129, 1}}, {Grey(239), Grey(240), Grey(250), Grey(254)},
         {Grey(0), Grey(1), Grey(35), Grey(172)}},
        {"Levels input black above white", kLevels, {}, {{127, 200}, {128, 100}}, {Grey(200), Grey(201)},
         {Grey(0), Grey(255)}},
        {"Levels on red only", kLevels, {{10002, 1}}, {{130, 255}, {131, 0}}, {Px(10, 20, 30, 40)},
         {Px(245, 20, 30, 40)}},
        {"Levels on alpha only with mix 50", kLevels, {{10002, 8}}, {{130, 255}, {131, 0}, {116, 50}},
         {Px(10, 20, 30, 40)}, {Px(10, 20, 30, 127)}},
        {"Levels difference with the defaults", kLevels, {{10002, 7}}, {}, {Px(10, 20, 30, 40)}, {Px(0, 0, 0, 40)}},
        {"Color Balance positive red 85", kColorBalance, {}, {{119, 85}},
         {Px(100, 9, 9), Px(127, 9, 9), Px(128, 9, 9)}, {Px(200, 9, 9), Px(254, 9, 9), Px(255, 9, 9)}},
        {"Color Balance positive red -255", kColorBalance, {}, {{119, -255}},
         {Px(255, 1, 1), Px(128, 1, 1), Px(8, 1, 1)}, {Px(32, 1, 1), Px(16, 1, 1), Px(1, 1, 1)}},
        {"Color Balance negative red 255", kColorBalance, {{10002, 1}}, {{119, 255}},
         {Px(0, 0, 0), Px(128, 0, 0), Px(255, 0, 0)}, {Px(223, 0, 0), Px(239, 0, 0), Px(255, 0, 0)}},
        {"Color Balance negative red -255", kColorBalance, {{10002, 1}}, {{119, -255}},
         {Px(254, 0, 0), Px(224, 0, 0), Px(223, 0, 0)}, {Px(247, 0, 0), Px(7, 0, 0), Px(0, 0, 0)}},
        {"Color Balance linear", kColorBalance, {{10002, 2}}, {{119, 50}, {121, -50.7f}},
         {Px(220, 7, 100), Px(100, 7, 30)}, {Px(255, 7, 50), Px(150, 7, 0)}},
        {"Tint defaults", kTint, {}, {}, {Grey(255), Grey(128)}, {Grey(254), Grey(127)}},
        {"Tint luma inverse", kTint, {{10004, 4}}, {}, {Grey(0, 3), Grey(255)}, {Grey(254, 3), Grey(0)}},
        {"Tritone defaults", kTritone, {}, {}, {Grey(64), Grey(128), Grey(255), Grey(0)},
         {Px(28, 57, 74), Px(57, 115, 148), Px(253, 253, 254), Grey(0)}},
        {"Tritone midpoint 0", kTritone, {}, {{126, 0}}, {Grey(1), Grey(255)}, {Px(57, 115, 148), Grey(254)}},
        {"Shift Channels luma inverse", kShiftChannels, {{10002, 10}}, {}, {Px(255, 0, 0), Grey(255)},
         {Px(179, 0, 0), Px(0, 255, 255)}},
        {"Shift Channels red and blue swapped", kShiftChannels, {{10002, 2}, {10004, 0}}, {},
         {Px(1, 2, 3, 4)}, {Px(3, 2, 1, 4)}},
        {"Shift Channels alpha from luminance and red fold", kShiftChannels, {{10002, 11}, {10005, 4}}, {},
         {Px(127, 0, 0, 9), Px(128, 0, 0, 9), Px(255, 0, 0, 9)}, {Px(254, 0, 0, 38), Px(254, 0, 0, 38), Px(0, 0, 0, 76)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Render(c.number, c.settings, c.params, c.in), c.out);
    }
}

TEST_F(ColorFiltersTest, TableEntriesWorkedByHand)
{
    // Every entry of the tables, rendered as greys 0..255.
    std::vector<uint32_t> greys;
    // Pixel x of the row has the grey value x, so the index into a rendered row is also the table
    // entry being checked.
    for (uint32_t v = 0; v < 256; ++v)
        greys.push_back(Grey(v));
    // Returns a signed int so that it compares directly with the int expressions below. Only red
    // is looked at, so these checks say nothing about green and blue.
    const auto red = [](const std::vector<uint32_t>& row, int i) { return int((row[size_t(i)] >> 16) & 255); };

    // Tint, Loops 20, back and forth: up by 2 x 255 / 256 to entry 128, then down; Jump restarts.
    std::vector<uint32_t> row = Render(kTint, {}, {{124, 20}}, greys);
    // The fold lies between 127 and 128: entry 127 has t = 254 and gives 253, entry 128 has t =
    // 511 - 256 = 255 and gives 65025 >> 8 = 254, and entry 255 is back at t = 1, which gives 0.
    for (int e = 0; e < 256; ++e) {
        const int t = e < 128 ? 2 * e : 511 - 2 * e;
        ASSERT_EQ(red(row, e), (255 * t) >> 8) << e;
    }
    EXPECT_EQ(red(row, 128), 254);
    row = Render(kTint, {{10003, 1}}, {{124, 20}}, greys);
    // With Jump the second loop starts again from the first colour, so entry 128 is 0 where it was
    // 254 before. Entry 255 is then at t = 254, and 255 x 254 >> 8 = 253.
    EXPECT_EQ(red(row, 128), 0);
    EXPECT_EQ(red(row, 255), 253);

    // Tritone, Loops 20, back and forth: white at 128, near black at 255.
    row = Render(kTritone, {}, {{124, 20}}, greys);
    EXPECT_EQ(row[128], Grey(255));
    EXPECT_EQ(row[255], Px(0, 1, 2));  // position 2 of 128 toward the middle colour

    // Levels with an input black between keyframes: entries up to its whole part take the output
    // black's whole part; entry 11 is 20.6 + 235 x 0.3 / 244.3 + 0.5, truncated.
    row = Render(kLevels, {}, {{127, 10.7f}, {130, 20.6f}}, greys);
    // Entry 10 shows that no half is added below the input black: 20.6 + 0.5 would have been cut
    // to 21, not 20. Entry 11 is the first on the ramp, where 20.6 + 0.29 + 0.5 = 21.39 is cut to
    // 21.
    EXPECT_EQ(red(row, 10), 20);
    EXPECT_EQ(red(row, 11), 21);

    // Bright/Contrast contrast 100: a threshold at 128.
    row = Render(kBrightContrast, {}, {{118, 100}}, greys);
    // At contrast 99 the greys 127, 128 and 129 still gave 28, 128 and 228. At 100 no entry may
    // lie between black and white, and 128 itself belongs to the white side.
    for (int e = 0; e < 256; ++e)
        ASSERT_EQ(red(row, e), e < 128 ? 0 : 255) << e;
}

TEST_F(ColorFiltersTest, NeutralSettingsAndFullMixLeaveTheImage)
{
    std::vector<uint32_t> in;
    // The masks keep blue and alpha within a byte, while red and green stay in range by themselves
    // (at most 252, at least 66). Alpha varies too, so a filter that touched it would be noticed.
    for (uint32_t i = 0; i < 64; ++i)
        in.push_back(Px(i * 4, 255 - i * 3, i * 7 & 255, i * 11 & 255));
    // HSL, Tint, Tritone and Invert are left out because their defaults do change pixels: in the
    // worked values HSL turns green 7 into 6 and Tint turns white into 254. Shift Channels is
    // neutral only when each channel is given its own source, 0 to 3, and Color Balance is tried
    // in all three of its modes.
    const std::vector<std::pair<uint8_t, std::map<uint32_t, int32_t>>> neutral = {
        {kColorCorrection, {}}, {kBrightContrast, {}}, {kColorBalance, {}}, {kColorBalance, {{10002, 1}}},
        {kColorBalance, {{10002, 2}}}, {kLevels, {}}, {kShiftChannels, {{10002, 0}, {10003, 1}, {10004, 2}, {10005, 3}}},
    };
    for (const auto& n : neutral)
        EXPECT_EQ(Render(n.first, n.second, {}, in), in) << int(n.first);
    // Mix 100: every weight is 0, whatever the filter does.
    for (uint8_t number : {kColorCorrection, kInvert, kBrightContrast, kColorBalance, kTint, kTritone, kLevels, kHSL,
                           kShiftChannels})
        EXPECT_EQ(Render(number, {{10002, 1}}, {{116, 100}, {117, 40}, {132, 90}, {119, 99}, {131, 100}}, in), in)
            << int(number);
}

TEST_F(ColorFiltersTest, DifferenceAfterAnAbortLeavesTheRowsNotReached)
{
    // The abort is granted at the second poll, so the first 64 of the 130 rows are done and the
    // others are not. Difference mode matters here because it needs the original pixels as well as
    // the filtered ones: a row that was never filtered must not be differenced against itself and
    // turned black.
    for (uint8_t number : {kLevels, kBrightContrast, kTint, kTritone}) {
        SCOPED_TRACE(int(number));
        std::vector<uint32_t> pixels;
        for (int i = 0; i < 4 * 130; ++i)
            pixels.push_back(Px(uint32_t(i) & 255, 77, 200, 9));
        FilterTrack* track = AddFilter(number);
        track->GetFilter()->GetParams().Insert(10002, 7);
        SetParam(track, 117, 50);   // Bright/Contrast
        SetParam(track, 130, 255);  // Levels: inverted output
        SetParam(track, 131, 0);
        SetFrame(4, 130, pixels);
        host.SetAbortAfter(1);
        track->GetFilter()->Render();
        host.SetAbortAfter(-1);
        // One poll that lets the render go on and one that stops it. Any further poll would mean
        // that work continued after the abort.
        EXPECT_EQ(host.abortPolls.load(), 2);
        // The host is shared by the four rounds, so without this reset the next filter would start
        // its count at 2 and fail the check above.
        host.abortPolls = 0;
        bool changed = false;
        for (int y = 0; y < 130; ++y)
            for (int x = 0; x < 4; ++x) {
                if (y >= 64)
                    ASSERT_EQ(At(x, y), pixels[size_t(y * 4 + x)]) << y;
                else
                    changed = changed || At(x, y) != pixels[size_t(y * 4 + x)];
            }
        // Guards against a filter that did nothing at all, which would pass the check on the later
        // rows. One changed pixel is enough, since a filtered pixel may happen to equal its
        // original.
        EXPECT_TRUE(changed);
        List().RemoveTrack(1);
    }
}

TEST_F(ColorFiltersTest, DamagedSettingsGiveDefinedPixels)
{
    std::vector<uint32_t> in;
    for (uint32_t i = 0; i < 16; ++i)
        in.push_back(Px(i * 16, 255 - i * 9, i * 5, i * 13));
    // A channel source above 14 gives 0; an Invert value above 12 and a tone input above 7 leave the
    // pixel; a Color Balance mode above 2 changes nothing; an absurd hue still converts.
    std::vector<uint32_t> zeroRed = in;
    // Clears bits 16 to 23, the red byte, and keeps alpha, green and blue, which the settings
    // below map to themselves.
    for (uint32_t& p : zeroRed)
        p &= 0xFF00FFFFu;
    EXPECT_EQ(Render(kShiftChannels, {{10002, 15}, {10003, 1}, {10004, 2}, {10005, 3}}, {}, in), zeroRed);
    EXPECT_EQ(Render(kShiftChannels, {{10002, 255}, {10003, 1}, {10004, 2}, {10005, 3}}, {{116, 30}}, in),
              Render(kShiftChannels, {{10002, 6}, {10003, 1}, {10004, 2}, {10005, 3}}, {{116, 30}}, in));
    // Mixing a pixel with an identical one gives the same pixel back, so the input is the expected
    // row at mix 40 just as at 0.
    for (float mix : {0.0f, 40.0f}) {
        EXPECT_EQ(Render(kInvert, {{10002, 13}}, {{116, mix}}, in), in);
        EXPECT_EQ(Render(kTint, {{10004, 8}}, {{116, mix}}, in), in);
        EXPECT_EQ(Render(kColorBalance, {{10002, 3}}, {{116, mix}, {119, 200}}, in), in);
    }
    // The exact colours are not fixed here. Rendering twice and comparing only requires the result
    // to be repeatable, which it would not reliably be if it depended on an unset value.
    const std::vector<uint32_t> huge = Render(kHSL, {}, {{132, 1e30f}}, in);
    EXPECT_EQ(Render(kHSL, {}, {{132, 1e30f}}, in), huge);
    const std::vector<uint32_t> endless = Render(kHSL, {}, {{132, INFINITY}}, in);
    EXPECT_EQ(Render(kHSL, {}, {{132, INFINITY}}, in), endless);
}

TEST_F(ColorFiltersTest, EveryBufferThatCannotBeHadLeavesTheImage)
{
    std::vector<uint32_t> in;
    for (uint32_t i = 0; i < 16; ++i)
        in.push_back(Px(i * 16, 255 - i * 9, i * 5, i * 13));
    const std::vector<std::pair<uint8_t, std::map<uint32_t, int32_t>>> filters = {
        {kInvert, {}}, {kHSL, {}}, {kBrightContrast, {{10002, 7}}}, {kLevels, {{10002, 1}}}, {kColorBalance, {}},
        {kTint, {{10002, 3}}}, {kTritone, {}}, {kShiftChannels, {{10002, 2}, {10004, 0}}}, {kColorCorrection, {}},
    };
    // The same ids go to every filter. They move several of them off their neutral settings,
    // because a neutral filter would give the input back whether or not it had noticed the missing
    // buffer.
    const std::map<int32_t, float> params = {{117, 30}, {129, 150}, {119, 80}, {130, 10}, {131, 200}};
    for (const auto& f : filters) {
        SCOPED_TRACE(int(f.first));
        // A first run with nothing failing counts the allocations, then the loop below repeats the
        // render and lets each of them fail in turn. This depends on the filter asking for the
        // same buffers in the same order every time.
        const int count = CountAllocations([&] { Render(f.first, f.second, params, in); });
        ASSERT_GE(count, 3);  // the chooser's two rows and at least one of the filter's own
        for (int failing = 0; failing < count; ++failing) {
            FailingAllocation fail(failing);
            EXPECT_EQ(Render(f.first, f.second, params, in), in) << failing;
        }
    }
}

TEST_F(ColorFiltersTest, TheChooserDecidesWhichPixelsInvertHslAndLinearBalanceChange)
{
    // Each kernel's result for a pixel it changes fully, worked by hand: RGB inverted; saturation
    // -100 makes grey at trunc((max + min) / 2); Linear balance adds 50, -30 and 7, held to 0..255.
    const std::vector<uint32_t> in = {Px(99, 10, 20), Px(100, 10, 20), Px(255, 0, 0, 128), Px(0, 255, 255),
                                      Px(150, 60, 30)};
    // The lambdas give three kernels with different parameters one signature, so a single loop can
    // drive them all. Each passes the same world for all three image arguments, so the kernels run
    // in place. The full row is what weight 256 must give, for example (99 + 10) / 2 = 54.5, cut
    // to 54, for the first HSL pixel.
    const struct Kernel {
        const char* what;
        std::function<void(Host*, PixWorld*, FilterGeneralSettings, float)> run;
        std::vector<uint32_t> full;
    } kernels[] = {
        {"invert", [](Host* h, PixWorld* w, FilterGeneralSettings s, float mix) { InvertRender(h, w, w, w, s, mix, 0, 0); },
         {Px(156, 245, 235), Px(155, 245, 235), Px(0, 255, 255, 128), Px(255, 0, 0), Px(105, 195, 225)}},
        {"hsl", [](Host* h, PixWorld* w, FilterGeneralSettings s, float mix) { HSLRender(h, w, w, w, s, mix, 0, -100, 0, 0); },
         {Grey(54), Grey(55), Grey(127, 128), Grey(127), Grey(90)}},
        {"linear balance",
         [](Host* h, PixWorld* w, FilterGeneralSettings s, float mix) {
             ColorBalanceRender(h, w, w, w, s, mix, 50, -30, 7, 2, 0);
         },
         {Px(149, 0, 27), Px(150, 0, 27), Px(255, 0, 7, 128), Px(50, 225, 255), Px(200, 30, 37)}},
    };
    // Hard choosers pick whole pixels: red 100 and above (1, 2, 4), or the others when inverted.
    const struct Chooser {
        const char* what;
        FilterGeneralSettings settings;
        float mix;
    } choosers[] = {
        {"all", chooser_settings::Colour(kChooseAll, 0, 256, 0), 0},
        {"red 100 up", chooser_settings::Colour(kChooseRed, 100, 256, 0), 0},
        {"red below 100", chooser_settings::Colour(kChooseRed, 100, 256, 0, true), 0},
        {"soft red", chooser_settings::Colour(kChooseRed, 100, 256, 60), 0},
        {"all, mixed half", chooser_settings::Colour(kChooseAll, 0, 256, 0), 50},
        {"soft red, mixed", chooser_settings::Colour(kChooseRed, 100, 256, 60), 25},
    };
    for (const Kernel& k : kernels) {
        for (const Chooser& c : choosers) {
            SCOPED_TRACE(std::string(k.what) + ", " + c.what);
            // A new image for each pairing, because the kernel overwrites it. Five pixels make one
            // step of four and a single one left over.
            GuardedWorld image(int(in.size()), 1);
            for (size_t x = 0; x < in.size(); ++x)
                image->PixelRow(0)[x] = in[x];
            // The weights an independent chooser gives the row, scaled by the mix.
            PixelChooser weigh(false, c.settings, &image.World());
            ASSERT_TRUE(weigh.ok);
            // The weights have to be taken before the kernel runs, since it changes the very reds
            // they depend on: inverting turns 99 into 156, which would then count as 100 and
            // above.
            if (weigh.selectAll)
                weigh.SetFullWeights();
            else
                weigh.WeighRowByColor(image->PixelRow(0));
            k.run(&host, &image.World(), c.settings, c.mix);
            // The mix in 256ths: 50 becomes 128 and 25 becomes 64. A fully chosen pixel at mix 25
            // therefore keeps the weight 256 x 192 >> 8 = 192.
            const int m = int(c.mix * 2.56);
            for (size_t x = 0; x < in.size(); ++x) {
                int32_t w = weigh.weights[x];
                if (m != 0)
                    w = (w * (256 - m)) >> 8;
                uint32_t expected = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    // Signed on purpose, as the filtered value is often the smaller one. The shift
                    // then rounds down and not toward zero: from 100 to 55 at weight 128 the step
                    // is -5760 >> 8 = -23, which gives 77.
                    const int32_t s = int32_t((in[x] >> shift) & 255u), p = int32_t((k.full[x] >> shift) & 255u);
                    const int32_t v = w >= 256 ? p : (w <= 0 ? s : s + (((p - s) * w) >> 8));
                    expected |= uint32_t(v & 255) << shift;
                }
                EXPECT_EQ(expected, image->PixelRow(0)[x]) << "pixel " << x << " weight " << w;
            }
            // The loop above takes its weights from the same PixelChooser class, so an error in
            // the class could cancel out. Here the outcome is fixed without it: red 99 must stay
            // exactly as it was and red 100 must be changed fully.
            if (std::string(c.what) == "red 100 up") {
                EXPECT_EQ(in[0], image->PixelRow(0)[0]);
                EXPECT_EQ(k.full[1], image->PixelRow(0)[1]);
            }
        }
    }
}

TEST_F(ColorFiltersTest, ChannelInversionsCoverWholeRowsInPlaceAndApart)
{
    // Which bytes each menu value turns into 255 - v, as alpha, red, green, blue. Rows of 11 take
    // the four-pixel steps and a tail of three; guard pages sit right after each image.
    const struct {
        uint8_t mode;
        bool a, r, g, b;
    } modes[] = {{0, false, true, true, true},  {1, true, true, true, true},    {2, true, false, false, false},
                 {3, false, true, false, false}, {4, false, false, true, false}, {5, false, false, false, true},
                 {6, false, true, true, false},  {7, false, true, false, true},  {8, false, false, true, true}};
    const int width = 11, height = 3;
    // Everything chosen at mix 0 means full weight for each pixel, so the expected bytes are
    // exactly v or 255 - v with no blending.
    const FilterGeneralSettings all = chooser_settings::Colour(kChooseAll, 0, 256, 0);
    for (const auto& m : modes)
        for (bool inPlace : {true, false}) {
            SCOPED_TRACE(std::to_string(m.mode) + (inPlace ? " in place" : " apart"));
            GuardedWorld source(width, height), apart(width, height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // Within 11 by 3 all four values stay between 0 and 255 (red ends at 232,
                    // green at 130, blue at 100, alpha at 145), so no masking is needed.
                    source->PixelRow(y)[x] = Px(uint32_t(x * 23 + y), uint32_t(200 - x * 7), uint32_t(x * y * 5),
                                                uint32_t(255 - x * 11));
                    // A fixed pattern in the separate output, so a pixel the kernel skipped shows
                    // up as a mismatch.
                    apart->PixelRow(y)[x] = 0x12345678u;
                }
            PixWorld* out = inPlace ? &source.World() : &apart.World();
            InvertRender(&host, &source.World(), out, &source.World(), all, 0, m.mode, 0);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // Worked out again from x and y and not read from the source image, which in
                    // the in-place round already holds the inverted pixels.
                    const uint32_t r = uint32_t(x * 23 + y), g = uint32_t(200 - x * 7), b = uint32_t(x * y * 5),
                                   a = uint32_t(255 - x * 11);
                    const uint32_t expected =
                        Px(m.r ? 255 - r : r, m.g ? 255 - g : g, m.b ? 255 - b : b, m.a ? 255 - a : a);
                    ASSERT_EQ(out->PixelRow(y)[x], expected) << "at " << x << "," << y;
                }
        }
}
