// The row kernels and the compositor against the slow reference kept in ReferenceRowKernels:
// every mode, weight, opacity and mix must give the same bytes.
#include "imaging/BlendModeOps.h"
#include "imaging/CompositePixWorld.h"
#include "imaging/HslModeRows.h"
#include "imaging/ReferenceRandom.h"
#include "imaging/RowKernels.h"
#include "tests/imaging/ReferenceRowKernels.h"
#include "tests/support/PixWorldHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint32_t Px(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// Every apply mode, the numbers past the last one, and arguments whose low byte is a mode.
const int32_t kModes[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,  16,    17,
                          18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 255, 0x103, 0x119, -1};
const int32_t kOpacities[] = {0, 1, 128, 255, 256, 300, -7};
// A stored mix may lie outside 0..256 too: below 0 every path keeps the layer.
const int32_t kMixes[] = {-100, -1, 0, 1, 50, 99, 100, 128, 255, 256, 257, 1000};

// A channel value that often lands on the edges of the formulas' ranges.
uint32_t Channel(ReferenceRandom& r)
{
    static const uint32_t kEdges[] = {0, 1, 2, 63, 64, 126, 127, 128, 129, 130, 191, 192, 253, 254, 255};
    const int32_t pick = r.Next();
    if (pick % 4 == 0)
        return kEdges[(pick >> 2) % int32_t(sizeof kEdges / sizeof kEdges[0])];
    return uint32_t(r.Next() & 255);
}

uint32_t Alpha(ReferenceRandom& r)
{
    const int32_t pick = r.Next() % 3;
    return pick == 0 ? 0 : pick == 1 ? 255 : uint32_t(r.Next() & 255);
}

struct Rows {
    std::vector<uint32_t> src, dst;
    std::vector<uint8_t> mask;
    std::vector<int32_t> weights;
};

// Random pairs with greys, equal pixels of other alphas (ties of the whole-pixel modes), and
// weights on and around 0 and 256 with now and then one outside that range.
Rows MakeRows(uint32_t seed, size_t count)
{
    static const int32_t kWeights[] = {0, 0, 1, 2, 64, 127, 128, 129, 200, 255, 256, 256, 257, 300, 1000, -1, -200};
    ReferenceRandom r(seed);
    Rows rows;
    for (size_t i = 0; i < count; ++i) {
        uint32_t s = Px(Alpha(r), Channel(r), Channel(r), Channel(r));
        uint32_t d = Px(Alpha(r), Channel(r), Channel(r), Channel(r));
        const int32_t kind = r.Next() % 10;
        if (kind == 0)
            s = Px(s >> 24, s & 255, s & 255, s & 255);
        else if (kind == 1)
            d = Px(d >> 24, d & 255, d & 255, d & 255);
        else if (kind == 2)
            d = (s & 0x00FFFFFFu) | (d & 0xFF000000u);
        rows.src.push_back(s);
        rows.dst.push_back(d);
        rows.mask.push_back(r.Next() % 3 == 0 ? 0 : uint8_t(1 + r.Next() % 255));
        const int32_t w = r.Next();
        const int32_t n = int32_t(sizeof kWeights / sizeof kWeights[0]);
        rows.weights.push_back(w % 4 == 0 ? kWeights[(w >> 2) % n] : (w % 64 == 1 ? kWeights[n - 1] : (w >> 3) % 257));
    }
    return rows;
}

// Runs of the rows: long ones at every alignment, short ones that are all tail, and empty ones.
struct Span {
    int32_t offset;
    int32_t count;
};
const Span kSpans[] = {{0, 1024}, {1, 1027}, {2, 515}, {3, 17}, {5, 3}, {6, 1}, {0, 0}, {4, -3}};
const size_t kRowLength = 1032;

// The first difference, or an empty text.
template <class T>
std::string FirstDifference(const std::vector<T>& expected, const std::vector<T>& actual)
{
    for (size_t i = 0; i < expected.size(); ++i)
        if (expected[i] != actual[i]) {
            char text[96];
            std::snprintf(text, sizeof text, "at %u: expected %08X, got %08X", unsigned(i), unsigned(expected[i]),
                          unsigned(actual[i]));
            return text;
        }
    return std::string();
}

// Runs one kernel call on copies of the rows through the reference and the product, compares
// the destination and the weights (which the colour kernels write back).
template <class RefCall, class FastCall>
void ExpectSame(const Rows& rows, const std::string& what, RefCall ref, FastCall fast)
{
    for (const Span& span : kSpans) {
        std::vector<uint32_t> refDst = rows.dst, fastDst = rows.dst;
        std::vector<int32_t> refW = rows.weights, fastW = rows.weights;
        ref(rows.src.data() + span.offset, refDst.data() + span.offset, span.count, refW.data() + span.offset,
            rows.mask.data() + span.offset);
        fast(rows.src.data() + span.offset, fastDst.data() + span.offset, span.count, fastW.data() + span.offset,
             rows.mask.data() + span.offset);
        const std::string dstDiff = FirstDifference(refDst, fastDst);
        const std::string weightDiff = FirstDifference(refW, fastW);
        ASSERT_TRUE(dstDiff.empty()) << what << ", offset " << span.offset << ", count " << span.count << ": "
                                     << dstDiff;
        ASSERT_TRUE(weightDiff.empty()) << what << ", offset " << span.offset << ", count " << span.count
                                        << ", weights: " << weightDiff;
    }
}

using Src = const uint32_t*;
using Dst = uint32_t*;
using W = int32_t*;
using M = const uint8_t*;

void ExpectEveryKernelSame(const Rows& rows, int32_t mode)
{
    const std::string m = "mode " + std::to_string(mode);
    ExpectSame(
        rows, "BlendRows " + m, [&](Src s, Dst d, int32_t n, W, M) { reference::BlendRows(s, d, n, mode); },
        [&](Src s, Dst d, int32_t n, W, M) { BlendRows(s, d, n, mode); });
    ExpectSame(
        rows, "BlendRowsMasked " + m,
        [&](Src s, Dst d, int32_t n, W, M k) { reference::BlendRowsMasked(s, d, n, mode, k); },
        [&](Src s, Dst d, int32_t n, W, M k) { BlendRowsMasked(s, d, n, mode, k); });
    ExpectSame(
        rows, "BlendRowsWeighted " + m,
        [&](Src s, Dst d, int32_t n, W w, M) { reference::BlendRowsWeighted(s, d, n, w, mode); },
        [&](Src s, Dst d, int32_t n, W w, M) { BlendRowsWeighted(s, d, n, w, mode); });
    ExpectSame(
        rows, "BlendRowsWeightedMasked " + m,
        [&](Src s, Dst d, int32_t n, W w, M k) { reference::BlendRowsWeightedMasked(s, d, n, w, mode, k); },
        [&](Src s, Dst d, int32_t n, W w, M k) { BlendRowsWeightedMasked(s, d, n, w, mode, k); });
    for (int32_t opacity : kOpacities) {
        const std::string mo = m + ", opacity " + std::to_string(opacity);
        ExpectSame(
            rows, "BlendRowsOpacity " + mo,
            [&](Src s, Dst d, int32_t n, W, M) { reference::BlendRowsOpacity(s, d, n, opacity, mode); },
            [&](Src s, Dst d, int32_t n, W, M) { BlendRowsOpacity(s, d, n, opacity, mode); });
        ExpectSame(
            rows, "BlendRowsOpacityMasked " + mo,
            [&](Src s, Dst d, int32_t n, W, M k) { reference::BlendRowsOpacityMasked(s, d, n, opacity, mode, k); },
            [&](Src s, Dst d, int32_t n, W, M k) { BlendRowsOpacityMasked(s, d, n, opacity, mode, k); });
    }
    // The colour kernels paint one colour over the destination row and read no source row.
    for (uint32_t colour : {rows.src[0], Px(0x12, 255, 128, 0), Px(0, 77, 77, 77)}) {
        ExpectSame(
            rows, "BlendColorRow " + m,
            [&](Src, Dst d, int32_t n, W w, M) { reference::BlendColorRow(d, colour, n, w, mode); },
            [&](Src, Dst d, int32_t n, W w, M) { BlendColorRow(d, colour, n, w, mode); });
        for (int32_t opacity : kOpacities)
            ExpectSame(
                rows, "BlendColorRowWeighted " + m + ", opacity " + std::to_string(opacity),
                [&](Src, Dst d, int32_t n, W w, M) {
                    reference::BlendColorRowWeighted(d, colour, n, w, mode, opacity);
                },
                [&](Src, Dst d, int32_t n, W w, M) { BlendColorRowWeighted(d, colour, n, w, mode, opacity); });
    }
    for (int32_t mix : kMixes) {
        // The temporary row starts as the layer, as the compositor gives it, and must end the same.
        std::vector<uint32_t> refTemp, fastTemp;
        ExpectSame(
            rows, "BlendRowsMix " + m + ", mix " + std::to_string(mix),
            [&](Src s, Dst d, int32_t n, W, M) {
                refTemp.assign(d, d + (n > 0 ? n : 0));
                reference::BlendRowsMix(s, d, refTemp.data(), n, mode, mix);
            },
            [&](Src s, Dst d, int32_t n, W, M) {
                fastTemp.assign(d, d + (n > 0 ? n : 0));
                BlendRowsMix(s, d, fastTemp.data(), n, mode, mix);
                ASSERT_EQ(FirstDifference(refTemp, fastTemp), "") << "temporary row";
            });
    }
}

// The HSL modes run on sixteen AVX-512 or eight AVX2 lanes where the processor has them and on
// four SSE2 lanes elsewhere: all must match. Calls check once per width this machine can run.
template <class Check>
void OnEveryLaneWidth(Check check)
{
    for (int32_t lanes : {16, 8, 4}) {
        SetHslLaneLimitForTest(lanes);
        if (HslLanesInUse() != lanes)
            continue;
        SCOPED_TRACE(std::to_string(lanes) + " lanes");
        check();
        if (::testing::Test::HasFatalFailure())
            break;
    }
    SetHslLaneLimitForTest(16);
}

}  // namespace

TEST(RowKernelsMatchReference, EveryKernelEveryModeOnRandomRows)
{
    const Rows rows = MakeRows(20240611u, kRowLength);
    OnEveryLaneWidth([&] {
        for (int32_t mode : kModes) {
            ExpectEveryKernelSame(rows, mode);
            if (HasFatalFailure())
                return;
        }
    });
}

TEST(RowKernelsMatchReference, ScaleAndStepRows)
{
    const Rows rows = MakeRows(77u, kRowLength);
    for (int32_t factor : {0, 1, 100, 128, 255, 256, 257, 300, -3})
        ExpectSame(
            rows, "ScaleRowRGB " + std::to_string(factor),
            [&](Src, Dst d, int32_t n, W, M) { reference::ScaleRowRGB(d, n, factor); },
            [&](Src, Dst d, int32_t n, W, M) { ScaleRowRGB(d, n, factor); });
    for (int32_t c : {0, 1, 10, 56, 128, 254, 255, 256, 300, -1, -40})
        ExpectSame(
            rows, "StepRowToward " + std::to_string(c),
            [&](Src s, Dst d, int32_t n, W, M) { reference::StepRowToward(s, d, n, c); },
            [&](Src s, Dst d, int32_t n, W, M) { StepRowToward(s, d, n, c); });
}

TEST(RowKernelsMatchReference, EveryChannelPairOfEveryMode)
{
    // Red meets every (s, d) pair once; green and blue carry other pairs, alpha varies.
    Rows rows;
    for (uint32_t s = 0; s < 256; ++s)
        for (uint32_t d = 0; d < 256; ++d) {
            rows.src.push_back(Px((s * 3 + d) & 255, s, (s * 7 + d * 3) & 255, s ^ d));
            rows.dst.push_back(Px((d * 5) & 255, d, (s + d * 11) & 255, (255 - s) & 255));
            rows.mask.push_back(uint8_t((s + d) & 1));
            rows.weights.push_back(int32_t((s * 13 + d) % 257));
        }
    const Span whole = {0, int32_t(rows.src.size())};
    for (int32_t mode = 0; mode <= 28; ++mode) {
        const std::string m = "mode " + std::to_string(mode);
        std::vector<uint32_t> ref = rows.dst, fast = rows.dst;
        reference::BlendRows(rows.src.data(), ref.data(), whole.count, mode);
        BlendRows(rows.src.data(), fast.data(), whole.count, mode);
        ASSERT_EQ(FirstDifference(ref, fast), "") << "BlendRows " << m;
        for (int32_t opacity : {1, 128, 255}) {
            ref = rows.dst;
            fast = rows.dst;
            reference::BlendRowsOpacity(rows.src.data(), ref.data(), whole.count, opacity, mode);
            BlendRowsOpacity(rows.src.data(), fast.data(), whole.count, opacity, mode);
            ASSERT_EQ(FirstDifference(ref, fast), "") << "BlendRowsOpacity " << m << ", opacity " << opacity;
        }
        ref = rows.dst;
        fast = rows.dst;
        reference::BlendRowsWeighted(rows.src.data(), ref.data(), whole.count, rows.weights.data(), mode);
        BlendRowsWeighted(rows.src.data(), fast.data(), whole.count, rows.weights.data(), mode);
        ASSERT_EQ(FirstDifference(ref, fast), "") << "BlendRowsWeighted " << m;
    }
}

TEST(RowKernelsMatchReference, HslModesOverEveryColour)
{
    // Every colour once as the pixel whose hue, saturation and lightness are converted back
    // (the destination for SourceLightness, else the source), against a scrambled partner.
    const int32_t kChunk = 4096;
    std::vector<uint32_t> a(kChunk), b(kChunk), ref(kChunk), fast(kChunk);
    OnEveryLaneWidth([&] {
        for (int32_t mode = 17; mode <= 20; ++mode)
            for (uint32_t base = 0; base < (1u << 24); base += kChunk) {
                for (int32_t i = 0; i < kChunk; ++i) {
                    const uint32_t c = base + uint32_t(i);
                    a[size_t(i)] = c | ((c * 37u) << 24);
                    b[size_t(i)] = (c * 2654435761u) ^ (c >> 5);
                }
                const std::vector<uint32_t>& src = mode == 19 ? b : a;
                const std::vector<uint32_t>& dst = mode == 19 ? a : b;
                ref = dst;
                fast = dst;
                reference::BlendRows(src.data(), ref.data(), kChunk, mode);
                BlendRows(src.data(), fast.data(), kChunk, mode);
                ASSERT_EQ(FirstDifference(ref, fast), "") << "mode " << mode << ", colours from " << base;
            }
    });
}

// One composite through the reference and the product on copies of one destination.
void ExpectSameComposite(PixWorld& source, const PixWorld& destination, const PixWorld* background, int32_t mode,
                         int32_t mix, int32_t opacity)
{
    const Rect bounds = destination.bounds;
    PixWorld refDst(&bounds), fastDst(&bounds);
    destination.CopyInto(refDst);
    destination.CopyInto(fastDst);
    CompositeParams refParams, fastParams;
    for (CompositeParams* p : {&refParams, &fastParams}) {
        p->source = &source;
        p->mode = uint8_t(mode);
        p->mix = mix;
        p->opacity = opacity;
        p->width = source.Width();
        p->useDestination = background == nullptr ? 1 : 0;
        if (background != nullptr) {
            p->background.SetBounds(background->bounds);
            background->CopyInto(p->background);
        }
    }
    refParams.destination = &refDst;
    fastParams.destination = &fastDst;
    const bool refDone = reference::CompositePixWorld(&refParams);
    const bool fastDone = CompositePixWorld(&fastParams);
    SCOPED_TRACE("mode " + std::to_string(mode) + ", mix " + std::to_string(mix) + ", opacity " +
                 std::to_string(opacity) + (background == nullptr ? "" : ", from the background"));
    ASSERT_EQ(refDone, fastDone);
    ASSERT_EQ(refParams.mode, fastParams.mode);
    ASSERT_EQ(FirstDifference(pixworld_test::Pixels(refDst), pixworld_test::Pixels(fastDst)), "");
}

TEST(RowKernelsMatchReference, CompositeEverySetting)
{
    using pixworld_test::Frame;
    // An odd width so every row ends in a tail; source and background bottom-up, destination
    // top-down.
    const int width = 37, height = 3;
    const Rows rows = MakeRows(4242u, size_t(width * height * 2));
    const Rect bottomUp = Frame(width, height, true);
    const Rect topDown = Frame(width, height, false);
    PixWorld source(&bottomUp), background(&bottomUp), destination(&topDown);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = size_t(y * width + x);
            source.PixelRow(y)[x] = rows.src[at];
            background.PixelRow(y)[x] = rows.src[at + size_t(width * height)];
            destination.PixelRow(y)[x] = rows.dst[at];
        }
    const PixWorld* const layers[] = {nullptr, &background};
    OnEveryLaneWidth([&] {
        for (int32_t mode = 0; mode <= 30; ++mode)
            for (int32_t mix : kMixes)
                for (int32_t opacity : kOpacities)
                    for (const PixWorld* layer : layers) {
                        ExpectSameComposite(source, destination, layer, mode, mix, opacity);
                        if (::testing::Test::HasFatalFailure())
                            return;
                    }
    });
}

TEST(RowKernelsMatchReference, DivisionBy127IsExactOverItsRange)
{
    // MultiplyScreenBlend divides (Screen - s) * (d - 128), at most 255 * 127, by 127.
    for (int32_t x = 0; x <= 255 * 127; ++x) {
        uint16_t lanes[8];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), blend_ops::DivideBy127(_mm_set1_epi16(int16_t(x))));
        ASSERT_EQ(int32_t(lanes[0]), x / 127) << x;
    }
}
