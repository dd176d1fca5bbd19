// The ripple: its support's tables, the process that fills the maps, and the whole render.
#include "effects/ripple/CircularRippleCells.h"
#include "effects/ripple/FixedRippleSupport.h"
#include "effects/ripple/RenderRippleFilter.h"
#include "effects/ripple/RippleParams.h"
#include "effects/ripple/RippleProcess.h"
#include "effects/shared/WaveTable.h"
#include "imaging/FixedMath.h"
#include "imaging/LookupTables.h"
#include "imaging/SampledPixWorld.h"
#include "imaging/SineTable.h"
#include "tests/effects/EffectTestSupport.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/GuardedMemory.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

namespace {

// A support built as the render builds it, over params already in pixels.
struct Support {
    // The global tables are filled first, then the wave table is built and normalized, and only
    // then is the support constructed from it. The centre changes from a fraction of the image to
    // pixels, row first, and the wave width becomes degrees per pixel: a width of 20 gives 180 /
    // 20 = 9.
    Support(TestHost& host, PixWorld& image, const RippleParams& params, uint8_t field = 0)
        : sampler(image, image.Height(), image.Width(), field, SampledPixWorld::kAreaSampling)
    {
        gArcTanTable.BuildArcTanTable();
        BuildSineTable(gSineTable, false);
        BuildWaveTables(table, params.waveform, true);
        table.Normalize();
        support = std::make_unique<FixedRippleSupport>(&host, &sampler, params.centerY * image.Height(),
                                                       params.centerX * image.Width(), &image, params, table,
                                                       180.0f / params.waveWidth);
    }
    SampledPixWorld sampler;
    WaveTable table;
    // Declared last so that it is destroyed first, while the sampler whose address it was given
    // still exists.
    std::unique_ptr<FixedRippleSupport> support;
};

// Pixel units, as RenderRippleFilter hands them to the support.
RippleParams PixelParams()
{
    // With a falloff of 0 the ripple fades out at twice its radius, so these values reach 60
    // pixels from the centre.
    RippleParams p;
    p.waveWidth = 20;
    p.height = 6;
    p.radius = 30;
    p.falloff = 0;
    return p;
}

}  // namespace

TEST(Ripple, RadialProfileFadesBetweenRadiusAndEffectiveRadius)
{
    TestHost host;
    auto image = pixworld_test::FilledWorld(300, 300, 0);
    RippleParams p = PixelParams();
    p.radius = 50;
    p.height = 10;
    p.waveWidth = 150;  // 1.2 degrees per pixel: the wave's crest, 90 degrees, at 75 pixels
    Support s(host, *image, p);
    FixedRippleSupport& f = *s.support;
    ASSERT_TRUE(f.ok);
    // A falloff of 0 puts the outer edge at twice the radius, 2 x 50.
    EXPECT_FLOAT_EQ(100.0f, f.effectiveRadius);
    // The profile runs a few entries past the effective radius, and those must hold zero, as the
    // checks at 100 and 104 show.
    EXPECT_EQ(105, f.profileLength);
    // (100 - 75) / (100 - 50) of the height at the crest.
    EXPECT_EQ(int32_t(256.0f * (10.0f * 0.5f)), f.radialShift.items[75]);
    // The fade reaches zero at the outer edge itself, whatever the wave's value there.
    EXPECT_EQ(0, f.radialShift.items[100]);
    EXPECT_EQ(0, f.radialShift.items[104]);
    // Within the radius the full wave: sin(1.2 x 40 degrees) from the table.
    EXPECT_EQ(int32_t(256.0f * (10.0f * WaveShapeValue(48.0f, &gSineTable))), f.radialShift.items[40]);
}

// The inner fade rises from 0 at half the inside radius to 1 at the inside radius. At 30 pixels it
// is (30 - 20) / (40 - 20) = 0.5, and the wave is at its crest, so the two expected shifts depend
// only on the heights and the fade.
TEST(Ripple, InsideRadiusFadesInAndTwirlTurnsAngularShiftsIntoDegrees)
{
    TestHost host;
    auto image = pixworld_test::FilledWorld(200, 200, 0);
    RippleParams p = PixelParams();
    p.insideRadius = 40;  // inner edge at 20
    p.radius = 60;
    p.waveWidth = 60;     // 3 degrees per pixel: 90 degrees at 30 pixels
    p.height = 8;
    p.angularHeight = 2;
    p.twirl = 1;
    Support s(host, *image, p);
    FixedRippleSupport& f = *s.support;
    ASSERT_TRUE(f.ok);
    // The inner edge and everything within it stay still.
    EXPECT_EQ(0, f.radialShift.items[20]);
    EXPECT_EQ(0, f.radialShift.items[10]);
    // 8 x 0.5 is 4 pixels, stored as 1024.
    EXPECT_EQ(int32_t(256.0f * (8.0f * 0.5f)), f.radialShift.items[30]);
    // Twirl On: degrees = -angular x 180 / (W / 2), the fade squared for the angular part.
    const float angular = -2.0f * 1.0f * (0.5f * 0.5f);
    // -2 x 0.25 is -0.5, times 1.8 is -0.9 degrees, or -230.4 in 1/256 degree, which the cast cuts
    // towards zero to -230.
    EXPECT_EQ(int32_t(256.0f * (angular * (180.0f / 100.0f))), f.angularShift.items[30]);
}

// A stretch close enough to 1 is handled as a circle: 1.005 is, 1.02 is not. Stretched ripples at
// right angles to the image stay symmetric and need one quadrant, while a slanted one needs half
// the plane and so twice the columns of the grid, 2 x 121.
TEST(Ripple, CasesAndTableSizes)
{
    TestHost host;
    auto image = pixworld_test::FilledWorld(120, 90, 0);
    const struct {
        float stretch, angle;
        bool stretched, symmetric;
        int32_t rows, cols;
    } cases[] = {
        // Effective radius 60 about pixel (45, 60): 46 rows reach the image's edge, 61 columns.
        {1.005f, 0, false, true, 46, 60},       // circular
        {1.02f, 0, true, true, 46, 61},         // stretched along the rows: trunc(60 x 1.02)
        {2.0f, 45, true, false, 46, 2 * 121},   // oblique: half the plane
        {2.0f, 270, true, true, 46, 60},        // stretched down the columns
        {0.5f, 30, true, false, 46, 2 * 121},
    };
    // Each case builds its own support, since the table sizes are settled in the constructor.
    for (const auto& c : cases) {
        RippleParams p = PixelParams();
        p.stretch = c.stretch;
        p.angle = c.angle;
        Support s(host, *image, p);
        FixedRippleSupport& f = *s.support;
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(c.stretched, f.stretched != 0) << c.stretch;
        EXPECT_EQ(c.symmetric, f.symmetric != 0) << c.stretch;
        EXPECT_EQ(c.rows, f.rows) << c.stretch;
        EXPECT_EQ(c.cols, f.cols) << c.stretch;
    }
    // A block angle of -90 is 270.
    RippleParams p = PixelParams();
    // Negative angles are brought into the positive turn, here -90 + 360.
    p.angle = -90;
    p.stretch = 2;
    EXPECT_EQ(270, Support(host, *image, p).support->angle);
}

// With all shifts cleared, a cell goes to polar form and back and must land where it started. This
// checks the centre, the mirroring and the angle convention together, apart from the wave.
TEST(Ripple, ZeroDisplacementMapsEveryCellOntoItself)
{
    TestHost host;
    auto image = pixworld_test::FilledWorld(90, 70, 0);
    // One stretch for each kind of table: circular, stretched along an axis, and oblique, the last
    // with its angle of 30.
    for (float stretch : {1.0f, 1.5f, 2.0f}) {
        RippleParams p = PixelParams();
        p.radius = 60;
        p.stretch = stretch;
        p.angle = stretch == 2.0f ? 30.0f : 0.0f;
        p.centerX = 0.4f;
        Support s(host, *image, p);
        FixedRippleSupport& f = *s.support;
        ASSERT_TRUE(f.ok);
        // A circular ripple takes its shifts from the profiles, a stretched one from its table.
        if (f.displacementTable) {
            // The shifts are cleared between construction, which fills them, and Process(), which
            // uses them.
            for (int32_t i = 0; i < f.rows * f.cols; ++i)
                f.displacementTable->cells[i] = RippleCell{0, 0};
        } else {
            // The items go on for two entries after profileLength. Clearing those too lets a
            // lookup near the end find zero as well.
            for (int32_t i = 0; i < f.profileLength + 2; ++i)
                f.radialShift.items[i] = f.angularShift.items[i] = 0;
        }
        RippleProcess process(&host, &f);
        process.Process();
        const CoordinateMap& map = *f.coordinateMap;
        int cells = 0;
        for (int32_t y = 0; y < map.rows; ++y) {
            if (!map.rowActive[y])
                continue;
            ASSERT_GE(map.rowFirst[y], 0);
            // The grid has one column more than the image, so 90 is a valid column of a 90-pixel
            // width.
            ASSERT_LE(map.rowLast[y], 90);
            for (int32_t x = map.rowFirst[y]; x <= map.rowLast[y]; ++x, ++cells) {
                // Cells are in 1/256 pixel, so 4 allows 1/64 of a pixel for rounding in the
                // integer angle, distance and sine.
                ASSERT_NEAR(y * 256, map.Row(y)[x].v, 4) << stretch << ": " << y << ", " << x;
                ASSERT_NEAR(x * 256, map.Row(y)[x].h, 4) << stretch << ": " << y << ", " << x;
            }
        }
        // Without this, spans that came out empty would pass unnoticed.
        EXPECT_GT(cells, 1000) << stretch;
        // The tables the maps came from are gone.
        EXPECT_EQ(nullptr, f.displacementTable.get());
        EXPECT_EQ(nullptr, f.polarTable.get());
    }
}

// An oblique ripple computes half the plane and gets the other half by reflection through the
// centre, so each pair of opposite cells must add up to exactly twice the centre.
TEST(Ripple, ObliqueCellsArePointSymmetric)
{
    TestHost host;
    auto image = pixworld_test::FilledWorld(80, 60, 0);
    RippleParams p = PixelParams();
    p.stretch = 2.5f;
    p.angle = 35;
    p.angularHeight = 3;
    Support s(host, *image, p);
    FixedRippleSupport& f = *s.support;
    ASSERT_TRUE(f.ok);
    ASSERT_FALSE(f.symmetric);
    RippleProcess process(&host, &f);
    process.Process();
    const CoordinateMap& map = *f.coordinateMap;
    const int32_t cy = f.centerRow, cx = f.centerColumn;
    int pairs = 0;
    for (int32_t up = 0; up <= cy; ++up) {
        // The centre lies between rows cy and cy + 1, so opposite rows add up to 2 x cy + 1. Here
        // cy is 30, which pairs row 25 with row 36; columns pair the same way about cx = 40, 38
        // with 43.
        const int32_t down = 2 * cy + 1 - up;
        // Row 0 would pair with row 61, past the last grid row 60, so it has no partner to check.
        if (down > 60 || !map.rowActive[up] || !map.rowActive[down])
            continue;
        for (int32_t x = map.rowFirst[up]; x <= map.rowLast[up]; ++x) {
            const int32_t mirror = 2 * cx + 1 - x;
            // The image border can cut one of the two spans shorter than the other.
            if (mirror < map.rowFirst[down] || mirror > map.rowLast[down])
                continue;
            // Equality is exact because the mirrored cell is the same offset with its sign
            // changed, with no rounding of its own.
            ASSERT_EQ(2 * f.centerRow24, map.Row(up)[x].v + map.Row(down)[mirror].v) << up << ", " << x;
            ASSERT_EQ(2 * f.centerColumn24, map.Row(up)[x].h + map.Row(down)[mirror].h) << up << ", " << x;
            ++pairs;
        }
    }
    EXPECT_GT(pairs, 500);
}

TEST(Ripple, ObliqueRowsBelowTheCentreReachTheLeftBorder)
{
    // A leaning ellipse far wider than the image covers every grid column of every row. Rows
    // below the centre mirror through the middle of the centre pixel, so their table columns run
    // one further than the rows above: the last of them is grid column 0.
    TestHost host;
    auto image = pixworld_test::FilledWorld(40, 30, 0);
    // Centres on the top row (every row below the centre alone), in the middle and at the right.
    const std::pair<float, float> centres[] = {{0.3f, 0.0f}, {0.0f, 0.5f}, {0.99f, 0.5f}, {0.6f, 0.02f}};
    for (const auto& at : centres) {
        const float centre = at.first;
        RippleParams p = PixelParams();
        // Far larger than the 40 x 30 image, so the ellipse's own outline never limits a span.
        p.radius = 300;
        p.stretch = 2;
        p.angle = 30;
        p.centerX = at.first;
        p.centerY = at.second;
        Support s(host, *image, p);
        FixedRippleSupport& f = *s.support;
        ASSERT_TRUE(f.ok);
        ASSERT_FALSE(f.symmetric);
        // The constructor creates the map and Process() fills it, so the marker has to go in
        // between the two.
        CoordinateMap& map = *f.coordinateMap;
        for (int32_t i = 0; i < map.rows * map.cols; ++i)
            map.cells[i] = MappedPoint{-7, -7};
        RippleProcess process(&host, &f);
        process.Process();
        for (int32_t y = 0; y < map.rows; ++y) {
            ASSERT_TRUE(map.rowActive[y]) << centre << ", " << at.second << ": row " << y;
            // Spans must include both borders, columns 0 to 40, which makes 41 grid columns for 40
            // pixels.
            EXPECT_EQ(map.rowFirst[y], 0) << centre << ", " << at.second << ": row " << y;
            EXPECT_EQ(map.rowLast[y], 40) << centre << ", " << at.second << ": row " << y;
            for (int32_t x = 0; x <= 40; ++x)
                ASSERT_NE(map.Row(y)[x].v, -7) << centre << ", " << at.second << ": row " << y << ", column " << x;
        }
    }
}

// A ripple with light but no height still needs to know which rows it covers and how they are lit,
// but moves no pixel. Process() must then set the row flags and the light map and leave the
// coordinates alone.
TEST(Ripple, NoHeightWithLightGivesSpansAndUntouchedCells)
{
    TestHost host;
    auto image = pixworld_test::FilledWorld(64, 48, 0);
    RippleParams p = PixelParams();
    p.height = p.angularHeight = 0;
    // The light keeps the support from being empty: neither height is set, so the light map is the
    // only product.
    p.lightLevel = 256;
    p.radius = 12;
    Support s(host, *image, p);
    FixedRippleSupport& f = *s.support;
    ASSERT_TRUE(f.ok);
    EXPECT_FALSE(f.hasDisplacement);
    CoordinateMap& map = *f.coordinateMap;
    for (int32_t i = 0; i < map.rows * map.cols; ++i)
        map.cells[i] = MappedPoint{-7, -7};
    RippleProcess process(&host, &f);
    process.Process();
    // Checked before the loop, since untouched cells alone would also result from a pass that did
    // no work.
    ASSERT_NE(nullptr, f.lightMap.get());
    int active = 0;
    for (int32_t y = 0; y < map.rows; ++y) {
        if (!map.rowActive[y])
            continue;
        ++active;
        // Whole rows are checked, inside the span as well as outside it.
        for (int32_t x = 0; x < map.cols; ++x)
            ASSERT_EQ(-7, map.Row(y)[x].v);
    }
    // The radius of 12 fades out at 24, about half the image height on either side of the centre.
    EXPECT_GT(active, 20);
}

// Here the radius is still a fraction of the image, since RenderRippleFilter does the conversion
// to pixels. With white light over a flat grey, every changed pixel must have come from the light.
TEST(Ripple, LightWithoutHeightBlendsOnlyInsideTheRipple)
{
    TestHost host;
    auto source = pixworld_test::FilledWorld(64, 48, 0xFF202020u);
    auto target = effect_test::CopyOf(*source);
    RippleParams p;
    p.height = p.angularHeight = 0;
    p.lightLevel = 1024;
    p.lightColor = 0xFFFFFFFFu;
    p.applyMode = 0;  // Normal: full weight paints the light colour
    p.radius = 0.1f;  // 6.4 pixels, reaching 12.8
    RenderRippleFilter(&host, source.get(), target.get(), &p, 2, 0);
    int lit = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint32_t t = target->PixelRow(y)[x];
            // A pixel that kept the background exactly is unlit, so only the others are tested and
            // counted.
            if (t == 0xFF202020u)
                continue;
            ++lit;
            // Light changes the colour only and must leave full alpha as it was.
            ASSERT_EQ(0xFF000000u, t & 0xFF000000u);
            ASSERT_GT(t & 255u, 0x20u);  // towards white
            // Distances run between pixel middles, with the centre in the middle of pixel (24,
            // 32). The limit of 15 leaves about two pixels beyond the reach of 12.8.
            const double dy = y + 0.5 - 24.5, dx = x + 0.5 - 32.5;
            ASSERT_LT(std::sqrt(dy * dy + dx * dx), 15.0) << y << ", " << x;
        }
    EXPECT_GT(lit, 50);
}

TEST(Ripple, RadiusZeroAndNoEffectCopyExactly)
{
    TestHost host;
    auto source = effect_test::RandomWorld(40, 30, 8);
    for (int variant = 0; variant < 3; ++variant) {
        // The target starts different from the source, so a render that returned without copying
        // would fail.
        auto target = pixworld_test::FilledWorld(40, 30, 0x11111111u);
        RippleParams p;
        if (variant == 0)
            p.radius = 0;
        if (variant == 1)
            p.height = p.angularHeight = 0;
        if (variant == 2)
            p.radius = -0.5f;  // only a stored value can be negative
        // Light stays on for the zero and negative radius, which shows that such a radius switches
        // off the light too. Variant 1 has to turn it off, as light alone would still paint.
        p.lightLevel = variant == 1 ? 0 : 500;
        RenderRippleFilter(&host, source.get(), target.get(), &p, 2, 0);
        EXPECT_TRUE(pixworld_test::SamePixels(*source, *target)) << variant;
    }
}

// An abort during table building must reach the caller before a pixel is written. The first part
// checks this through the whole render, the second on a support built directly.
TEST(Ripple, AbortWhileTheTablesAreBuiltLeavesTheTarget)
{
    TestHost host;
    host.SetAbortAfter(1);  // table row 0 answers 0, row 64 stops
    auto source = effect_test::CardWorld(200, 200);
    auto target = pixworld_test::FilledWorld(200, 200, 0x33333333u);
    const auto before = pixworld_test::Pixels(*target);
    RippleParams p;
    // Large enough for the tables to have a row 64, where the second poll takes place.
    p.radius = 1.0f;
    RenderRippleFilter(&host, source.get(), target.get(), &p, 2, 0);
    // Exactly two polls: after the one that said stop, nothing asks again.
    EXPECT_EQ(2, host.abortPolls.load());
    EXPECT_EQ(before, pixworld_test::Pixels(*target));

    TestHost again;
    again.SetAbortAfter(1);
    auto image = pixworld_test::FilledWorld(200, 200, 0);
    RippleParams q = PixelParams();
    q.radius = 100;
    Support s(again, *image, q);
    // An abort is not a failure: ok stays true and only aborted tells of it, so a caller has to
    // look at both.
    EXPECT_TRUE(s.support->ok);
    EXPECT_TRUE(s.support->aborted);
}

TEST(Ripple, AStoredCentreOutsideTheImageIsHeldAtItsEdge)
{
    // A centre of -0.5 becomes pixel 0 and one past the image its last pixel; the render still
    // distorts the image.
    TestHost host;
    auto source = effect_test::CardWorld(50, 40);
    // The far value -100 checks that the centre is limited, not merely shifted by a small margin.
    for (float c : {-0.5f, 1.5f, -100.0f}) {
        auto target = effect_test::CopyOf(*source);
        RippleParams p;
        p.centerX = c;
        p.centerY = c;
        p.radius = 0.5f;
        p.angularHeight = 0.05f;
        p.lightLevel = 300;
        RenderRippleFilter(&host, source.get(), target.get(), &p, 2, 0);
        EXPECT_FALSE(pixworld_test::SamePixels(*source, *target)) << c;
    }
    auto image = pixworld_test::FilledWorld(50, 40, 0);
    RippleParams p = PixelParams();
    p.centerX = p.centerY = -0.5f;
    Support s(host, *image, p);
    // -0.5 x 40 is row -20, held at 0.
    EXPECT_EQ(0, s.support->centerRow);
    EXPECT_EQ(0, s.support->centerColumn);
    p.centerX = p.centerY = 7.0f;
    Support t(host, *image, p);
    // 7 x 40 is row 280, held at 39, and column 350 is held at 49. The limit is the last pixel,
    // not the extra grid line at 40 or 50.
    EXPECT_EQ(39, t.support->centerRow);
    EXPECT_EQ(49, t.support->centerColumn);
}

TEST(Ripple, TheMapPassWritesNothingOutsideItsGuardedMap)
{
    // The coordinate map's cells and row tables moved into blocks laid against a no-access page
    // (after them, then before them): a write past either end faults. Inside, every cell outside
    // its row's span (and every cell of a row without one) keeps what it held, and the spans lie
    // on the grid. Centres at the four corners of the image, where the mirrored rows and columns
    // run off the grid, in the circular, stretched and oblique cases.
    TestHost host;
    auto image = pixworld_test::FilledWorld(50, 40, 0);
    // Far outside any position this small image and ripple can produce, so a changed cell cannot
    // be mistaken for an untouched one.
    const MappedPoint unset{-77777, -77777};
    const struct {
        float stretch, angle;
    } shapes[] = {{1.0f, 0}, {2.0f, 0}, {2.5f, 35}};
    for (const auto& shape : shapes)
        for (float cx : {0.0f, 1.0f})
            for (float cy : {0.0f, 1.0f})
                for (GuardSide side : {kGuardAfter, kGuardBefore}) {
                    SCOPED_TRACE(testing::Message() << "stretch " << shape.stretch << " centre " << cx << ", " << cy
                                                    << " guard " << int(side));
                    RippleParams p = PixelParams();
                    p.radius = 30;
                    p.stretch = shape.stretch;
                    p.angle = shape.angle;
                    p.angularHeight = 3;
                    p.centerX = cx;
                    p.centerY = cy;
                    Support s(host, *image, p);
                    FixedRippleSupport& f = *s.support;
                    ASSERT_TRUE(f.ok);
                    CoordinateMap& map = *f.coordinateMap;
                    // One more than the image in each direction, 40 + 1 and 50 + 1. The guarded
                    // blocks below are sized from these.
                    ASSERT_EQ(41, map.rows);
                    ASSERT_EQ(51, map.cols);
                    const size_t cells = size_t(map.rows) * size_t(map.cols);
                    GuardedBlock cellBlock(cells * sizeof(MappedPoint), side);
                    GuardedBlock firstBlock(size_t(map.rows) * 4, side), lastBlock(size_t(map.rows) * 4, side);
                    GuardedBlock activeBlock(size_t(map.rows), side);
                    // The map's own pointers are kept aside, because the guarded blocks stand in
                    // only while Process() runs and the cells are checked.
                    MappedPoint* ownCells = map.cells;
                    int32_t *ownFirst = map.rowFirst, *ownLast = map.rowLast;
                    uint8_t* ownActive = map.rowActive;
                    map.cells = reinterpret_cast<MappedPoint*>(cellBlock.Data());
                    map.rowFirst = reinterpret_cast<int32_t*>(firstBlock.Data());
                    map.rowLast = reinterpret_cast<int32_t*>(lastBlock.Data());
                    map.rowActive = activeBlock.Data();
                    // Filled only after the swap, so that the marker is in the memory that
                    // Process() will write to.
                    for (size_t i = 0; i < cells; ++i)
                        map.cells[i] = unset;
                    RippleProcess process(&host, &f);
                    process.Process();
                    int active = 0;
                    for (int32_t y = 0; y < map.rows; ++y) {
                        const bool spanned = map.rowActive[y] != 0;
                        if (spanned) {
                            ++active;
                            EXPECT_GE(map.rowFirst[y], 0) << y;
                            // Column 50 is the last on the grid; a span ending later would let a
                            // reader run into the next row.
                            EXPECT_LE(map.rowLast[y], 50) << y;
                        }
                        // A row without a span is checked over its full width, and a row with one
                        // only outside it.
                        for (int32_t x = 0; x < map.cols; ++x)
                            if (!spanned || x < map.rowFirst[y] || x > map.rowLast[y]) {
                                ASSERT_EQ(unset.v, map.Row(y)[x].v) << y << ", " << x;
                            }
                    }
                    EXPECT_GT(active, 10);
                    // Restored before the end of the loop body, where the guarded blocks are
                    // destroyed ahead of the support that holds the map.
                    map.cells = ownCells;
                    map.rowFirst = ownFirst;
                    map.rowLast = ownLast;
                    map.rowActive = ownActive;
                }
}

// Splitting the work between threads must not change a single byte. The cases cover circular,
// axis-aligned and oblique ripples, both quality values, all four twirl values, light, and a
// field.
TEST(Ripple, PooledEqualsInlineAcrossTheCases)
{
    const struct {
        float stretch, angle, angular;
        uint8_t quality, twirl, field;
        int32_t level;
    } cases[] = {{1.0f, 0, 0, 2, 0, 0, 0},      {1.0f, 0, 0.02f, 2, 1, 0, 400}, {1.8f, 90, 0.01f, 2, 2, 0, 300},
                 {2.5f, 30, 0.02f, 2, 3, 0, 300}, {1.0f, 0, 0, 1, 0, 0, 200},     {2.0f, 60, 0, 1, 0, 1, 300}};
    for (const auto& c : cases) {
        auto source = effect_test::CardWorld(96, 72);
        auto a = effect_test::CopyOf(*source), b = effect_test::CopyOf(*source);
        RippleParams pa;
        pa.stretch = c.stretch;
        pa.angle = c.angle;
        pa.angularHeight = c.angular;
        pa.twirl = c.twirl;
        pa.lightLevel = c.level;
        pa.centerX = 0.4f;
        pa.radius = 0.3f;
        // Each render has its own copy of the parameters, so nothing the first might do to them
        // can carry over to the second.
        RippleParams pb = pa;
        TestHost single;
        TestHost multi(4);
        // The hosts' flag and the field argument must agree, and only the last case sets them.
        single.fieldRendering = multi.fieldRendering = c.field != 0;
        RenderRippleFilter(&single, source.get(), a.get(), &pa, c.quality, c.field);
        RenderRippleFilter(&multi, source.get(), b.get(), &pb, c.quality, c.field);
        EXPECT_TRUE(pixworld_test::SamePixels(*a, *b)) << c.stretch << " " << c.angle;
        // Two renders that both did nothing would also be equal, so the result must differ from
        // the source.
        EXPECT_FALSE(pixworld_test::SamePixels(*source, *a)) << c.stretch << " " << c.angle;
    }
}

// Counts the allocations of one good render, then repeats it with each of them failing in turn.
// Whichever one fails, the user gets one alert and the target keeps its pixels.
TEST(Ripple, FailedTablesShowTheAlertAndRenderNothing)
{
    auto source = effect_test::CardWorld(60, 40);
    auto render = [&source](TestHost& host, PixWorld* target) {
        RippleParams p;
        // Light is on so that the light map's allocation is among those made to fail.
        p.lightLevel = 100;
        RenderRippleFilter(&host, source.get(), target, &p, 2, 0);
    };
    // Cells built for the frame, then cells kept from the frame before.
    for (bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept cells" : "built cells");
        auto prepare = [&] {
            // Forgetting first gives both variants the same start; the kept variant then renders
            // one good frame to leave its cells behind.
            CircularRippleCells::Forget();
            if (kept) {
                TestHost host;
                auto scratch = pixworld_test::FilledWorld(60, 40, 0);
                render(host, scratch.get());
            }
        };
        prepare();
        TestHost counting;
        auto scratch = pixworld_test::FilledWorld(60, 40, 0);
        // The tables (with the circular cells unless kept), the coordinate map and the light map.
        const int count = CountAllocations([&] { render(counting, scratch.get()); });
        // Reused cells save three allocations. A change in how many blocks the render takes has to
        // be matched here.
        EXPECT_EQ(kept ? 8 : 11, count);
        for (int failing = 0; failing < count; ++failing) {
            // Repeated for each round, because the failing render before it may have changed which
            // cells are kept.
            prepare();
            TestHost host;
            auto target = pixworld_test::FilledWorld(60, 40, 0x44444444u);
            const auto before = pixworld_test::Pixels(*target);
            {
                // The failure is active only inside these braces, so the target and its saved
                // pixels, made earlier, are not counted and the checks afterwards can allocate
                // freely.
                FailingAllocation fail(failing);
                render(host, target.get());
            }
            // One alert exactly, even when several steps after the failure find their tables
            // absent.
            EXPECT_EQ(1, host.outOfMemoryAlerts.load()) << failing;
            EXPECT_EQ(before, pixworld_test::Pixels(*target)) << failing;
        }
    }
    CircularRippleCells::Forget();
}
