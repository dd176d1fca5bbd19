// The lit composite and the one-pixel "over" against the slow reference kept in
// ReferenceCompositeLit: every opacity, mask, light, clip and alignment must give the same bytes.
#include "imaging/BlendPixelOver.h"
#include "imaging/PixWorld.h"
#include "imaging/PixelLight.h"
#include "imaging/ReferenceRandom.h"
#include "tests/imaging/ReferenceCompositeLit.h"
#include "tests/support/PixWorldHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using pixworld_test::Frame;
using pixworld_test::Pixels;

constexpr uint32_t Px(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// A channel that often lands on the ends of the blend's ranges.
uint32_t Channel(ReferenceRandom& r)
{
    static const uint32_t kEdges[] = {0, 1, 2, 127, 128, 129, 253, 254, 255};
    const int32_t pick = r.Next();
    if (pick % 3 == 0)
        return kEdges[(pick >> 2) % int32_t(sizeof kEdges / sizeof kEdges[0])];
    return uint32_t(r.Next() & 255);
}

uint32_t RandomPixel(ReferenceRandom& r, uint32_t alpha)
{
    return Px(alpha, Channel(r), Channel(r), Channel(r));
}

enum class Alphas { kOpaque, kClear, kMixed };

// Alphas in runs of 1 to 12 pixels, so groups of four are now all clear, all opaque, or mixed:
// 0, 255, 1, 254 and any other value. Colour is free of the alpha, so colours above a
// premultiplied alpha and colour under alpha 0 occur too.
void FillRandom(PixWorld& w, uint32_t seed, Alphas kind)
{
    ReferenceRandom r(seed);
    static const uint32_t kRunAlphas[] = {0, 255, 0, 255, 1, 254, 128};
    uint32_t alpha = 0;
    int run = 0;
    for (int y = 0; y < w.Height(); ++y)
        for (int x = 0; x < w.Width(); ++x) {
            if (run == 0) {
                run = 1 + r.Next() % 12;
                const int32_t pick = r.Next() % 9;
                alpha = pick < 7 ? kRunAlphas[pick] : uint32_t(r.Next() & 255);
            }
            --run;
            uint32_t a = kind == Alphas::kOpaque ? 255u : kind == Alphas::kClear ? 0u : alpha;
            // Now and then one odd pixel inside a run.
            if (kind == Alphas::kMixed && r.Next() % 16 == 0)
                a = uint32_t(r.Next() & 255);
            w.PixelRow(y)[x] = RandomPixel(r, a);
        }
}

// Rewrites colour from the pixel and the position; with changesAlpha also the alpha, so the order
// of shading and alpha scaling shows.
class ScrambleLight : public PixelLight {
public:
    ScrambleLight(bool shades, bool changesAlpha) : mShades(shades), mChangesAlpha(changesAlpha) {}
    bool Shades() const override { return mShades; }
    void ShadePixel(uint32_t* pixel, float row, float column) override
    {
        const uint32_t r = uint32_t(int(row)), c = uint32_t(int(column));
        uint32_t p = *pixel ^ ((r * 0x00010307u + c * 0x00030501u) & 0x00FFFFFFu);
        if (mChangesAlpha)
            p = (p & 0x00FFFFFFu) | (((p >> 24) + r + 3 * c) & 255u) << 24;
        *pixel = p;
    }

private:
    bool mShades;
    bool mChangesAlpha;
};

struct Geometry {
    const char* name;
    int sourceWidth, sourceHeight;
    int destinationWidth, destinationHeight;
    int maskWidth, maskHeight;
    Rect sourceRect;        // only the top-left counts
    Rect destinationRect;
};

// Rect is {top, left, bottom, right}.
const Geometry kGeometries[] = {
    {"whole, odd width", 37, 5, 37, 5, 37, 5, {0, 0, 5, 37}, {0, 0, 5, 37}},
    {"one pixel", 1, 1, 1, 1, 1, 1, {0, 0, 1, 1}, {0, 0, 1, 1}},
    {"three wide", 3, 2, 3, 2, 3, 2, {0, 0, 2, 3}, {0, 0, 2, 3}},
    {"inside, every alignment", 30, 6, 41, 7, 41, 7, {0, 1, 6, 30}, {1, 3, 7, 32}},
    {"clipped on every side", 30, 12, 20, 6, 20, 6, {1, 2, 12, 30}, {-2, -3, 9, 25}},
    {"source smaller than the rectangle", 9, 3, 20, 6, 20, 6, {0, 0, 6, 20}, {0, 2, 6, 20}},
    {"mask smaller than the destination", 20, 6, 20, 6, 15, 4, {0, 0, 6, 20}, {0, 0, 6, 20}},
    {"long row", 723, 2, 725, 3, 725, 3, {0, 0, 2, 723}, {1, 1, 3, 724}},
    {"outside", 10, 4, 10, 4, 10, 4, {0, 0, 4, 10}, {4, 0, 8, 10}},
};

const uint16_t kOpacities[] = {0, 1, 127, 128, 254, 255, 256, 300, 511, 65535};

std::string Describe(const Geometry& g, Alphas sourceKind, Alphas destinationKind, uint16_t opacity, bool masked,
                     int lightKind)
{
    return std::string(g.name) + " source " + std::to_string(int(sourceKind)) + " destination " +
           std::to_string(int(destinationKind)) + " opacity " + std::to_string(opacity) +
           (masked ? " masked" : "") + " light " + std::to_string(lightKind);
}

}  // namespace

TEST(CompositeLitMatchesReference, BlendPixelOverForEveryPairOfAlphas)
{
    ReferenceRandom r(7);
    for (uint32_t sa = 0; sa < 256; ++sa)
        for (uint32_t da = 0; da < 256; ++da)
            for (int k = 0; k < 6; ++k) {
                const uint32_t s = RandomPixel(r, sa);
                const uint32_t d = RandomPixel(r, da);
                uint32_t expected = d, actual = d;
                reference::BlendPixelOver(&expected, &s);
                BlendPixelOver(&actual, &s);
                ASSERT_EQ(actual, expected) << std::hex << s << " over " << d;
            }
}

// Every source alpha over every destination alpha through the row loop: column is the source
// alpha, row the destination alpha.
TEST(CompositeLitMatchesReference, EveryPairOfAlphasThroughTheRows)
{
    const Rect bounds = Frame(256, 256);
    for (uint32_t seed : {1u, 2u, 3u}) {
        ReferenceRandom r(seed);
        PixWorld source(&bounds), expected(&bounds), actual(&bounds);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                source.PixelRow(y)[x] = RandomPixel(r, uint32_t(x));
                expected.PixelRow(y)[x] = actual.PixelRow(y)[x] = RandomPixel(r, uint32_t(y));
            }
        for (uint16_t opacity : {uint16_t(255), uint16_t(256)}) {
            PixWorld e(&bounds), a(&bounds);
            expected.CopyInto(e);
            actual.CopyInto(a);
            reference::CompositeLit(source, &e, nullptr, bounds, bounds, opacity, nullptr);
            source.CompositeLit(&a, nullptr, bounds, bounds, opacity, nullptr);
            ASSERT_EQ(Pixels(a), Pixels(e)) << "seed " << seed << " opacity " << opacity;
        }
    }
}

TEST(CompositeLitMatchesReference, EveryOpacityMaskLightAndClip)
{
    uint32_t seed = 100;
    for (const Geometry& g : kGeometries)
        for (Alphas sourceKind : {Alphas::kMixed, Alphas::kOpaque})
            for (Alphas destinationKind : {Alphas::kOpaque, Alphas::kClear, Alphas::kMixed})
                for (uint16_t opacity : kOpacities)
                    for (bool masked : {false, true})
                        for (int lightKind = 0; lightKind < 4; ++lightKind) {
                            ++seed;
                            const Rect sourceBounds = Frame(g.sourceWidth, g.sourceHeight);
                            const Rect destinationBounds = Frame(g.destinationWidth, g.destinationHeight);
                            const Rect maskBounds = Frame(g.maskWidth, g.maskHeight);
                            PixWorld source(&sourceBounds), expected(&destinationBounds),
                                actual(&destinationBounds), mask(&maskBounds);
                            FillRandom(source, seed, sourceKind);
                            FillRandom(expected, seed * 3 + 1, destinationKind);
                            expected.CopyInto(actual);
                            FillRandom(mask, seed * 5 + 2, Alphas::kMixed);
                            // 0 none, 1 a light that does not shade, 2 colour only, 3 colour and alpha.
                            std::unique_ptr<ScrambleLight> light;
                            if (lightKind > 0)
                                light.reset(new ScrambleLight(lightKind > 1, lightKind == 3));
                            PixWorld* m = masked ? &mask : nullptr;
                            reference::CompositeLit(source, &expected, m, g.sourceRect, g.destinationRect, opacity,
                                                    light.get());
                            source.CompositeLit(&actual, m, g.sourceRect, g.destinationRect, opacity, light.get());
                            ASSERT_EQ(Pixels(actual), Pixels(expected))
                                << Describe(g, sourceKind, destinationKind, opacity, masked, lightKind);
                        }
}

// A source that is a view of the destination's own pixels, a few columns either way: each pixel
// is read as the one-pixel loop would read it, after the pixels left of it were written.
TEST(CompositeLitMatchesReference, SourceSharingTheDestinationPixels)
{
    const int width = 29, height = 3;
    ScrambleLight light(true, false);
    for (int shift : {-5, -4, -1, 0, 1, 3, 4, 7})
        for (bool masked : {false, true})
            for (bool lit : {false, true})
                for (uint16_t opacity : {uint16_t(255), uint16_t(200)}) {
                    std::vector<uint32_t> expectedPixels(size_t(width) * height), actualPixels(expectedPixels.size());
                    PixWorld expected(int16_t(width), height, expectedPixels.data(), 0);
                    PixWorld actual(int16_t(width), height, actualPixels.data(), 0);
                    FillRandom(expected, uint32_t(40 + shift), Alphas::kMixed);
                    expected.CopyInto(actual);
                    PixWorld expectedSource(expected), actualSource(actual);
                    const Rect rect{0, int16_t(shift < 0 ? -shift : 0), int16_t(height), int16_t(width - (shift > 0 ? shift : 0))};
                    const Rect from{0, int16_t(rect.left + shift), int16_t(height), int16_t(rect.right + shift)};
                    // The mask is the destination too.
                    reference::CompositeLit(expectedSource, &expected, masked ? &expected : nullptr, from, rect, opacity,
                                            lit ? &light : nullptr);
                    actualSource.CompositeLit(&actual, masked ? &actual : nullptr, from, rect, opacity, lit ? &light : nullptr);
                    ASSERT_EQ(actualPixels, expectedPixels) << "shift " << shift << " masked " << masked << " lit " << lit
                                                  << " opacity " << opacity;
                }
}
