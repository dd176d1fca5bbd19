// The linear key routines: the luma, colour and two way factor tables worked by hand, the exact
// reciprocal of the weighted distance against plain division, the key region walk (rectangles,
// ovals, degenerate ovals, elsewhere, abort) on one host with and one without a pool, and tables
// that cannot be had.
#include "filters/keys/ColorKeyTable.h"
#include "filters/keys/KeyRegionWalk.h"
#include "filters/keys/LumaKeyTable.h"
#include "filters/keys/TwoWayKeyTable.h"
#include "tests/filters/FilterTestSupport.h"
#include "tests/support/AllocationFailure.h"

#include "imaging/BlendModes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

struct FactorCase {
    int level;
    int factor;
};

void ExpectFactors(const int32_t* table, std::initializer_list<FactorCase> cases, const char* what)
{
    for (const FactorCase& c : cases)
        EXPECT_EQ(table[c.level], c.factor) << what << " at " << c.level;
}

// 100 x 100, every pixel opaque with its column in red and its row in green.
void FillGrid(PixWorld& w)
{
    for (int y = 0; y < w.Height(); ++y)
        for (int x = 0; x < w.Width(); ++x)
            w.PixelRow(y)[x] = Px(uint32_t(x), uint32_t(y), 7, 200);
}

}  // namespace

TEST(LinearKeyTables, LumaFactors)
{
    const LumaKeyTable brighter(100, 0, 50, kKeyBrighter, kKeyFromLuminance);
    ExpectFactors(brighter.factor, {{0, 255}, {99, 255}, {100, 255}, {125, 127}, {149, 5}, {150, 0}, {255, 0}},
                  "Brighter 100 / 50");
    const LumaKeyTable similar(128, 20, 10, kKeySimilar, kKeyFromLuminance);
    ExpectFactors(similar.factor,
                  {{107, 255}, {108, 255}, {117, 25}, {118, 0}, {137, 0}, {138, 0}, {143, 127}, {148, 255}, {149, 255}},
                  "Similar 128 / 20 / 10");
    const LumaKeyTable dissimilar(128, 20, 10, kKeyDissimilar, kKeyFromLuminance);
    ExpectFactors(dissimilar.factor, {{107, 0}, {108, 0}, {117, 229}, {118, 255}, {137, 255}, {148, 0}, {149, 0}},
                  "Dissimilar");
    const LumaKeyTable darker(127, 0, 0, kKeyDarker, kKeyFromLuminance);
    ExpectFactors(darker.factor, {{0, 0}, {126, 0}, {127, 255}, {255, 255}}, "Darker 127 hard");
    const LumaKeyTable hardBrighter(127, 0, 0, kKeyBrighter, kKeyFromLuminance);
    ExpectFactors(hardBrighter.factor, {{126, 255}, {127, 0}}, "Brighter 127 hard");
    const LumaKeyTable darkRamp(100, 0, 50, kKeyDarker, kKeyFromLuminance);
    ExpectFactors(darkRamp.factor, {{49, 0}, {50, 0}, {75, 127}, {99, 249}, {100, 255}}, "Darker 100 / 50");
    const LumaKeyTable all(0, 0, 255, kKeyBrighter, kKeyFromRed);
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(all.factor[v], 255 - v) << "Brighter 0 / 255 is 255 - v";
    // Values only a hand-made block holds stay inside the table.
    for (float t : {400.0f, -50.0f, 1e30f, -1e30f})
        for (uint8_t type = 0; type < 6; ++type) {
            const LumaKeyTable odd(t, 300, -20, type, kKeyFromLuminance);
            for (int32_t f : odd.factor)
                ASSERT_TRUE(f >= 0 && f <= 255) << t << " " << int(type);
        }
    const LumaKeyTable high(400, 0, 0, kKeyBrighter, kKeyFromLuminance);
    EXPECT_EQ(high.factor[255], 255);
}

TEST(LinearKeyTables, ColorFactorsAndDistances)
{
    // lo 90, hi 120: a pixel 100 away gets trunc(10 x 255 / 30) = 85.
    const ColorKeyTable ramp(40, 0, 0, 0, 10, Px(0, 0, 0), false, false, kMatchRGB);
    ExpectFactors(ramp.factor, {{89, 0}, {90, 0}, {100, 85}, {119, 246}, {120, 255}, {767, 255}}, "40 / 10");
    EXPECT_EQ(ramp.Distance(Px(50, 30, 20)), 100);

    const ColorKeyTable red(0, 100, 0, 0, 0, Px(0, 0, 0), true, false, kMatchRGB);
    EXPECT_EQ(red.divisor, 589);
    EXPECT_EQ(red.Distance(Px(255, 0, 0)), 543);
    EXPECT_EQ(red.Distance(Px(0, 0, 255)), 110);
    // Red Weight 0.2: divisor 256, (256 x 765 + 2 x 255) / 256 = 766, about the farthest.
    const ColorKeyTable slight(0, 0.2f, 0, 0, 0, Px(255, 255, 255), true, false, kMatchRGB);
    EXPECT_EQ(slight.Distance(Px(0, 0, 0)), 766);

    const ColorKeyTable hsl(0, 0, 0, 0, 0, Px(0, 0, 0), false, false, kMatchHSL);
    EXPECT_EQ(hsl.Distance(Px(255, 0, 0)), 382) << "255 x saturation 1 + lightness 127.5";
    // Hue -10 (red with more blue than green) against 290: 300 apart, 60 round the circle.
    const ColorKeyTable hue(0, 0, 0, 0, 0, Px(213, 0, 255), false, false, kMatchHue);
    HSLColor purple, reddish;
    RGBToHSL(Px(213, 0, 255), &purple);
    RGBToHSL(Px(255, 0, 43), &reddish);
    EXPECT_NEAR(purple.hue, 290.0f, 0.5f);
    EXPECT_NEAR(reddish.hue, -10.0f, 0.5f);
    const float folded = 360.0f - std::fabs(reddish.hue - purple.hue);
    EXPECT_EQ(hue.Distance(Px(255, 0, 43)), int(folded * 4.25f));
    const ColorKeyTable redHue(0, 0, 0, 0, 0, Px(255, 0, 0), false, false, kMatchHue);
    EXPECT_EQ(redHue.Distance(Px(0, 255, 255)), 765) << "the opposite hue";
    const ColorKeyTable chroma(0, 0, 0, 0, 0, Px(0, 0, 0), false, false, kMatchChroma);
    EXPECT_EQ(chroma.Distance(Px(255, 0, 0)), 383);

    EXPECT_FLOAT_EQ(WrapPositive(370, 360), 10);
    EXPECT_FLOAT_EQ(WrapPositive(-10, 360), 350);

    // Softness above similarity: lo is negative and no factor is 0.
    const ColorKeyTable wide(10, 0, 0, 0, 20, Px(0, 0, 0), false, false, kMatchRGB);
    EXPECT_EQ(wide.factor[0], 127);
    // Similarity 255: only the far corner of the cube keeps its alpha.
    const ColorKeyTable all(255, 0, 0, 0, 0, Px(255, 0, 0), false, false, kMatchRGB);
    EXPECT_EQ(all.factor[764], 0);
    EXPECT_EQ(all.factor[all.Distance(Px(0, 255, 255))], 255);
}

// The weighted distance divides by a multiply and a shift: against plain division over the whole
// range of numerators, for divisors from 256 to 1256.
TEST(LinearKeyTables, WeightedDistanceIsExactDivision)
{
    const float weights[][3] = {{0.1f, 0, 0}, {100, 0, 0}, {33.3f, 66.6f, 99.9f}, {100, 100, 100}, {7, 0, 51}};
    for (const auto& w : weights) {
        const ColorKeyTable t(0, w[0], w[1], w[2], 0, Px(0, 0, 0), true, false, kMatchRGB);
        for (int r = 0; r < 256; r += 3)
            for (int g = 0; g < 256; g += 5)
                for (int b = 0; b < 256; b += 2) {
                    const uint32_t p = Px(uint32_t(r), uint32_t(g), uint32_t(b));
                    const int32_t n = 256 * (r + g + b) + t.redWeight * r + t.greenWeight * g + t.blueWeight * b;
                    ASSERT_EQ(t.WeightedDistance(&p), n / t.divisor) << r << " " << g << " " << b;
                }
    }
}

// A row of the RGB keys against the plain sum and division and floor(alpha x factor / 255) pixel by
// pixel: a length of three runs of 64 and a tail of three, pixels on both sides of the key,
// both output modes.
TEST(LinearKeyTables, WeightedRowsMatchPlainDivision)
{
    // The first, unweighted: the plain sum of the differences.
    const float weights[][3] = {{0, 0, 0}, {0.1f, 0, 0}, {100, 0, 0}, {33.3f, 66.6f, 99.9f}, {100, 100, 100}};
    uint32_t row[195];
    uint32_t seed = 12345u;
    for (uint32_t& p : row) {
        seed = seed * 1103515245u + 12345u;
        p = seed ^ (seed >> 15);
    }
    row[0] = 0xFF000000u;
    row[1] = 0x80FFFFFFu;
    for (const auto& w : weights)
        for (bool keep : {false, true}) {
            const bool weighted = w[0] != 0;
            const ColorKeyTable t(40, w[0], w[1], w[2], 30, Px(120, 40, 230), weighted, keep, kMatchRGB);
            uint32_t out[195];
            t.KeySpan(row, out, 195);
            for (int i = 0; i < 195; ++i) {
                const uint32_t p = row[i];
                const int r = std::abs(int((p >> 16) & 255) - 120), g = std::abs(int((p >> 8) & 255) - 40);
                const int b = std::abs(int(p & 255) - 230);
                const int n = 256 * (r + g + b) + t.redWeight * r + t.greenWeight * g + t.blueWeight * b;
                const uint32_t f = uint32_t(t.factor[weighted ? std::min(n / t.divisor, 767) : r + g + b]);
                const uint32_t a = keep ? 255 - (255 - (p >> 24)) * f / 255 : (p >> 24) * f / 255;
                ASSERT_EQ(out[i], (p & 0xFFFFFFu) | a << 24) << i << " keep " << keep << " weight " << w[0];
            }
        }
}

TEST(LinearKeyTables, TwoWayPushesColoursNearTheKeepColour)
{
    // Similarity 40, softness 0: 0 below 120. Keep similarity 50: threshold 150.
    const TwoWayKeyTable closeKeep(40, 50, 0, Px(0, 0, 0), Px(50, 0, 0));
    ASSERT_TRUE(closeKeep.ok);
    const uint32_t p = Px(30, 0, 0);
    EXPECT_EQ(closeKeep.PixelAlpha(&p), 255) << "30 + (150 - 20) = 160";
    const TwoWayKeyTable distantKeep(40, 50, 0, Px(0, 0, 0), Px(230, 0, 0));
    EXPECT_EQ(distantKeep.PixelAlpha(&p), 0);
    const TwoWayKeyTable pushed(255, 255, 0, Px(0, 0, 0), Px(255, 255, 255));
    const uint32_t white = Px(255, 255, 255);
    EXPECT_EQ(pushed.PixelAlpha(&white), 255) << "765 + 765 reads the last factor";
    // A negative stored keep similarity protects nothing.
    const TwoWayKeyTable negative(40, -50, 0, Px(0, 0, 0), Px(30, 0, 0));
    EXPECT_EQ(negative.keepThreshold, 0);
    EXPECT_EQ(negative.PixelAlpha(&p), 0);
}

class KeyRegionWalkTest : public FilterFixture {
protected:
    // Keys every pixel of the region out (Brighter at threshold 0) from a grid into the frame.
    std::string KeyedColumns(float left, float top, float right, float bottom, uint8_t region, uint8_t transparent,
                             Host* h = nullptr)
    {
        const Rect bounds{0, 0, 100, 100};
        PixWorld source(&bounds);
        FillGrid(source);
        Frame().SetBounds(bounds);
        LinearLumaKeyRows(h != nullptr ? h : &host, &source, &Frame(), 0, 0, 0, kKeyBrighter, kKeyFromRed, left, top,
                          right, bottom, region, transparent);
        keyed.assign(100, std::string(100, '.'));
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const uint32_t p = At(x, y);
                EXPECT_EQ(p & 0xFFFFFF, source.PixelRow(y)[x] & 0xFFFFFF);
                keyed[size_t(y)][size_t(x)] = (p >> 24) == 0 ? 'k' : ((p >> 24) == 200 ? '.' : '?');
            }
        return keyed[50];
    }
    // The first and one past the last keyed column of a row: (0, 0) for none.
    std::pair<int, int> Span(int row) const
    {
        const std::string& r = keyed[size_t(row)];
        const size_t a = r.find('k'), b = r.rfind('k');
        return a == std::string::npos ? std::make_pair(0, 0) : std::make_pair(int(a), int(b) + 1);
    }

    std::vector<std::string> keyed;
};

TEST_F(KeyRegionWalkTest, RectanglesAndOvals)
{
    TestHost pooled(4);
    pooled.SetMultiprocessing(true);
    for (Host* h : {static_cast<Host*>(&host), static_cast<Host*>(&pooled)}) {
        // Left and Right 0.25 on 100 columns: 25 .. 74 keyed, the rest opaque elsewhere.
        KeyedColumns(25, 0, 75, 100, kRegionInsideRect, 0, h);
        for (int y : {0, 50, 99})
            EXPECT_EQ(Span(y), std::make_pair(25, 75));
        EXPECT_EQ(keyed[50].substr(0, 25), std::string(25, '.'));
        // Outside: the middle is elsewhere, the sides keyed.
        KeyedColumns(25, 0, 75, 100, kRegionOutsideRect, 0, h);
        EXPECT_EQ(keyed[50], std::string(25, 'k') + std::string(50, '.') + std::string(25, 'k'));
        // Top 0.5: rows 0 .. 49 elsewhere for an inside shape.
        KeyedColumns(0, 50, 100, 100, kRegionInsideRect, 0, h);
        EXPECT_EQ(Span(49), std::make_pair(0, 0));
        EXPECT_EQ(Span(50), std::make_pair(0, 100));
        // The default region as an oval: row 0 has an empty span, row 50 (of an even 100) is full.
        KeyedColumns(0, 0, 100, 100, kRegionInsideOval, 0, h);
        EXPECT_EQ(Span(0), std::make_pair(0, 0));
        EXPECT_EQ(Span(50), std::make_pair(0, 100));
        EXPECT_EQ(Span(25), std::make_pair(6, 93)) << "50 -/+ sqrt(0.75) x 50";
        // Left 0.5, Right 0.5 as an inside oval: an empty rectangle, all elsewhere; made
        // transparent, every pixel is.
        KeyedColumns(50, 0, 50, 100, kRegionInsideOval, 0, h);
        for (int y = 0; y < 100; ++y)
            ASSERT_EQ(Span(y), std::make_pair(0, 0));
        KeyedColumns(50, 0, 50, 100, kRegionInsideOval, 1, h);
        EXPECT_EQ(keyed[7], std::string(100, 'k'));
        // Left beyond Right: an empty rectangle; outside it everything is keyed.
        KeyedColumns(80, 0, 20, 100, kRegionOutsideRect, 0, h);
        EXPECT_EQ(keyed[99], std::string(100, 'k'));
    }
}

TEST_F(KeyRegionWalkTest, ElsewhereAbortAndEdgesFarOutside)
{
    // Transparent elsewhere: columns outside 25 .. 74 lose their alpha too.
    KeyedColumns(25, 0, 75, 100, kRegionInsideRect, 1);
    EXPECT_EQ(keyed[3], std::string(100, 'k'));
    // Edges far outside the image (a damaged block) clip to it.
    KeyedColumns(-1e9f, -5, 1e9f, 1e30f, kRegionInsideRect, 0);
    EXPECT_EQ(keyed[0], std::string(100, 'k'));
    KeyedColumns(150, 0, 300, 100, kRegionInsideRect, 0);
    EXPECT_EQ(keyed[0], std::string(100, '.'));
    // An abort on the first poll leaves the destination as it was.
    Frame().SetBounds(Rect{0, 0, 100, 100});
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            Frame().PixelRow(y)[x] = Px(1, 2, 3, 4);
    host.SetAbortAfter(0, 0x10000);  // low 16 bits 0: not an abort
    const Rect bounds{0, 0, 100, 100};
    PixWorld source(&bounds);
    FillGrid(source);
    LinearColorKeyRows(&host, &source, &Frame(), 0, 0, 0, 0, 0, 0, 0, 0, 100, 100, 0, 0, 0, 0);
    EXPECT_EQ(At(5, 5), source.PixelRow(5)[5]) << "copied: every factor 255";
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            Frame().PixelRow(y)[x] = Px(1, 2, 3, 4);
    host.abortPolls = 0;
    host.SetAbortAfter(0, 1);
    LinearColorKeyRows(&host, &source, &Frame(), 0, 0, 0, 0, 0, 0, 0, 0, 100, 100, 0, 0, 0, 0);
    EXPECT_EQ(At(99, 99), Px(1, 2, 3, 4));
    EXPECT_EQ(At(0, 0), Px(1, 2, 3, 4));
    // After the second poll: rows 0 .. 63 keyed, the rest untouched.
    host.abortPolls = 0;
    host.SetAbortAfter(1, 1);
    LinearColorKeyRows(&host, &source, &Frame(), 0, 0, 0, 0, 0, 0, 0, 0, 100, 100, 0, 0, 0, 0);
    EXPECT_EQ(At(0, 63), source.PixelRow(63)[0]);
    EXPECT_EQ(At(0, 64), Px(1, 2, 3, 4));
}

TEST_F(KeyRegionWalkTest, AnAbortStopsTheWalkOnThePoolToo)
{
    // An abort answered at once stops the rows in line groups on the pool as it stops them on the
    // calling thread: the destination stays as it was.
    TestHost pooled(4);
    pooled.SetMultiprocessing(true);
    ASSERT_NE(pooled.GetWorkerPool(), nullptr);
    const Rect bounds{0, 0, 200, 100};
    PixWorld source(&bounds);
    FillGrid(source);
    Frame().SetBounds(bounds);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 100; ++x)
            Frame().PixelRow(y)[x] = Px(1, 2, 3, 4);
    pooled.SetAbortAfter(0, 1);
    LinearColorKeyRows(&pooled, &source, &Frame(), 0, 0, 0, 0, 0, 0, 0, 0, 100, 200, 0, 0, 0, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(At(x, y), Px(1, 2, 3, 4)) << x << ", " << y;
    EXPECT_GE(pooled.abortPolls.load(), 1);
}

TEST_F(KeyRegionWalkTest, KeepColourAndTablesThatCannotBeHad)
{
    const Rect bounds{0, 0, 1, 3};
    PixWorld source(&bounds);
    source.PixelRow(0)[0] = Px(60, 80, 160, 0);    // the key colour, transparent
    source.PixelRow(0)[1] = Px(160, 80, 60, 100);  // far away
    source.PixelRow(0)[2] = Px(60, 80, 170, 100);  // 10 away
    Frame().SetBounds(bounds);
    // Keep colour: the key colour becomes opaque, far pixels keep their alpha; 10 away in a
    // 0 .. 30 ramp (similarity 10, softness 10) factor 85: 255 - (155 x 85) / 255 = 204.
    LinearColorKeyRows(&host, &source, &Frame(), 10, 0, 0, 0, 10, Px(60, 80, 160), 0, 0, 3, 1, 0, 1, 6, 0);
    EXPECT_EQ(At(0) >> 24, 255u);
    EXPECT_EQ(At(1) >> 24, 100u);
    EXPECT_EQ(At(2) >> 24, 204u);

    // Either two way table missing: one out-of-memory alert, the destination as it was.
    const int count = CountAllocations([&] {
        TwoWayKeyRows(&host, &source, &Frame(), 40, 50, 0, Px(0, 0, 0), Px(9, 9, 9), 0, 0, 3, 1, 0, 1);
    });
    ASSERT_GE(count, 2);
    for (int i = 0; i < 2; ++i) {
        Frame().PixelRow(0)[0] = Frame().PixelRow(0)[1] = Frame().PixelRow(0)[2] = Px(5, 5, 5, 5);
        const int alerts = host.outOfMemoryAlerts;
        {
            FailingAllocation fail(i);
            TwoWayKeyRows(&host, &source, &Frame(), 40, 50, 0, Px(0, 0, 0), Px(9, 9, 9), 0, 0, 3, 1, 0, 1);
        }
        EXPECT_EQ(host.outOfMemoryAlerts - alerts, 1);
        EXPECT_EQ(At(1), Px(5, 5, 5, 5));
    }
}
