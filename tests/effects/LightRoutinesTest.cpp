// The fixed-point routines of the lights and displacement maps, against values worked by hand and
// slow references written from the rules.
#include "effects/lights/LightFixedPoint.h"
#include "imaging/LookupTables.h"
#include "imaging/ReferenceRandom.h"
#include "imaging/SineTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The bit-pair integer square root: first trial bit 2^30, two bits a step.
uint32_t BitPairRoot(uint32_t q)
{
    uint32_t root = 0;
    for (uint32_t bit = 1u << 30; bit != 0; bit >>= 2) {
        if (root + bit <= q) {
            q -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
    }
    return root;
}

// The degree arc tangent table read at a 16.16 ratio, from atan itself.
int32_t T(int32_t r)
{
    auto entry = [](int i) { return int32_t(std::atan(std::fmin(i / 256.0, 1.0)) * 57.2957763671875 * 256.0); };
    const int i = r >> 8;
    return entry(i) + (((entry(i + 1) - entry(i)) * (r & 255)) >> 8);
}

void BuildTables()
{
    BuildSineTable(gSineTable, false);
    gArcTanDegrees8.BuildArcTanDegreeTable8();
}

}  // namespace

TEST(LightRoutines, FixedDistanceIsTheBitPairRootInTwentyFourEight)
{
    EXPECT_EQ(256, FixedDistance(16));
    EXPECT_EQ(192, FixedDistance(15));
    EXPECT_EQ(0, FixedDistance(0));
    EXPECT_EQ(65535 << 6, FixedDistance(0xFFFFFFFFu));
    ReferenceRandom random(7);
    for (int i = 0; i < 20000; ++i) {
        const uint32_t q = (uint32_t(random.Next()) << 17) ^ uint32_t(random.Next()) ^ (uint32_t(random.Next()) << 2);
        ASSERT_EQ(int32_t(BitPairRoot(q) << 6), FixedDistance(q)) << q;
        // Perfect squares and their neighbours.
        const uint32_t k = q >> 16;
        ASSERT_EQ(int32_t(k << 6), FixedDistance(k * k));
        if (k > 0) {
            ASSERT_EQ(int32_t((k - 1) << 6), FixedDistance(k * k - 1));
        }
    }
}

TEST(LightRoutines, ArcTangentInTwentyFourEightDegrees)
{
    BuildTables();
    const struct {
        int32_t y, x, angle;
    } cases[] = {
        {0, 0, 0},           {0, -5, 46080},       {5, 0, 23040},     {-5, 0, -23040},
        {5, 5, T(54613)},    {-1, -100000, -46080}, {0, 7, 0},         {-5, -5, T(54613) - 46080},
        {7, -3, 23040 + T((3 << 16) / 7)},           {-2, 9, -T((2 << 16) / 10)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.angle, FixedAtan2Degrees8(c.y, c.x)) << c.y << ", " << c.x;
    EXPECT_LT(T(54613), 11520);  // just under 45 degrees

    // Every octant within a few 1/256 degrees of the true angle.
    ReferenceRandom random(3);
    for (int i = 0; i < 5000; ++i) {
        const int32_t y = int32_t(random.Next() % 200001) - 100000;
        const int32_t x = int32_t(random.Next() % 200001) - 100000;
        const double exact = std::atan2(double(y), double(x)) * 180.0 / 3.14159265358979 * 256.0;
        const int32_t a = FixedAtan2Degrees8(y, x);
        ASSERT_LE(std::fabs(a - exact), 8.0) << y << ", " << x;
        ASSERT_GE(a, -46080);
        ASSERT_LE(a, 46080);
    }
}

TEST(LightRoutines, SineLookupWrapsAndTruncatesItsInterpolation)
{
    BuildTables();
    EXPECT_EQ(SineDegrees8(92159), SineDegrees8(-1));
    EXPECT_EQ(SineDegrees8(100), SineDegrees8(100 - 5 * 92160));
    EXPECT_EQ(65536, SineDegrees8(23040));
    EXPECT_EQ(65536, CosineDegrees8(0));
    EXPECT_EQ(-65536, CosineDegrees8(46080));
    // 90 degrees + 100/256: 65536 + (65526 - 65536) x 100 / 256 = 65536 - 3 (a shift would give - 4).
    EXPECT_EQ(65526, gSineTable.value[91]);
    EXPECT_EQ(65533, SineDegrees8(23040 + 100));
}

TEST(LightRoutines, FixedMultiplySwitchesToFloatingPointAtTwoToTheNineteen)
{
    // w = 65551 drops its low 4 bits on the integer path (4096 x 16 = 65536).
    const struct {
        int32_t p, w, product;
    } cases[] = {
        {524287, 65551, 524287},     {524288, 65551, 524408},   {-524287, 65551, -524287},
        {-524288, 65551, -524408},   {-3, 65536, -3},           {-1, 32768, -1},  // arithmetic shift
        {1 << 30, 1 << 17, INT32_MAX}, {100, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.product, FixedMultiply(c.p, c.w)) << c.p << " x " << c.w;
}

TEST(LightRoutines, LookupWithOriginInterpolatesByArithmeticShift)
{
    const int32_t items[] = {0, 256, 1024, 1024};
    EXPECT_EQ(640, LookupWithOrigin(items, -512, -512 + 384));
    EXPECT_EQ(0, LookupWithOrigin(items, -512, -512));
    const int32_t falling[] = {100, 0, 0};
    EXPECT_EQ(99, LookupWithOrigin(falling, 0, 1));
    EXPECT_EQ(50, LookupWithOrigin(falling, 0, 128));
}

TEST(LightRoutines, PatternLuminance)
{
    // B, G, R, A bytes.
    EXPECT_EQ(150u * 20 + 77u * 30 + 29u * 10, PatternLuminance(0xFF1E140Au));
    EXPECT_EQ(65280u, PatternLuminance(0xFFFFFFFFu));
    EXPECT_EQ(32768u, PatternLuminance(0x80FFFFFFu));  // ((65280 x 128) >> 8) x 32897 >> 15
    for (uint32_t colour : {0x00FFFFFFu, 0x00000000u, 0x00123456u})
        EXPECT_EQ(0u, PatternLuminance(colour));
}
