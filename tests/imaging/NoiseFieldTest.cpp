/*
 * Checks the noise renders pixel by pixel against slow reference formulas written out here. DrawAt
 * replays the generator from its seed, and ReferencePixel builds a noisy pixel from the source and
 * such draws; the fast row generators, the kernels and the whole renders must match them. A noise
 * row takes its mask and value seeds from one sequence, and each of those seeds starts a walk
 * along the row, so a pixel depends on its position and not on what was rendered before. Later
 * tests use this to compare threads, pool bands, in-place renders, half-size images and renders
 * through a chooser.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "imaging/FilterGeneralSettings.h"
#include "imaging/NoiseField.h"
#include "imaging/NoiseKernels.h"
#include "imaging/NoiseRowGenerators.h"
#include "imaging/PixWorld.h"
#include "imaging/PixelChooser.h"
#include "imaging/ReferenceRandom.h"
#include "imaging/SpanTable.h"
#include "imaging/WorkCost.h"
#include "imaging/WorkerPool.h"
#include "tests/support/ChooserSettings.h"
#include "tests/support/PixWorldHelpers.h"
#include "tests/support/TestHost.h"

namespace {

// Alpha is the top byte and blue the lowest, so Chan takes the shifts 24, 16, 8 and 0.
constexpr uint32_t Px(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }
inline int32_t Chan(uint32_t p, int shift) { return int32_t((p >> shift) & 255u); }

// Slow reference: draw number n (from 0) of the sequence seeded with s, by the generator's formula.
int32_t DrawAt(int32_t s, int n)
{
    // Unsigned, so the multiplication wraps modulo 2^32 and a negative seed keeps its bits.
    uint32_t state = uint32_t(s);
    int32_t v = 0;
    // n + 1 steps, because draw 0 already lies one step past the seed: seed 1 gives state
    // 1103527590, whose upper bits are 16838.
    for (int i = 0; i <= n; ++i) {
        state = state * 1103515245u + 12345u;
        v = int32_t((state >> 16) & 0x7FFF);
    }
    return v;
}

// An owned bottom-up world.
std::unique_ptr<PixWorld> BottomUp(int width, int height)
{
    // The height comes before the width in this initialiser.
    const Rect r{0, 0, int16_t(height), int16_t(width)};
    return std::make_unique<PixWorld>(&r);
}

// A top-down view over `store`.
std::unique_ptr<PixWorld> TopDown(std::vector<uint32_t>& store, int width, int height)
{
    // The marker value makes a pixel that a render fails to write show up. The world points into
    // store, so store has to outlive it and keep its size.
    store.assign(size_t(width) * height, 0xDEADBEEFu);
    return std::make_unique<PixWorld>(int16_t(width), height, store.data(), uint8_t(0));
}

uint32_t Pattern(int x, int y)
{
    // The coefficients differ by channel and direction, so swapped channels, rows or columns do
    // not pass. Masking after the cast keeps negative sums, as in 250 - 11 * x, modulo 256.
    return Px(uint32_t(90 + 7 * x + 13 * y) & 255, uint32_t(40 + 53 * x + 17 * y) & 255,
              uint32_t(250 - 11 * x + 29 * y) & 255, uint32_t(5 + 31 * x * y) & 255);
}

void FillWith(PixWorld& w, uint32_t (*f)(int, int))
{
    // Going through PixelRow gives the same picture whichever way the rows lie in memory.
    for (int y = 0; y < w.Height(); ++y)
        for (int x = 0; x < w.Width(); ++x)
            w.PixelRow(y)[x] = f(x, y);
}

using pixworld_test::Pixels;

FilterGeneralSettings ChooserSettings(uint8_t criterion, float low, float high)
{
    // The last argument of 0 makes a hard edge: weights are 0 or 256 with nothing between.
    return chooser_settings::Colour(criterion, low, high, 0.0f);
}

// ---------------------------------------------------------------- generator

TEST(ReferenceRandom, KnownSequenceFromSeedOne)
{
    ReferenceRandom g(1);
    const int32_t expected[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419};
    for (int32_t e : expected)
        EXPECT_EQ(e, g.Next());
    // A negative seed is the same 32-bit state.
    ReferenceRandom a(uint32_t(-5)), b(0xFFFFFFFBu);
    EXPECT_EQ(a.Next(), b.Next());
}

TEST(ReferenceRandom, EachThreadHasItsOwnState)
{
    SeedReferenceRandom(1);
    EXPECT_EQ(16838, NextReferenceRandom());
    // With one shared state, this seed and the two draws would replace the main thread's sequence,
    // and 5758 would not come next. The join keeps the order fixed.
    std::thread other([] {
        SeedReferenceRandom(99);
        NextReferenceRandom();
        NextReferenceRandom();
    });
    other.join();
    EXPECT_EQ(5758, NextReferenceRandom());
}

// ---------------------------------------------------------------- row generators

TEST(NoiseRowGenerators, PixelTakesDrawAtMultipleOfStride)
{
    const int32_t seed = 12345;
    for (int32_t stride : {1, 2, 3}) {
        SCOPED_TRACE(stride);
        int32_t values[6], offsets[6];
        uint8_t mask[6];
        RandomRowValues(values, seed, 6, stride);
        RandomRowOffsets(offsets, seed, 6, stride);
        RandomRowMask(mask, seed, 6, stride, 16384);
        for (int i = 0; i < 6; ++i) {
            // The three generators start from the same seed, so one draw predicts them: the value
            // itself, the value less 16383, and whether it reaches the threshold.
            const int32_t d = DrawAt(seed, i * stride);
            EXPECT_EQ(d, values[i]);
            EXPECT_EQ(d - 16383, offsets[i]);
            EXPECT_EQ(d >= 16384 ? 1 : 0, mask[i]);
        }
    }
}

// Rows of every length up to 13 (the generator walks four pixels side by side) and strides up to
// 5: each pixel's draw, and the thread's generator left where the draw-by-draw walk leaves it.
TEST(NoiseRowGenerators, AnyLengthAndStrideMatchesTheDrawByDrawWalk)
{
    for (int32_t seed : {0, 77, -5}) {
        for (int32_t stride = 1; stride <= 5; ++stride) {
            for (int32_t n = 0; n <= 13; ++n) {
                int32_t values[13];
                RandomRowValues(values, seed, n, stride);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(values[i], DrawAt(seed, i * stride)) << seed << " " << stride << " " << n << " " << i;
                // The walk also spends the stride behind the last pixel: n pixels take n * stride
                // draws. With n = 0 the generator is seeded but not advanced, so draw 0 follows.
                EXPECT_EQ(NextReferenceRandom(), DrawAt(seed, n * stride)) << seed << " " << stride << " " << n;
            }
        }
    }
}

// base + ((draw * range) >> 15) over rows long enough for the eight-pixel steps and their tail,
// with ranges at the ends of the 16-bit form and past them.
TEST(NoiseRowGenerators, ScaledRowsAreBasePlusDrawTimesRange)
{
    // 32767 is the largest range a signed 16-bit number holds; 32768 and 60000 lie past it, and
    // -256 makes the shift floor a negative product.
    const struct {
        int32_t base, range;
    } cases[] = {{0, 0}, {64, 192}, {0, 256}, {-7, 32767}, {5, 32768}, {3, 60000}, {300, -256}};
    for (const auto& c : cases) {
        for (int32_t stride : {1, 3}) {
            SCOPED_TRACE(testing::Message() << c.base << " + range " << c.range << ", stride " << stride);
            // 21 is two steps of eight pixels and a tail of five.
            const int n = 21;
            int32_t values[n];
            RandomRowScaled(values, 991, n, stride, c.base, c.range);
            for (int i = 0; i < n; ++i) {
                // For base 64 and range 192, a draw of 16384 gives 64 + 96 = 160.
                const int64_t product = int64_t(DrawAt(991, i * stride)) * c.range;
                EXPECT_EQ(int64_t(c.base) + (product >> 15), values[i]) << i;
            }
            EXPECT_EQ(NextReferenceRandom(), DrawAt(991, n * stride));
        }
    }
}

TEST(NoiseRowGenerators, WeightedMasksDecideByDrawTimesWeight)
{
    const int32_t seed = 4711;
    const int n = 8;
    // Together the arrays cover a weight of 0 on either side, the smallest weight 1 and the full
    // weight 256.
    const int32_t w1[n] = {0, 256, 128, 1, 256, 64, 200, 256};
    const int32_t w2[n] = {256, 0, 256, 256, 128, 256, 255, 256};
    for (int32_t threshold : {0, 9000, 16384, 30000}) {
        SCOPED_TRACE(threshold);
        uint8_t one[n], two[n];
        RandomRowMaskWeighted(one, seed, n, 2, threshold, w1);
        RandomRowMaskWeighted2(two, seed, n, 2, threshold, w1, w2);
        for (int i = 0; i < n; ++i) {
            const int32_t draw = DrawAt(seed, 2 * i);
            // Two weights combine as a product in 256ths, so 256 with 256 stays 256 and 128 with
            // 256 is 128.
            const int32_t d = (w1[i] * w2[i]) >> 8;
            // A weight scales the draw: at 128, a draw of 20000 counts as 10000 and still passes a
            // threshold of 9000.
            EXPECT_EQ(w1[i] != 0 && draw * w1[i] >= threshold * 256 ? 1 : 0, one[i]) << i;
            EXPECT_EQ(d != 0 && draw * d >= threshold * 256 ? 1 : 0, two[i]) << i;
        }
        // Weight 0 is never chosen, even with threshold 0.
        EXPECT_EQ(0, one[0]);
        EXPECT_EQ(0, two[1]);
    }
}

// ---------------------------------------------------------------- kernels

TEST(NoiseKernels, ColourOffsetsClipOrWrap)
{
    // (10 * 16384) >> 14 = +10; (10 * -16383) >> 14 = -10 (shift floors).
    const uint32_t src[3] = {Px(77, 250, 5, 128), Px(1, 0, 255, 9), Px(2, 3, 4, 5)};
    const int32_t up[3] = {16384, 16384, 0};
    const int32_t down[3] = {-16383, -16383, 0};
    uint32_t clipped[3], wrapped[3];
    // Red and blue take the upward row and green the downward one, so pixel 0 leaves the range at
    // both ends: 250 + 10 and 5 - 10.
    AddColorNoise(src, clipped, 3, up, down, up, 10, 10, 10, true);
    AddColorNoise(src, wrapped, 3, up, down, up, 10, 10, 10, false);
    EXPECT_EQ(Px(77, 255, 0, 138), clipped[0]);
    // Wrapping keeps the low byte: 260 becomes 4 and -5 becomes 251.
    EXPECT_EQ(Px(77, 4, 251, 138), wrapped[0]);
    EXPECT_EQ(Px(1, 10, 245, 19), clipped[1]);
    EXPECT_EQ(Px(2, 3, 4, 5), clipped[2]);

    const uint8_t mask[3] = {1, 0, 1};
    uint32_t linked[3];
    AddLinkedNoiseMasked(src, linked, 3, down, 10, 20, 30, false, mask);
    // -10, (20 * -16383) >> 14 = -20, (30 * -16383) >> 14 = -30.
    EXPECT_EQ(Px(77, 240, 241, 98), linked[0]);
    EXPECT_EQ(src[1], linked[1]);
    EXPECT_EQ(Px(2, 3, 4, 5), linked[2]);
}

TEST(NoiseKernels, AlphaActions)
{
    struct Case {
        uint8_t action;
        int32_t v;
        int32_t amount;
        int32_t offset;
        uint32_t alpha;
        uint32_t expected;
    };
    // Action 0 lowers by the value, 1 raises by it, and 2 adds it signed; the offset is added
    // after the shift and the sum limited to 0..255.
    const Case cases[] = {
        {0, 32767, 100, 0, 250, 50},     // (-32767 * 100) >> 14 = -200
        {0, 0, 100, 7, 250, 255},        // only the offset; limited
        {0, 16384, 100, -30, 120, 0},    // -100 - 30 below 0
        {1, 32767, 100, 0, 100, 255},    // +199, limited
        {1, 8192, 100, 3, 100, 153},     // +50 + 3
        {2, -16383, 100, 0, 150, 50},    // floor(-99.99) = -100
        {2, 16384, 100, 0, 150, 250},
    };
    for (const Case& c : cases) {
        const uint32_t src = Px(c.alpha, 1, 2, 3);
        uint32_t out = 0;
        AddAlphaNoise(&src, &out, 1, &c.v, c.amount, c.offset, c.action);
        EXPECT_EQ(Px(c.expected, 1, 2, 3), out) << int(c.action) << " " << c.v;
    }
}

// Rows long enough for the four-at-a-time loops, with amounts and offsets at and past the limits
// of their 16-bit lanes: every byte as the one-pixel formula gives it, worked in 64 bits.
TEST(NoiseKernels, WideRowsMatchThePixelFormulaAtTheExtremes)
{
    // Two steps of four pixels and one left over.
    const int n = 9;
    // -32768 is no possible draw, but its negation for action 0 does not fit 16 bits, which a
    // narrow lane has to cope with.
    const int32_t values[n] = {0, 32767, -16383, 16384, 12345, -1, 1, -32768, 200};
    const uint8_t mask[n] = {1, 1, 0, 1, 1, 0, 1, 1, 1};
    uint32_t src[n];
    for (int i = 0; i < n; ++i)
        src[i] = uint32_t(i * 0x1F3D5B79u) | (i == 3 ? 0xFF000000u : 0u);
    auto limit = [](int64_t v) { return uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    for (int32_t amount : {1, 100, 16383, 16384, -16383, -40000}) {
        for (int32_t offset : {0, 255, -1024, 1024, 1025, -100000}) {
            for (uint8_t action : {0, 1, 2}) {
                uint32_t out[n], masked[n];
                AddAlphaNoise(src, out, n, values, amount, offset, action);
                AddAlphaNoiseMasked(src, masked, n, values, amount, offset, action, mask);
                for (int i = 0; i < n; ++i) {
                    const int64_t v = action == 0 ? -int64_t(values[i]) : values[i];
                    const uint32_t a = limit(int64_t(src[i] >> 24) + ((v * amount) >> 14) + offset);
                    const uint32_t expected = (src[i] & 0xFFFFFFu) | a << 24;
                    ASSERT_EQ(out[i], expected) << amount << " " << offset << " " << int(action) << " " << i;
                    ASSERT_EQ(masked[i], mask[i] ? expected : src[i]) << i;
                }
            }
        }
        for (bool clip : {false, true}) {
            uint32_t out[n], linked[n];
            const int32_t half = amount / 2;
            // Three arrays of the same numbers take the per-channel loop.
            int32_t green[n], blue[n];
            std::copy(values, values + n, green);
            std::copy(values, values + n, blue);
            AddColorNoiseMasked(src, out, n, values, green, blue, amount, half, -amount, clip, mask);
            // Here one row of values serves the three channels, so the result must equal the
            // three-array call and one expected value checks both.
            AddLinkedNoise(src, linked, n, values, amount, half, -amount, clip);
            for (int i = 0; i < n; ++i) {
                uint32_t expected = src[i] & 0xFF000000u;
                const int32_t amounts[3] = {-amount, half, amount};  // blue, green, red
                for (int c = 0; c < 3; ++c) {
                    const int64_t sum = int64_t((src[i] >> (8 * c)) & 255u) + ((int64_t(values[i]) * amounts[c]) >> 14);
                    expected |= (clip ? limit(sum) : uint32_t(sum & 255)) << (8 * c);
                }
                ASSERT_EQ(linked[i], expected) << amount << " " << clip << " " << i;
                ASSERT_EQ(out[i], mask[i] ? expected : src[i]) << amount << " " << clip << " " << i;
            }
        }
    }
}

TEST(NoiseKernels, InkKeepsSourceAlpha)
{
    const uint32_t src[2] = {Px(10, 1, 2, 3), Px(20, 4, 5, 6)};
    const uint8_t mask[2] = {0, 1};
    uint32_t out[2];
    // The ink's alpha of 255 is not used: pixel 1 keeps its 20. An unmasked pixel is still
    // written, as a copy of its source.
    FillInkRowMasked(src, out, 2, Px(255, 200, 100, 50), mask);
    EXPECT_EQ(src[0], out[0]);
    EXPECT_EQ(Px(20, 200, 100, 50), out[1]);
}

// ---------------------------------------------------------------- whole renders against a slow reference

enum class Kind { Colour, Alpha, Ink };

// One render and the settings of its kind; the fields of the other kinds are ignored.
struct RenderCase {
    const char* what;
    Kind kind;
    float pixelFraction;
    int scale;          // noise pattern = scale x the image in both directions
    bool linked, clip;  // colour
    uint8_t action;     // alpha
    int32_t minOpacity, maxOpacity;
};

// An odd width leaves pixels over after a step of four.
constexpr int kW = 7, kH = 5;
constexpr int32_t kSeed = 31337;
constexpr uint32_t kInk = Px(255, 10, 220, 130);
constexpr float kRed = 40.0f, kGreen = 70.9f, kBlue = 100.0f;   // 70.9 truncates to 70
constexpr float kAlphaAmount = 60.0f, kAlphaOffset = -5.0f;

// One pixel of a render, straight from the description of the noise (no chooser).
uint32_t ReferencePixel(const RenderCase& c, uint32_t s, int x, int y)
{
    const int k = y * c.scale;   // rowRatio = scale
    const int n = x * c.scale;   // stride = scale
    // Each noise row owns a block of draws in the seed sequence: mask, red, green, blue for
    // colour, mask and values for the others. Colour row 2 at scale 1 therefore uses draws 8 to
    // 11.
    const int perRow = c.kind == Kind::Colour ? 4 : 2;
    const int32_t maskSeed = DrawAt(kSeed, k * perRow);
    // The share of pixels becomes a limit on a 15-bit draw: 0.75 gives 8192, and the draws below
    // it keep the source.
    const int32_t threshold = int32_t((1.0 - double(c.pixelFraction)) * 32768.0);
    if (c.pixelFraction < 1.0f && DrawAt(maskSeed, n) < threshold)
        return s;
    auto limit = [](int32_t v, bool clip) { return clip ? uint32_t(v < 0 ? 0 : v > 255 ? 255 : v) : uint32_t(v) & 255; };
    switch (c.kind) {
    case Kind::Colour: {
        int32_t v[3];
        // Linked channels share the draw after the mask's as their seed. The other two of the
        // block stay unused but still count, so row seeds do not depend on linking.
        for (int ch = 0; ch < 3; ++ch)
            v[ch] = DrawAt(DrawAt(kSeed, k * 4 + 1 + (c.linked ? 0 : ch)), n) - 16383;
        const int32_t r = Chan(s, 16) + ((int32_t(kRed) * v[0]) >> 14);
        const int32_t g = Chan(s, 8) + ((int32_t(kGreen) * v[1]) >> 14);
        const int32_t b = Chan(s, 0) + ((int32_t(kBlue) * v[2]) >> 14);
        return (s & 0xFF000000u) | limit(r, c.clip) << 16 | limit(g, c.clip) << 8 | limit(b, c.clip);
    }
    case Kind::Alpha: {
        int32_t v = DrawAt(DrawAt(kSeed, k * 2 + 1), n);
        if (c.action == 2)
            v -= 16383;
        // The sign turns before the shift, which floors: a value of 1 with amount 60 gives -60 >>
        // 14 = -1, where negating afterwards would give 0.
        if (c.action == 0)
            v = -v;
        const int32_t a = Chan(s, 24) + ((v * int32_t(kAlphaAmount)) >> 14) + int32_t(kAlphaOffset);
        return (s & 0x00FFFFFFu) | limit(a, true) << 24;
    }
    case Kind::Ink: {
        const int32_t v = DrawAt(DrawAt(kSeed, k * 2 + 1), n);
        // The draw stays below 32768, so the maximum is not quite reached: 64 to 256 gives at most
        // 64 + 191 = 255.
        const int32_t op = c.minOpacity + ((v * (c.maxOpacity - c.minOpacity)) >> 15);
        // 256 is full ink, where the blend below would give the same colour.
        if (op >= 256)
            return (s & 0xFF000000u) | (kInk & 0x00FFFFFFu);
        uint32_t out = s & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const int32_t sc = Chan(s, shift);
            // A channel of 100 goes to ink 10 at opacity 128 by (-90 * 128) >> 8 = -45, giving 55.
            out |= uint32_t(sc + (((Chan(kInk, shift) - sc) * op) >> 8)) << shift;
        }
        return out;
    }
    }
    return 0;
}

// Makes the field for the given kind and applies it. A null chooser is passed on as a count of 0.
// A failed ASSERT leaves only this function, so the caller goes on to its own comparisons.
void Render(const RenderCase& c, PixWorld* source, PixWorld* destination, int noiseRows, int noiseColumns,
            int32_t seed = kSeed, PixelChooser* chooser = nullptr, Host* host = nullptr)
{
    PixelChooser* choosers[1] = {chooser};
    const int32_t count = chooser ? 1 : 0;
    NoiseField field;
    switch (c.kind) {
    case Kind::Colour:
        MakeColorNoiseField(&field, source, destination, c.pixelFraction, kRed, kGreen, kBlue, c.linked, c.clip,
                            seed, noiseRows, noiseColumns, choosers, count);
        ASSERT_TRUE(field.ok);
        ApplyColorNoise(&field, host);
        break;
    case Kind::Alpha:
        MakeAlphaNoiseField(&field, source, destination, c.pixelFraction, kAlphaAmount, kAlphaOffset, c.action,
                            seed, noiseRows, noiseColumns, choosers, count);
        ASSERT_TRUE(field.ok);
        ApplyAlphaNoise(&field, host);
        break;
    case Kind::Ink:
        MakeInkNoiseField(&field, source, destination, c.pixelFraction, kInk, c.minOpacity, c.maxOpacity, 0, seed,
                          noiseRows, noiseColumns, choosers, count);
        ASSERT_TRUE(field.ok);
        ApplyInkNoise(&field, host);
        break;
    }
}

// Each kind appears with a mask (fraction below 1), without one, and at a scale above 1.
const RenderCase kRenderCases[] = {
    {"colour, half of the pixels, clipped", Kind::Colour, 0.5f, 1, false, true, 0, 0, 0},
    {"colour, wrapping, every pixel", Kind::Colour, 1.0f, 1, false, false, 0, 0, 0},
    {"linked colour at half size", Kind::Colour, 0.3f, 2, true, true, 0, 0, 0},
    {"alpha lowered", Kind::Alpha, 0.75f, 1, false, false, 0, 0, 0},
    {"alpha raised at a third of the size", Kind::Alpha, 1.0f, 3, false, false, 1, 0, 0},
    {"alpha both ways", Kind::Alpha, 0.5f, 2, false, false, 2, 0, 0},
    {"ink between opacities", Kind::Ink, 0.5f, 1, false, false, 0, 64, 256},
    {"ink at one opacity", Kind::Ink, 0.6f, 2, false, false, 0, 128, 128},
    {"ink between opacities, every pixel", Kind::Ink, 1.0f, 1, false, false, 0, 16, 240},
};

TEST(NoiseField, RendersMatchSlowReference)
{
    for (const RenderCase& c : kRenderCases) {
        SCOPED_TRACE(c.what);
        auto source = BottomUp(kW, kH);
        FillWith(*source, Pattern);
        std::vector<uint32_t> store;
        // Source and destination lie in opposite row orders, so a render that mixes up the order
        // in memory and the row number fails.
        auto destination = TopDown(store, kW, kH);
        Render(c, source.get(), destination.get(), kH * c.scale, kW * c.scale);
        // Counting the changes shows that the render did something; with a mask, some pixels also
        // have to stay.
        int changed = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t s = Pattern(x, y);
                const uint32_t got = destination->PixelRow(y)[x];
                EXPECT_EQ(ReferencePixel(c, s, x, y), got) << "x " << x << " y " << y;
                changed += got != s;
            }
        EXPECT_GT(changed, 0);
        if (c.pixelFraction < 1.0f) {
            EXPECT_LT(changed, kW * kH);
        }
    }
}

TEST(NoiseField, SameSeedSameBytesOnAnyThread)
{
    const RenderCase c = {"colour", Kind::Colour, 0.5f, 1, false, true, 0, 0, 0};
    auto source = BottomUp(16, 9);
    FillWith(*source, Pattern);
    auto first = BottomUp(16, 9), second = BottomUp(16, 9), third = BottomUp(16, 9), other = BottomUp(16, 9);
    Render(c, source.get(), first.get(), 9, 16, 5);
    SeedReferenceRandom(777);   // whatever ran before on the thread does not matter
    NextReferenceRandom();
    Render(c, source.get(), second.get(), 9, 16, 5);
    std::thread worker([&] { Render(c, source.get(), third.get(), 9, 16, 5); });
    worker.join();
    // Seed 6 must differ, or the equal results above would prove nothing about the seed.
    Render(c, source.get(), other.get(), 9, 16, 6);
    EXPECT_EQ(Pixels(*first), Pixels(*second));
    EXPECT_EQ(Pixels(*first), Pixels(*third));
    EXPECT_NE(Pixels(*first), Pixels(*other));
}

// A source that is the destination itself: the colour and alpha rows read each pixel before they
// write it, and the ink rows, which paint before they blend, read a copy of the source row.
TEST(NoiseField, InPlaceRendersMatchSlowReference)
{
    for (const RenderCase& c : kRenderCases) {
        SCOPED_TRACE(c.what);
        auto image = BottomUp(kW, kH);
        FillWith(*image, Pattern);
        // The image is overwritten by the render, so the reference takes its source from Pattern
        // again.
        Render(c, image.get(), image.get(), kH * c.scale, kW * c.scale);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                EXPECT_EQ(ReferencePixel(c, Pattern(x, y), x, y), image->PixelRow(y)[x]) << "x " << x << " y " << y;
    }
}

// The draw that follows a w x h render (noise pattern scale x as large) on the rendering thread:
// the one after its last row's last walk, or after the rows' seeds when no row walks.
int32_t NextDrawAfter(const RenderCase& c, int w, int h, bool chooser)
{
    // The last noise row that is read; at a scale above 1 the rows between are skipped.
    const int k = (h - 1) * c.scale;
    int sequence = k * 2 + 1;  // of the row's values
    if (c.kind == Kind::Colour) {
        // Colour ends with the blue walk, draw 3 of the block, or with the single linked walk,
        // draw 1.
        sequence = k * 4 + (c.linked ? 1 : 3);
    } else if (c.kind == Kind::Ink && !(c.minOpacity < c.maxOpacity || chooser)) {
        // Ink at one opacity and without a chooser walks no values, so the mask is the last walk,
        // and at fraction 1 there is no walk at all.
        if (!(c.pixelFraction < 1.0f || chooser))
            return DrawAt(kSeed, h * c.scale * 2);  // after the rows' seeds
        sequence = k * 2;  // of the row's mask
    }
    // A walk of w pixels spends w * scale draws, so for 45 pixels at scale 2 the next one is draw
    // 90.
    return DrawAt(DrawAt(kSeed, sequence), w * c.scale);
}

class NoisePoolTest : public testing::Test {
protected:
    void SetUp() override
    {
        // 45 x 61 pixels is little work; without this the render could stay on one thread and the
        // comparison would show nothing. Both settings are made before the test body, and so
        // before the host and its pool exist.
        SetPoolGateForTest(kPoolGateAlwaysPool);
        SetProcessorCountOverride(4);
    }
    void TearDown() override { SetProcessorCountOverride(0); }
};

// Rows cut into bands on a pool give the bytes of the one-thread run, and leave the calling
// thread's generator where that run does: every kind, masked and not, with and without a soft
// chooser (which both thins the mask and scales the values), at full and half size, apart and in
// place.
TEST_F(NoisePoolTest, BandsOnThePoolGiveTheOneThreadBytes)
{
    TestHost pooled(4);
    // Without a pool both renders would run on one thread and agree trivially.
    ASSERT_NE(pooled.GetWorkerPool(), nullptr);
    const RenderCase cases[] = {
        {"colour, masked, clipped", Kind::Colour, 0.5f, 1, false, true, 0, 0, 0},
        {"colour, every pixel, wrapping", Kind::Colour, 1.0f, 1, false, false, 0, 0, 0},
        {"linked colour at half size", Kind::Colour, 0.7f, 2, true, true, 0, 0, 0},
        {"alpha lowered, masked", Kind::Alpha, 0.6f, 1, false, false, 0, 0, 0},
        {"alpha both ways, every pixel", Kind::Alpha, 1.0f, 1, false, false, 2, 0, 0},
        {"ink between opacities, masked", Kind::Ink, 0.5f, 1, false, false, 0, 64, 256},
        {"ink between opacities, every pixel", Kind::Ink, 1.0f, 1, false, false, 0, 0, 256},
        {"ink at one opacity, masked", Kind::Ink, 0.4f, 1, false, false, 0, 128, 128},
        {"ink at one opacity, every pixel, half size", Kind::Ink, 1.0f, 2, false, false, 0, 200, 200},
    };
    // Neither side divides by four, so rows have a tail and four bands cannot be equal.
    const int w = 45, h = 61;
    auto source = BottomUp(w, h);
    // A fixed seed; the standard defines this generator's output, so the image is the same on any
    // platform.
    std::mt19937 random(12);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            source->PixelRow(y)[x] = uint32_t(random());
    for (const RenderCase& c : cases) {
        for (bool withChooser : {false, true}) {
            for (bool inPlace : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.what << (withChooser ? ", soft chooser" : "")
                                                << (inPlace ? ", in place" : ""));
                PixelChooser chooser(false, chooser_settings::Colour(kChooseRed, 60.0f, 180.0f, 40.0f),
                                     source.get());
                ASSERT_TRUE(chooser.ok);
                PixelChooser* used = withChooser ? &chooser : nullptr;
                auto one = BottomUp(w, h), banded = BottomUp(w, h);
                // Holds the source for the in-place run; otherwise the render overwrites it.
                banded->CopyFrom(*source);
                const int32_t next = NextDrawAfter(c, w, h, withChooser);
                // Both runs start from an unrelated state, so the matching next draw must come
                // from the render itself.
                SeedReferenceRandom(4242);
                Render(c, source.get(), one.get(), h * c.scale, w * c.scale, kSeed, used);
                EXPECT_EQ(next, NextReferenceRandom()) << "one thread";
                SeedReferenceRandom(4242);
                Render(c, inPlace ? banded.get() : source.get(), banded.get(), h * c.scale, w * c.scale, kSeed, used,
                       &pooled);
                EXPECT_EQ(Pixels(*one), Pixels(*banded));
                EXPECT_EQ(next, NextReferenceRandom()) << "pool";
                // Rules out that both renders merely copied the source.
                EXPECT_NE(Pixels(*source), Pixels(*one));
            }
        }
    }
}

TEST(NoiseField, HalfSizeRenderSamplesFullSizePattern)
{
    const RenderCase cases[] = {
        {"colour", Kind::Colour, 0.5f, 1, false, false, 0, 0, 0},
        {"alpha", Kind::Alpha, 0.5f, 1, false, false, 2, 0, 0},
        {"ink", Kind::Ink, 0.5f, 1, false, false, 0, 32, 256},
    };
    const int fw = 12, fh = 8;
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto fullSource = BottomUp(fw, fh), full = BottomUp(fw, fh);
        auto halfSource = BottomUp(fw / 2, fh / 2), half = BottomUp(fw / 2, fh / 2);
        FillWith(*fullSource, Pattern);
        // The small source holds the even pixels of the large one, so the noise is the one thing
        // that could differ.
        FillWith(*halfSource, [](int x, int y) { return Pattern(2 * x, 2 * y); });
        // The noise pattern stays 8 rows by 12 columns for both sizes. The half-size image has 4
        // rows of 6 pixels, so it reads noise row 2y and draw 2x, and its pixel (1, 1) matches the
        // large image's (2, 2).
        Render(c, fullSource.get(), full.get(), fh, fw);
        Render(c, halfSource.get(), half.get(), fh, fw);   // rowRatio 2, stride 2
        for (int y = 0; y < fh / 2; ++y)
            for (int x = 0; x < fw / 2; ++x)
                EXPECT_EQ(full->PixelRow(2 * y)[2 * x], half->PixelRow(y)[x]) << x << "," << y;
    }
}

TEST(NoiseField, NothingToDoCopiesSource)
{
    struct Case {
        RenderCase render;
        // Amounts are truncated to integers, so 0.9 and 0.5 below count as 0.
        float amount;   // colour amounts, alpha amount and offset
    };
    const Case cases[] = {
        {{"colour, no pixels", Kind::Colour, 0.0f, 1, false, true, 0, 0, 0}, 40.0f},
        {{"alpha, no pixels", Kind::Alpha, 0.0f, 1, false, false, 1, 0, 0}, 40.0f},
        {{"ink, no pixels", Kind::Ink, 0.0f, 1, false, false, 0, 0, 256}, 0.0f},
        {{"colour, zero amounts", Kind::Colour, 1.0f, 1, false, true, 0, 0, 0}, 0.9f},
        {{"alpha, zero amount and offset", Kind::Alpha, 1.0f, 1, false, false, 2, 0, 0}, 0.5f},
        {{"ink, zero opacity", Kind::Ink, 1.0f, 1, false, false, 0, 0, 0}, 0.0f},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.render.what);
        auto source = BottomUp(kW, kH);
        FillWith(*source, Pattern);
        std::vector<uint32_t> store;
        auto destination = TopDown(store, kW, kH);
        NoiseField field;
        switch (cs.render.kind) {
        case Kind::Colour:
            MakeColorNoiseField(&field, source.get(), destination.get(), cs.render.pixelFraction, cs.amount,
                                cs.amount, cs.amount, false, true, 3, kH, kW, nullptr, 0);
            ApplyColorNoise(&field);
            break;
        case Kind::Alpha:
            MakeAlphaNoiseField(&field, source.get(), destination.get(), cs.render.pixelFraction, cs.amount,
                                cs.amount, cs.render.action, 3, kH, kW, nullptr, 0);
            ApplyAlphaNoise(&field);
            break;
        case Kind::Ink:
            MakeInkNoiseField(&field, source.get(), destination.get(), cs.render.pixelFraction, kInk, 0,
                              cs.render.maxOpacity, 0, 3, kH, kW, nullptr, 0);
            ApplyInkNoise(&field);
            break;
        }
        // Nothing to draw is not a failure: the field is ok and the destination, which starts with
        // the marker value, must hold the source.
        EXPECT_TRUE(field.ok);
        EXPECT_EQ(Pixels(*source), Pixels(*destination));
    }
}

TEST(NoiseField, NoNoiseRowsIsNotOk)
{
    auto source = BottomUp(4, 4), destination = BottomUp(4, 4);
    FillWith(*source, Pattern);
    FillWith(*destination, [](int, int) { return 0x12345678u; });
    NoiseField field;
    // With 0 noise rows the field is refused, and applying it must not touch the destination, not
    // even to copy the source.
    MakeColorNoiseField(&field, source.get(), destination.get(), 0.5f, 10, 10, 10, true, true, 1, 0, 4, nullptr, 0);
    EXPECT_FALSE(field.ok);
    ApplyColorNoise(&field);
    EXPECT_EQ(std::vector<uint32_t>(16, 0x12345678u), Pixels(*destination));
}

// ---------------------------------------------------------------- choosers

// Even columns red 200 (chosen by a hard Red 128..255 chooser, weight 256), odd ones red 50 (weight 0).
uint32_t Stripes(int x, int y) { return (Pattern(x, y) & 0xFF00FFFFu) | ((x % 2 == 0 ? 200u : 50u) << 16); }

// Alpha at fraction 1 has no mask of its own, so there the chooser alone has to hold back the odd
// columns.
const RenderCase kChooserCases[] = {
    {"colour", Kind::Colour, 0.6f, 1, false, true, 0, 0, 0},
    {"alpha", Kind::Alpha, 1.0f, 1, false, false, 2, 0, 0},
    {"ink", Kind::Ink, 0.6f, 1, false, false, 0, 64, 200},
    // Minimum above maximum: one opacity (the maximum) with or without the chooser.
    {"ink, minimum above maximum", Kind::Ink, 0.6f, 1, false, false, 0, 230, 100},
};

TEST(NoiseField, WeightZeroIsNeverChosenAndKeepsTheSequence)
{
    for (const RenderCase& c : kChooserCases) {
        SCOPED_TRACE(c.what);
        auto source = BottomUp(kW, kH);
        FillWith(*source, Stripes);
        auto plain = BottomUp(kW, kH), chosen = BottomUp(kW, kH);
        PixelChooser chooser(false, ChooserSettings(kChooseRed, 128.0f, 255.0f), source.get());
        ASSERT_TRUE(chooser.ok);
        // A chooser that takes the whole image would leave no odd columns to hold back.
        ASSERT_FALSE(chooser.selectAll);
        // Same seed with and without the chooser. Weight 256 leaves a draw's comparison as it was,
        // and a pixel of weight 0 still spends its draws, so the even columns match the plain
        // render exactly.
        Render(c, source.get(), plain.get(), kH, kW);
        Render(c, source.get(), chosen.get(), kH, kW, kSeed, &chooser);
        EXPECT_TRUE(chooser.tableValid);
        int changed = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t got = chosen->PixelRow(y)[x];
                if (x % 2 == 0) {
                    EXPECT_EQ(plain->PixelRow(y)[x], got) << x << "," << y;
                    changed += got != Stripes(x, y);
                } else {
                    EXPECT_EQ(Stripes(x, y), got) << x << "," << y;
                }
            }
        EXPECT_GT(changed, 0);
    }
}

TEST(NoiseField, InkMinimumAboveMaximumIsOneOpacity)
{
    auto source = BottomUp(kW, kH);
    FillWith(*source, Pattern);
    std::vector<uint32_t> store;
    auto destination = TopDown(store, kW, kH);
    NoiseField field;
    MakeInkNoiseField(&field, source.get(), destination.get(), 0.5f, kInk, 230, 100, 0, kSeed, kH, kW, nullptr, 0);
    ASSERT_TRUE(field.ok);
    // The maximum wins: 230 above 100 becomes a fixed 100 with no range, instead of a negative
    // range.
    EXPECT_EQ(100, field.minOpacity);
    EXPECT_EQ(0, field.opacityRange);
    ApplyInkNoise(&field);
    // Passing 230 and 100 to the reference would give it a range of -130, so the bounds are equal
    // here.
    const RenderCase one = {"", Kind::Ink, 0.5f, 1, false, false, 0, 100, 100};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            EXPECT_EQ(ReferencePixel(one, Pattern(x, y), x, y), destination->PixelRow(y)[x]) << x << "," << y;
}

TEST(NoiseField, ChooserWithoutTableWeighsZero)
{
    for (const RenderCase& c : kChooserCases) {
        SCOPED_TRACE(c.what);
        auto source = BottomUp(kW, kH);
        FillWith(*source, Stripes);
        std::vector<uint32_t> store;
        auto destination = TopDown(store, kW, kH);
        PixelChooser chooser(false, ChooserSettings(kChooseRed, 128.0f, 255.0f), source.get());
        ASSERT_TRUE(chooser.ok);
        // Render is not used here, because the table has to disappear between making the field and
        // applying it.
        PixelChooser* choosers[1] = {&chooser};
        NoiseField field;
        switch (c.kind) {
        case Kind::Colour:
            MakeColorNoiseField(&field, source.get(), destination.get(), c.pixelFraction, kRed, kGreen, kBlue, false,
                                true, kSeed, kH, kW, choosers, 1);
            break;
        case Kind::Alpha:
            MakeAlphaNoiseField(&field, source.get(), destination.get(), c.pixelFraction, kAlphaAmount, kAlphaOffset,
                                c.action, kSeed, kH, kW, choosers, 1);
            break;
        case Kind::Ink:
            MakeInkNoiseField(&field, source.get(), destination.get(), c.pixelFraction, kInk, c.minOpacity,
                              c.maxOpacity, 0, kSeed, kH, kW, choosers, 1);
            break;
        }
        ASSERT_TRUE(field.ok);
        // As after a weight table that could not be allocated.
        chooser.tableValid = false;
        // Cleared as well as deleted, so neither the render nor the chooser's end touches the old
        // table.
        delete chooser.weightTable;
        chooser.weightTable = nullptr;
        switch (c.kind) {
        case Kind::Colour: ApplyColorNoise(&field); break;
        case Kind::Alpha: ApplyAlphaNoise(&field); break;
        case Kind::Ink: ApplyInkNoise(&field); break;
        }
        // Without a table the weights count as 0, so the result is the source, not an unweighted
        // render.
        EXPECT_EQ(Pixels(*source), Pixels(*destination));
    }
}

TEST(NoiseField, ChooserChoosingNothingCopiesSource)
{
    for (const RenderCase& c : kChooserCases) {
        SCOPED_TRACE(c.what);
        auto source = BottomUp(kW, kH);
        FillWith(*source, Pattern);
        std::vector<uint32_t> store;
        auto destination = TopDown(store, kW, kH);
        PixelChooser chooser(false, ChooserSettings(kChooseNone, 0.0f, 0.0f), source.get());
        ASSERT_TRUE(chooser.ok);
        // No pixel is chosen, yet the whole destination must be written: a skipped row would keep
        // the marker value.
        Render(c, source.get(), destination.get(), kH, kW, kSeed, &chooser);
        EXPECT_EQ(Pixels(*source), Pixels(*destination));
    }
}

} // namespace
