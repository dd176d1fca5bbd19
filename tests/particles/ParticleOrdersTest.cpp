// The reference generator, the sweep and random orders of the particles, and random directions.
#include "imaging/SineTable.h"
#include "particles/RandomOrder.h"
#include "particles/RandomUnitVector.h"
#include "particles/SweepOrder.h"
#include "port/LException.h"
#include "tests/particles/ParticleTestSupport.h"
#include "tests/support/AllocationFailure.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>

using namespace particle_test;

namespace {

// Any negative index ends the walk, so the result holds just the cells visited before the first
// -1. An order that never returned one would loop here without end.
std::vector<int32_t> Walk(SweepOrder& order)
{
    std::vector<int32_t> out;
    for (int32_t i = order.Start(); i >= 0; i = order.Next())
        out.push_back(i);
    return out;
}

// Both ends are included: Range(0, 62) holds 63 values, and from greater than to gives an empty
// vector.
std::vector<int32_t> Range(int32_t from, int32_t to)
{
    std::vector<int32_t> out;
    for (int32_t i = from; i <= to; ++i)
        out.push_back(i);
    return out;
}

// Takes its own copy because sorting reorders it. Once the size is known to be n, finding value i
// at index i after the sort rules out gaps, duplicates and out-of-range cells together.
bool IsPermutation(std::vector<int32_t> v, int32_t n)
{
    if (int32_t(v.size()) != n)
        return false;
    std::sort(v.begin(), v.end());
    for (int32_t i = 0; i < n; ++i)
        if (v[size_t(i)] != i)
            return false;
    return true;
}

}  // namespace

TEST(ReferenceGenerator, SeedOneGivesTheReferenceSequence)
{
    // These are the first values of the C standard's sample rand for seed 1: 1 x 1103515245 +
    // 12345 = 1103527590, and its upper half, >> 16, is 16838.
    SeedReferenceRandom(1);
    EXPECT_EQ(NextReferenceRandom(), 16838);
    EXPECT_EQ(NextReferenceRandom(), 5758);
    EXPECT_EQ(NextReferenceRandom(), 10113);
}

TEST(SweepOrder, FiveByFourSweepsAlongEachAngle)
{
    std::vector<int32_t> bottomUp;
    for (int32_t row = 3; row >= 0; --row)
        for (int32_t c = 0; c < 5; ++c)
            bottomUp.push_back(row * 5 + c);
    // A cell is row x 5 + column, and the order follows column x cos + row x sin. At 0.6 (cos
    // 0.825, sin 0.565) cell 5 lies at 0.565, cell 1 at 0.825 and cell 10 at 1.129, hence 0, 5, 1,
    // 10.
    const struct {
        float angle;
        std::vector<int32_t> cells;
    } cases[] = {
        {0.0f, {0, 5, 10, 15, 1, 6, 11, 16, 2, 7, 12, 17, 3, 8, 13, 18, 4, 9, 14, 19}},
        {0.6f, {0, 5, 1, 10, 6, 2, 15, 11, 7, 3, 16, 12, 8, 4, 17, 13, 9, 18, 14, 19}},
        {1.5707963f, Range(0, 19)},
        {3.14159f, {4, 9, 14, 19, 3, 8, 13, 18, 2, 7, 12, 17, 1, 6, 11, 16, 0, 5, 10, 15}},
        {4.712389f, bottomUp},
    };
    for (const auto& c : cases) {
        SweepOrder order(5, 4, c.angle);
        EXPECT_EQ(Walk(order), c.cells) << "angle " << c.angle;
    }
}

TEST(SweepOrder, EveryGridAndAngleIsAPermutation)
{
    // Single rows, single columns and one lone cell are included, where many or all cells tie at
    // some angles.
    const int32_t sizes[][2] = {{1, 1}, {1, 7}, {7, 1}, {2, 9}, {13, 4}, {31, 17}, {40, 30}, {3, 64}};
    for (const auto& s : sizes) {
        for (int k = 0; k < 72; ++k) {
            const float angle = float(k) * 0.0872664626f - 1.0f;   // 5 degrees apart, past a turn
            SweepOrder order(s[0], s[1], angle);
            ASSERT_TRUE(IsPermutation(Walk(order), s[0] * s[1])) << s[0] << "x" << s[1] << " at " << angle;
        }
    }
}

TEST(SweepOrder, SeekAndTheEnds)
{
    SweepOrder one(1, 1, 0.3f);
    EXPECT_EQ(one.Start(), 0);
    EXPECT_EQ(one.Next(), -1);
    // Asking again past the end must keep answering -1.
    EXPECT_EQ(one.Next(), -1);

    // Seek takes a position in the sweep, not a cell: position 6 of the 0.6 order above is cell
    // 15, and Next carries on from there with 11.
    SweepOrder order(5, 4, 0.6f);
    EXPECT_EQ(order.Seek(0), 0);
    EXPECT_EQ(order.Next(), 5);
    EXPECT_EQ(order.Seek(6), 15);
    EXPECT_EQ(order.Next(), 11);
    EXPECT_EQ(order.Seek(19), 19);
    EXPECT_EQ(order.Next(), -1);
    EXPECT_EQ(order.Seek(20), -1);
    EXPECT_EQ(order.Seek(-1), -1);
}

TEST(RandomOrder, ReproduciblePermutationWithExactlyOneDrawPerCell)
{
    RandomOrder a(7, 9, 123);
    // The constructor seeds and advances this thread's generator, so the state is read before b
    // does the same.
    const uint32_t after = ThreadReferenceRandom().state;
    RandomOrder b(7, 9, 123);
    std::vector<int32_t> ea(a.entries, a.entries + a.count), eb(b.entries, b.entries + b.count);
    EXPECT_EQ(ea, eb);
    EXPECT_TRUE(IsPermutation(ea, 63));
    EXPECT_NE(ea, Range(0, 62));

    // srand(123) and 63 draws.
    ReferenceRandom reference(123);
    for (int i = 0; i < 63; ++i)
        reference.Next();
    EXPECT_EQ(after, reference.state);

    // The first swap by hand: j = trunc(draw x 62 / 32767).
    ReferenceRandom first(123);
    std::vector<int32_t> expect = Range(0, 62);
    // Every cell's partner comes from the whole grid, not just from the cells after it: draw 16383
    // gives 30.999, cut to 30, and draw 32767 gives 62.
    for (int32_t i = 0; i < 63; ++i) {
        const int32_t j = int32_t((long double)first.Next() * 62.0L / 32767.0L);
        std::swap(expect[size_t(i)], expect[size_t(j)]);
    }
    EXPECT_EQ(ea, expect);

    EXPECT_EQ(a.Seek(62), ea[62]);
    EXPECT_EQ(a.Next(), -1);
    EXPECT_EQ(a.Seek(63), -1);
    EXPECT_EQ(a.At(5), ea[5]);
    EXPECT_EQ(a.At(-1), -1);
}

// The shuffle of the bench's grid and of one past 2^24 cells, where the last index rounds up to
// the cell count as a float and the draw 32767 lands past the end, against the swaps worked in
// extended precision.
TEST(RandomOrder, LargeGridsSwapAsInExtendedPrecision)
{
    struct Grid {
        int32_t width, height, seed;
    };
    for (const Grid& g : {Grid{257, 155, 1}, Grid{155, 257, -321}, Grid{4096, 4097, 77}}) {
        SCOPED_TRACE(g.width * g.height);
        RandomOrder order(g.width, g.height, g.seed);
        const int32_t count = g.width * g.height;
        // For 4096 x 4097 the count is 16781312, and 16781311 rounds to that same value as a
        // float. Draw 32767 then yields q equal to the count, which the cap below turns into the
        // last index.
        const long double last = (long double)float(count - 1);
        std::vector<int32_t> expect = Range(0, count - 1);
        ReferenceRandom random(uint32_t(g.seed));
        for (int32_t i = 0; i < count; ++i) {
            const long double q = (long double)random.Next() * last / 32767.0L;
            const int32_t j = q < (long double)count ? int32_t(q) : count - 1;
            std::swap(expect[size_t(i)], expect[size_t(j)]);
        }
        ASSERT_TRUE(std::equal(expect.begin(), expect.end(), order.entries));
    }
}

TEST(RandomOrder, OneCellAndAFailedAllocation)
{
    // A different seed first, so that the matching state below shows the constructor reseeded with
    // 5 and drew once even for a single cell.
    SeedReferenceRandom(99);
    RandomOrder one(1, 1, 5);
    EXPECT_EQ(one.Seek(0), 0);
    EXPECT_EQ(one.Next(), -1);
    ReferenceRandom reference(5);
    reference.Next();
    EXPECT_EQ(ThreadReferenceRandom().state, reference.state);

    // The failure must surface as an exception from the constructor, not as an order without
    // entries.
    FailingAllocation fail(0);
    EXPECT_THROW(RandomOrder(4, 4, 1), LException);
}

TEST(RandomUnitVector, DrawsAtTheEndsOfTheRange)
{
    // The fixed-point expectations below read this table, so it is filled before any draw.
    BuildSineTable(gSineTable, false);
    double s, c;
    SeedForNextDraw(0);
    RandomUnitVector(&s, &c);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(c, 1.0);
    SeedForNextDraw(32767);
    RandomUnitVector(&s, &c);
    // A full turn.
    EXPECT_NEAR(s, 0.0, 1e-12);
    EXPECT_EQ(c, 1.0);

    // Angles 0, 2, 5 and 8 (1/256 degree) after wrapping: t[0] + (t[1] - t[0]) x f / 256.
    const int32_t t0 = gSineTable.value[0], t1 = gSineTable.value[1];
    const int32_t angles[] = {0, 2, 5, 8};
    for (int32_t k = 0; k < 4; ++k) {
        int32_t si, co;
        SeedForNextDraw(32764 + k);
        RandomUnitVectorFixed(&si, &co);
        // Table entries are 256 units, one degree, apart, so angle 8 adds 8/256 of the first step
        // to t0.
        EXPECT_EQ(si, t0 + (t1 - t0) * angles[k] / 256) << k;
    }
    int32_t si, co;
    // Draw 8191 is about a quarter of 32767, a quarter turn: sine 65536 is 1.0 in 16.16.
    SeedForNextDraw(8191);
    RandomUnitVectorFixed(&si, &co);
    EXPECT_EQ(si, 65536);
    EXPECT_EQ(co, 0);
}
