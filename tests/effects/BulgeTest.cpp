// The bulge render and its geometry.
#include "effects/bulge/BulgeGeometry.h"
#include "effects/bulge/BulgeProcess.h"
#include "imaging/LookupTables.h"
#include "imaging/SineTable.h"
#include "tests/effects/EffectTestSupport.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// floor(sqrt(n)) bit by bit, the reference the fast root must match.
uint64_t SlowRoot(uint64_t n)
{
    uint64_t root = 0;
    for (uint64_t bit = uint64_t(1) << 62; bit != 0; bit >>= 2) {
        if (n >= root + bit) {
            n -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
    }
    return root;
}

int32_t A8(int i)
{
    return gArcTanDegrees8.items[i];
}

}  // namespace

TEST(Bulge, IntegerRootTimesSixteen)
{
    const uint64_t cases[] = {0, 1, 2, 3, 4, 15, 16, 17, 65535, 65536, 4294967295u, 4294967296u,
                              (uint64_t(1) << 40) + 12345, 999999999999ull, 2147395599u, 2147395600u,
                              2147483647u, 2147483648u, 2147488280u, 2147488281u};
    for (uint64_t n : cases)
        EXPECT_EQ(int64_t(SlowRoot(n) << 4), IntSqrtTimes16(n)) << n;
    // Every square below 2^31 and its neighbours, where the 32-bit path must step back.
    for (uint64_t r = 1; r <= 46340; ++r) {
        for (uint64_t v : {r * r - 1, r * r, r * r + 1})
            ASSERT_EQ(int64_t(SlowRoot(v) << 4), IntSqrtTimes16(v)) << v;
    }
    // Squared distances of up to 2^53 (roots below 2^27, so the result fits): exact squares, one
    // below them and random values.
    ReferenceRandom random(2);
    for (int i = 0; i < 5000; ++i) {
        const uint64_t n = (uint64_t(random.Next()) << 30) ^ (uint64_t(random.Next()) << 15) ^ uint64_t(random.Next());
        const uint64_t r = (n >> 19) | 1;
        for (uint64_t v : {n << 8, r * r, r * r - 1, r * r + 1})
            ASSERT_EQ(int64_t(SlowRoot(v) << 4), IntSqrtTimes16(v)) << v;
    }
}

TEST(Bulge, UnitVectorAngleAndPlacement)
{
    gArcTanDegrees8.BuildArcTanDegreeTable8();
    // The eight octants: steep ones through ax / ay, flat ones through ay / (ax + 1).
    const struct {
        int32_t dy, dx, angle;
    } cases[] = {
        {0, 256, 0},
        {256, 0, 23040},
        {0, -256, 46080},
        {-256, 0, -23040},
        {256, 256, A8(255)},                 // 65536 x 256 / 257 = 65280
        {256, -256, 46080 - A8(255)},
        {-256, 256, -A8(255)},
        {-256, -256, A8(255) - 46080},
        {512, 256, 23040 - A8(128)},          // ratio 0.5 exactly
        {-512, -256, -23040 - A8(128)},
        {512, -256, 23040 + A8(128)},
        {-512, 256, A8(128) - 23040},
    };
    for (const auto& c : cases) {
        PolarPoint p;
        p.dy = c.dy;
        p.dx = c.dx;
        p.distance = IntSqrtTimes16(uint64_t(int64_t(c.dy) * c.dy + int64_t(c.dx) * c.dx + 1) >> 0);
        p.SetUnitVectorAndAngle();
        EXPECT_EQ(c.angle, p.angle) << c.dy << ", " << c.dx;
    }
    // Unit vectors: 16.16 of dx / distance, divided at a sixteenth of the distance from 128 pixels on.
    PolarPoint p;
    p.dx = 3 * 256;
    p.dy = -4 * 256;
    p.distance = 5 * 256;
    p.SetUnitVector();
    EXPECT_EQ(39321, p.unitX);  // 768 x 65536 / 1280 = 39321.6
    EXPECT_EQ(-52428, p.unitY);
    p.dx = 300 * 256;
    p.dy = -400 * 256;
    p.distance = 500 * 256;
    p.SetUnitVector();
    EXPECT_EQ(76800 * 4096 / 8000, p.unitX);
    EXPECT_EQ(-102400 * 4096 / 8000, p.unitY);

    const MappedPoint centre = {1000, 2000};
    MappedPoint out;
    PolarPoint axis;
    axis.unitX = 65536;
    axis.unitY = -32768;
    PlaceAtRadius(centre, axis, &out, 2560);  // (640 x 65536) >> 14 = 2560
    EXPECT_EQ(2000 + 2560, out.h);
    EXPECT_EQ(1000 - 1280, out.v);
    PlaceAtRadius(centre, axis, &out, 200000);  // beyond 512 pixels: floating point
    EXPECT_EQ(2000 + 200000, out.h);
    EXPECT_EQ(1000 - 100000, out.v);
}

TEST(Bulge, ProfileBulgesTapersAndLeavesTheOutside)
{
    IntBuffer t;
    t.Allocate(11);
    // R 10, no taper, height 5, D 100: v = x (100 - 5 (10 - x)) / 100.
    BuildBulgeProfile(&t, 10.0f, 0.0f, 5.0f, 100.0f);
    EXPECT_EQ(0, t.items[0]);
    EXPECT_EQ(int32_t(256.0f * (4.0f * (100.0f - 30.0f) / 100.0f)), t.items[4]);
    EXPECT_EQ(10 * 256, t.items[10]);
    EXPECT_EQ(12 * 256, t.items[12]);
    // Taper 4: from x = 7 on the result blends back to x by (R - x) / T.
    BuildBulgeProfile(&t, 10.0f, 4.0f, 5.0f, 100.0f);
    const float v = 8.0f * (100.0f - 10.0f) / 100.0f, w = 2.0f / 4.0f;
    EXPECT_EQ(int32_t(256.0f * ((1.0f - w) * 8.0f + w * v)), t.items[8]);
    t.Free();
}

TEST(Bulge, RadiusZeroLeavesTheTarget)
{
    TestHost host;
    auto source = effect_test::CardWorld(50, 30);
    auto target = effect_test::CopyOf(*source);
    RenderBulgeFilter(&host, source.get(), target.get(), 0.04f, 0.0195f, 0.0f, 0, 1.0f, 0, 1, 0.5f, 0.5f, 0, 2);
    EXPECT_TRUE(pixworld_test::SamePixels(*source, *target));
}

TEST(Bulge, HeightZeroOnlyResamples)
{
    TestHost host;
    auto source = pixworld_test::FilledWorld(60, 40, 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            source->PixelRow(y)[x] = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 6) << 8 | uint32_t((x + y) * 2);
    auto target = effect_test::CopyOf(*source);
    pixworld_test::Fill(*target, 0);
    // Height 0 maps every point onto itself up to the fixed-point steps of the unit vector: each
    // quad is its own source pixel within a few 1/256 of a pixel.
    RenderBulgeFilter(&host, source.get(), target.get(), 0.0f, 0.0195f, 0.2f, 0, 1.0f, 0, 0, 0.5f, 0.5f, 0, 2);
    int worst = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            for (int k = 0; k < 32; k += 8) {
                const int a = int(source->PixelRow(y)[x] >> k & 255), b = int(target->PixelRow(y)[x] >> k & 255);
                worst = std::max(worst, std::abs(a - b));
            }
    EXPECT_LE(worst, 2);
}

TEST(Bulge, PooledEqualsInlineForEveryShape)
{
    const struct {
        float height, stretch, angle, taper;
        uint8_t pin, quality;
    } cases[] = {{0.04f, 1.0f, 0, 0, 0, 2},  {-0.03f, 1.0f, 0, 50, 1, 2}, {0.04f, 3.0f, 30, 20, 2, 2},
                 {0.04f, 0.4f, 100, 0, 0, 1}, {0.1f, 1.0f, 0, 100, 6, 1}};
    for (const auto& c : cases) {
        auto source = effect_test::CardWorld(90, 70);
        auto a = effect_test::CopyOf(*source), b = effect_test::CopyOf(*source);
        TestHost single;
        TestHost multi(4);
        ASSERT_NE(multi.GetWorkerPool(), nullptr);
        RenderBulgeFilter(&single, source.get(), a.get(), c.height, 0.0195f, 0.3f, c.angle, c.stretch, c.taper, c.pin,
                          0.45f, 0.55f, 0, c.quality);
        RenderBulgeFilter(&multi, source.get(), b.get(), c.height, 0.0195f, 0.3f, c.angle, c.stretch, c.taper, c.pin,
                          0.45f, 0.55f, 0, c.quality);
        EXPECT_TRUE(pixworld_test::SamePixels(*a, *b)) << c.height << " " << c.stretch;
        EXPECT_FALSE(pixworld_test::SamePixels(*source, *a)) << c.height << " " << c.stretch;
        // Rows a round bulge does not reach (from 38.5 - 27 to 38.5 + 27) are copied.
        if (c.stretch == 1.0f) {
            EXPECT_TRUE(effect_test::SameRow(*source, *a, 10));
            EXPECT_TRUE(effect_test::SameRow(*source, *a, 67));
        }
    }
}

TEST(Bulge, PooledGroupsShareTheSampling)
{
    // A bulge of radius 30 in the middle of 120 rows: four even bands would leave the outer two
    // little but copying.
    auto source = effect_test::CardWorld(100, 120);
    auto target = effect_test::CopyOf(*source);
    TestHost host(4);
    ASSERT_NE(host.GetWorkerPool(), nullptr);
    SampledPixWorld sampler(*source, 120, 100, 0, SampledPixWorld::kAreaSampling);
    BulgeGeometry g(60.0f, 50.0f, 20.0f, 30.0f, 30.0f, 0.0f, 1.0f, 1.0f, 0.0f, 120, 100, 0, 0, &sampler, 1);
    ASSERT_EQ(g.ok, 1);
    BulgeProcess process(&host, target.get(), source.get(), &g, &sampler, true);
    ASSERT_EQ(process.groupCount, 4);
    process.CutGroupsByWork();
    std::vector<int> work;
    int total = 0, widest = 0;
    for (int i = 0; i < 120; ++i) {
        const int w = 16 + (g.IsActive(i) ? g.right[i] - g.left[i] : 0);
        work.push_back(w);
        total += w;
        widest = std::max(widest, w);
    }
    int next = 0;
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(process.firstLine[k], next) << k;
        ASSERT_GE(process.lastLine[k], process.firstLine[k]) << k;
        int band = 0;
        for (int i = process.firstLine[k]; i <= process.lastLine[k]; ++i)
            band += work[size_t(i)];
        EXPECT_NEAR(band, total / 4, widest) << k;
        next = process.lastLine[k] + 1;
    }
    EXPECT_EQ(next, 120);
}

TEST(Bulge, CentreFarOutsideAndFieldsAreSafe)
{
    TestHost host;
    auto source = effect_test::CardWorld(40, 30);
    auto target = effect_test::CopyOf(*source);
    // A centre far to the left: no span reaches the image.
    RenderBulgeFilter(&host, source.get(), target.get(), 0.04f, 0.0195f, 0.25f, 0, 1.0f, 0, 0, -50.0f, 0.5f, 0, 2);
    EXPECT_TRUE(pixworld_test::SamePixels(*source, *target));
    // Values no slider gives still render without reading outside the tables.
    RenderBulgeFilter(&host, source.get(), target.get(), 1e6f, -1e6f, 1e9f, 1e9f, 1e9f, 1e9f, 200, 1e9f, -1e9f, 1, 1);
    RenderBulgeFilter(&host, source.get(), target.get(), NAN, NAN, NAN, NAN, NAN, NAN, 1, NAN, NAN, 1, 2);
    host.fieldRendering = true;
    RenderBulgeFilter(&host, source.get(), target.get(), 0.04f, 0.0195f, 0.25f, 0, 1.0f, 0, 1, 0.5f, 0.5f, 1, 2);
    EXPECT_EQ(0, host.outOfMemoryAlerts.load());
}

TEST(Bulge, FailedRowTablesShowTheAlertAndRenderNothing)
{
    auto source = effect_test::CardWorld(60, 40);
    auto render = [&source](TestHost& host, PixWorld* target) {
        RenderBulgeFilter(&host, source.get(), target, 0.04f, 0.0195f, 0.25f, 0, 1.0f, 0, 0, 0.5f, 0.5f, 0, 2);
    };
    TestHost counting;
    auto scratch = effect_test::CopyOf(*source);
    const int count = CountAllocations([&] { render(counting, scratch.get()); });
    EXPECT_EQ(5, count);  // the spans' left and right ends, the flags and the two row distances
    for (int failing = 0; failing < count; ++failing) {
        TestHost host;
        auto target = pixworld_test::FilledWorld(60, 40, 0x44444444u);
        {
            FailingAllocation fail(failing);
            render(host, target.get());
        }
        EXPECT_EQ(1, host.outOfMemoryAlerts.load()) << failing;
        EXPECT_TRUE(pixworld_test::SamePixels(*pixworld_test::FilledWorld(60, 40, 0x44444444u), *target)) << failing;
    }
}

TEST(Bulge, UnitVectorsEqualIntegerDivisionNearAndFar)
{
    // The quotient truncated towards zero by 64-bit integers: dx x 65536 / distance below 128
    // pixels, dx x 4096 / (distance / 16) from there on.
    auto slow = [](int32_t component, int32_t distance) {
        if (distance < 32768)
            return int32_t(int64_t(component) * 65536 / distance);
        return int32_t(int64_t(component) * 4096 / (distance >> 4));
    };
    auto check = [&](int32_t dx, int32_t dy, int32_t distance) {
        PolarPoint p;
        p.dx = dx;
        p.dy = dy;
        p.distance = distance;
        p.SetUnitVector();
        return p.unitX == slow(dx, distance) && p.unitY == slow(dy, distance);
    };
    int failures = 0;
    // Every component within reach of every short distance, and around the switch at 32768.
    for (int32_t distance = 1; distance <= 700; ++distance)
        for (int32_t c = -distance - 17; c <= distance + 17; ++c)
            failures += !check(c, -c / 3, distance);
    for (int32_t distance = 32768 - 600; distance <= 32768 + 600; ++distance)
        for (int32_t c : {0, 1, -1, 255, distance, -distance, distance - 1, 1 - distance, distance / 2, -distance / 3})
            failures += !check(c, -c, distance);
    // Points of the bulge's own rows: distance from the rounded root, far out to 2^23 pixels.
    ReferenceRandom random(3);
    for (int k = 0; k < 200000; ++k) {
        const int32_t reach = 1 << (random.Next() % 31);
        const int32_t dx = int32_t((uint32_t(random.Next()) << 15 | uint32_t(random.Next())) % uint32_t(reach)) -
                           reach / 2;
        const int32_t dy = int32_t((uint32_t(random.Next()) << 15 | uint32_t(random.Next())) % uint32_t(reach)) -
                           reach / 2;
        const int64_t dx16 = dx >> 4;
        const int64_t dySq = int64_t(dy) * dy / 256 + 1;
        const int32_t distance = IntSqrtTimes16(uint64_t(dySq + dx16 * dx16));
        if (distance > 0)
            failures += !check(dx, dy, distance);
    }
    EXPECT_EQ(0, failures);
}
