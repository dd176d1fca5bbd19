// The compositing keyer in this process: the pre-pass values, pixels worked by hand through the
// tables (default record unless a case changes it), and the table limits.
#include "keying/composite/CompositeEffect.h"
#include "keying/composite/CompositeKeyer.h"
#include "tests/keying/KeyingTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

using namespace keying::composite;
using keying_test::RenderCallScope;

namespace {

CntrlRecord DefaultRecord()
{
    CntrlRecord r = {};
    CompositeSetDefaults(r);
    return r;
}

struct Rgb {
    int r, g, b;
};

// Renders one row of foreground pixels over one flat background colour through the shell's
// render path; answers the destination (its alpha starts at 77).
std::vector<std::array<int, 4>> RenderRow(CntrlRecord& record, const std::vector<Rgb>& fg, Rgb bg, int zones = 1)
{
    const int32_t w = int32_t(fg.size());
    KeyingFrame a(w, 1), b(w, 1), d(w, 1);
    for (int32_t x = 0; x < w; ++x) {
        a.Set(x, 0, uint8_t(fg[x].r), uint8_t(fg[x].g), uint8_t(fg[x].b));
        b.Set(x, 0, uint8_t(bg.r), uint8_t(bg.g), uint8_t(bg.b));
        d.Set(x, 0, 0, 0, 0, 77);
    }
    InstallCompositeEffect();
    {
        RenderCallScope scope(&record, a, &b, d);
        CompositeLaunchZoneThreads(zones);
    }
    std::vector<std::array<int, 4>> out;
    for (int32_t x = 0; x < w; ++x) {
        const uint8_t* p = d.At(x, 0);
        out.push_back({p[2], p[1], p[0], p[3]});
    }
    return out;
}

}  // namespace

TEST(CompositeKeyer, BackingMatteLevelOfTheDefaultBlueBacking)
{
    // 0.95 x (200 - MD[max(50, 100, 50)]) = 0.95 x 100.
    CntrlRecord r = DefaultRecord();
    CompositeKeyer keyer;
    keyer.PrePass(r, false, 720);
    EXPECT_EQ(r.backingMatteLevel, 95.0f);
    EXPECT_EQ(keyer.BackingMatteLevel(), 95.0f);
}

TEST(CompositeKeyer, EightPixelsWorkedThroughTheTables)
{
    // Default record: backing (50, 100, 200), matte level 95, LIMIT[i] = trunc(0.475 i) + 1,
    // scale 255/95, identity flare and correction tables. Background (100, 100, 100).
    const std::vector<Rgb> fg = {
        {50, 100, 200},   // pure backing: raw min(100, 96), m 257, all removed, then m 255
        {200, 180, 150},  // subject: S below K, no matte, flare f < 0
        {125, 140, 175},  // half mix: raw 35, m 93, removed (18, 36, 72), + 93/255 of 100
        {25, 50, 100},    // backing in shadow: raw 48, m 128
        {0, 0, 255},      // brighter than the backing: raw 122, m 327
        {20, 20, 20},     // dark grey: d = 0
        {10, 200, 60},    // green subject: P1 < P2, flare negative
        {100, 90, 180},   // bluish: raw 80, m 214, removed (41, 83, 167), flare 13 - 6
    };
    CntrlRecord r = DefaultRecord();
    const auto out = RenderRow(r, fg, {100, 100, 100});
    const std::array<int, 4> expected[8] = {
        {100, 100, 100, 0}, {200, 180, 150, 0}, {143, 140, 139, 0}, {50, 50, 50, 0},
        {100, 100, 100, 0}, {20, 20, 20, 0},    {10, 200, 60, 0},   {142, 90, 90, 0},
    };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], expected[i]) << "pixel " << i;

    // Matte Only: the matte in the colour bytes, alpha as it was.
    CntrlRecord only = DefaultRecord();
    only.matteOnly = 1;
    const auto matte = RenderRow(only, fg, {100, 100, 100});
    const int mattes[8] = {255, 0, 93, 128, 255, 0, 0, 214};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(matte[i], (std::array<int, 4>{mattes[i], mattes[i], mattes[i], 77})) << "pixel " << i;

    // Matte Out Enable with Invert: the composite, and 255 - m in alpha.
    CntrlRecord inverted = DefaultRecord();
    inverted.matteOutEnable = 1;
    inverted.matteOutInvert = 1;
    const auto alpha = RenderRow(inverted, fg, {100, 100, 100});
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(alpha[i][3], 255 - mattes[i]) << "pixel " << i;
        EXPECT_EQ(alpha[i][0], expected[i][0]) << "pixel " << i;
    }
}

TEST(CompositeKeyer, TestBackgroundOnlyWhereTheMatteShows)
{
    CntrlRecord r = DefaultRecord();
    r.bgTestEnabled = 1;
    r.bgTestRed = 40;
    r.bgTestGreen = 50;
    r.bgTestBlue = 60;
    const auto out = RenderRow(r, {{50, 100, 200}, {200, 180, 150}}, {100, 100, 100});
    EXPECT_EQ(out[0], (std::array<int, 4>{40, 50, 60, 0}));
    EXPECT_EQ(out[1], (std::array<int, 4>{200, 180, 150, 0}));
}

TEST(CompositeKeyer, MatteBeyondTheScreenTableTakesItsLastEntry)
{
    // Backing (20, 20, 60): level 38, LIMIT[255] = 162, so a pure blue pixel has m = 1087. The
    // removal reads entry 511: blue 255 - trunc(60/255 x 511) = 135, then the flare at white
    // balance 0.6 takes trunc(0.6 x 135) = 81 off, and the background comes in fully.
    CntrlRecord r = DefaultRecord();
    r.backingRed = 20;
    r.backingGreen = 20;
    r.backingBlue = 60;
    r.whiteBalance = 0.6f;
    const auto out = RenderRow(r, {{0, 0, 255}}, {100, 100, 100});
    EXPECT_EQ(r.backingMatteLevel, 38.0f);
    EXPECT_EQ(out[0], (std::array<int, 4>{100, 100, 154, 0}));
}

TEST(CompositeKeyer, FullRangeBackingKeepsItsCeiling)
{
    // Backing (0, 0, 255) with Shadow Noise 1: the level is 255 and LIMIT[255] is 256, which an
    // 8-bit table would wrap to 0 and so key the backing as subject.
    CntrlRecord r = DefaultRecord();
    r.backingRed = 0;
    r.backingGreen = 0;
    r.backingBlue = 255;
    r.shadowNoise = 1.0f;
    const auto out = RenderRow(r, {{0, 0, 255}}, {90, 80, 70});
    EXPECT_EQ(out[0], (std::array<int, 4>{90, 80, 70, 0}));
}

TEST(CompositeKeyer, OutOfRangeFieldsAreHeldToTheirRanges)
{
    // A host record with fields no dialog can set: a backing type beyond blue, a vast sizing, a
    // negative matte density and fgBlack far beyond 255 must not reach past a table.
    CntrlRecord r = DefaultRecord();
    r.backingType = 9;
    r.sizing = 1e30f;
    r.matteDensity = -5;
    r.fgBlack[0] = 1e9f;
    r.grayBalance = std::numeric_limits<float>::quiet_NaN();
    const auto out = RenderRow(r, {{0, 0, 255}, {50, 100, 200}, {200, 180, 150}, {0, 0, 0}}, {100, 100, 100});
    ASSERT_EQ(out.size(), 4u);
    for (const auto& p : out)
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(p[c] >= 0 && p[c] <= 255);
}
