// Sine and wave tables, the fixed-point routines and the edge pin, against values worked by hand.
#include "effects/shared/DistortionEdgePin.h"
#include "effects/shared/FixedPoint.h"
#include "effects/shared/WaveTable.h"
#include "imaging/LookupTables.h"
#include "imaging/SineTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

// Checks the degree-indexed sine and wave tables, the fixed-point helpers and the edge pin weights
// against constants or formulas worked out in the tests. Table values are 16.16 fixed point, so
// 65536 is one, and tables have 362 entries, with 360 and 361 repeating 0 and 1. gSineTable is
// shared by the whole program, so the tests that compare with it build it first and can run alone.
// The edge pin tests look at the weights per line first and then at how PinPoint applies them to a
// mapped point.
TEST(SineTable, TellingRows)
{
    BuildSineTable(gSineTable, false);
    // Values are truncated towards zero: the sine of 1 degree is 1143.8 / 65536 and is stored as
    // 1143, that of 181 degrees as -1143.
    const int32_t rows[][2] = {{1, 1143},     {30, 32768},   {45, 46340},    {90, 65536},   {180, 0},
                               {181, -1143},  {210, -32768}, {270, -65536},  {359, -1143},  {361, 1143},
                               {0, 0},        {360, 0}};
    for (const auto& r : rows)
        EXPECT_EQ(r[1], gSineTable.value[r[0]]) << "degree " << r[0];
}

TEST(SineTable, FirstUseFromManyThreadsSeesTheWholeTable)
{
    // A local table, so it is certain to be unbuilt when the threads start, whatever tests ran
    // before.
    SineTable table;
    std::vector<std::thread> threads;
    std::vector<int32_t> seen(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            BuildSineTable(table, false);
            // Reads a middle entry and the last one right after the call, so a thread let through
            // before the table was finished would show up. Each thread writes its own element of a
            // vector sized beforehand, so the threads share no result.
            seen[size_t(t)] = table.value[90] + table.value[361];
        });
    for (auto& th : threads)
        th.join();
    for (int32_t s : seen)
        EXPECT_EQ(65536 + 1143, s);
}

TEST(WaveTable, ShapesAtTheirTellingDegrees)
{
    BuildSineTable(gSineTable, false);
    // The triangle climbs from -65536 at 0 to 65536 at 180 and falls back. The pulse climbs from
    // -65536 to 0 over 180 degrees and then stays at 0; one degree before the end it is -65536 /
    // 180, truncated to -364.
    const struct {
        uint8_t waveform;
        int degree;
        int32_t value;
    } cases[] = {
        {kWaveSquare, 0, 65536},      {kWaveSquare, 180, 65536},    {kWaveSquare, 181, -65536},
        {kWaveSquare, 359, -65536},   {kWaveTriangle, 0, -65536},   {kWaveTriangle, 90, 0},
        {kWaveTriangle, 180, 65536},  {kWaveTriangle, 270, 0},      {kWaveSawtooth, 0, -65536},
        {kWaveSawtooth, 180, 0},      {kWavePulse180, 0, -65536},   {kWavePulse180, 179, -364},
        {kWavePulse180, 180, 0},      {kWavePulse180, 300, 0},      {kWaveCircle, 90, 65536},
        {kWaveCircle, 270, -65536},   {kWaveSemiCircle, 180, 65536}, {kWaveHalfSine, 0, -65536},
    };
    for (const auto& c : cases) {
        WaveTable t;
        BuildWaveTables(t, c.waveform, true);
        EXPECT_TRUE(t.built);
        EXPECT_EQ(c.value, t.entries[c.degree]) << "waveform " << int(c.waveform) << " at " << c.degree;
        // The extra entry closes the circle, so a reader that needs the next entry after 359 finds
        // the start again.
        EXPECT_EQ(t.entries[0], t.entries[360]);
    }
    // Sine, and every number the menu does not know, is the sine table itself.
    for (uint8_t waveform : {uint8_t(0), uint8_t(25), uint8_t(200)}) {
        WaveTable t;
        BuildWaveTables(t, waveform, true);
        for (int i = 0; i < 362; ++i)
            ASSERT_EQ(gSineTable.value[i], t.entries[i]) << int(waveform) << " at " << i;
    }
}

TEST(WaveTable, BuiltTableIsKeptUnlessRebuilt)
{
    WaveTable t;
    BuildWaveTables(t, kWaveSquare, true);
    // With false a table already built is left alone, even for another waveform. Entry 0 tells the
    // shapes apart: 65536 for the square, -65536 for the triangle.
    BuildWaveTables(t, kWaveTriangle, false);
    EXPECT_EQ(65536, t.entries[0]);
    BuildWaveTables(t, kWaveTriangle, true);
    EXPECT_EQ(-65536, t.entries[0]);
}

TEST(WaveTable, ChaosPicksOrBlendsNeighbouringSpectra)
{
    WaveTable nine, ten, fourteen, one;
    // Waveforms 8 to 21 are the spectra for chaos 1 to 14, so chaos 2 is waveform 9 and chaos 3 is
    // waveform 10.
    BuildWaveTables(nine, 9, true);
    BuildWaveTables(ten, 10, true);
    BuildWaveTables(fourteen, 21, true);
    BuildWaveTables(one, 8, true);

    WaveTable half;
    // Halfway between chaos 2 and 3, each neighbour gets weight 128 of 256.
    half.BuildChaos(2.5f);
    for (int i = 0; i < 362; ++i)
        ASSERT_EQ((ten.entries[i] * 128 + nine.entries[i] * 128) >> 8, half.entries[i]) << i;

    // Amounts within a thousandth of a whole number take that spectrum unblended, amounts outside
    // 1 to 14 take the nearer end, and NaN takes the first.
    const struct {
        float chaos;
        const WaveTable* expected;
    } exact[] = {{1.0005f, &one}, {13.9995f, &fourteen}, {20.0f, &fourteen}, {0.0f, &one}, {NAN, &one}};
    for (const auto& c : exact) {
        WaveTable t;
        t.BuildChaos(c.chaos);
        for (int i = 0; i < 362; ++i)
            ASSERT_EQ(c.expected->entries[i], t.entries[i]) << c.chaos << " at " << i;
    }

    WaveTable triangle, chaos;
    BuildWaveTables(triangle, kWaveTriangle, true);
    chaos.BuildChaos(3.0f);
    WaveTable plain, whole, quarter;
    // The last argument is the share of chaos. Near 0 or 1 one table is copied exactly; 0.25 gives
    // chaos 64 and the triangle 192 of 256.
    plain.BuildBlended(kWaveTriangle, 3.0f, 0.0005f);
    whole.BuildBlended(kWaveTriangle, 3.0f, 0.9995f);
    quarter.BuildBlended(kWaveTriangle, 3.0f, 0.25f);
    for (int i = 0; i < 362; ++i) {
        ASSERT_EQ(triangle.entries[i], plain.entries[i]);
        ASSERT_EQ(chaos.entries[i], whole.entries[i]);
        ASSERT_EQ((chaos.entries[i] * 64 + triangle.entries[i] * 192) >> 8, quarter.entries[i]);
    }
}

TEST(WaveTable, NormalizeScalesThePeakToOne)
{
    WaveTable square;
    BuildWaveTables(square, kWaveSquare, true);
    // The square already peaks at 65536, so normalizing must not change a single entry.
    WaveTable same = square;
    same.Normalize();
    for (int i = 0; i < 362; ++i)
        ASSERT_EQ(square.entries[i], same.entries[i]);

    WaveTable half = square;
    for (int32_t& e : half.entries)
        e /= 2;
    half.Normalize();
    // maxValue keeps the peak found before scaling, while the entries themselves are doubled back
    // to full height.
    EXPECT_EQ(32768, half.maxValue);
    EXPECT_EQ(65536, half.entries[10]);
    EXPECT_EQ(-65536, half.entries[200]);
}

TEST(WaveTable, DistortionHardensAndSoftens)
{
    BuildSineTable(gSineTable, false);
    WaveTable hard;
    BuildWaveTables(hard, kWaveSine, true);
    hard.Normalize();
    hard.ApplyDistortion(1.0f);
    for (int i = 0; i < 362; ++i) {
        // Full positive distortion triples and clips. At 19 degrees 21336 becomes 64008; at 20
        // degrees 22414 would become 67242 and is held at 65536.
        const int32_t e = gSineTable.value[i];
        // min(65536, 3e): flat where |sin| >= 1/3.
        const int32_t expected = std::abs(e) * 3 >= 65536 ? (e > 0 ? 65536 : -65536) : 3 * e;
        ASSERT_EQ(expected, hard.entries[i]) << i;
    }

    WaveTable cube;
    BuildWaveTables(cube, kWaveSquare, true);
    // Full negative distortion cubes the value, so 32768 becomes 8192 while entries at plus or
    // minus one stay as they are.
    cube.entries[5] = 32768;  // 0.5 cubed is 0.125
    cube.ApplyDistortion(-1.0f);
    EXPECT_EQ(8192, cube.entries[5]);
    EXPECT_EQ(65536, cube.entries[100]);

    // A stored amount beyond the slider acts as its end.
    WaveTable beyond;
    BuildWaveTables(beyond, kWaveSine, true);
    // No Normalize here, unlike for hard, yet the results agree because the sine already peaks at
    // 65536.
    beyond.ApplyDistortion(7.0f);
    for (int i = 0; i < 362; ++i)
        ASSERT_EQ(hard.entries[i], beyond.entries[i]) << i;
}

TEST(FixedPoint, WrapModuloAndArcTangent)
{
    // 92160 is 360 * 256, a full turn. The result is never negative here, unlike that of the %
    // operator, even when the input lies more than one turn below zero.
    EXPECT_EQ(92159, WrapModulo(-1, 92160));
    EXPECT_EQ(0, WrapModulo(92160, 92160));
    EXPECT_EQ(5, WrapModulo(-92155 - 92160, 92160));

    gArcTanDegrees16.BuildArcTanDegreeTable16();
    // Each row is y, x and the angle in 1/65536 degree, so 11796480 is 180 and 5898240 is 90. Zero
    // for both gives 0, and the negative x axis gives +180, but a y slightly below it gives -180.
    const int32_t cases[][3] = {{0, 0, 0},          {0, -5, 11796480}, {-5, 0, -5898240},
                                {5, 0, 5898240},    {0, 5, 0},         {-5, -5000000, -11796480}};
    for (const auto& c : cases)
        EXPECT_EQ(c[2], FixedAtan2(c[0], c[1])) << c[0] << ", " << c[1];
    // 45 degrees: the table's atan(255/256) at the ratio 1/(1 + 1/256) (y <= x takes x + 1).
    const int32_t d45 = FixedAtan2(256, 256);
    EXPECT_EQ(int32_t(float(float(std::atan(255.0 / 256.0)) * 57.2957763671875f) * 65536.0f), d45);
    // Directions all round, within the table's step of the true angle.
    for (int a = -179; a <= 180; a += 7) {
        // Steps of 7 from -179 pass through all four quadrants and end at 178, so the jump between
        // 180 and -180 is not met.
        const double r = a * 3.14159265358979323846 / 180.0;
        const int32_t y = int32_t(std::lround(std::sin(r) * 10000)), x = int32_t(std::lround(std::cos(r) * 10000));
        EXPECT_NEAR(a, FixedAtan2(y, x) / 65536.0, 0.05) << a;
    }
}

TEST(FixedPoint, ScaleByWeightDropsLowBitsFrom1024On)
{
    // A weight of 4096 is one. From 1024 on, the value loses its low 4 bits before the
    // multiplication, so 1039 comes back as 1024, while 100000 is a multiple of 16 and loses
    // nothing. Negative values stay below the limit and keep their bits.
    const int32_t cases[][3] = {{1000, 4096, 1000}, {1023, 4096, 1023}, {1000, 2048, 500},
                                {1024, 4096, 1024}, {1039, 4096, 1024}, {16383, 4096, 16368},
                                {100000, 4096, 100000}, {100000, 1024, 25000}, {-1, 4096, -1}};
    for (const auto& c : cases) {
        int32_t v = c[0];
        ScaleByWeight(&v, c[1]);
        EXPECT_EQ(c[2], v) << c[0] << " x " << c[1];
    }
}

TEST(EdgePin, AllEdgesOnFourHundredByThree)
{
    DistortionEdgePin pin(kPinAllEdges, 300, 400, 0.5f);
    const int32_t* c = pin.columnWeights;
    EXPECT_EQ(0, c[0]);
    EXPECT_EQ(0, c[400]);
    for (int x = 100; x <= 300; ++x)
        ASSERT_EQ(65535, c[x]) << x;
    // The knee at 80: 1 - (100 - 80)^2 / (20^2 + 2 * 20 * 80) = 8/9 of 65536.
    EXPECT_EQ(58254, c[80]);
    // Column 320 is as far from the right edge as 80 is from the left, so the ramps mirror each
    // other. The linear part meets the curve at the knee without a jump, as 80 / 90 is also 8/9.
    EXPECT_EQ(58254, c[320]);
    // Linear below the knee: d / 90.
    EXPECT_EQ(int32_t(float(40.0f * float(2.0 / 180.0)) * 65536.0f), c[40]);
    for (int x = 1; x <= 100; ++x)
        ASSERT_GE(c[x], c[x - 1]) << x;
    const int32_t* r = pin.rowWeights;
    EXPECT_EQ(0, r[0]);
    EXPECT_EQ(0, r[300]);
    // The last row before the quarter mark is still below full weight, which fixes where the ramp
    // ends.
    EXPECT_LT(r[74], 65535);
    for (int y = 75; y <= 225; ++y)
        ASSERT_EQ(65535, r[y]) << y;
}

TEST(EdgePin, ModesPinTheirLines)
{
    const int n = 40;
    const struct {
        // A pinned line is one whose weight is 0. Left and right act on the column weights, top
        // and bottom on the row weights, and the centre mode pins the middle line of both.
        uint8_t mode;
        bool rowPinnedAtZero, rowPinnedAtEnd, rowPinnedAtHalf;
        bool columnPinnedAtZero, columnPinnedAtEnd, columnPinnedAtHalf;
    } cases[] = {
        {kPinNone, false, false, false, false, false, false},
        {kPinAllEdges, true, true, false, true, true, false},
        {kPinCenter, false, false, true, false, false, true},
        {kPinLeft, false, false, false, true, false, false},
        {kPinTop, true, false, false, false, false, false},
        {kPinRight, false, false, false, false, true, false},
        {kPinBottom, false, true, false, false, false, false},
        {kPinHorizontal, false, false, false, true, true, false},
        {kPinVertical, true, true, false, false, false, false},
        // Separators and stored values beyond the menu pin nothing.
        {3, false, false, false, false, false, false},
        {8, false, false, false, false, false, false},
        {11, false, false, false, false, false, false},
        {255, false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        DistortionEdgePin pin(c.mode, n, n, 0.5f);
        auto pinned = [](int32_t w) { return w == 0; };
        EXPECT_EQ(c.rowPinnedAtZero, pinned(pin.rowWeights[0])) << int(c.mode);
        EXPECT_EQ(c.rowPinnedAtEnd, pinned(pin.rowWeights[n])) << int(c.mode);
        EXPECT_EQ(c.rowPinnedAtHalf, pinned(pin.rowWeights[n / 2])) << int(c.mode);
        EXPECT_EQ(c.columnPinnedAtZero, pinned(pin.columnWeights[0])) << int(c.mode);
        EXPECT_EQ(c.columnPinnedAtEnd, pinned(pin.columnWeights[n])) << int(c.mode);
        EXPECT_EQ(c.columnPinnedAtHalf, pinned(pin.columnWeights[n / 2])) << int(c.mode);
        // The upper limit matters to PinPoint, which multiplies a row weight by a column weight:
        // 65535 * 65535 still fits in 32 unsigned bits.
        for (int i = 0; i <= n; ++i) {
            ASSERT_GE(pin.rowWeights[i], 0);
            ASSERT_LE(pin.rowWeights[i], 65535);
            ASSERT_GE(pin.columnWeights[i], 0);
            ASSERT_LE(pin.columnWeights[i], 65535);
        }
    }
}

TEST(EdgePin, SmallImagesAndThePinnedPoint)
{
    // One row: the ramp is a quarter line long, shorter than the first step, so both lines are pinned.
    DistortionEdgePin one(kPinAllEdges, 1, 1, 0.5f);
    EXPECT_EQ(0, one.rowWeights[0]);
    EXPECT_EQ(0, one.rowWeights[1]);
    DistortionEdgePin none(kPinAllEdges, 0, 0, 0.5f);
    EXPECT_EQ(0, none.rowWeights[0]);

    // Free in both directions: 65535 * 65535 >> 20 = 4095, 4 bits dropped before the multiply.
    DistortionEdgePin free(kPinNone, 10, 10, 0.5f);
    // The point is moved 1600, or 6.25 pixels, down and to the left of its own position at row 3,
    // column 4.
    MappedPoint p = {3 * 256 + 1600, 4 * 256 - 1600};
    free.PinPoint(3, 4, &p);
    // 1600 without its low 4 bits is 100, and 100 * 4095 >> 8 is 1599, one short of the full
    // shift. The negative side rounds down and keeps -1600.
    EXPECT_EQ(3 * 256 + ((100 * 4095) >> 8), p.v);
    EXPECT_EQ(4 * 256 + ((-100 * 4095) >> 8), p.h);
    // With weight 0 the mapped point is dropped and the pixel's own position comes back, however
    // far away the point was.
    MappedPoint q = {5000, 7000};
    one.PinPoint(0, 0, &q);
    EXPECT_EQ(0, q.v);
    EXPECT_EQ(0, q.h);
}
