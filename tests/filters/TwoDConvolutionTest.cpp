/*
 * Checks a blur pass that sums a rotated line of weights over a picture. SetWeights fills a
 * kernel, TwoDConvolution turns it into a grid and a list of taps for one angle, Convolve writes
 * the destination, and ReferencePixel sums the grid again, slowly, for comparison. The reference
 * reads the pass's own grid, so agreement proves the summing and not the grid, which the first two
 * tests check against written-out numbers. The lane limit is a setting outside the pass, so it is
 * held around both construction and Convolve. The last test covers DirectionalBlur, which builds
 * its own kernel.
 */
#include "filters/convolution/ConvolutionKernel.h"
#include "filters/convolution/DirectionalBlur.h"
#include "filters/convolution/TwoDConvolution.h"
#include "imaging/BlurLanes.h"

#include "tests/filters/ConvolutionTestSupport.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace convolution_test;

namespace {

// Gives the kernel hand-picked taps. ComputeSums comes last, once the weights and counts are in
// place. The length is not checked, so w must fit the kernel's weight storage. halfCount rounds
// up: 5 taps give 3, 13 give 7.
void SetWeights(ConvolutionKernel& k, const std::vector<int32_t>& w)
{
    for (size_t i = 0; i < w.size(); ++i)
        k.weights[i] = w[i];
    k.count = int32_t(w.size());
    k.halfCount = (k.count + 1) / 2;
    k.ComputeSums();
}

// Radians in one degree: TwoDConvolution takes its angle in radians, while the case tables list
// degrees.
const float kRadian = 0.017453292f;

// The tap-pair sums run on four lanes (SSE2) and on eight where the processor has AVX2.
struct BlurLaneLimit {
    explicit BlurLaneLimit(int32_t lanes) { SetBlurLaneLimitForTest(lanes); }
    // Puts back eight lanes, not the limit set before, so nested limits would not unwind to the
    // outer value.
    ~BlurLaneLimit() { SetBlurLaneLimitForTest(8); }
};

// An empty rectangle means the whole image. The order is top, left, bottom, right.
const Rect kNoRegion{0, 0, 0, 0};

// Copies one grid row into a vector so that EXPECT_EQ can compare and print it whole.
std::vector<int32_t> GridRow(const TwoDConvolution& c, int r)
{
    return std::vector<int32_t>(c.weightRows[r], c.weightRows[r] + c.kernelWidth);
}

// Each pixel from the grid directly: every cell whose source pixel lies in the image, the sum
// normalised by the weights of those cells (plain), or colour weighted by alpha.
uint32_t ReferencePixel(const TwoDConvolution& c, const PixWorld& source, int x, int y)
{
    // 64 bits, so that neither the fixed-point product nor s * 255 overflows with the weights used
    // here.
    int64_t sums[4] = {0, 0, 0, 0}, weight = 0;
    for (int r = 0; r < c.kernelHeight; ++r)
        for (int col = 0; col < c.kernelWidth; ++col) {
            // The offsets place the grid around the output pixel: cell (0, 0) reads source row y +
            // rowOffset, column x + columnOffset.
            const int sy = y + r + c.rowOffset, sx = x + col + c.columnOffset;
            if (sy < 0 || sy >= c.imageHeight || sx < 0 || sx >= c.imageWidth)
                continue;
            const int64_t w = c.weightRows[r][col];
            const uint32_t p = source.PixelRow(sy)[sx];
            weight += w;
            const int64_t a = p >> 24;
            // The weight is cut to a whole number before it meets the colour: weight 10 under
            // alpha 128 becomes 1280 / 255 = 5. The pass has to round at the same point, or the
            // bytes would differ.
            const int64_t e = !c.alphaWeighted ? w : (a == 255 ? w : w * a / 255);
            for (int ch = 0; ch < 3; ++ch)
                sums[ch] += (c.alphaWeighted && a == 0 ? 0 : e) * Byte(p, ch);
            // Alpha is summed with the full weight in both modes; when colour is weighted, this
            // sum is also its divisor.
            sums[3] += w * a;
        }
    const int64_t one = int64_t(1) << 23;
    // Fixed-point division by the weight. scale is rounded down and remainder makes up the loss at
    // full brightness: for weight 90, scale is 93206 and remainder is (8388608 - 8388540) * 255 =
    // 17340, so a sum of 255 * 90 comes out as exactly 255, where scale alone would give 254. The
    // weight inside the image must not be zero, and 23 bits suit only kernels without negative
    // weights.
    const int64_t scale = one / weight, remainder = (one - scale * weight) * 255;
    auto plain = [&](int64_t s) { return uint32_t(((s * scale + remainder) >> 23) & 255); };
    if (!c.alphaWeighted)
        return plain(sums[0]) | plain(sums[1]) << 8 | plain(sums[2]) << 16 | plain(sums[3]) << 24;
    // Every neighbour is clear: there is no colour to average, and the mean below would divide by
    // zero.
    if (sums[3] == 0)
        return 0;
    // s already carries alpha / 255 in its weights, so times 255 over the sum of weight times
    // alpha is the mean colour. Over opaque pixels it comes down to the sum of weight times
    // colour, divided by the sum of weights.
    auto mean = [&](int64_t s) { return uint32_t((s * 255 / sums[3]) & 255); };
    return mean(sums[0]) | mean(sums[1]) << 8 | mean(sums[2]) << 16 | plain(sums[3]) << 24;
}

// Every pixel of r in the destination against the slow per-pixel reference; the first few misses
// are named.
void ExpectReferencePixels(const TwoDConvolution& c, const PixWorld& source, const PixWorld& destination,
                           const Rect& r, int lanes, double degrees)
{
    // Every miss is counted but only the first three are named, because the count is raised inside
    // the condition.
    int wrong = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (destination.PixelRow(y)[x] != ReferencePixel(c, source, x, y) && ++wrong < 4)
                ADD_FAILURE() << lanes << " lanes, " << degrees << " at " << x << "," << y;
    EXPECT_EQ(wrong, 0) << lanes << " lanes, " << degrees;
}

}  // namespace

TEST(TwoDConvolution, HorizontalLineGridAndTapList)
{
    TestHost host;
    ConvolutionKernel k;
    SetWeights(k, {10, 20, 30, 20, 10});
    auto world = Uniform(64, 64, 0);
    TwoDConvolution c(&host, &k, 0.0f, false, world.get(), false, false, kNoRegion, false);
    ASSERT_TRUE(c.ready);
    // The five taps sit in a 7 by 3 grid: at angle 0 they fill the middle row, with an empty cell
    // at each end and an empty row above and below. Empty cells make no taps, hence a list of 5.
    EXPECT_EQ(c.kernelWidth, 7);
    EXPECT_EQ(c.kernelHeight, 3);
    EXPECT_EQ(GridRow(c, 0), std::vector<int32_t>(7, 0));
    EXPECT_EQ(GridRow(c, 1), (std::vector<int32_t>{0, 10, 20, 30, 20, 10, 0}));
    EXPECT_EQ(GridRow(c, 2), std::vector<int32_t>(7, 0));
    EXPECT_EQ(c.tapListLength, 5);
    EXPECT_EQ(c.shift, 23);
    EXPECT_EQ(c.scale, 8388608 / 90);

    // Displace: three quarters of the kernel behind the output pixel.
    TwoDConvolution moved(&host, &k, 0.0f, false, world.get(), true, false, kNoRegion, false);
    // At angle 0 the line runs along a row, so displacement moves the origin by columns only.
    EXPECT_EQ(moved.originShiftRow, 0);
    EXPECT_EQ(moved.originShiftColumn, -1);
}

TEST(TwoDConvolution, OriginCellAlwaysWeighsAndNegativeWeightsUseShift16)
{
    TestHost host;
    auto world = Uniform(64, 64, 0);
    ConvolutionKernel hollow;
    SetWeights(hollow, {50, 0, 50});
    TwoDConvolution c(&host, &hollow, 0.0f, false, world.get(), false, false, kNoRegion, false);
    // The middle weight was 0, yet the origin cell holds 1, and its tap comes after the two 50s.
    // This keeps the divisor above zero even where the other taps fall outside the image.
    EXPECT_EQ(c.weightRows[1][2], 1);
    ASSERT_EQ(c.tapListLength, 3);
    EXPECT_EQ(c.tapRows[2], 1);
    EXPECT_EQ(c.tapColumns[2], 2);
    EXPECT_EQ(c.tapWeights[2], 1);

    ConvolutionKernel sharpen;
    SetWeights(sharpen, {-10, 50, -10});
    TwoDConvolution s(&host, &sharpen, 0.0f, false, world.get(), false, false, kNoRegion, false);
    EXPECT_FALSE(s.allNonNegative);
    EXPECT_EQ(s.shift, 16);
    // The destination starts with alpha 0, so the 255 found at the sampled pixels was written by
    // the pass.
    auto source = RandomWorld(64, 64, 2), destination = Uniform(64, 64, 0);
    s.Convolve(source.get(), destination.get());
    for (int y = 0; y < 64; y += 9)
        for (int x = 0; x < 64; x += 7)
            EXPECT_EQ(destination->PixelRow(y)[x] >> 24, 255u);
}

TEST(TwoDConvolution, PassMatchesTheGridSummedPerPixel)
{
    TestHost single(1), four(4);
    // Without a pool the second host would only repeat the inline run, and the test would still
    // pass.
    ASSERT_NE(four.GetWorkerPool(), nullptr);
    ConvolutionKernel k;
    SetWeights(k, {3, 10, 22, 40, 61, 77, 100, 77, 61, 40, 22, 10, 3});
    struct Case {
        float degrees;
        bool field, displace, weighted;
    };
    // The angles cover both axes, slants, a negative one and one past 180 degrees; each flag is
    // seen on and off.
    const Case cases[] = {{0, false, false, false}, {30, false, true, true},   {70, false, false, true},
                          {-135, true, false, false}, {90, false, true, false}, {200, true, true, true}};
    // One pixel in five is fully clear (where 2x + y divides by 5) and the rest have varied alpha:
    // (0, 0) gets 0, (1, 0) gets 53. Clear, translucent and opaque neighbours thus meet within one
    // kernel.
    auto source = MakeWorld(41, 33, [](int x, int y) {
        const uint32_t a = uint32_t((x * 37 + y * 11) % 5 == 0 ? 0 : (x * 53 + y * 29) % 256);
        return Pixel(uint32_t(x * 6), uint32_t(y * 7), uint32_t((x * y) % 256), a);
    });
    for (Host* host : {static_cast<Host*>(&single), static_cast<Host*>(&four)})
        for (int32_t lanes : {4, 8}) {
            for (const Case& cs : cases) {
                const BlurLaneLimit limit(lanes);
                TwoDConvolution c(host, &k, cs.degrees * kRadian, cs.field, source.get(), cs.displace, false,
                                  kNoRegion, cs.weighted);
                ASSERT_TRUE(c.ready);
                auto destination = Uniform(41, 33, 0);
                c.Convolve(source.get(), destination.get());
                ExpectReferencePixels(c, *source, *destination, Rect{0, 0, 33, 41}, lanes, cs.degrees);
            }
        }
}

// Long kernels at many angles over random pictures, in a region: the taps are summed in groups,
// and the tap whose weight does not fit 16 bits goes alone; the bytes stay the grid's. On the pool
// the rows come in chunks of a few, each starting its window of source rows afresh.
TEST(TwoDConvolution, LongKernelsOverRandomPicturesMatchTheGrid)
{
    TestHost single(1), four(4);
    ASSERT_NE(four.GetWorkerPool(), nullptr);
    std::vector<int32_t> ramp, tall;
    // ramp rises from 30 at its ends to 30 + 97 * 28 = 2746 in the middle. tall stays within 1 to
    // 300 except at index 20, where 40000 is more than the 32767 a signed 16-bit number holds.
    for (int i = 0; i < 57; ++i) {
        ramp.push_back(30 + 97 * (28 - std::abs(i - 28)));
        tall.push_back(i == 20 ? 40000 : 1 + (i * 37) % 300);
    }
    struct Case {
        const std::vector<int32_t>* weights;
        float degrees;
        Rect region;
        bool displace;
    };
    // The regions include a strip of two columns (3 and 4) and a single row (20), which leave
    // little room for working in groups.
    const Case cases[] = {{&ramp, 30, kNoRegion, false},      {&ramp, -17, Rect{4, 9, 60, 77}, false},
                          {&tall, 63, kNoRegion, true},       {&tall, 0, Rect{0, 3, 70, 5}, false},
                          {&ramp, 95, Rect{20, 0, 21, 80}, true}, {&tall, 181, kNoRegion, false}};
    auto source = RandomWorld(80, 70, 31);
    for (Host* host : {static_cast<Host*>(&single), static_cast<Host*>(&four)})
        for (int32_t lanes : {4, 8}) {
            for (const Case& cs : cases) {
                const BlurLaneLimit limit(lanes);
                ConvolutionKernel k;
                SetWeights(k, *cs.weights);
                TwoDConvolution c(host, &k, cs.degrees * kRadian, false, source.get(), cs.displace, false,
                                  cs.region, false);
                ASSERT_TRUE(c.ready);
                auto destination = Uniform(80, 70, 0);
                c.Convolve(source.get(), destination.get());
                const Rect r = cs.region.bottom > cs.region.top ? cs.region : Rect{0, 0, 70, 80};
                ExpectReferencePixels(c, *source, *destination, r, lanes, cs.degrees);
            }
        }
}

// A symmetric kernel's pairs and their mirror images share weights once odd rows are read swapped,
// so their entries are added before the multiply-add. Opaque rows take that path even when the
// blur weighs by alpha; rows near the band of clear pixels and the image's edges (one of two
// mirrored pairs beyond it) take the others. The bytes stay the grid's.
TEST(TwoDConvolution, MirroredPairsOverOpaqueAndClearRowsMatchTheGrid)
{
    TestHost host;
    std::vector<int32_t> bell = {2, 9, 25, 51, 80, 104, 119, 104, 80, 51, 25, 9, 2}, ramp;
    for (int i = 0; i < 57; ++i)
        ramp.push_back(3 + 4 * (28 - std::abs(i - 28)));
    // The long ramp's grid is cut to 22 rows by the image.
    struct Case {
        const std::vector<int32_t>* weights;
        float degrees;
        bool weighted;
    };
    const Case cases[] = {{&bell, 30, true}, {&bell, 30, false}, {&bell, -150, true}, {&bell, 45, false},
                          {&bell, 160, true}, {&bell, -30, false}, {&ramp, 30, false}, {&ramp, 200, true}};
    // Rows of 104 and 64 summed pixels: the x86 build's twelve-pixel passes leave eight, then four.
    for (int16_t width : {101, 62}) {
        // Opaque except in rows 20 to 22, where alpha varies, so output rows within the kernel's
        // reach of that band mix both kinds of source row.
        auto source = MakeWorld(width, 45, [](int x, int y) {
            const uint32_t a = y >= 20 && y < 23 ? uint32_t((x * 41 + y * 13) % 256) : 255u;
            return Pixel(uint32_t(x * 7 + y * 3) % 256, uint32_t(x * y + 11) % 256, uint32_t(x * 5 + 6) % 256, a);
        });
        for (int32_t lanes : {4, 8}) {
            for (const Case& cs : cases) {
                const BlurLaneLimit limit(lanes);
                ConvolutionKernel k;
                SetWeights(k, *cs.weights);
                TwoDConvolution c(&host, &k, cs.degrees * kRadian, false, source.get(), false, false, kNoRegion,
                                  cs.weighted);
                ASSERT_TRUE(c.ready);
                // The pixels could match without any coupled pairs, so these two checks make sure
                // that each case really sets them up.
                ASSERT_TRUE(c.pairsDown) << cs.degrees;
                EXPECT_GT(c.coupledPairs, 0) << cs.degrees;
                auto destination = Uniform(width, 45, 0);
                c.Convolve(source.get(), destination.get());
                ExpectReferencePixels(c, *source, *destination, Rect{0, 0, 45, width}, lanes, cs.degrees);
            }
        }
    }
}

TEST(TwoDConvolution, UniformImagesStayUniformAndTransparentNeighbourhoodsGiveNothing)
{
    TestHost host;
    ConvolutionKernel k;
    // The weights sum to 430, which does not divide 2^23, so a flat picture survives only if the
    // rounding loss is made up. Near the edges the divisor must shrink to the weights inside the
    // image.
    SetWeights(k, {5, 20, 50, 90, 100, 90, 50, 20, 5});
    for (bool weighted : {false, true})
        for (float degrees : {0.0f, 33.0f, 90.0f, 160.0f}) {
            for (uint32_t value : {Pixel(1, 128, 254, 255), Pixel(77, 3, 200, 255), 0xFFFFFFFFu}) {
                auto source = Uniform(23, 17, value), destination = Uniform(23, 17, 0);
                TwoDConvolution c(&host, &k, degrees * kRadian, false, source.get(), false, false, kNoRegion,
                                  weighted);
                c.Convolve(source.get(), destination.get());
                EXPECT_EQ(Pixels(*destination), Pixels(*source)) << degrees << " " << weighted;
            }
        }
    // Colour under zero alpha must not show up in the result, and the 5s must be overwritten with
    // zeros, not left standing.
    auto clear = Uniform(23, 17, Pixel(200, 100, 50, 0)), out = Uniform(23, 17, 5u);
    TwoDConvolution c(&host, &k, 0.7f, false, clear.get(), false, false, kNoRegion, true);
    c.Convolve(clear.get(), out.get());
    EXPECT_EQ(Pixels(*out), std::vector<uint32_t>(23 * 17, 0u));
}

TEST(TwoDConvolution, RegionPoolAndAbort)
{
    ConvolutionKernel k;
    SetWeights(k, {10, 40, 100, 40, 10});
    auto source = RandomWorld(50, 70, 8);
    const Rect region{10, 5, 60, 40};
    auto run = [&](Host* host) {
        auto destination = Uniform(50, 70, 9u);
        // The true before the region goes with copying: in rows 10 to 59, pixels left of column 5
        // and from column 40 on come from the source, while the rows above and below keep their
        // 9s.
        TwoDConvolution c(host, &k, 0.4f, false, source.get(), false, true, region, true);
        c.Convolve(source.get(), destination.get());
        return destination;
    };
    TestHost single(1), four(4);
    ASSERT_NE(four.GetWorkerPool(), nullptr);
    auto a = run(&single), b = run(&four);
    EXPECT_EQ(Pixels(*a), Pixels(*b));
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 50; x += 3) {
            const uint32_t p = a->PixelRow(y)[x];
            if (y < 10 || y >= 60) {
                EXPECT_EQ(p, 9u) << x << "," << y;
            } else if (x < 5 || x >= 40) {
                EXPECT_EQ(p, source->PixelRow(y)[x]) << x << "," << y;
            }
        }
    {
        auto c = Uniform(50, 70, 9u);
        TwoDConvolution pass(&four, &k, 0.4f, false, source.get(), false, true, region, true);
        // Armed after the pass is built, so the refused allocation is one that Convolve makes.
        FailingAllocation fail(1);  // the job array: the pass runs here
        pass.Convolve(source.get(), c.get());
        EXPECT_EQ(Pixels(*c), Pixels(*a));
    }

    // Inline polls come before and after rows 0 and 16: the fifth poll is row 32's first.
    TestHost host(1);
    host.SetAbortAfter(4);
    auto destination = Uniform(50, 70, 9u);
    TwoDConvolution c(&host, &k, 0.4f, false, source.get(), false, false, kNoRegion, false);
    c.Convolve(source.get(), destination.get());
    // Four polls pass and the fifth aborts, so rows 0 to 31 are written and rows 32 to 69 still
    // hold 9.
    for (int y = 0; y < 70; ++y)
        EXPECT_EQ(destination->PixelRow(y)[25] == 9u, y >= 32) << y;
}

TEST(TwoDConvolution, NarrowAndTinyImages)
{
    TestHost host;
    ConvolutionKernel k;
    SetWeights(k, {10, 40, 100, 40, 10});
    // Five pixels wide and horizontal: a grid taller than wide with a flat line.
    auto narrow = Uniform(5, 20, Pixel(90, 60, 30, 255)), out = Uniform(5, 20, 0);
    TwoDConvolution c(&host, &k, 0.0f, false, narrow.get(), false, false, kNoRegion, true);
    ASSERT_TRUE(c.ready);
    // The narrow image holds the grid to two columns although the kernel has five taps; the flat
    // picture must still come through unchanged.
    EXPECT_EQ(c.kernelWidth, 2);
    c.Convolve(narrow.get(), out.get());
    EXPECT_EQ(Pixels(*out), Pixels(*narrow));

    // Two pixels are too few for this kernel: ready stays false, and Convolve is not called.
    auto tiny = Uniform(2, 20, 0);
    TwoDConvolution none(&host, &k, 0.0f, false, tiny.get(), false, false, kNoRegion, true);
    EXPECT_FALSE(none.ready);
}

TEST(DirectionalBlur, SpacingReadinessAndWideKernels)
{
    TestHost host;
    auto source = Uniform(720, 486, Pixel(250, 3, 128, 255)), destination = Uniform(720, 486, 0);
    // Spacing 2 thins from the middle tap: every other tap.
    DirectionalBlur echoes(&host, source.get(), destination.get(), 3.0f, 0.0f, 0.0f, false, 0, 256, false,
                           Rect{0, 0, 486, 720}, 2.0f, true);
    ASSERT_TRUE(echoes.ready);
    const ConvolutionKernel& kernel = echoes.horizontalKernel;
    // Parity is taken from the centre, so it works on both sides of it: in C++ -3 % 2 is -1, not
    // 0. The centre tap itself stays.
    for (int i = 0; i < kernel.count; ++i)
        EXPECT_EQ(kernel.weights[i] != 0, (i - kernel.centre) % 2 == 0) << i;

    // A length of 0.3 pixels leaves nothing to blur, which is reported as not ready. Angles are in
    // degrees here, unlike those of TwoDConvolution.
    DirectionalBlur single(&host, source.get(), destination.get(), 0.3f, 10.0f, 0.0f, false, 0, 256, false,
                           Rect{0, 0, 486, 720}, 1.0f, true);
    EXPECT_FALSE(single.ready);

    // About 118 pixels at 45 degrees: sums beyond 32 bits in the alpha-weighted mean.
    const Rect band{240, 0, 246, 720};
    DirectionalBlur wide(&host, source.get(), destination.get(), 117.75163f, 45.0f, 0.0f, false, 0, 256, false, band,
                         1.0f, true);
    ASSERT_TRUE(wide.ready);
    // Writes to the destination given at construction. Only rows 240 to 245 are blurred, which
    // keeps so long a kernel cheap to test.
    wide.Apply();
    for (int y = 240; y < 246; ++y)
        for (int x = 0; x < 720; x += 13)
            EXPECT_EQ(destination->PixelRow(y)[x], Pixel(250, 3, 128, 255)) << x << "," << y;
}
