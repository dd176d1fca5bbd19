// The distortion process over hand-made coordinate maps.
#include "effects/shared/CoordinateMap.h"
#include "effects/distortion/DistortionProcess.h"
#include "effects/shared/DistortionEdgePin.h"
#include "imaging/ReferenceRandom.h"
#include "tests/support/AllocationFailure.h"
#include "tests/effects/EffectTestSupport.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Every row active over its whole width, each cell its own grid point.
void FillIdentity(CoordinateMap& map)
{
    // Positions are in 1/256 of a pixel with the vertical part first: cell (2, 3) holds v = 512
    // and h = 768. The grid has one more row and column than the image, since pixel (y, x) lies
    // between points y, y + 1 and x, x + 1.
    for (int32_t y = 0; y < map.rows; ++y) {
        map.rowActive[y] = 1;
        map.rowFirst[y] = 0;
        // The last column is inclusive, so cols - 1 is the largest valid value.
        map.rowLast[y] = map.cols - 1;
        for (int32_t x = 0; x < map.cols; ++x)
            map.Row(y)[x] = MappedPoint{y * 256, x * 256};
    }
}

// Identity plus a random displacement of up to two pixels.
void FillWarp(CoordinateMap& map, uint32_t seed)
{
    // The identity comes first because the loop adds to it, and because it marks the rows active.
    // An equal seed gives equal offsets, which lets a test fill two maps alike.
    FillIdentity(map);
    ReferenceRandom random(seed);
    for (int32_t y = 0; y < map.rows; ++y)
        for (int32_t x = 0; x < map.cols; ++x) {
            map.Row(y)[x].v += random.Next() % 1025 - 512;
            map.Row(y)[x].h += random.Next() % 1025 - 512;
        }
}

// The target starts as a copy of the source. A test that wants to prove rows were copied must
// therefore overwrite the target first, or an untouched row would pass as well.
struct Render {
    Render(int width, int height, uint32_t seed) : source(effect_test::RandomWorld(width, height, seed))
    {
        target = effect_test::CopyOf(*source);
    }
    std::unique_ptr<PixWorld> source;
    std::unique_ptr<PixWorld> target;
};

}  // namespace

TEST(DistortionProcess, IdentityMapAtBestQualityReproducesTheSource)
{
    TestHost host;
    Render r(41, 27, 9);
    // A colour unlike the source shows that each pixel really was written.
    pixworld_test::Fill(*r.target, 0x12345678u);
    CoordinateMap map(*r.source, 0);
    ASSERT_TRUE(map.ok);
    FillIdentity(map);
    SampledPixWorld sampler(*r.source, 0, SampledPixWorld::kAreaSampling);
    DistortionProcess process(&host, r.target.get(), r.source.get(), &map, &sampler, true, 0, 0.5f);
    process.Process();
    EXPECT_TRUE(pixworld_test::SamePixels(*r.source, *r.target));
}

TEST(DistortionProcess, UnmappedRowsAreCopiedAndScaledByTheMix)
{
    TestHost host;
    Render r(16, 9, 4);
    pixworld_test::Fill(*r.target, 0);
    // The map is left as built, with its rows inactive, so the process has nothing to sample and
    // must copy.
    CoordinateMap map(*r.source, 0);
    ASSERT_TRUE(map.ok);
    SampledPixWorld sampler(*r.source, 0, SampledPixWorld::kAreaSampling);
    DistortionProcess plain(&host, r.target.get(), r.source.get(), &map, &sampler, true, 1, 0.5f);
    plain.Process();
    EXPECT_TRUE(pixworld_test::SamePixels(*r.source, *r.target));

    // Lit form at half mix: R, G and B halved, alpha kept.
    LightMap light(map.rows, map.cols);
    ASSERT_TRUE(light.ok);
    DistortionProcess lit(&host, r.target.get(), r.source.get(), &map, &sampler, true, 0, 0xFFFFFFFFu, &light, 0,
                          128, true, 0.5f);
    lit.Process();
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x) {
            // The second render is compared with the source, not with the first result: it has to
            // read the source again rather than scale what the target already holds.
            const uint32_t s = r.source->PixelRow(y)[x], t = r.target->PixelRow(y)[x];
            // The three low bytes are scaled by 128 / 256 with the fraction cut off, so 201
            // becomes 25728 >> 8 = 100. The top byte, alpha, is checked apart because the mix must
            // not touch it.
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(((s >> (8 * k)) & 255u) * 128 >> 8, (t >> (8 * k)) & 255u);
            ASSERT_EQ(s >> 24, t >> 24);
        }
}

TEST(DistortionProcess, BestQualityCopiesARowWhoseNextRowIsUnmapped)
{
    TestHost host;
    Render r(12, 6, 2);
    CoordinateMap map(*r.source, 0);
    FillWarp(map, 3);
    map.rowActive[6] = 0;  // the bottom grid row: the last image row has no lower edge
    SampledPixWorld sampler(*r.source, 0, SampledPixWorld::kAreaSampling);
    pixworld_test::Fill(*r.target, 0);
    DistortionProcess process(&host, r.target.get(), r.source.get(), &map, &sampler, true, 0, 0.5f);
    process.Process();
    // Image row 5 needs grid rows 5 and 6 for its quads; with row 6 inactive it falls back to a
    // copy. Row 4 lies between two active grid rows, so it is still warped and must differ from
    // the source.
    EXPECT_TRUE(effect_test::SameRow(*r.source, *r.target, 5));
    EXPECT_FALSE(effect_test::SameRow(*r.source, *r.target, 4));
}

TEST(DistortionProcess, NearestSamplingRoundsTowardsZero)
{
    TestHost host;
    Render r(10, 8, 6);
    CoordinateMap map(*r.source, 0);
    FillIdentity(map);
    // All eleven grid points of a row are moved, the one after the last pixel included. Row 2
    // works out as (639 + 128) / 256 = 2 after truncation.
    for (int x = 0; x <= 10; ++x) {
        map.Row(0)[x].v = -200;  // (-200 + 128) / 256 truncates to row 0
        map.Row(1)[x].v = -384;  // (-384 + 128) / 256 = -1: outside
        map.Row(2)[x].v = 2 * 256 + 127;  // rounds down to row 2
    }
    // Draft quality: a row whose next map row is unmapped keeps its own span.
    map.rowActive[3] = 0;
    // Reversed and outside the eleven columns, this span would leave row 2 with nothing to draw if
    // the two rows' spans were combined.
    map.rowFirst[3] = 50;
    map.rowLast[3] = -50;
    SampledPixWorld sampler(*r.source, 0, SampledPixWorld::kNearestSampling);
    ASSERT_TRUE(sampler.ok);
    DistortionProcess process(&host, r.target.get(), r.source.get(), &map, &sampler, false, 0, 0.5f);
    process.Process();
    EXPECT_TRUE(effect_test::SameRow(*r.source, *r.target, 0));
    // A position outside the source gives a zero pixel, not the nearest edge pixel. The target
    // began as a copy of the source, so the zeros also show that the row was written.
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(0u, r.target->PixelRow(1)[x]);
    EXPECT_TRUE(effect_test::SameRow(*r.source, *r.target, 2));
}

TEST(DistortionProcess, GroupsOnThePoolGiveTheBytesOfOneInline)
{
    for (bool best : {true, false}) {
        Render inlineRender(53, 80, 8), pooled(53, 80, 8);
        TestHost single;
        TestHost multi(4);
        ASSERT_NE(multi.GetWorkerPool(), nullptr);
        // Each process gets its own map because Process may change it: the field test below sees
        // the rows halved and the flag cleared. A shared map would hand the second render
        // different input.
        CoordinateMap mapA(*inlineRender.source, 0), mapB(*pooled.source, 0);
        FillWarp(mapA, 21);
        FillWarp(mapB, 21);
        LightMap lightA(mapA.rows, mapA.cols), lightB(mapB.rows, mapB.cols);
        ReferenceRandom random(4);
        // One draw goes to both light maps, which keeps the inputs equal. Values reach 299, so
        // levels above 256 are covered too.
        for (int32_t i = 0; i < mapA.rows * mapA.cols; ++i)
            lightA.values[i] = lightB.values[i] = random.Next() % 300;
        const uint8_t mode = best ? SampledPixWorld::kAreaSampling : SampledPixWorld::kNearestSampling;
        SampledPixWorld samplerA(*inlineRender.source, 0, mode), samplerB(*pooled.source, 0, mode);
        DistortionProcess a(&single, inlineRender.target.get(), inlineRender.source.get(), &mapA, &samplerA, best,
                            1, 0xFF2040F0u, &lightA, 8, 200, true, 0.5f);
        DistortionProcess b(&multi, pooled.target.get(), pooled.source.get(), &mapB, &samplerB, best,
                            1, 0xFF2040F0u, &lightB, 8, 200, true, 0.5f);
        // The group counts prove that the two ways of running were really taken; without them,
        // equal images could come from two inline renders.
        EXPECT_EQ(1, a.groupCount);
        EXPECT_EQ(4, b.groupCount);
        a.Process();
        b.Process();
        EXPECT_TRUE(pixworld_test::SamePixels(*inlineRender.target, *pooled.target)) << best;
        // Guards against a match that arises because neither render did anything.
        EXPECT_FALSE(pixworld_test::SamePixels(*inlineRender.source, *inlineRender.target));
    }
}

TEST(DistortionProcess, FieldMapsAreHalvedOnceAndAbortStopsTheRows)
{
    TestHost host;
    Render r(20, 130, 12);
    const std::unique_ptr<PixWorld> original = effect_test::CopyOf(*r.target);
    CoordinateMap map(*r.source, 1);
    EXPECT_EQ(1, map.halveRows);
    FillIdentity(map);
    // A field map stores frame lines, twice the field's row number. Doubling v therefore makes it
    // an identity once halved: row 5 holds 2560 here and 1280 after Process.
    for (int32_t y = 0; y < map.rows; ++y)
        for (int32_t x = 0; x < map.cols; ++x)
            map.Row(y)[x].v *= 2;  // frame lines
    SampledPixWorld sampler(*r.source, 1, SampledPixWorld::kAreaSampling);
    host.SetAbortAfter(1);  // row 0 polls 0, row 64 stops
    pixworld_test::Fill(*r.target, 0);
    DistortionProcess process(&host, r.target.get(), r.source.get(), &map, &sampler, true, 0, 0.5f);
    process.Process();
    // The cleared flag records that halving is done, so a later pass does not halve the same
    // points again.
    EXPECT_EQ(0, map.halveRows);
    EXPECT_EQ(5 * 256, map.Row(5)[3].v);
    EXPECT_EQ(1, map.aborted.load());
    for (int y = 0; y < 64; ++y)
        ASSERT_TRUE(effect_test::SameRow(*r.source, *r.target, y)) << y;
    // Rows from the stopping poll on keep the zero fill, while the 64 rows before it are complete.
    for (int y = 64; y < 130; ++y)
        ASSERT_EQ(0u, r.target->PixelRow(y)[0]) << y;
}

TEST(CoordinateMap, EdgePinCutOverThePoolPinsWhatOneThreadPins)
{
    // A field map pinned at every edge, with an inactive row and a span that leaves the map at row
    // 70: the rows before it are halved and pinned alike on one thread and on the pool, the rows
    // from it on keep their points and the map stays unhalved.
    TestHost multi(4);
    ASSERT_NE(multi.GetWorkerPool(), nullptr);
    PixWorld image;
    // The map takes its size from the bounds alone, so the image needs no pixels: 90 by 41 gives
    // 91 by 42 grid points.
    image.bounds = {0, 0, 90, 41};
    const DistortionEdgePin pin(kPinAllEdges, 90, 41, 0.5f);
    // 70 is the row given a bad span; -1 stands for no bad row, where the whole map must be
    // pinned.
    for (int32_t malformed : {70, -1}) {
        CoordinateMap alone(image, 1), pooled(image, 1);
        ASSERT_TRUE(alone.ok && pooled.ok);
        for (CoordinateMap* map : {&alone, &pooled}) {
            FillWarp(*map, 9);
            map->rowActive[12] = 0;
            if (malformed >= 0)
                map->rowLast[malformed] = map->cols;
        }
        CoordinateMap untouched(image, 1);
        FillWarp(untouched, 9);
        alone.ApplyEdgePin(pin);
        pooled.ApplyEdgePin(pin, multi.GetWorkerPool());
        const int32_t end = malformed >= 0 ? malformed : alone.rows;
        for (int32_t y = 0; y < alone.rows; ++y)
            for (int32_t x = 0; x < alone.cols; ++x) {
                const MappedPoint a = alone.Row(y)[x], b = pooled.Row(y)[x], u = untouched.Row(y)[x];
                ASSERT_TRUE(a.v == b.v && a.h == b.h) << y << " " << x;
                const bool kept = y >= end || y == 12;
                // The test works both ways: kept rows must hold every point, and in the others
                // each point must have moved. That second half depends on the seed, since a random
                // offset of zero at the corner would be pinned to itself and fail.
                ASSERT_EQ(kept, a.v == u.v && a.h == u.h) << y << " " << x;
            }
        EXPECT_EQ(malformed >= 0 ? 1 : 0, alone.halveRows);
        EXPECT_EQ(alone.halveRows, pooled.halveRows);
    }
}

TEST(CoordinateMap, EdgePinEqualsTheSlowPinOnRandomMaps)
{
    // Point by point in 64 bits, as the pin was first written.
    auto slowPin = [](CoordinateMap& map, const DistortionEdgePin& pin) {
        // A pin over n lines covers n + 1 grid points, clipped to the map. With 30 by 20 on a 60
        // by 45 map, rows 0 to 30 and columns 0 to 20 are pinned.
        const int32_t pinRows = std::min(pin.rows + 1, map.rows);
        const int32_t pinCols = std::min(pin.columns + 1, map.cols);
        for (int32_t y = 0; y < map.rows; ++y) {
            if (!map.rowActive[y])
                continue;
            for (int32_t x = map.rowFirst[y]; x <= map.rowLast[y]; ++x) {
                MappedPoint& p = map.Row(y)[x];
                // Halving comes before pinning, because the base position y x 256 is in field
                // rows. It also applies to span points beyond the pin's reach, which are otherwise
                // left alone.
                if (map.halveRows)
                    p.v >>= 1;
                if (y < pinRows && x < pinCols) {
                    // The shifts by 4 and 8 together divide by 4096, so w = 2048 halves an offset:
                    // 1024 >> 4 = 64, 64 x 2048 >> 8 = 512. An offset of 2^27 leaves 2^23 after
                    // the first shift, and its product with such a w passes 32 bits, hence the
                    // 64-bit arithmetic.
                    const int64_t w = (uint32_t(pin.rowWeights[y]) * uint32_t(pin.columnWeights[x])) >> 20;
                    const int64_t baseV = int64_t(y) << 8, baseH = int64_t(x) << 8;
                    p.v = int32_t(baseV + ((((int64_t(p.v) - baseV) >> 4) * w) >> 8));
                    p.h = int32_t(baseH + ((((int64_t(p.h) - baseH) >> 4) * w) >> 8));
                }
            }
        }
        map.halveRows = 0;
    };
    struct Size {
        int32_t rows, cols;     // the map's
        int32_t pinRows, pinCols;  // the pin's lines (a smaller pin leaves the rest unpinned)
    };
    // The sizes cover a single point, one row, one column, a pin smaller than the map and a wide
    // short map, where loops over several points at a time meet their leftovers.
    const Size sizes[] = {{1, 1, 0, 0}, {1, 37, 0, 36}, {23, 1, 22, 0}, {5, 7, 4, 6},
                          {91, 42, 90, 41}, {60, 45, 30, 20}, {3, 720, 2, 719}};
    ReferenceRandom random(29);
    for (const Size& size : sizes) {
        for (int trial = 0; trial < 12; ++trial) {
            SCOPED_TRACE(testing::Message() << size.rows << "x" << size.cols << " trial " << trial);
            PixWorld image;
            image.bounds = {0, 0, int16_t(size.rows - 1), int16_t(size.cols - 1)};
            // The two draws may be evaluated in either order, so the pin can differ between
            // compilers. The comparison is unaffected because both maps use the same pin.
            const DistortionEdgePin pin(uint8_t(random.Next() % 11), size.pinRows, size.pinCols,
                                        float(random.Next() % 100) / 100.0f);
            const uint8_t field = uint8_t(trial % 2);
            CoordinateMap fast(image, field), slow(image, field);
            ASSERT_TRUE(fast.ok && slow.ok);
            for (int32_t y = 0; y < fast.rows; ++y) {
                const int32_t first = int32_t(random.Next() % uint32_t(fast.cols));
                // The last column runs from first - 1, an empty span, to cols - 1. With 7 columns
                // and first = 6 it is 5 or 6, so spans stay within the map.
                const int32_t last = first - 1 + int32_t(random.Next() % uint32_t(fast.cols - first + 1));
                const uint8_t active = random.Next() % 9 != 0 ? 1 : 0;
                for (CoordinateMap* map : {&fast, &slow}) {
                    map->rowActive[y] = active;
                    map->rowFirst[y] = first;
                    map->rowLast[y] = last;
                }
                // Mostly points near their grid point; one in eight far off, past 32 bits' products.
                // Every other row puts its points just either side of 2^19 or of 2^23 off, where
                // the lanes' products change from 16 to 32 to 64 bits.
                const int32_t rim = y % 4 == 1 ? (1 << 19) : (y % 4 == 3 ? (1 << 23) : 0);
                auto offset = [&] {
                    if (rim != 0) {
                        // The offset lies within 32 of the rim on either side, and the next line
                        // gives it a random sign, so both directions cross the limit.
                        const int32_t off = rim - 32 + int32_t(random.Next() % 65u);
                        return random.Next() % 2 == 0 ? off : -off;
                    }
                    const int32_t spread = random.Next() % 8 == 0 ? (1 << 27) : 1024;
                    // Two draws are joined for a range wider than one may give; the remainder less
                    // the spread lies between -spread and spread, both included.
                    return int32_t((uint32_t(random.Next()) << 15 ^ uint32_t(random.Next())) %
                                   uint32_t(2 * spread + 1)) -
                           spread;
                };
                for (int32_t x = 0; x < fast.cols; ++x) {
                    const int32_t v = (y << 8) + offset();
                    const int32_t h = (x << 8) + offset();
                    fast.Row(y)[x] = slow.Row(y)[x] = MappedPoint{v, h};
                }
            }
            fast.ApplyEdgePin(pin);
            slowPin(slow, pin);
            EXPECT_EQ(slow.halveRows, fast.halveRows);
            // The whole grid is compared, not just the spans, so a write to an inactive row or
            // outside a span also shows up.
            for (int32_t y = 0; y < fast.rows; ++y)
                for (int32_t x = 0; x < fast.cols; ++x) {
                    const MappedPoint a = fast.Row(y)[x], b = slow.Row(y)[x];
                    ASSERT_TRUE(a.v == b.v && a.h == b.h) << "row " << y << " column " << x << ": " << a.v << ","
                                                          << a.h << " against " << b.v << "," << b.h;
                }
        }
    }
}

TEST(CoordinateMap, SizeAndFailedBuffers)
{
    PixWorld empty;
    empty.bounds = {0, 0, 0, 0};
    // An image without pixels still has one grid point, so the map is valid at 1 by 1 and its row
    // starts inactive.
    CoordinateMap one(empty, 0);
    EXPECT_TRUE(one.ok);
    EXPECT_EQ(1, one.rows);
    EXPECT_EQ(1, one.cols);
    EXPECT_EQ(0, one.rowActive[0]);

    PixWorld image;
    image.bounds = {10, 20, 30, 60};
    const int count = CountAllocations([&image] { CoordinateMap map(image, 0); });
    EXPECT_EQ(4, count);
    // Each allocation fails in turn. The constructor reports this through ok instead of throwing,
    // so callers have to check the flag before using the rows.
    for (int failing = 0; failing < count; ++failing) {
        FailingAllocation fail(failing);
        CoordinateMap map(image, 0);
        EXPECT_FALSE(map.ok) << failing;
    }
    CoordinateMap map(image, 1);
    EXPECT_TRUE(map.ok);
    // The size comes from the differences of the bounds, not from their origin: 30 - 10 + 1 = 21
    // rows and 60 - 20 + 1 = 41 columns.
    EXPECT_EQ(21, map.rows);
    EXPECT_EQ(41, map.cols);
    EXPECT_EQ(1, map.fieldMode);
}
