/*
 * Checks that a pixel world can be sampled between its pixels and that a picture can be shifted by
 * a fraction of a pixel. The sampler tests build a SampledPixWorld over a small world and compare
 * its blends with values worked out by hand. The nudge tests construct a NudgePixWorld on a
 * target, draw into its scratch world and call Run, which puts the shifted scratch into the
 * target. Both blends use weights out of 256 and drop the fraction with a shift by 8.
 */
#include "imaging/KeptPixels.h"
#include "imaging/NudgePixWorld.h"
#include "imaging/SampledPixWorld.h"

#include "port/LException.h"
#include "tests/support/PixWorldHelpers.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

namespace {

// Arguments are not masked, so a value above 255 would spill into the channel above it.
constexpr uint32_t Px(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

using pixworld_test::Frame;

// Pixel (row, column) of the 3 x 3 sampling fixture: every byte tells where it came from.
uint32_t Cell(int r, int c) { return Px(255, uint32_t(10 * r + c), uint32_t(100 + 10 * r + c), uint32_t(200 + 10 * r + c)); }

// Cell's blue is 200 + 10r + c, which reaches 255 at row 5, column 5; past that it would carry
// into green and spoil the fixture.
void FillCells(PixWorld& w)
{
    for (int r = 0; r < w.Height(); ++r)
        for (int c = 0; c < w.Width(); ++c)
            w.PixelRow(r)[c] = Cell(r, c);
}

uint32_t WithAlpha(uint32_t p, uint32_t a) { return (p & 0x00FFFFFFu) | (a << 24); }

// Takes the position vertical first, in 1/256 pixel. The output starts as a junk value, so a
// sampler that returned without writing would fail the checks that expect transparent black.
uint32_t Sample(const SampledPixWorld& s, int32_t v, int32_t h)
{
    const int32_t position[2] = {v, h};
    uint32_t out = 0xDEADBEEF;
    s.SampleBilinear(position, &out);
    return out;
}

} // namespace

TEST(SampledPixWorld, BilinearInsideBlendsTheFourNeighbours)
{
    // fx = 64, fy = 128: w00 96, w01 32, w10 96, w11 32.
    Rect r = Frame(2, 2, true);
    PixWorld src(&r);
    src.PixelRow(0)[0] = Px(255, 0, 0, 0);
    src.PixelRow(0)[1] = Px(255, 0, 0, 100);
    // Transparent but still blue 200: the expected 92 includes 200 * 96, so colours are blended on
    // their own and not scaled by their alpha.
    src.PixelRow(1)[0] = Px(0, 0, 0, 200);
    src.PixelRow(1)[1] = Px(255, 0, 0, 40);
    SampledPixWorld s(src, 0, SampledPixWorld::kBilinearSampling);
    // B (0*96 + 100*32 + 200*96 + 40*32) >> 8 = 92; A (255*96 + 255*32 + 0 + 255*32) >> 8 = 159.
    EXPECT_EQ(Sample(s, 128, 64), Px(159, 0, 0, 92));
    uint32_t fast = 0;
    // The fast form takes the horizontal fraction first, the reverse of the position array used by
    // Sample.
    s.SampleBilinearFast(64, 128, &fast);
    EXPECT_EQ(fast, Px(159, 0, 0, 92));
}

TEST(SampledPixWorld, EdgesFadeCoverageAndOutsideIsTransparentBlack)
{
    struct Case {
        int32_t v, h;
        uint32_t expected;
        const char* what;
    };
    // Past an edge the nearest inside pixel keeps its colour and only alpha falls: half a pixel
    // out both ways leaves (255 * 64) >> 8 = 63. Adding one pixel to 0x7FFFFF00 passes the largest
    // int32_t, so the last case also covers bounds tests near overflow.
    const Case cases[] = {
        {256, 512, Cell(1, 2), "whole position returns the pixel"},
        {2 * 256, 2 * 256, Cell(2, 2), "last pixel"},
        {-128, 0, WithAlpha(Cell(0, 0), 127), "half a row above: row 0, alpha halved"},
        {-64, 256, WithAlpha(Cell(0, 1), 191), "quarter row above"},
        {2 * 256 + 128, 256, WithAlpha(Cell(2, 1), 127), "half a row below the last"},
        {0, -64, WithAlpha(Cell(0, 0), 191), "left edge"},
        {256, 2 * 256 + 64, WithAlpha(Cell(1, 2), 191), "right edge"},
        {-128, -128, WithAlpha(Cell(0, 0), 63), "top-left corner"},
        {2 * 256 + 128, 2 * 256 + 128, WithAlpha(Cell(2, 2), 63), "bottom-right corner"},
        // Exactly one pixel out, the inside neighbour still belongs to the 2 x 2 block: its colour
        // with no coverage, not transparent black.
        {-256, 0, WithAlpha(Cell(0, 0), 0), "a whole row above"},
        {-256, 128, Px(0, 0, 100, 200), "a whole row above, between columns: (c00 + c01) / 2"},
        {128, -256, Px(0, 5, 105, 205), "a whole column left, between rows: (c00 + c10) / 2"},
        {0, -256, WithAlpha(Cell(0, 0), 0), "a column left"},
        {-257, 0, 0, "just over a row above"},
        {0, -257, 0, "just over a column left"},
        {-1000, 256, 0, "far above"},
        {3 * 256, 0, 0, "first row below"},
        {0, 3 * 256, 0, "first column right"},
        {0x7FFFFF00, 0x7FFFFF00, 0, "far outside"},
    };
    for (bool bottomUp : {false, true}) {
        Rect r = Frame(3, 3, bottomUp);
        PixWorld src(&r);
        FillCells(src);
        // The sampler borrows the pixels of src, as the ownsPixels check says, so src is declared
        // first and outlives it.
        SampledPixWorld s(src, 0, SampledPixWorld::kBilinearSampling);
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.ownsPixels, 0);
        EXPECT_EQ(s.sampleWidth256, 768);
        for (const Case& c : cases)
            EXPECT_EQ(Sample(s, c.v, c.h), c.expected) << c.what << " bottomUp " << bottomUp;
    }
}

TEST(SampledPixWorld, ExplicitLimitsAreClampedToTheSource)
{
    Rect r = Frame(3, 3, true);
    PixWorld src(&r);
    FillCells(src);
    // Limits beyond the source must not let a sample reach past the row table.
    SampledPixWorld big(src, 100, 50, 7, SampledPixWorld::kBilinearSampling);
    EXPECT_EQ(big.sampleHeight, 3);
    EXPECT_EQ(big.sampleWidth, 3);
    EXPECT_EQ(big.sampleHeight256, 768);
    EXPECT_EQ(big.edgeMode, 7);
    EXPECT_EQ(Sample(big, 3 * 256, 0), 0u);
    EXPECT_EQ(Sample(big, 40 * 256, 40 * 256), 0u);
    EXPECT_EQ(Sample(big, 2 * 256 + 128, 0), WithAlpha(Cell(2, 0), 127));

    // Smaller limits are honoured: row 2 exists but lies outside them.
    SampledPixWorld small(src, 2, 2, 0, SampledPixWorld::kBilinearSampling);
    EXPECT_EQ(small.sampleHeight, 2);
    EXPECT_EQ(Sample(small, 2 * 256, 0), 0u);
    // The fade starts at the limit and not at the source's edge: 1.5 rows down gives row 1 at half
    // alpha, where the full source would blend rows 1 and 2 and stay opaque.
    EXPECT_EQ(Sample(small, 256 + 128, 0), WithAlpha(Cell(1, 0), 127));
    EXPECT_EQ(Sample(small, 0, 256 + 128), WithAlpha(Cell(0, 1), 127));

    // Negative and zero limits leave an empty area, so even (-128, -128), which gives alpha 63 in
    // a full sampler, has no edge pixel to fade.
    SampledPixWorld none(src, -5, 0, 0, SampledPixWorld::kBilinearSampling);
    EXPECT_EQ(none.sampleHeight, 0);
    EXPECT_EQ(Sample(none, 0, 0), 0u);
    EXPECT_EQ(Sample(none, -128, -128), 0u);
}

TEST(SampledPixWorld, RowTableOnlyForPixelSamplingModes)
{
    for (bool bottomUp : {false, true}) {
        Rect r = Frame(2, 4, bottomUp);
        PixWorld src(&r);
        SampledPixWorld nearest(src, 0, SampledPixWorld::kNearestSampling);
        ASSERT_TRUE(nearest.ok);
        ASSERT_NE(nearest.rowTable, nullptr);
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(nearest.rowTable[row], src.PixelRow(row));

        // Area sampling gets no row table, yet ok stays true: a null rowTable does not mean
        // failure, so success has to be read from ok.
        SampledPixWorld area(src, 0, SampledPixWorld::kAreaSampling);
        EXPECT_TRUE(area.ok);
        EXPECT_EQ(area.rowTable, nullptr);
        EXPECT_EQ(area.sampleHeight, 4);
    }
    // A world without pixels has nothing to sample.
    PixWorld empty;
    SampledPixWorld s(empty, 0, SampledPixWorld::kBilinearSampling);
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(s.rowTable, nullptr);
    EXPECT_EQ(Sample(s, 0, 0), 0u);
    EXPECT_EQ(Sample(s, -128, -128), 0u);
    SampledPixWorld unset;
    EXPECT_EQ(unset.rowTable, nullptr);
}

// Set takes the horizontal fraction a and the vertical b: 0.5 and 0.25 give w00 = 0.5 * 0.75 * 256
// = 96 and w10 = 0.5 * 0.25 * 256 = 32. The sum must be exactly 256: four weights all rounded up
// could reach 258, and (255 * 258) >> 8 = 256 no longer fits a byte.
TEST(NudgeWeights, RoundedWeightsSumTo256)
{
    struct Case {
        float a, b;
        int32_t w00, w01, w10, w11;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 256, 0, 0, 0},
        {0.75f, 0.0f, 64, 192, 0, 0},
        {0.5f, 0.25f, 96, 96, 32, 32},
        // 232.5, 7.5, 15.5 round up past 256: the excess comes off w01.
        {1.0f / 32, 2.0f / 32, 233, 7, 16, 0},
        {2.0f / 32, 1.0f / 32, 233, 15, 8, 0},
    };
    for (const Case& c : cases) {
        NudgeWeights w;
        w.Set(c.a, c.b);
        EXPECT_EQ(w.w00, c.w00) << c.a << " " << c.b;
        EXPECT_EQ(w.w01, c.w01) << c.a << " " << c.b;
        EXPECT_EQ(w.w10, c.w10) << c.a << " " << c.b;
        EXPECT_EQ(w.w11, c.w11) << c.a << " " << c.b;
        // The pair sums match the weights of a border pixel: in the half left, quarter up run
        // below, the last column blends its rows by topSum 192 and bottomSum 64.
        EXPECT_EQ(w.leftSum, c.w00 + c.w10);
        EXPECT_EQ(w.rightSum, c.w01 + c.w11);
        EXPECT_EQ(w.topSum, c.w00 + c.w01);
        EXPECT_EQ(w.bottomSum, c.w10 + c.w11);
    }
}

namespace {

// 4 x 3 target; scratch column c of row r holds blue kBlue[r][c], opaque.
const uint32_t kBlue[3][4] = {{0, 100, 200, 40}, {20, 60, 100, 140}, {255, 0, 255, 0}};

struct NudgeRun {
    float dx, dy;
    uint32_t expected[3][4];  // blue bytes
    const char* what;
};

} // namespace

TEST(NudgePixWorld, ShiftsByTheFractionRepeatingTheMissingEdge)
{
    const NudgeRun runs[] = {
        {0.0f, 0.0f, {{0, 100, 200, 40}, {20, 60, 100, 140}, {255, 0, 255, 0}}, "no shift"},
        // (64 A[c-1] + 192 A[c]) >> 8; column 0 has no left neighbour and keeps its own.
        {0.25f, 0.0f, {{0, 75, 175, 80}, {20, 50, 90, 130}, {255, 63, 191, 63}}, "a quarter right"},
        // Row r blends rows r - 1 and r half and half; row 0 repeats itself.
        {0.0f, 0.5f, {{0, 100, 200, 40}, {10, 80, 150, 90}, {137, 30, 177, 70}}, "half down"},
        // fx = 0.5, fy = 0.25 with no shift flags: 96 A[c] + 96 A[c+1] + 32 B[c] + 32 B[c+1];
        // the last column blends its rows 192/64, the last row repeats.
        {-0.5f, -0.25f, {{47, 132, 120, 65}, {61, 91, 121, 105}, {127, 127, 127, 0}}, "half left, quarter up"},
    };
    for (const NudgeRun& run : runs) {
        for (bool bottomUp : {false, true}) {
            TestHost host;
            Rect r = Frame(4, 3, bottomUp);
            PixWorld target(&r);
            NudgePixWorld nudge(&host, &target, run.dx, run.dy, 0, 255);
            ASSERT_TRUE(nudge.ok);
            // Run shifts whatever the scratch holds, so the picture has to be drawn after
            // construction and before Run. Green 7 and alpha 255 are the same everywhere and must
            // survive each blend, as (7 * 256) >> 8 is 7 again.
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x)
                    nudge.scratch->PixelRow(y)[x] = Px(255, 0, 7, kBlue[y][x]);
            nudge.Run();
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x)
                    EXPECT_EQ(target.PixelRow(y)[x], Px(255, 0, 7, run.expected[y][x]))
                        << run.what << " row " << y << " column " << x << " bottomUp " << bottomUp;
        }
    }
}

TEST(NudgePixWorld, CompositeLaysTheShiftedImageOverAtItsOpacity)
{
    TestHost host;
    Rect r = Frame(2, 2, true);
    PixWorld target(&r);
    target.FillRect(r, Px(255, 0, 0, 10));
    NudgePixWorld nudge(&host, &target, 0.0f, 0.0f, 1, 128);
    ASSERT_TRUE(nudge.ok);
    nudge.scratch->FillRect(r, Px(255, 0, 0, 210));
    nudge.scratch->PixelRow(1)[1] = Px(0, 0, 0, 210);
    nudge.Run();
    // Alpha (255 * 128) >> 8 = 127 over opaque: 10 + ((200 * 127) >> 8) = 109.
    EXPECT_EQ(target.PixelRow(0)[0], Px(255, 0, 0, 109));
    EXPECT_EQ(target.PixelRow(1)[0], Px(255, 0, 0, 109));
    // A transparent result leaves the target alone.
    EXPECT_EQ(target.PixelRow(1)[1], Px(255, 0, 0, 10));
}

TEST(NudgePixWorld, ScratchStartsClearWhateverItsKeptBlockHeld)
{
    // A frame big enough for a kept block, left full of junk by an earlier user.
    FreeKeptPixels();
    Rect r = Frame(320, 240, true);
    {
        // The scope destroys the earlier world before the nudge is built, since its block is kept
        // for reuse only then; the byte count checked after it proves there is a block to take.
        KeptPixWorld earlier(r);
        ASSERT_TRUE(earlier.HasPixels());
        earlier.FillRect(r, 0xA5A5A5A5u);
    }
    ASSERT_GT(KeptPixelBytes(), 0u);
    TestHost host;
    PixWorld target(&r);
    NudgePixWorld nudge(&host, &target, 0.25f, 0.5f, 0, 255);
    ASSERT_TRUE(nudge.ok);
    EXPECT_EQ(KeptPixelBytes(), 0u);  // the scratch took the kept block
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(nudge.scratch->PixelRow(y)[x], 0u) << x << "," << y;
}

TEST(NudgePixWorld, NullHostThrows)
{
    Rect r = Frame(2, 2, true);
    PixWorld target(&r);
    // Stays 0 if nothing is thrown, so a constructor that accepts a null host fails the check
    // below.
    int32_t code = 0;
    try {
        NudgePixWorld bad(nullptr, &target, 0.0f, 0.0f, 0, 255);
    } catch (const LException& e) {
        code = e.GetErrorCode();
    }
    EXPECT_EQ(code, int32_t('nilP'));
}
