// The stepped passes, the separable blurs built on them and the rotating resampler against the slow
// reference kept in ReferenceBlurs: every size, kernel, area, row order and angle must give the
// same bytes, with the worker pool and without it.
#include "filters/RotateResample.h"
#include "filters/convolution/ConvolutionKernel.h"
#include "filters/convolution/SpreadBlur.h"
#include "filters/convolution/SteppedConvolution.h"
#include "filters/convolution/TwoDConvolution.h"
#include "imaging/BlurLanes.h"

#include "tests/filters/ConvolutionTestSupport.h"
#include "tests/filters/ReferenceBlurs.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

using namespace convolution_test;

namespace {

// Channels often on the ends of their range, alpha a third of the time 0 and a third 255.
std::unique_ptr<PixWorld> EdgyWorld(int width, int height, uint32_t seed, bool bottomUp)
{
    // Everything comes from the seed, so two calls with equal arguments build identical worlds.
    // The tests use this to give the fast and the slow destination the same starting bytes.
    ReferenceRandom r(seed);
    auto channel = [&]() -> uint32_t {
        // Two draws in five are pinned to 0 or 255; the rest take the low eight bits of a further
        // draw, which can also land on either end.
        const int32_t pick = r.Next() % 5;
        return pick == 0 ? 0u : pick == 1 ? 255u : uint32_t(r.Next() & 255);
    };
    return MakeWorld(
        width, height,
        [&](int, int) {
            // Separate declarators are evaluated left to right. Written as arguments of Pixel, the
            // draws could happen in any order and a seed would give different images on different
            // compilers.
            const uint32_t b = channel(), g = channel(), red = channel();
            const int32_t pick = r.Next() % 3;
            const uint32_t a = pick == 0 ? 0u : pick == 1 ? 255u : uint32_t(r.Next() & 255);
            return Pixel(b, g, red, a);
        },
        bottomUp);
}

Rect Whole(const PixWorld& w)
{
    // Rect is half-open with 16-bit sides, so bottom and right are the height and width
    // themselves, and a world must not exceed 32767 either way.
    return Rect{0, 0, int16_t(w.Height()), int16_t(w.Width())};
}

struct Size {
    int width, height;
};

// Many of these are smaller than the larger kernels, so both image edges fall under the taps at
// once. Only 64 among the widths divides by four or eight; 33, for example, leaves one pixel over
// after four groups of eight.
const Size kSizes[] = {{1, 1},   {3, 2},   {2, 9},     {5, 7},    {9, 4},   {17, 13},
                       {33, 31}, {64, 40}, {101, 67}, {250, 23}, {13, 120}};

// A region inside the image from four draws, possibly empty or the whole image.
Rect SomeRegion(ReferenceRandom& r, const PixWorld& w)
{
    if (r.Next() % 3 == 0)
        return Whole(w);
    // The remainder is taken by h + 1 and wd + 1 so that an edge can land on the far side: with a
    // height of 40, bottom can be 40, the exclusive end. Equal draws give an empty region, which
    // the blurs must accept.
    const int32_t h = w.Height(), wd = w.Width();
    int32_t top = r.Next() % (h + 1), bottom = r.Next() % (h + 1);
    int32_t left = r.Next() % (wd + 1), right = r.Next() % (wd + 1);
    if (top > bottom)
        std::swap(top, bottom);
    if (left > right)
        std::swap(left, right);
    return Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

std::string Describe(const Size& s, float rx, float ry, int32_t step, float spread, Rect region, bool bottomUp)
{
    return std::to_string(s.width) + "x" + std::to_string(s.height) + " radii " + std::to_string(rx) + "," +
           std::to_string(ry) + " step " + std::to_string(step) + " spread " + std::to_string(spread) +
           " region " + std::to_string(region.top) + "," + std::to_string(region.left) + "," +
           std::to_string(region.bottom) + "," + std::to_string(region.right) + (bottomUp ? " bottom-up" : "");
}

// Runs the checks on the widest lanes the processor has, then held to SSE2.
void OnEveryLaneWidth(const std::function<void(int32_t)>& checks)
{
    // The limit is only a ceiling, so the checks receive the width really in use; a processor
    // without eight lanes may report the same width twice. A failed ASSERT returns from the checks
    // alone, so the loop goes on and the limit is still put back below.
    for (int32_t lanes : {8, 4}) {
        SetBlurLaneLimitForTest(lanes);
        checks(BlurLanesInUse());
    }
    // The limit outlives this call, so leaving it at 4 would hold later tests to the narrow lanes.
    SetBlurLaneLimitForTest(8);
}

}  // namespace

TEST(BlursMatchReference, SpreadAndGaussianBlursGiveTheReferenceBytes)
{
    OnEveryLaneWidth([](int32_t lanes) {
    TestHost single(1), four(4);
    // Without a pool the second host would repeat the single-threaded run and the threaded path
    // would go untested.
    ASSERT_NE(four.GetWorkerPool(), nullptr);
    const float radii[] = {0.0f, 0.4f, 1.0f, 2.5f, 5.0f, 9.5f, 20.0f, 47.0f};
    const int32_t steps[] = {50, 28, 14, 1};
    // Zero is listed twice so that about half the draws have no spread.
    const float spreads[] = {0.0f, 0.0f, 0.6f, 1.0f};
    // Created inside the lambda, the generator starts again for each lane width, so both widths
    // see the same cases.
    ReferenceRandom r(77);
    uint32_t seed = 1;
    for (const Size& s : kSizes) {
        for (int trial = 0; trial < 6; ++trial) {
            const bool bottomUp = trial % 2 == 0;
            auto source = EdgyWorld(s.width, s.height, seed++, bottomUp);
            // Indexing by remainder needs Next() to be non-negative. The two radii are drawn
            // separately, so the row and column kernels usually differ and a swap of the two would
            // show.
            const float rx = radii[r.Next() % 8], ry = radii[r.Next() % 8];
            const int32_t step = steps[r.Next() % 4];
            const float spread = spreads[r.Next() % 4];
            const Rect region = SomeRegion(r, *source);
            // One trial per size uses GaussianBlur, and as 5 is odd it is top-down. Step and
            // spread are still drawn and printed for it, but the constructor gets 100 and no
            // spread.
            const bool gaussian = trial == 5;
            const std::string what = Describe(s, rx, ry, step, spread, region, bottomUp) + (gaussian ? " box" : "");
            for (Host* host : {static_cast<Host*>(&single), static_cast<Host*>(&four)}) {
                // Both destinations start with the same bytes, made afresh for each host, so
                // nothing is left over from the previous run.
                auto fast = EdgyWorld(s.width, s.height, 999, bottomUp);
                auto slow = EdgyWorld(s.width, s.height, 999, bottomUp);
                if (gaussian) {
                    GaussianBlur blur(host, source.get(), fast.get(), rx, ry, 100, false, region, true);
                    // The reference models only the stepped passes, so a blur that chose another
                    // route is passed over for this host and not counted as a failure.
                    if (!blur.stepped)
                        continue;
                    blur.Apply();
                    // Kernels and passes are taken from the blur itself. The comparison therefore
                    // covers the arithmetic of the passes, not how a radius becomes a kernel.
                    reference::SeparableBlur(*source, *slow, blur.horizontalKernel, blur.verticalKernel,
                                             blur.rowPass, blur.columnPass);
                } else {
                    SpreadBlur blur(host, source.get(), fast.get(), rx, ry, step, false, region, 0, 256, spread,
                                    true);
                    if (!blur.stepped)
                        continue;
                    blur.Apply();
                    reference::SeparableBlur(*source, *slow, blur.horizontalKernel, blur.verticalKernel,
                                             blur.rowPass, blur.columnPass);
                }
                // Only the region is the blur's result; elsewhere the passes may leave partial sums.
                for (int y = region.top; y < region.bottom; ++y)
                    for (int x = region.left; x < region.right; ++x)
                        ASSERT_EQ(fast->PixelRow(y)[x], slow->PixelRow(y)[x])
                            << what << " at " << x << "," << y << (host == &four ? " pool" : "") << " lanes "
                            << lanes;
            }
        }
    }
    });
}

TEST(BlursMatchReference, SteppedPassesOverAreasAndAlphaWeightingGiveTheReferenceBytes)
{
    OnEveryLaneWidth([](int32_t lanes) {
    TestHost single(1), four(4);
    ReferenceRandom r(5);
    uint32_t seed = 100;
    // Engine kernels, and hand-made ones with a weight too wide for 16 bits and a falling middle.
    const std::vector<std::vector<int32_t>> handMade = {
        {1, 3, 3, 3, 1}, {5, 9, 2, 9, 5}, {3, 50000, 70000, 50000, 3}, {7}, {0, 4, 0}};
    for (const Size& s : kSizes) {
        for (int trial = 0; trial < 8; ++trial) {
            const bool bottomUp = trial % 3 != 0;
            auto source = EdgyWorld(s.width, s.height, seed++, bottomUp);
            ConvolutionKernel kernel;
            std::string what;
            // The first five trials take the hand-made kernels in turn, one each; the last three
            // build kernels with the engine.
            if (trial < 5) {
                const std::vector<int32_t>& w = handMade[size_t(trial)];
                const int32_t half = int32_t(w.size() + 1) / 2;
                std::vector<int32_t> profile(size_t(ConvolutionKernel::kMaxHalfCount) + 1, 0);
                // A profile runs from the centre outwards, so only the right half of the list is
                // read: {5, 9, 2, 9, 5} has half = 3 and gives 2, 9, 5. The lists must be
                // symmetric and of odd length for the kernel to be the one written above.
                for (int32_t i = 0; i < half; ++i)
                    profile[size_t(i)] = w[size_t(half - 1 + i)];
                kernel.SetFromHalfProfile(profile.data(), half, s.width, s.height);
                what = "hand-made " + std::to_string(trial);
            } else {
                // Radii run from 0.5 to 40.4 in tenths, since the remainder is at most 399.
                const float radius = 0.5f + float(r.Next() % 400) / 10.0f;
                // This blur exists only to lend its BuildKernel; Apply is not called, which is why
                // the source can stand in both world arguments. Its constructor takes a spread
                // draw of its own, separate from the one that shapes the kernel on the next call.
                SpreadBlur owner(&single, source.get(), source.get(), radius, radius, 14, false, Whole(*source), 0,
                                 256, float(r.Next() % 3) * 0.5f, false);
                owner.BuildKernel(kernel, radius, float(r.Next() % 3) * 0.5f);
                what = "radius " + std::to_string(radius);
            }
            const Rect area = SomeRegion(r, *source);
            for (bool weighted : {false, true}) {
                for (Host* host : {static_cast<Host*>(&single), static_cast<Host*>(&four)}) {
                    // One pass object serves rows first and columns second, so neither call may
                    // leave state behind that alters the other.
                    SteppedConvolution pass(host, &kernel, area, weighted);
                    for (bool columns : {false, true}) {
                        // Whole images are compared here, not just the area. Equal starting bytes
                        // let pixels that both sides leave alone match, while a write outside the
                        // area by one side alone shows up.
                        auto fast = EdgyWorld(s.width, s.height, 4242, bottomUp);
                        auto slow = EdgyWorld(s.width, s.height, 4242, bottomUp);
                        if (columns) {
                            pass.ConvolveColumns(source.get(), fast.get());
                            reference::SteppedColumns(pass, *source, *slow);
                        } else {
                            pass.ConvolveRows(source.get(), fast.get());
                            reference::SteppedRows(pass, *source, *slow);
                        }
                        ASSERT_EQ(Pixels(*fast), Pixels(*slow))
                            << s.width << "x" << s.height << " " << what << (weighted ? " weighted" : "")
                            << (columns ? " columns" : " rows") << (host == &four ? " pool" : "") << " lanes "
                            << lanes;
                    }
                }
            }
        }
    }
    });
}

// Opaque except, now and then, a row of edgy pixels or one clear pixel: rows where every pixel is
// opaque and rows where some are not, side by side.
std::unique_ptr<PixWorld> MostlyOpaqueWorld(int width, int height, uint32_t seed, bool bottomUp)
{
    ReferenceRandom r(seed);
    auto edgy = EdgyWorld(width, height, seed + 1, bottomUp);
    // Rows are chosen before any pixel is made, about one in seven, so a whole row is either edgy
    // or mostly opaque.
    std::vector<bool> mixedRow(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        mixedRow[size_t(y)] = r.Next() % 7 == 0;
    return MakeWorld(
        width, height,
        [&](int x, int y) {
            if (mixedRow[size_t(y)])
                return edgy->PixelRow(y)[x];
            // The shift binds before the ^, so one draw is moved up 16 bits and mixed with
            // another. Alpha is then forced to 255, or to 0 for about one pixel in 97, whatever
            // the draws left in the top byte.
            const uint32_t p = uint32_t(r.Next()) << 16 ^ uint32_t(r.Next());
            return r.Next() % 97 == 0 ? p & 0x00FFFFFFu : p | 0xFF000000u;
        },
        bottomUp);
}

TEST(BlursMatchReference, AngledKernelsGiveTheReferenceBytes)
{
    OnEveryLaneWidth([](int32_t lanes) {
    TestHost single(1), four(4);
    ReferenceRandom r(91);
    uint32_t seed = 700;
    const float angles[] = {0.0f, 30.0f, -17.0f, 45.0f, 63.0f, 90.0f, 135.0f, 181.0f, 250.0f, 330.0f};
    // Engine kernels, thinned into echoes or not; hand-made ones with weights past 255, past 16 bits
    // and below 0.
    const std::vector<std::vector<int32_t>> handMade = {
        {40, 300, 900, 300, 40}, {3, 40000, 7, 40000, 3}, {-20, 30, 100, 30, -20}, {9}};
    // Single-row and single-column images are included because an angled line of taps leaves them
    // almost at once.
    const Size sizes[] = {{3, 3}, {1, 9}, {9, 1}, {5, 7}, {17, 13}, {33, 31}, {64, 40}, {101, 67}, {250, 23},
                          {13, 120}};
    for (const Size& s : sizes) {
        for (int trial = 0; trial < 8; ++trial) {
            const bool bottomUp = trial % 3 != 0;
            // Even trials use mostly opaque images and odd ones edgy images, so rows with and
            // without full alpha both meet the weighted and the plain pass.
            auto source = trial % 2 == 0 ? MostlyOpaqueWorld(s.width, s.height, seed, bottomUp)
                                         : EdgyWorld(s.width, s.height, seed, bottomUp);
            ++seed;
            ConvolutionKernel kernel;
            std::string what;
            if (trial < 6) {
                const float radius = 0.5f + float(r.Next() % 250) / 10.0f;
                SpreadBlur owner(&single, source.get(), source.get(), radius, radius, 1, false, Whole(*source), 0,
                                 256, 0.0f, false);
                owner.BuildKernel(kernel, radius, float(r.Next() % 3) * 0.3f);
                // Only trials 2 and 5 are thinned, with a spacing from 1.5 to 6.5. As one is even
                // and the other odd, the flag handed to ThinToSpacedTaps is true once and false
                // once for each size.
                const float spacing = trial % 3 == 2 ? 1.5f + float(r.Next() % 6) : 1.0f;
                // The spacing is capped at count - 1: three taps with a spacing of 6.5 are thinned
                // at 2. A kernel of one tap is left alone, since its cap would be 0.
                if (spacing > 1.0f && kernel.count > 1)
                    kernel.ThinToSpacedTaps(std::min(spacing, float(kernel.count - 1)), trial % 2 == 0);
                // The message gives the spacing that was drawn, before the cap, so a small kernel
                // may have been thinned more tightly than the text says.
                what = "radius " + std::to_string(radius) + " spacing " + std::to_string(spacing);
            } else {
                const std::vector<int32_t>& w = handMade[r.Next() % 4];
                const int32_t half = int32_t(w.size() + 1) / 2;
                std::vector<int32_t> profile(size_t(ConvolutionKernel::kMaxHalfCount) + 1, 0);
                for (int32_t i = 0; i < half; ++i)
                    profile[size_t(i)] = w[size_t(half - 1 + i)];
                kernel.SetFromHalfProfile(profile.data(), half, s.width, s.height);
                what = "hand-made " + std::to_string(w[1]);
            }
            // Angles are kept in degrees for the message; the factor 0.017453292 is pi / 180, so
            // 90 reaches the pass as about 1.5708 radians.
            const float degrees = angles[r.Next() % 10];
            const bool field = r.Next() % 4 == 0, displace = r.Next() % 2 == 0;
            const Rect region = SomeRegion(r, *source);
            what += " angle " + std::to_string(degrees) + (field ? " field" : "") + (displace ? " displace" : "");
            for (bool weighted : {false, true}) {
                for (Host* host : {static_cast<Host*>(&single), static_cast<Host*>(&four)}) {
                    TwoDConvolution pass(host, &kernel, degrees * 0.017453292f, field, source.get(), displace, true,
                                         region, weighted);
                    // A pass that is not ready has nothing to compare and is skipped without
                    // failing the test.
                    if (!pass.ready)
                        continue;
                    // A fixed fill makes gaps visible: a pixel written by only one side stands
                    // against 0xDEADBEEF in the other, inside the region or out.
                    auto fast = Uniform(s.width, s.height, 0xDEADBEEFu);
                    auto slow = Uniform(s.width, s.height, 0xDEADBEEFu);
                    pass.Convolve(source.get(), fast.get());
                    reference::TwoDConvolve(pass, *source, *slow);
                    ASSERT_EQ(Pixels(*fast), Pixels(*slow))
                        << s.width << "x" << s.height << " " << what << (weighted ? " weighted" : "")
                        << (host == &four ? " pool" : "") << " lanes " << lanes;
                }
            }
        }
    }
    });
}

TEST(BlursMatchReference, RotationGivesTheReferenceBytes)
{
    TestHost single(1), four(4);
    // Fields stand in the order in which RotateResample takes them after the two worlds.
    struct Turn {
        float angle, cx, cy, rowScale, px, py;
    };
    // Quarter and half turns sit beside odd angles, negative ones and one just short of a full
    // circle; row scales range from 0.5 to 2.
    const Turn turns[] = {{0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},     {17.0f, 0.0f, 0.0f, 1.0f, 30.5f, 12.25f},
                          {90.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},    {-33.3f, 4.0f, -2.5f, 1.0f, 8.0f, 5.0f},
                          {180.0f, 1.0f, 1.0f, 2.0f, 20.0f, 9.0f},  {245.0f, -3.0f, 7.0f, 0.5f, 3.3f, 40.0f},
                          {12.0f, 0.0f, 0.0f, 1.5f, 50.0f, 20.0f},  {359.9f, 0.25f, 0.75f, 1.0f, -4.0f, 6.0f},
                          {45.0f, 0.0f, 0.0f, 1.0f, 1000.0f, 0.0f}, {-90.0f, 0.0f, 0.0f, 2.0f, 0.0f, 3.0f}};
    const Size destinations[] = {{1, 1}, {7, 3}, {64, 40}, {101, 67}, {33, 80}};
    uint32_t seed = 500;
    for (const Size& s : kSizes) {
        // Row order is tied to the size here: the even widths 2, 64 and 250 are bottom-up, the
        // others top-down.
        auto source = EdgyWorld(s.width, s.height, seed++, s.width % 2 == 0);
        for (const Turn& t : turns) {
            // Ten turns in a row meet each of the five destinations twice. Every source moves the
            // seed by 11, so the pairing shifts by one: the first turn goes to 7x3 (501 % 5 = 1)
            // for the first source and to 64x40 (512 % 5 = 2) for the second.
            const Size& d = destinations[seed % 5];
            ++seed;
            for (bool bilinear : {false, true}) {
                auto slow = Uniform(d.width, d.height, 0xDEADBEEFu);
                // The model is never run; it only supplies the set-up that the reference reads.
                // One slow result per filter mode then serves both hosts.
                RotateResample model(&single, source.get(), slow.get(), t.angle, t.cx, t.cy, t.rowScale, t.px, t.py,
                                     false, bilinear, false);
                reference::Resample(model, *slow);
                for (Host* host : {static_cast<Host*>(&single), static_cast<Host*>(&four)}) {
                    auto fast = Uniform(d.width, d.height, 0xDEADBEEFu);
                    RotateResample turn(host, source.get(), fast.get(), t.angle, t.cx, t.cy, t.rowScale, t.px, t.py,
                                        false, bilinear, false);
                    // Unlike the blurs above, no case may be skipped: Run has to succeed for every
                    // turn, the zero angle included.
                    ASSERT_TRUE(turn.Run());
                    ASSERT_EQ(Pixels(*fast), Pixels(*slow))
                        << s.width << "x" << s.height << " to " << d.width << "x" << d.height << " angle " << t.angle
                        << " scale " << t.rowScale << (bilinear ? " bilinear" : " nearest")
                        << (host == &four ? " pool" : "");
                }
            }
        }
    }
}
