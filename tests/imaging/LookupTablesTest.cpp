/*
 * Pins the fixed-point lookup tables and the array helpers to numbers worked out by hand. The arc
 * tables are globals that BuildAll fills; a filled table ignores a further build, so the tests
 * share them and a test that alters an entry has to put it back. The sine table and the heap
 * buffer are local to their tests. The array helpers mostly work in place, so those tests run a
 * helper on a small array and compare the result, including inputs that must leave it unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/KernelArrays.h"
#include "imaging/LookupTables.h"
#include "imaging/SineTable.h"

namespace {

// Called at the start of the tests that read the global tables, so that each can run alone or in
// any order.
void BuildAll()
{
    gArcCosTable.BuildArcCosTable();
    gArcSinTable.BuildArcSinTable();
    gArcTanTable.BuildArcTanTable();
    gArcTanDegrees8.BuildArcTanDegreeTable8();
    gArcTanDegrees16.BuildArcTanDegreeTable16();
    gArcCosDegrees.BuildArcCosDegreeTable();
    gArcSinDegrees.BuildArcSinDegreeTable();
    gArcSinRadians.BuildArcSinRadianTable();
}

}  // namespace

TEST(ArcTables, RadianTablesHoldTheirWorkedEntries)
{
    BuildAll();
    // 200 * 0.005f is a hair under 1, so the ends are not exactly pi and 0.
    EXPECT_EQ(205873, gArcCosTable.value[0]);
    // Entry i stands for i * 0.005 - 1, in radians times 65536 and cut to an integer. Entry 300 is
    // acos(0.5) = 1.0472, which gives 68629.
    EXPECT_EQ(102943, gArcCosTable.value[200]);
    EXPECT_EQ(68629, gArcCosTable.value[300]);
    EXPECT_EQ(13, gArcCosTable.value[400]);
    EXPECT_EQ(gArcCosTable.value[400], gArcCosTable.value[401]);
    EXPECT_EQ(-102929, gArcSinTable.value[0]);
    EXPECT_EQ(0, gArcSinTable.value[200]);
    EXPECT_EQ(102929, gArcSinTable.value[400]);
    EXPECT_EQ(0, gArcTanTable.value[0]);
    EXPECT_EQ(30385, gArcTanTable.value[200]);
    EXPECT_EQ(51471, gArcTanTable.value[400]);
    EXPECT_EQ(gArcTanTable.value[400], gArcTanTable.value[401]);

    EXPECT_EQ(0.005f, gArcCosTable.step);
    EXPECT_EQ(200.0f, gArcCosTable.inverseStep);
    EXPECT_EQ(1.0f, gArcCosTable.offset);
    EXPECT_EQ(0.0025f, gArcTanTable.step);
    EXPECT_EQ(400.0f, gArcTanTable.inverseStep);
    EXPECT_EQ(0.0f, gArcTanTable.offset);
    EXPECT_TRUE(gArcCosTable.built && gArcSinTable.built && gArcTanTable.built);
}

TEST(ArcTables, DegreeTablesHoldTheirWorkedEntries)
{
    BuildAll();
    EXPECT_EQ(0, gArcTanDegrees16.items[0]);
    EXPECT_EQ(1740967, gArcTanDegrees16.items[128]);   // atan(0.5)
    EXPECT_EQ(45 * 65536, gArcTanDegrees16.items[256]);
    EXPECT_EQ(gArcTanDegrees16.items[256], gArcTanDegrees16.items[257]);
    EXPECT_EQ(45 * 256, gArcTanDegrees8.items[256]);
    // The same angle times 256 instead of 65536: atan(0.5) is 26.565 degrees, and 26.565 * 256 =
    // 6800.6 is cut to 6800.
    EXPECT_EQ(6800, gArcTanDegrees8.items[128]);
    EXPECT_EQ(256, gArcTanDegrees8.scale);
    EXPECT_EQ(65536, gArcTanDegrees16.scale);

    EXPECT_EQ(180 * 65536, gArcCosDegrees.items[0]);
    EXPECT_EQ(90 * 65536, gArcCosDegrees.items[256]);
    // Entries run from -1 to 1 in steps of 1/256, so entry 384 is 0.5 and entry 512 is 1.
    EXPECT_EQ(60 * 65536, gArcCosDegrees.items[384]);
    EXPECT_EQ(0, gArcCosDegrees.items[512]);
    EXPECT_EQ(-90 * 65536, gArcSinDegrees.items[0]);
    EXPECT_EQ(-30 * 65536, gArcSinDegrees.items[128]);
    for (int i : {512, 513, 514})
        EXPECT_EQ(90 * 65536, gArcSinDegrees.items[i]) << i;
    EXPECT_EQ(-102943, gArcSinRadians.items[0]);
    EXPECT_EQ(34314, gArcSinRadians.items[384]);
    EXPECT_EQ(102943, gArcSinRadians.items[514]);
    EXPECT_EQ(514, gArcSinRadians.count);
    EXPECT_EQ(516, gArcSinRadians.capacity);
}

TEST(ArcTables, SecondBuildLeavesTheTableAlone)
{
    BuildAll();
    // The tables are shared by the whole test program, so the two entries are saved here and
    // restored at the end.
    const int32_t saved = gArcTanTable.value[17];
    const int32_t savedDeg = gArcCosDegrees.items[17];
    // A value the builder would not produce; it survives only if the second build returns without
    // filling.
    gArcTanTable.value[17] = -1;
    gArcCosDegrees.items[17] = -1;
    gArcTanTable.BuildArcTanTable();
    gArcCosDegrees.BuildArcCosDegreeTable();
    EXPECT_EQ(-1, gArcTanTable.value[17]);
    EXPECT_EQ(-1, gArcCosDegrees.items[17]);
    gArcTanTable.value[17] = saved;
    gArcCosDegrees.items[17] = savedDeg;
}

TEST(IntBufferHeap, AllocatesBuildsAndFrees)
{
    BuildAll();
    IntBuffer t;
    t.Allocate(257);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(257, t.count);
    EXPECT_EQ(259, t.capacity);
    EXPECT_FALSE(t.built);
    t.BuildArcTanDegreeTable16();
    // 258 entries: the 257 inputs from 0 to 1 and the repeat of the last one behind them.
    EXPECT_EQ(0, std::memcmp(t.items, gArcTanDegrees16.items, 258 * sizeof(int32_t)));
    t.Free();
    EXPECT_EQ(nullptr, t.storage);
    EXPECT_FALSE(t.ok);

    IntBuffer bad;
    bad.Allocate(-5);
    EXPECT_FALSE(bad.ok);
    bad.Free();
}

TEST(SineTable, EntriesAtWholeDegrees)
{
    SineTable t = {};
    BuildSineTable(t, false);
    // sin * 65536 cut toward zero: 45 degrees gives 46340.95 and so 46340, and 359 gives -1143.8
    // and so -1143, not -1144. The table runs past a full turn, hence 361.
    const int32_t cases[][2] = {{0, 0},   {1, 1143},       {30, 32768}, {45, 46340},  {90, 65536},
                                {180, 0}, {270, -65536},   {359, -1143}, {360, 0},     {361, 1143}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], t.value[c[0]]) << c[0];
    EXPECT_TRUE(t.built);

    // A marked entry shows which calls fill the table: false keeps a built one, true builds it
    // again.
    t.value[90] = 7;
    BuildSineTable(t, false);
    EXPECT_EQ(7, t.value[90]);
    BuildSineTable(t, true);
    EXPECT_EQ(65536, t.value[90]);
}

TEST(KernelArrays, DivideRoundArrayRoundsHalvesAwayFromZero)
{
    int32_t a[] = {6, 5, -6, -5, 2, -2, 0};
    // Each value goes to the nearest multiple of 4: 6 / 4 = 1.5 becomes 2 and so 8, while 5 / 4 =
    // 1.25 becomes 1 and so 4.
    DivideRoundArray(a, 7, 4);
    const int32_t expected[] = {8, 4, -8, -4, 4, -4, 0};
    EXPECT_EQ(0, std::memcmp(expected, a, sizeof a));

    int32_t b[] = {3, -3};
    DivideRoundArray(b, 2, 0);   // no divisor: unchanged
    EXPECT_EQ(3, b[0]);
    EXPECT_EQ(-3, b[1]);
}

TEST(KernelArrays, QuantizeArrayLevelsSnapsToLevels)
{
    // Four levels: 100, 75 (between entries 2 and 3), 50 (entry 5), 25 (between 7 and 8), then 0.
    int32_t a[] = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10};
    // A step of 25 makes 100 / 25 = 4 levels, 2.5 entries apart, so the second is the mean of 80
    // and 70. Each value then moves to the nearest level: 90 is 10 from 100 and 15 from 75.
    QuantizeArrayLevels(a, 10, 25);
    const int32_t expected[] = {100, 100, 75, 75, 50, 50, 50, 25, 25, 0};
    EXPECT_EQ(0, std::memcmp(expected, a, sizeof a));

    int32_t shortArray[] = {100, 60, 30, 5};
    QuantizeArrayLevels(shortArray, 4, 25);   // n <= levels: unchanged
    EXPECT_EQ(60, shortArray[1]);
    QuantizeArrayLevels(shortArray, 4, 0);    // no step: unchanged, no division by zero
    EXPECT_EQ(60, shortArray[1]);
}

TEST(KernelArrays, NormalizeArrayToMax)
{
    int32_t a[] = {1, 2, 4, -2};
    NormalizeArrayToMax(a, 4, 100);
    EXPECT_EQ(25, a[0]);
    EXPECT_EQ(50, a[1]);
    EXPECT_EQ(100, a[2]);
    EXPECT_EQ(-50, a[3]);

    int32_t halves[] = {1, 2};
    NormalizeArrayToMax(halves, 2, 3);
    EXPECT_EQ(2, halves[0]);   // 1.5 rounds up
    EXPECT_EQ(3, halves[1]);

    int32_t zeros[] = {0, 0};
    NormalizeArrayToMax(zeros, 2, 9);
    EXPECT_EQ(9, zeros[0]);
    // With no positive entry there is no usable maximum. Scaling by -1 would turn -3 into 27; the
    // entries become the target itself instead.
    int32_t negatives[] = {-3, -1};
    NormalizeArrayToMax(negatives, 2, 9);
    EXPECT_EQ(9, negatives[0]);
    EXPECT_EQ(9, negatives[1]);
}

TEST(KernelArrays, MultiplyInterpolateLerp)
{
    int32_t a[] = {256, -3, 100};
    const int32_t b[] = {128, 128, 3};
    MultiplyArrays8(a, b, 3);
    EXPECT_EQ(128, a[0]);
    EXPECT_EQ(-2, a[1]);   // arithmetic shift floors
    EXPECT_EQ(1, a[2]);

    const int32_t t[] = {0, 100, 300};
    EXPECT_EQ(100, InterpolateIntTable(t, 1.0f));
    EXPECT_EQ(200, InterpolateIntTable(t, 1.5f));
    // The sign of the position is dropped: -1.25 reads 100 + 0.25 * (300 - 100) = 150.
    EXPECT_EQ(150, InterpolateIntTable(t, -1.25f));
    EXPECT_EQ(300, InterpolateIntTable(t, 2.0f));   // whole: no read past the entry

    const int32_t from[] = {0, 100, 7};
    const int32_t to[] = {100, -100, 7};
    int32_t out[3];
    LerpIntArrays(from, to, out, 3, 0.25f);
    EXPECT_EQ(25, out[0]);
    EXPECT_EQ(50, out[1]);
    EXPECT_EQ(7, out[2]);
}

TEST(KernelArrays, KeepEveryNth)
{
    auto kept = [](int32_t n, auto thin) {
        std::vector<int32_t> a(n, 1);
        thin(a.data());
        std::vector<int32_t> idx;
        for (int32_t i = 0; i < n; ++i)
            if (a[i])
                idx.push_back(i);
        return idx;
    };
    EXPECT_EQ((std::vector<int32_t>{0, 3, 6}), kept(7, [](int32_t* a) { KeepEveryNth(a, 7, 3); }));
    // The last entry, 7, stays although it is not a multiple of 3; KeepEveryNthFrom below has no
    // such rule and drops it.
    EXPECT_EQ((std::vector<int32_t>{0, 3, 6, 7}), kept(8, [](int32_t* a) { KeepEveryNth(a, 8, 3); }));
    EXPECT_EQ((std::vector<int32_t>{2, 5}), kept(8, [](int32_t* a) { KeepEveryNthFrom(a, 8, 3, 2); }));
    EXPECT_EQ((std::vector<int32_t>{0, 3, 6}), kept(8, [](int32_t* a) { KeepEveryNthFrom(a, 8, 3, 9); }));
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), kept(3, [](int32_t* a) { KeepEveryNth(a, 3, 0); }));
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), kept(3, [](int32_t* a) { KeepEveryNthFrom(a, 3, 0, 1); }));
}

TEST(KernelArrays, TakeSmallestRemaining)
{
    const float v[] = {3.0f, 1.0f, NAN, 1.0f, 2.0f};
    uint8_t used[6] = {0, 0, 0, 0, 0, 0xAA};   // last byte guards the end
    // A call marks the entry it takes in used, so repeated calls return the values in ascending
    // order: 1, 1, 2, 3.
    EXPECT_EQ(1.0f, TakeSmallestRemaining(v, used, 5));
    EXPECT_EQ(1, used[1]);   // the lower index wins a tie
    EXPECT_EQ(0, used[3]);
    EXPECT_EQ(1.0f, TakeSmallestRemaining(v, used, 5));
    EXPECT_EQ(1, used[3]);
    EXPECT_EQ(2.0f, TakeSmallestRemaining(v, used, 5));
    EXPECT_EQ(3.0f, TakeSmallestRemaining(v, used, 5));
    EXPECT_EQ(0, used[2]);   // NaN is never taken
    // Nothing left: the sentinel comes back and nothing outside the array is written.
    EXPECT_EQ(1e20f, TakeSmallestRemaining(v, used, 5));
    EXPECT_EQ(0xAA, used[5]);
}

TEST(KernelArrays, SmoothIntArray)
{
    const int32_t ramp[] = {0, 30, 60, 90, 120, 150};
    int32_t a[6];
    struct Case {
        float strength;
        bool closed;
        int32_t expected[6];
    };
    const Case cases[] = {
        {0.0f, false, {0, 30, 60, 90, 120, 150}},
        {-1.0f, false, {0, 30, 60, 90, 120, 150}},
        {1.0f, false, {15, 30, 60, 90, 120, 135}},
        {0.5f, false, {6, 30, 60, 90, 120, 142}},
        {1.7f, false, {15, 30, 60, 90, 120, 135}},   // open arrays stop at the three-tap mean
    };
    for (const Case& c : cases) {
        std::memcpy(a, ramp, sizeof a);
        // The third argument is the last index, not the length: 5 for six entries.
        SmoothIntArray(a, c.strength, 5, c.closed);
        EXPECT_EQ(0, std::memcmp(c.expected, a, sizeof a)) << c.strength;
    }

    // In a closed array the first and last entries are the same point, so this is a single spike
    // of 100 among five points. Strength 1 spreads it over three (33) and strength 2 over five
    // (20); 1.5 lies halfway, 26 and 10.
    const int32_t spike[] = {100, 0, 0, 0, 0, 100};
    const Case closedCases[] = {
        {1.0f, true, {33, 33, 0, 0, 33, 33}},
        {1.5f, true, {26, 26, 10, 10, 26, 26}},
        {2.0f, true, {20, 20, 20, 20, 20, 20}},
        {5.0f, true, {20, 20, 20, 20, 20, 20}},
    };
    for (const Case& c : closedCases) {
        std::memcpy(a, spike, sizeof a);
        SmoothIntArray(a, c.strength, 5, c.closed);
        EXPECT_EQ(0, std::memcmp(c.expected, a, sizeof a)) << c.strength;
    }

    int32_t single[2] = {5, 9};
    SmoothIntArray(single, 1.0f, 0, false);   // one entry: nothing to smooth
    EXPECT_EQ(5, single[0]);
    EXPECT_EQ(9, single[1]);
}

TEST(KernelArrays, BoxSmoothFloatsWithFractionalRadius)
{
    // r = 1.5: the centre at weight 1, both neighbours at 0.5; the ends keep only what exists.
    float a[] = {6.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 0.0f};
    // The sum is divided by the weights that lie inside the array: entry 0 is (6 + 0.5 * 0) / 1.5
    // = 4, entry 1 is 0.5 * 6 / 2 = 1.5.
    BoxSmoothFloats(a, 1.5f, 7);
    const float expected[] = {4.0f, 1.5f, 2.5f, 5.0f, 2.5f, 0.0f, 0.0f};
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(expected[i], a[i]) << i;

    // Whole radius 2: three entries at weight 1.
    float b[] = {0.0f, 0.0f, 9.0f, 0.0f, 0.0f};
    BoxSmoothFloats(b, 2.0f, 5);
    const float expectedB[] = {0.0f, 3.0f, 3.0f, 3.0f, 0.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(expectedB[i], b[i]) << i;

    // The radius is limited to half the length.
    float c[] = {0.0f, 8.0f, 0.0f, 0.0f};
    BoxSmoothFloats(c, 40.0f, 4);   // as radius 2
    const float expectedC[] = {4.0f, 8.0f / 3.0f, 8.0f / 3.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(expectedC[i], c[i]) << i;
}

TEST(KernelArrays, SmoothByteCurve)
{
    uint8_t curve[] = {0, 0, 255, 255, 0};
    // Radius 2 again averages three entries, two at the ends, with the fraction cut: (255 + 0) / 2
    // = 127.
    SmoothByteCurve(curve, 2.0f, 5);
    const uint8_t expected[] = {0, 85, 170, 170, 127};
    EXPECT_EQ(0, std::memcmp(expected, curve, sizeof curve));
}
