/*
 * Checks the weights that blur kernels end up with: how a profile is rounded to a step, how radius
 * and image size limit its length, and how sampling and thinning treat the taps. The first three
 * tests build a GaussianBlur or SpreadBlur and read its kernels straight after construction. The
 * last two do without a blur: they fill a bare kernel through SetWeights and call SampleAt or
 * ThinToSpacedTaps on it. Where whole kernels are compared, Weights copies the taps out.
 */
#include "filters/convolution/ConvolutionKernel.h"
#include "filters/convolution/SpreadBlur.h"

#include "tests/filters/ConvolutionTestSupport.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace convolution_test;

namespace {

std::vector<int32_t> Weights(const ConvolutionKernel& k)
{
    // Only the first count entries belong to the kernel; storage beyond them is not compared.
    return std::vector<int32_t>(k.weights, k.weights + k.count);
}

void SetWeights(ConvolutionKernel& k, const std::vector<int32_t>& w)
{
    for (size_t i = 0; i < w.size(); ++i)
        k.weights[i] = w[i];
    k.count = int32_t(w.size());
    // The half includes the centre tap: 21 taps give 11 and 5 give 3.
    k.halfCount = (k.count + 1) / 2;
    // Has to come last, since it works from the weights and counts stored above.
    k.ComputeSums();
}

struct Images {
    Images(int w, int h) : source(Uniform(w, h, 0)), destination(Uniform(w, h, 0)) {}
    std::unique_ptr<PixWorld> source, destination;
};

const Rect kNoRegion{0, 0, 0, 0};

}  // namespace

TEST(ConvolutionKernel, GaussianProfileRoundedToStep100IsAFlatBox)
{
    TestHost host;
    Images im(720, 480);
    GaussianBlur profileOnly(&host, im.source.get(), im.destination.get(), 4.0f, 4.0f, 1, false, kNoRegion, false);
    // exp(-i^2 / 32) x 100, truncated.
    const std::vector<int32_t> half = {100, 96, 88, 75, 60, 45, 32};
    for (size_t i = 0; i < half.size(); ++i)
        EXPECT_EQ(profileOnly.horizontalKernel.weights[profileOnly.horizontalKernel.centre + int(i)], half[i]) << i;

    // With step 100 each weight goes to the nearer of 0 and 100: 60 at distance 4 becomes 100, 45
    // at distance 5 becomes 0. That leaves the centre and four taps on each side, 9 x 100 = 900.
    GaussianBlur blur(&host, im.source.get(), im.destination.get(), 4.0f, 4.0f, 100, false, kNoRegion, true);
    const ConvolutionKernel& k = blur.horizontalKernel;
    EXPECT_EQ(k.halfCount, 5);
    EXPECT_EQ(Weights(k), std::vector<int32_t>(9, 100));
    EXPECT_EQ(k.weightSum, 900);
    EXPECT_EQ(k.centre, 4);
    EXPECT_TRUE(k.allNonNegative);
}

TEST(ConvolutionKernel, RadiusLimitsAndImageCaps)
{
    TestHost host;
    Images small(100, 40);
    SpreadBlur wide(&host, small.source.get(), small.destination.get(), 20.0f, 20.0f, 14, false, kNoRegion, 0, 0,
                    0.0f, true);
    // Both directions are cut to height / 2 - 1.
    EXPECT_EQ(wide.horizontalKernel.halfCount, 19);
    // The half of 19 counts the centre once, so the whole is 2 x 19 - 1 = 37.
    EXPECT_EQ(wide.verticalKernel.count, 37);

    Images big(720, 480);
    GaussianBlur tiny(&host, big.source.get(), big.destination.get(), 0.3f, 0.0f, 100, false, kNoRegion, true);
    EXPECT_EQ(Weights(tiny.horizontalKernel), std::vector<int32_t>{100});
    EXPECT_EQ(tiny.verticalKernel.count, 0);
    EXPECT_EQ(tiny.verticalKernel.halfCount, 0);
    SpreadBlur zero(&host, big.source.get(), big.destination.get(), 0.0f, 0.0f, 28, false, kNoRegion, 0, 0, 0.0f,
                    true);
    EXPECT_EQ(zero.horizontalKernel.count, 0);

    // Under 4 pixels high every kernel is empty.
    Images thin(720, 3);
    // 3 / 2 - 1 is 0 in whole numbers, so the cap leaves no taps even at radius 5.
    SpreadBlur flat(&host, thin.source.get(), thin.destination.get(), 5.0f, 5.0f, 28, false, kNoRegion, 0, 0, 0.0f,
                    true);
    EXPECT_EQ(flat.horizontalKernel.count, 0);
}

TEST(ConvolutionKernel, QualityLevelsAndSpread)
{
    TestHost host;
    Images im(720, 480);
    for (float radius : {3.0f, 9.5f, 40.0f}) {
        SpreadBlur low(&host, im.source.get(), im.destination.get(), radius, radius, 50, false, kNoRegion, 0, 0,
                       0.0f, true);
        const std::vector<int32_t> w = Weights(low.horizontalKernel);
        std::set<int32_t> heights(w.begin(), w.end());
        // Zero taps may occur and are not counted as a level; step 50 then leaves only 50 and 100.
        heights.erase(0);
        EXPECT_LE(heights.size(), 2u) << radius;
        EXPECT_TRUE(heights.count(100)) << radius;
    }
    SpreadBlur ring(&host, im.source.get(), im.destination.get(), 6.0f, 6.0f, 1, false, kNoRegion, 0, 0, 1.0f, true);
    const std::vector<int32_t> w = Weights(ring.horizontalKernel);
    // front() and back() need a vector that is not empty, so a short kernel ends the test here.
    ASSERT_GT(w.size(), 3u);
    EXPECT_EQ(w.front(), 100);
    EXPECT_EQ(w.back(), 100);
    EXPECT_EQ(*std::min_element(w.begin(), w.end()), w[size_t(ring.horizontalKernel.centre)]);
}

TEST(ConvolutionKernel, SampleAtInterpolatesAndFallsToZeroBeyondTheEnds)
{
    ConvolutionKernel k;
    SetWeights(k, {10, 20, 30, 40, 50});
    struct Case {
        float x;
        int32_t expected;
    };
    // Taps outside the kernel count as 0, so the value fades out over one step past each end: at
    // -0.5 half of the 10 is left, at -1 nothing.
    const Case cases[] = {
        {2.25f, 32},  // 30 x 0.75 + 40 x 0.25 = 32.5
        {-0.5f, 5},   // half of weight 0
        {4.5f, 25},   // half of the last weight
        {3.0f, 40}, {-1.0f, 0}, {5.0f, 0}, {5.5f, 0}, {0.0f, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(k.SampleAt(c.x), c.expected) << c.x;
}

TEST(ConvolutionKernel, ThinningKeepsSpacedTapsAndFadesBetweenSpacings)
{
    ConvolutionKernel k;
    SetWeights(k, std::vector<int32_t>(21, 100));
    // Taps are counted outwards from the centre, 10, in steps of 3, which reaches 1 and 19.
    k.ThinToSpacedTaps(3.0f, true);
    std::vector<int32_t> expected(21, 0);
    for (int i : {1, 4, 7, 10, 13, 16, 19})
        expected[size_t(i)] = 100;
    EXPECT_EQ(Weights(k), expected);

    // Thinning changes the kernel in place, so it is filled again before each call.
    SetWeights(k, std::vector<int32_t>(21, 100));
    // Halfway between spacings 3 and 4 each pattern gets half weight: tap 7 is only in the first
    // and 6 only in the second, so both hold 50, while the centre is in both and keeps 100.
    k.ThinToSpacedTaps(3.5f, true);
    expected.assign(21, 0);
    expected[10] = 100;
    for (int i : {1, 2, 4, 6, 7, 13, 14, 16, 18, 19})
        expected[size_t(i)] = 50;
    EXPECT_EQ(Weights(k), expected);

    // From tap 0, the last tap kept.
    SetWeights(k, std::vector<int32_t>(11, 100));
    k.ThinToSpacedTaps(4.0f, false);
    EXPECT_EQ(Weights(k), (std::vector<int32_t>{100, 0, 0, 0, 100, 0, 0, 0, 100, 0, 100}));

    SetWeights(k, std::vector<int32_t>(11, 100));
    k.ThinToSpacedTaps(1.0f, true);
    EXPECT_EQ(Weights(k), std::vector<int32_t>(11, 100));
}
