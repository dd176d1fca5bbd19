/*
 * Checks two ways of convolving an image along one axis: a direct pass over the kernel's taps, and
 * a stepped pass that builds the kernel from stacked boxes. A test fills a kernel, builds a pass
 * from host, kernel pointer and area, then runs rows or columns from a source into a destination.
 * Results are held against hand-worked pixels, a plain reference sum or the other pass. The kernel
 * has to be filled before a pass is built from it, because the steps are already worked out at
 * construction. Destinations often start with a marker value, so pixels that were not written can
 * be told apart.
 */
#include "filters/convolution/ConvolutionKernel.h"
#include "filters/convolution/OneDConvolution.h"
#include "filters/convolution/SteppedConvolution.h"

#include "tests/filters/ConvolutionTestSupport.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <vector>

using namespace convolution_test;

namespace {

// Writes just the first w.size() entries. Refilling a kernel with fewer taps leaves the older
// weights in the array, and count alone marks where the kernel ends.
void SetWeights(ConvolutionKernel& k, const std::vector<int32_t>& w)
{
    for (size_t i = 0; i < w.size(); ++i)
        k.weights[i] = w[i];
    k.count = int32_t(w.size());
    // Rounds up so the centre tap is counted: 5 taps give 3 and a single tap gives 1. ComputeSums
    // takes no arguments and works from the fields, so it has to come after them.
    k.halfCount = (k.count + 1) / 2;
    k.ComputeSums();
}

// The rectangle is ordered top, left, bottom, right, with bottom and right exclusive. The casts
// need both sizes to fit in 16 bits.
Rect Whole(const PixWorld& w)
{
    return Rect{0, 0, int16_t(w.Height()), int16_t(w.Width())};
}

// The direct sum of every tap inside the line, divided by the weights inside: the rule the fixed
// point normalisation stands in for, for one channel of a row.
std::vector<uint32_t> ReferenceRow(const std::vector<uint32_t>& in, const std::vector<int32_t>& w)
{
    // With an odd tap count, half is the index of the centre tap, so tap k reads position x - half
    // + k.
    const int n = int(in.size()), half = int(w.size()) / 2;
    std::vector<uint32_t> out;
    for (int x = 0; x < n; ++x) {
        int64_t sum = 0, weight = 0;
        for (int k = 0; k < int(w.size()); ++k) {
            const int at = x - half + k;
            // Taps beyond either end add to neither total, so the divisor shrinks along with the
            // sum. With {1, 2, 1} at x = 0 the divisor is 3, not 4.
            if (at >= 0 && at < n) {
                sum += int64_t(w[size_t(k)]) * in[size_t(at)];
                weight += w[size_t(k)];
            }
        }
        // Truncates, and needs a non-zero weight in reach of every position. The unsigned cast
        // also rules out kernels whose sum can go negative.
        out.push_back(uint32_t(sum / weight));
    }
    return out;
}

}  // namespace

TEST(OneDConvolution, SignedKernelClampsColoursAndMakesAlphaOpaque)
{
    TestHost host;
    ConvolutionKernel k;
    SetWeights(k, {-1, 3, -1});
    ASSERT_FALSE(k.allNonNegative);
    struct Case {
        std::vector<uint32_t> in, out;
    };
    // The weights add up to 1. First row, x = 1: -100 + 300 - 50 = 150, and x = 2: -100 + 150 -
    // 100 = -50, clamped to 0. In the second row x = 2 gives 400, clamped to 255. At the ends one
    // -1 falls outside, so (300 - 100) / 2 = 100.
    const Case cases[] = {
        {{100, 100, 50, 100, 100}, {100, 150, 0, 150, 100}},
        {{100, 100, 200, 100, 100}, {100, 0, 255, 0, 100}},
    };
    for (const Case& c : cases) {
        // Source alpha is 0 or 17, never 255, so an opaque result cannot have been copied or
        // averaged from the input.
        auto source = MakeWorld(5, 1, [&](int x, int) { return Pixel(c.in[size_t(x)], 0, 0, x == 2 ? 0 : 17); });
        auto destination = Uniform(5, 1, 0);
        OneDConvolution pass(&host, &k, Whole(*source));
        EXPECT_EQ(pass.shift, 16);
        pass.ConvolveRows(source.get(), destination.get());
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(Byte(destination->PixelRow(0)[x], 0), c.out[size_t(x)]) << x;
            EXPECT_EQ(Byte(destination->PixelRow(0)[x], 3), 255u) << x;
        }
    }
}

TEST(OneDConvolution, PositiveKernelRenormalisesAtTheEdges)
{
    TestHost host;
    ConvolutionKernel k;
    SetWeights(k, {1, 2, 1});
    // Position 0: (2 p0 + p1) / 3; 1 and 2: the whole kernel / 4; 3: (p2 + 2 p3) / 3.
    auto source = MakeWorld(4, 1, [](int x, int) { return Pixel(uint32_t(30 * x + 9), 255, 0, 200); });
    auto destination = Uniform(4, 1, 0);
    OneDConvolution pass(&host, &k, Whole(*source));
    pass.ConvolveRows(source.get(), destination.get());
    // The inputs are 9, 39, 69 and 99, and the four results 19, 39, 69 and 89 divide without
    // remainder, so the exact comparison does not hinge on rounding. Green stays at 255 only if
    // the ends are renormalised: 255 x 3 / 4 would give 191.
    const uint32_t expected[4] = {(2 * 9 + 39) / 3, (9 + 2 * 39 + 69) / 4, (39 + 2 * 69 + 99) / 4, (69 + 2 * 99) / 3};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(destination->PixelRow(0)[x], Pixel(expected[x], 255, 0, 200)) << x;
}

TEST(OneDConvolution, UniformImagesStayUniformUpToTheEdges)
{
    TestHost host;
    ConvolutionKernel k;
    // The whole kernel sums to 296, but at position 0 only 100 + 61 + 30 + 7 = 198 is in reach.
    // Each such partial sum needs its own scale, and one lost unit in any byte fails the test.
    SetWeights(k, {7, 30, 61, 100, 61, 30, 7});
    for (uint32_t value : {Pixel(0, 1, 128, 255), Pixel(255, 254, 3, 77), 0xFFFFFFFFu}) {
        auto source = Uniform(16, 12, value);
        auto across = Uniform(16, 12, 0), down = Uniform(16, 12, 0);
        OneDConvolution pass(&host, &k, Whole(*source));
        pass.ConvolveRows(source.get(), across.get());
        // The column pass reads what the row pass wrote, so an error from either direction ends up
        // in the final picture.
        pass.ConvolveColumns(across.get(), down.get());
        EXPECT_EQ(Pixels(*down), Pixels(*source));
        SteppedConvolution stepped(&host, &k, Whole(*source), false);
        stepped.ConvolveRows(source.get(), across.get());
        stepped.ConvolveColumns(across.get(), down.get());
        EXPECT_EQ(Pixels(*down), Pixels(*source));
    }
}

TEST(SteppedConvolution, StepsOfOneThreeThreeThreeOneMatchTheDirectKernel)
{
    TestHost host;
    ConvolutionKernel k;
    SetWeights(k, {1, 3, 3, 3, 1});
    auto source = RandomWorld(64, 64, 7);
    SteppedConvolution stepped(&host, &k, Whole(*source), false);
    // One box spans all five taps at height 1 and a second spans taps 1 to 3, raising the middle
    // from 1 to 3. The start and end are tap indices, both inclusive.
    ASSERT_EQ(stepped.stepCount, 2);
    EXPECT_EQ(stepped.stepWeights[0], 1);
    EXPECT_EQ(stepped.stepStarts[1], 1);
    EXPECT_EQ(stepped.stepEnds[1], 3);
    OneDConvolution direct(&host, &k, Whole(*source));
    // Both passes read the untouched source in each direction and must agree on every byte, edges
    // included, with no tolerance for rounding.
    for (bool columns : {false, true}) {
        auto a = Uniform(64, 64, 0), b = Uniform(64, 64, 0);
        if (columns) {
            stepped.ConvolveColumns(source.get(), a.get());
            direct.ConvolveColumns(source.get(), b.get());
        } else {
            stepped.ConvolveRows(source.get(), a.get());
            direct.ConvolveRows(source.get(), b.get());
        }
        EXPECT_EQ(Pixels(*a), Pixels(*b)) << columns;
    }
}

TEST(SteppedConvolution, WideQuantisedKernelMatchesTheDirectSumOnRandomRows)
{
    TestHost host;
    ConvolutionKernel k;
    // Heights 100, 66 and 33 form plateaus: the centre, 7 taps on each side at 66, then 7 more on
    // each side at 33. The total is 100 + 14 x 66 + 14 x 33 = 1486.
    std::vector<int32_t> w;
    for (int i = -20; i <= 20; ++i)
        w.push_back(i == 0 ? 100 : (std::abs(i) < 8 ? 66 : (std::abs(i) < 15 ? 33 : 0)));
    // Zero ends are kept: the kernel is 41 taps of which the outer 12 are 0.
    SetWeights(k, w);
    auto source = RandomWorld(97, 3, 11, false);
    auto destination = Uniform(97, 3, 0);
    SteppedConvolution stepped(&host, &k, Whole(*source), false);
    stepped.ConvolveRows(source.get(), destination.get());
    for (int c = 0; c < 4; ++c) {
        std::vector<uint32_t> in;
        for (int x = 0; x < 97; ++x)
            in.push_back(Byte(source->PixelRow(1)[x], c));
        // Each channel is compared on its own, on the middle row. The reference truncates, so the
        // pass may differ by one level.
        const std::vector<uint32_t> expected = ReferenceRow(in, w);
        for (int x = 0; x < 97; ++x)
            EXPECT_NEAR(double(Byte(destination->PixelRow(1)[x], c)), double(expected[size_t(x)]), 1.0) << c << " " << x;
    }
}

TEST(OneDConvolution, PoolGivesTheInlineResultAndAbortStopsAtAPolledLine)
{
    ConvolutionKernel k;
    SetWeights(k, {2, 9, 20, 9, 2});
    auto source = RandomWorld(80, 150, 3);
    // Stepped rows, stepped columns and direct columns, each from the source.
    auto run = [&](Host* host) {
        std::vector<std::vector<uint32_t>> out;
        SteppedConvolution stepped(host, &k, Whole(*source), false);
        OneDConvolution direct(host, &k, Whole(*source));
        for (int pass = 0; pass < 3; ++pass) {
            // A fresh marker-filled destination for each pass keeps one pass from hiding rows that
            // another left unwritten.
            auto destination = Uniform(80, 150, 0x01020304u);
            if (pass == 0)
                stepped.ConvolveRows(source.get(), destination.get());
            else if (pass == 1)
                stepped.ConvolveColumns(source.get(), destination.get());
            else
                direct.ConvolveColumns(source.get(), destination.get());
            out.push_back(Pixels(*destination));
        }
        return out;
    };
    TestHost single(1);
    TestHost four(4);
    // Without a worker pool both runs would go inline and the comparison would prove nothing.
    ASSERT_NE(four.GetWorkerPool(), nullptr);
    EXPECT_EQ(run(&single), run(&four));

    // Inline, rows 0 and 64 are polled before and after they run: the third poll is row 64's first.
    TestHost host(1);
    host.SetAbortAfter(2);
    auto destination = Uniform(80, 150, 0x01020304u);
    OneDConvolution pass(&host, &k, Whole(*source));
    pass.ConvolveRows(source.get(), destination.get());
    for (int y = 0; y < 150; ++y)
        EXPECT_EQ(destination->PixelRow(y)[40] == 0x01020304u, y >= 64) << y;
}

TEST(SteppedConvolution, FiftyOneStepsRunNoPassAndEmptyKernelsBuildNone)
{
    TestHost host;
    ConvolutionKernel k;
    std::vector<int32_t> w;
    // Climbs from 1 to 51 and then falls from 50 to 1, which makes 101 taps with a single peak.
    // Each of the 51 heights needs a box of its own.
    for (int i = 0; i < 51; ++i)
        w.push_back(i + 1);
    for (int i = 49; i >= 0; --i)
        w.push_back(i + 1);
    SetWeights(k, w);
    auto source = RandomWorld(120, 8, 5), destination = Uniform(120, 8, 0x0A0B0C0Du);
    SteppedConvolution many(&host, &k, Whole(*source), false);
    EXPECT_EQ(many.stepCount, 51);
    EXPECT_FALSE(many.CanRun());
    // Calling the pass although CanRun is false must be harmless: it returns with the marker still
    // in every pixel.
    many.ConvolveRows(source.get(), destination.get());
    EXPECT_EQ(Pixels(*destination), std::vector<uint32_t>(size_t(120 * 8), 0x0A0B0C0Du));

    ConvolutionKernel empty;
    SteppedConvolution none(&host, &empty, Whole(*source), false);
    EXPECT_EQ(none.stepCount, 0);
    none.ConvolveRows(source.get(), destination.get());
    EXPECT_EQ(Pixels(*destination), std::vector<uint32_t>(size_t(120 * 8), 0x0A0B0C0Du));
}

TEST(SteppedConvolution, AreaBoundsTheWrittenPixels)
{
    TestHost host;
    ConvolutionKernel k;
    SetWeights(k, {1, 3, 3, 3, 1});
    auto source = RandomWorld(30, 20, 9), destination = Uniform(30, 20, 7u);
    // Rows 2 to 17 and columns 6 to 24 are written. The area limits writing, not reading: at x = 6
    // the result must match a whole-image pass, whose taps reach back to x = 4.
    SteppedConvolution pass(&host, &k, Rect{2, 6, 18, 25}, false);
    pass.ConvolveRows(source.get(), destination.get());
    OneDConvolution direct(&host, &k, Whole(*source));
    auto reference = Uniform(30, 20, 0);
    direct.ConvolveRows(source.get(), reference.get());
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool inside = y >= 2 && y < 18 && x >= 6 && x < 25;
            EXPECT_EQ(destination->PixelRow(y)[x], inside ? reference->PixelRow(y)[x] : 7u) << x << "," << y;
        }
}

TEST(SteppedConvolution, AlphaWeightedAveragesColourByAlpha)
{
    TestHost host;
    ConvolutionKernel k;
    SetWeights(k, {100, 100, 100, 100, 100});
    // Colour 200 at alpha 128 enters as 100: 100 x 255 / 128 = 199.
    auto half = Uniform(12, 1, Pixel(200, 200, 200, 128)), out = Uniform(12, 1, 0);
    SteppedConvolution weighted(&host, &k, Whole(*half), true);
    weighted.ConvolveRows(half.get(), out.get());
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(out->PixelRow(0)[x], Pixel(199, 199, 199, 128)) << x;

    // Alternating opaque and clear: the colour where an opaque pixel is in reach, else nothing.
    SetWeights(k, {100});
    auto alternate = MakeWorld(12, 1, [](int x, int) { return x % 2 == 0 ? Pixel(10, 20, 30, 255) : Pixel(90, 90, 90, 0); });
    // The single tap keeps opaque pixels as they are. A clear pixel has no alpha to divide by and
    // becomes 0 altogether, so its colour of 90 does not survive.
    SteppedConvolution single(&host, &k, Whole(*alternate), true);
    single.ConvolveRows(alternate.get(), out.get());
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(out->PixelRow(0)[x], x % 2 == 0 ? Pixel(10, 20, 30, 255) : 0u) << x;
    // The kernel changed, so a new pass is built. Every position now has an opaque pixel within
    // one step, and the clear pixels' 90 must not tint the result. Alpha is masked off because it
    // is averaged and varies: 170 at x = 1 but 85 at x = 2.
    SetWeights(k, {100, 100, 100});
    SteppedConvolution three(&host, &k, Whole(*alternate), true);
    three.ConvolveRows(alternate.get(), out.get());
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(out->PixelRow(0)[x] & 0x00FFFFFFu, Pixel(10, 20, 30, 0)) << x;
}

TEST(OneDConvolution, WithoutAJobArrayThePassLeavesTheDestination)
{
    ConvolutionKernel k;
    SetWeights(k, {1, 2, 1});
    TestHost host(4);
    ASSERT_NE(host.GetWorkerPool(), nullptr);
    auto source = RandomWorld(20, 10, 1), destination = Uniform(20, 10, 5u);
    OneDConvolution pass(&host, &k, Whole(*source));
    {
        // Starts after the pass and both images exist, so the failure hits an allocation made
        // during the run. The scope ends before the checks, which may allocate themselves.
        FailingAllocation fail(0);
        pass.ConvolveRows(source.get(), destination.get());
    }
    EXPECT_FALSE(pass.ready);
    EXPECT_EQ(host.outOfMemoryAlerts.load(), 1);
    EXPECT_EQ(Pixels(*destination), std::vector<uint32_t>(200, 5u));
}
