// The area-sampled distorter against a slow, plain copy of its drawing: one strip after another,
// each column's four source corners worked out on their own and averaged through the span sampler,
// over random turned quads, sources, masks, alpha modes and a light that writes its cell into the
// pixel.
#include "shapes/PolygonDistorter.h"
#include "imaging/BlendPixelOver.h"
#include "imaging/PixWorld.h"
#include "shapes/BaseLight.h"
#include "shapes/PixRow.h"
#include "shapes/PolygonStripScan.h"
#include "tests/support/PixWorldHelpers.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using pixworld_test::Pixels;

struct Random {
    uint32_t s;
    uint32_t Next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    float Uniform(float lo, float hi) { return lo + (hi - lo) * float(Next() % 100000u) / 100000.0f; }
};

void FillNoise(PixWorld& w, Random& random)
{
    for (int y = 0; y < w.Height(); ++y)
        for (int x = 0; x < w.Width(); ++x)
            w.PixelRow(y)[x] = random.Next();
}

uint32_t Bits(float x)
{
    uint32_t b;
    std::memcpy(&b, &x, 4);
    return b;
}

// Writes a hash of its cell into the colour, so a cell off by one bit shows.
class CellLight : public BaseLight {
public:
    CellLight() { effectFlags[kHasDiffuse] = 1; }
    void ShadeCell(uint32_t* pixel, float v, float dv, float h, float dh) const override
    {
        uint32_t x = Bits(v) * 0x9E3779B1u ^ Bits(dv) * 0x85EBCA77u ^ Bits(h) * 0xC2B2AE3Du ^ Bits(dh) * 0x27D4EB2Fu;
        x ^= x >> 15;
        *pixel = (*pixel & 0xFF000000u) | ((*pixel ^ x) & 0x00FFFFFFu);
    }
};

struct Options {
    int16_t opacity;
    int16_t alphaMode;
    int16_t alphaOnly;
    bool useFill;
    uint32_t fill;
    const PixWorld* mask;
    const BaseLight* light;
};

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

float Fraction(float x, float from, float to)
{
    const float range = to - from;
    if (range == 0)
        return 0;
    const float f = (x - from) / range;
    return f > 0 ? (f < 1 ? f : 1.0f) : 0.0f;
}

struct Ends {
    float cTop, cBottom, hTop, hBottom, vTop, vBottom;
};

struct Point {
    float v, h;
};

// Source points where the column side x meets the strip's top and bottom.
void Side(const Ends& l, const Ends& r, float x, Point* top, Point* bottom)
{
    float f;
    if (x < l.cTop) {
        f = Fraction(x, l.cTop, l.cBottom);
        *top = {Lerp(l.vTop, l.vBottom, f), Lerp(l.hTop, l.hBottom, f)};
    } else if (x > r.cTop) {
        f = Fraction(x, r.cTop, r.cBottom);
        *top = {Lerp(r.vTop, r.vBottom, f), Lerp(r.hTop, r.hBottom, f)};
    } else {
        f = Fraction(x, l.cTop, r.cTop);
        *top = {Lerp(l.vTop, r.vTop, f), Lerp(l.hTop, r.hTop, f)};
    }
    if (x < l.cBottom) {
        f = Fraction(x, l.cBottom, l.cTop);
        *bottom = {Lerp(l.vBottom, l.vTop, f), Lerp(l.hBottom, l.hTop, f)};
    } else if (x > r.cBottom) {
        f = Fraction(x, r.cBottom, r.cTop);
        *bottom = {Lerp(r.vBottom, r.vTop, f), Lerp(r.hBottom, r.hTop, f)};
    } else {
        f = Fraction(x, l.cBottom, r.cBottom);
        *bottom = {Lerp(l.vBottom, r.vBottom, f), Lerp(l.hBottom, r.hBottom, f)};
    }
}

// The area average of the corners' bounding box, widened towards a pixel, and its cell.
uint32_t Sample(const PixWorld& source, const PixRow& rows, const Point c[4], float cell[4])
{
    const float width = float(source.Width());
    const float height = float(source.Height());
    float hMin = 0, hMax = 0, vMin = 0, vMax = 0;
    for (int i = 0; i < 4; ++i) {
        const float h = c[i].h >= 0 ? std::min(c[i].h, width) : 0.0f;
        const float v = c[i].v >= 0 ? std::min(c[i].v, height) : 0.0f;
        hMin = i == 0 ? h : std::min(hMin, h);
        hMax = i == 0 ? h : std::max(hMax, h);
        vMin = i == 0 ? v : std::min(vMin, v);
        vMax = i == 0 ? v : std::max(vMax, v);
    }
    int32_t hStart = FloatToFixed16(hMin);
    int32_t hSpan = FloatToFixed16(hMax - hMin);
    int32_t vStart = FloatToFixed16(vMin);
    int32_t vSpan = FloatToFixed16(vMax - vMin);
    auto widen = [](int32_t& start, int32_t& span, int32_t size) {
        if (span >= 65536)
            return;
        const int32_t pad = (65536 - span) >> 1;
        if (pad <= start) {
            start -= pad;
            span += pad;
        }
        if (int64_t(start) + span + pad < size)
            span += pad;
    };
    widen(hStart, hSpan, source.Width() << 16);
    widen(vStart, vSpan, source.Height() << 16);
    uint32_t pixel = 0xFF000000u;
    if (hSpan != 0 && vSpan != 0)
        ResampleSpanFixed(&pixel, rows, hStart, hSpan, vStart, vSpan);
    cell[0] = vMin;
    cell[1] = vMax - vMin;
    cell[2] = hMin;
    cell[3] = hMax - hMin;
    return pixel;
}

void Put(uint32_t* target, uint32_t pixel, int32_t coverage, uint32_t maskPixel, const Options& o)
{
    if (o.alphaMode == 3) {
        *target = pixel;
        return;
    }
    if (o.alphaMode == 2)
        pixel = (pixel & 0x00FFFFFFu) | ((255 - (pixel >> 24)) << 24);
    else if (o.alphaMode == 0)
        pixel |= 0xFF000000u;
    if (o.mask != nullptr)
        coverage = (int32_t(maskPixel >> 24) * coverage) >> 8;
    if (o.alphaOnly != 0) {
        const uint32_t alpha = coverage == 255 ? pixel >> 24 : ((pixel >> 24) * uint32_t(coverage)) >> 8;
        *target = (*target & 0x00FFFFFFu) | ((alpha & 255u) << 24);
        return;
    }
    if ((pixel >> 24) == 0)
        return;
    if (o.useFill)
        pixel = (pixel & 0xFF000000u) | (o.fill & 0x00FFFFFFu);
    if (coverage != 255)
        pixel = (pixel & 0x00FFFFFFu) | ((((pixel >> 24) * uint32_t(coverage)) >> 8) << 24);
    BlendPixelOver(target, &pixel);
}

void SlowDistort(const PixWorld& source, PixWorld& destination, const FloatPoint* from, const FloatPoint* to,
                 const Options& o)
{
    PolygonStripWalker walker(to, 4);
    if (!walker.IsValid())
        return;
    const float tallest = 10.0f * float(source.Height());
    if (walker.FirstEdgeHeight(0) > tallest || walker.FirstEdgeHeight(1) > tallest)
        return;
    PixRow rows;
    GetPixRowAddress(source, &rows, 0);
    const int width = destination.Width();
    walker.Walk(0, destination.Height(), [&](int row, float dv, const EdgeCrossing* top, const EdgeCrossing* bottom) {
        Ends e[2];
        for (int k = 0; k < 2; ++k) {
            auto at = [&](const EdgeCrossing& c, bool vertical) {
                const float a = vertical ? from[c.from].v : from[c.from].h;
                const float b = vertical ? from[c.to].v : from[c.to].h;
                return c.t >= 1.0f ? b : Lerp(a, b, c.t);
            };
            e[k] = {top[k].column,        bottom[k].column,        at(top[k], false),
                    at(bottom[k], false), at(top[k], true),        at(bottom[k], true)};
        }
        if (StripEdgesCoincide(e[0].cTop, e[0].cBottom, e[1].cTop, e[1].cBottom))
            return;
        const StripGeometry g = MakeStripGeometry(e[0].cTop, e[0].cBottom, e[1].cTop, e[1].cBottom);
        const Ends& l = g.aIsLeft ? e[0] : e[1];
        const Ends& r = g.aIsLeft ? e[1] : e[0];
        uint32_t* out = destination.PixelRow(row);
        const uint32_t* maskRow = o.mask != nullptr ? o.mask->PixelRow(row) : nullptr;
        CoverStripColumns(g, dv, 0, width, [&](int column, float area, float sideLeft, float sideRight, uint8_t sides) {
            const int32_t coverage = CoverageOf(o.opacity, area);
            if (coverage == 0)
                return;
            Point c[4];
            if (sides & kSideAtLeftEdge) {
                c[0] = {l.vTop, l.hTop};
                c[1] = {l.vBottom, l.hBottom};
            } else {
                Side(l, r, sideLeft, &c[0], &c[1]);
            }
            if (sides & kSideAtRightEdge) {
                c[2] = {r.vTop, r.hTop};
                c[3] = {r.vBottom, r.hBottom};
            } else {
                Side(l, r, sideRight, &c[2], &c[3]);
            }
            float cell[4];
            uint32_t pixel = Sample(source, rows, c, cell);
            if (o.light != nullptr)
                o.light->ShadeCell(&pixel, cell[0], cell[1], cell[2], cell[3]);
            Put(out + column, pixel, coverage, maskRow != nullptr ? maskRow[column] : 0u, o);
        });
    });
}

// A convex quad: four points in turn around an ellipse, either way round.
void RandomQuad(Random& random, FloatPoint* q, float cv, float ch, float rv, float rh)
{
    const float turn = random.Uniform(0, 6.2831853f);
    const bool clockwise = (random.Next() & 1) != 0;
    float angles[4];
    for (int i = 0; i < 4; ++i)
        angles[i] = turn + 1.5707963f * float(i) + random.Uniform(-0.6f, 0.6f);
    for (int i = 0; i < 4; ++i) {
        const float a = clockwise ? angles[i] : -angles[i];
        q[i] = {cv + rv * std::sin(a), ch + rh * std::cos(a)};
    }
}

TEST(PolygonDistorterReference, AreaSamplingMatchesTheSlowCopyOverRandomQuads)
{
    Random random{0x2545F491u};
    TestHost host;
    const int width = 90, height = 70;
    const Rect maskFrame = pixworld_test::Frame(width, height);
    PixWorld mask(&maskFrame);
    FillNoise(mask, random);
    CellLight light;
    for (int round = 0; round < 400; ++round) {
        const int sw = 3 + int(random.Next() % 120u);
        const int sh = 3 + int(random.Next() % 90u);
        const Rect sourceFrame = pixworld_test::Frame(sw, sh, (round & 1) != 0);
        PixWorld source(&sourceFrame);
        FillNoise(source, random);
        if (round % 5 == 0) {
            // Opaque, or fully transparent in places.
            for (int y = 0; y < sh; ++y)
                for (int x = 0; x < sw; ++x)
                    source.PixelRow(y)[x] = round % 10 == 0 ? source.PixelRow(y)[x] | 0xFF000000u
                                                            : source.PixelRow(y)[x] & 0x03FFFFFFu;
        }
        // Shrunk, about the same, or enlarged; sometimes reaching past the destination.
        const float scales[3] = {0.1f, 0.8f, 4.0f};
        const float scale = scales[random.Next() % 3u] * random.Uniform(0.5f, 1.5f);
        FloatPoint to[4];
        RandomQuad(random, to, random.Uniform(-10, 80), random.Uniform(-10, 100), std::min(0.5f * sh * scale, 60.0f),
                   std::min(0.5f * sw * scale, 70.0f));
        FloatPoint from[4] = {{0, 0}, {0, float(sw)}, {float(sh), float(sw)}, {float(sh), 0}};
        if (round % 4 == 3) {
            // A source quad of its own, partly outside the source.
            for (auto& p : from)
                p = {random.Uniform(-5, float(sh) + 5), random.Uniform(-5, float(sw) + 5)};
        }
        Options o;
        o.opacity = (random.Next() & 1) ? 255 : int16_t(random.Next() % 256u);
        o.alphaMode = int16_t(random.Next() % 4u);
        o.alphaOnly = int16_t(random.Next() % 5u == 0);
        o.useFill = random.Next() % 4u == 0;
        o.fill = random.Next();
        o.mask = random.Next() % 3u == 0 ? &mask : nullptr;
        o.light = random.Next() % 2u == 0 ? &light : nullptr;

        const Rect frame = pixworld_test::Frame(width, height);
        PixWorld expected(&frame);
        Random fill{uint32_t(round) * 7919u + 1u};
        FillNoise(expected, fill);
        PixWorld actual(&frame);
        fill.s = uint32_t(round) * 7919u + 1u;
        FillNoise(actual, fill);
        SlowDistort(source, expected, from, to, o);
        PolygonDistorter distorter(&host, &source, &actual, from, to, o.opacity, o.alphaMode, o.alphaOnly, o.useFill,
                                   o.fill, o.mask != nullptr ? &mask : nullptr, const_cast<BaseLight*>(o.light), 2);
        ASSERT_EQ(Pixels(expected), Pixels(actual)) << "round " << round;
    }
}

}  // namespace
