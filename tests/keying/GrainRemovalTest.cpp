// Grain removal: the filter cascade on hand-set filter areas, the matte pass's area, and the
// two calibrations.
#include "keying/grain/GrainCalibration.h"
#include "keying/grain/GrainEffect.h"
#include "keying/grain/GrainRemoval.h"
#include "tests/keying/KeyingTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace keying::grain;

namespace {

// A 7 x 7 preview-mode frame: source value 2x^2 + y^2 + 10 in every colour byte, every pixel
// in the filter area except the listed ones.
struct Fixture {
    static const int32_t kSize = 7;
    std::vector<uint8_t> source, output, area, matte;
    GrainFrame frame;

    explicit Fixture(const std::vector<std::pair<int, int>>& outside, int32_t width = kSize)
        : source(size_t(width) * kSize * 4), output(source.size()), area(source.size(), 255), matte(source.size())
    {
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t v = uint8_t(2 * x * x + y * y + 10);
                uint8_t* p = &source[(size_t(y) * size_t(width) + size_t(x)) * 4];
                p[0] = p[1] = p[2] = v;
            }
        for (const auto& cell : outside)
            area[(size_t(cell.second) * size_t(width) + size_t(cell.first)) * 4 + 3] = 0;
        frame.source = source.data();
        frame.output = output.data();
        frame.areaView = area.data();
        frame.matteView = matte.data();
        frame.sourceStride = frame.outputStride = frame.viewStride = ptrdiff_t(width) * 4;
        frame.width = width;
        frame.height = kSize;
        frame.preview = true;
    }
    int Filtered(int32_t x, int32_t y)
    {
        GrainRemoval filter;
        filter.FilterPass(frame, 0, kSize);
        return output[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
    }
};

}  // namespace

TEST(GrainRemoval, CascadePicksTheWidestMeanInsideTheArea)
{
    // Centre (3, 3): copy 37, 3-tap row 115/3, 5-tap row 205/5, 3x3 351/9, 5x5 1075/25.
    struct Case {
        std::vector<std::pair<int, int>> outside;
        int expected;
    };
    const Case cases[] = {
        {{}, 43},
        {{{1, 1}}, 39},  // corner of the outer ring
        {{{3, 1}}, 39},  // two rows up
        {{{1, 2}}, 39},  // one row up, two columns left
        {{{2, 2}}, 41},  // one row up, one column left
        {{{3, 4}}, 41},  // one row down
        {{{1, 3}}, 38},  // two columns left
        {{{5, 3}}, 38},  // two columns right
        {{{2, 3}}, 37},  // the left neighbour: copied
        {{{3, 3}}, 37},  // outside itself: copied
    };
    for (const Case& c : cases) {
        Fixture f(c.outside);
        EXPECT_EQ(f.Filtered(3, 3), c.expected) << (c.outside.empty() ? -1 : c.outside[0].first) << ","
                                                << (c.outside.empty() ? -1 : c.outside[0].second);
    }
}

TEST(GrainRemoval, SinglePixelWideAreaIsCopied)
{
    std::vector<std::pair<int, int>> outside;
    for (int y = 0; y < Fixture::kSize; ++y)
        for (int x = 0; x < Fixture::kSize; ++x)
            if (x != 3)
                outside.push_back({x, y});
    Fixture f(outside);
    for (int y = 0; y < Fixture::kSize; ++y)
        EXPECT_EQ(f.Filtered(3, y), 2 * 9 + y * y + 10) << "row " << y;
}

TEST(GrainRemoval, MissingTapsFallBackToTheCentre)
{
    // Left column with two-right outside: (2c + right) / 3 = (19 + 19 + 21) / 3.
    Fixture left({{2, 3}});
    EXPECT_EQ(left.Filtered(0, 3), 19);
    // Row 1 at the top: rows 1, 0, 1, 2, 3 over columns 1-5 (the tap two rows up reads row 1).
    Fixture top({});
    EXPECT_EQ(top.Filtered(3, 1), 875 / 25);
    // A frame one pixel wide: every column tap is the centre's, rows 1-5 of column 0.
    Fixture thin({}, 1);
    EXPECT_EQ(thin.Filtered(0, 3), (11 + 14 + 19 + 26 + 35) * 5 / 25);
}

TEST(GrainRemoval, RenderMarksTheAreaInAlphaAndFiltersInsideIt)
{
    // Backing (50, 100, 200): reference excess 100, so a backing pixel has level 1 and lies in
    // the area with Master Offset 1; a subject pixel has level 0.
    const int32_t w = 9, h = 9;
    KeyingFrame source(w, h), destination(w, h);
    source.Fill(50, 100, 200);
    source.Set(1, 1, 200, 180, 150);
    source.Set(6, 6, 50, 100, 225);
    CntrlRecord r = {};
    GrainSetDefaults(r);
    r.masterOffset = 1;
    InstallGrainEffect();
    {
        keying_test::RenderCallScope scope(&r, source, nullptr, destination);
        GrainLaunchZoneThreads(2);
    }
    EXPECT_EQ(destination.At(0, 0)[3], 255);
    EXPECT_EQ(destination.At(1, 1)[3], 0);
    const uint8_t* subject = destination.At(1, 1);
    EXPECT_EQ(subject[2], 200);
    EXPECT_EQ(subject[1], 180);
    EXPECT_EQ(subject[0], 150);
    // (6, 6) is surrounded by backing: the 5 x 5 mean of twenty-four 200s and one 225.
    EXPECT_EQ(destination.At(6, 6)[0], (24 * 200 + 225) / 25);
    EXPECT_EQ(destination.At(6, 6)[3], 255);
}

TEST(GrainCalibration, BlackMatteNeedsADominantChannel)
{
    GrainResetGlobals();
    float density = 1.0f, gloss = 7.0f;
    AutoBlackMatte(2, density, gloss, 100, 120, 120);  // blue not above green
    EXPECT_EQ(density, 1.0f);
    EXPECT_EQ(gloss, 7.0f);
    // A dark subject sample (blue 30 over green 20): gloss 30 - trunc(k 20) with k from the reset
    // bright sample (255 - gloss) / 255 settles at 11.
    AutoBlackMatte(2, density, gloss, 10, 20, 30);
    EXPECT_EQ(gloss, 11.0f);
    EXPECT_EQ(density, 1.0f);
}

TEST(GrainCalibration, FilterAreaOffsetsOnlyGrow)
{
    CntrlRecord r = {};
    GrainSetDefaults(r);  // backing (50, 100, 200): reference excess 100
    // Sample (60, 100, 200): h = 100, residuals (10, 0, 0): green smallest with blue? a tie
    // between green and blue goes to blue: master 0, red 10, green 0.
    ASSERT_TRUE(GrainAutoFilterArea(r, 60, 100, 200));
    EXPECT_EQ(r.masterOffset, 0.0f);
    EXPECT_EQ(r.redOffset, 10.0f);
    EXPECT_EQ(r.greenOffset, 0.0f);
    EXPECT_EQ(r.blueOffset, 0.0f);
    // A closer sample changes nothing.
    ASSERT_TRUE(GrainAutoFilterArea(r, 55, 100, 200));
    EXPECT_EQ(r.redOffset, 10.0f);
    // No backing in the sample: nothing.
    EXPECT_FALSE(GrainAutoFilterArea(r, 200, 180, 150));
    EXPECT_EQ(r.redOffset, 10.0f);
}
