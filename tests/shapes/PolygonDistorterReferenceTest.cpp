// The area-sampled distorter against a slow, plain copy of its drawing: one strip after another,
// each column's four source corners worked out on their own and averaged through the span sampler,
// over random turned quads, sources, masks, alpha modes and a light that writes its cell into the
// pixel.
#include "shapes/PolygonDistorter.h"
#include "imaging/BlendPixelOver.h"
#include "shapes/PolygonDistorterFootprints.h"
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

// Xorshift generator that the tests below seed with fixed values, so each run draws the same
// cases. The state must not be zero, since zero maps to itself for ever. Every draw moves the
// state on, so adding or removing one changes all the cases after it.
struct Random {
    uint32_t s;
    uint32_t Next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // Steps through the range in hundred-thousandths: with lo -10, hi 80 and a remainder of 50000
    // the result is -10 + 90 x 0.5 = 35.
    float Uniform(float lo, float hi) { return lo + (hi - lo) * float(Next() % 100000u) / 100000.0f; }
};

// Takes the generator by reference and moves it on by one draw per pixel, alpha included. Two
// worlds of one size get the same noise only when the state is set back between them.
void FillNoise(PixWorld& w, Random& random)
{
    for (int y = 0; y < w.Height(); ++y)
        for (int x = 0; x < w.Width(); ++x)
            w.PixelRow(y)[x] = random.Next();
}

// Comparing patterns instead of values tells -0 from 0 and lets a NaN equal itself, which == on
// floats would not.
uint32_t Bits(float x)
{
    uint32_t b;
    std::memcpy(&b, &x, 4);
    return b;
}

// Writes a hash of its cell into the colour, so a cell off by one bit shows.
class CellLight : public BaseLight {
public:
    // The distorter shades only when one of the light's flags is set, while the slow copy calls
    // any light it is given. Without this flag the two would part.
    CellLight() { effectFlags[kHasDiffuse] = 1; }
    void ShadeCell(uint32_t* pixel, float v, float dv, float h, float dh) const override
    {
        // Each value has its own odd multiplier, so swapping v with h, or a start with its span,
        // changes the hash. The products wrap modulo 2^32 by design.
        uint32_t x = Bits(v) * 0x9E3779B1u ^ Bits(dv) * 0x85EBCA77u ^ Bits(h) * 0xC2B2AE3Du ^ Bits(dh) * 0x27D4EB2Fu;
        // Brings high bits down, because only the low 24 bits reach the pixel. Alpha is left alone
        // since Put decides by it whether and how strongly to draw.
        x ^= x >> 15;
        *pixel = (*pixel & 0xFF000000u) | ((*pixel ^ x) & 0x00FFFFFFu);
    }
};

// One round's drawing settings, read by the slow copy and handed one by one to the distorter. Mask
// and light are borrowed and may be null, meaning none.
struct Options {
    int16_t opacity;
    // 0 makes the sample opaque, 1 takes its alpha as it is, 2 inverts the alpha, and 3 copies the
    // pixel without blending.
    int16_t alphaMode;
    int16_t alphaOnly;
    bool useFill;
    uint32_t fill;
    const PixWorld* mask;
    const BaseLight* light;
};

// The results are compared bit for bit, so the form of this expression matters: a * (1 - t) + b *
// t would round differently.
float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// How far x lies on the way from one column to the other, held to 0..1. It works in both
// directions: 3 from 2 to 6 gives 0.25, and 3 from 6 to 2 gives 0.75. An empty range gives 0, and
// so does NaN, because it fails the f > 0 test.
float Fraction(float x, float from, float to)
{
    const float range = to - from;
    if (range == 0)
        return 0;
    const float f = (x - from) / range;
    return f > 0 ? (f < 1 ? f : 1.0f) : 0.0f;
}

// One edge of a strip: the destination column where it meets the strip's top and bottom, and the
// source position at each of those two ends.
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
    // Left of where the left edge meets the top, the column side enters the strip through the edge
    // itself, so the point lies on that edge. With cTop 10, cBottom 6 and x 8 the fraction is (8 -
    // 10) / (6 - 10) = 0.5, halfway down.
    if (x < l.cTop) {
        f = Fraction(x, l.cTop, l.cBottom);
        *top = {Lerp(l.vTop, l.vBottom, f), Lerp(l.hTop, l.hBottom, f)};
    } else if (x > r.cTop) {
        f = Fraction(x, r.cTop, r.cBottom);
        *top = {Lerp(r.vTop, r.vBottom, f), Lerp(r.hTop, r.hBottom, f)};
    } else {
        // Between the edges the point lies on the strip's top line. A NaN x fails both
        // comparisons, lands here and takes the left edge's top through the fraction 0.
        f = Fraction(x, l.cTop, r.cTop);
        *top = {Lerp(l.vTop, r.vTop, f), Lerp(l.hTop, r.hTop, f)};
    }
    // The same choice for the bottom, with fractions measured upwards from the bottom end. For x
    // left of the whole edge, say 4 against 10 and 6, the top fraction is held at 1 and the bottom
    // one at 0, so both points become the edge's bottom end.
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

// A source footprint with starts and spans in 16.16 fixed point, as the span sampler takes them.
struct Box {
    int32_t hStart, hSpan, vStart, vSpan;
    float cell[4];  // v, dv, h, dh
};

// The corners' bounding box inside the source, widened towards a pixel, and its cell.
Box BoxOf(int sourceWidth, int sourceHeight, const Point c[4])
{
    const float width = float(sourceWidth);
    const float height = float(sourceHeight);
    float hMin = 0, hMax = 0, vMin = 0, vMax = 0;
    for (int i = 0; i < 4; ++i) {
        // Testing for >= 0 first turns NaN into 0 as well as negatives, so no NaN gets into the
        // minimum and maximum below.
        const float h = c[i].h >= 0 ? std::min(c[i].h, width) : 0.0f;
        const float v = c[i].v >= 0 ? std::min(c[i].v, height) : 0.0f;
        hMin = i == 0 ? h : std::min(hMin, h);
        hMax = i == 0 ? h : std::max(hMax, h);
        vMin = i == 0 ? v : std::min(vMin, v);
        vMax = i == 0 ? v : std::max(vMax, v);
    }
    int32_t hStart = FloatToFixed16(hMin);
    // The span is converted from the float difference, not taken between two converted ends. Those
    // can differ by a unit of rounding, and the test demands equal integers.
    int32_t hSpan = FloatToFixed16(hMax - hMin);
    int32_t vStart = FloatToFixed16(vMin);
    int32_t vSpan = FloatToFixed16(vMax - vMin);
    auto widen = [](int32_t& start, int32_t& span, int32_t size) {
        // Spans of a whole pixel or more stay as they are; narrower ones get half of what is
        // missing on each side where there is room.
        if (span >= 65536)
            return;
        // A span of 16384 starting at 131072 gives a pad of 24576: the start becomes 106496 and
        // the span 40960, then 65536 after the right side. An odd shortfall rounds down, so 65533
        // ends as 65535.
        const int32_t pad = (65536 - span) >> 1;
        // Too close to the source's first pixel the start stays put and this half is dropped, not
        // moved to the other side. Start 0 with span 16384 ends as span 40960.
        if (pad <= start) {
            start -= pad;
            span += pad;
        }
        // The sum is taken in 64 bits so it cannot overflow. The comparison is strict, so a pad
        // that would end exactly on the far side is not added.
        if (int64_t(start) + span + pad < size)
            span += pad;
    };
    widen(hStart, hSpan, sourceWidth << 16);
    widen(vStart, vSpan, sourceHeight << 16);
    // The cell keeps the limits from before the widening, so the light sees the true footprint
    // while the sampler reads the widened one.
    return {hStart, hSpan, vStart, vSpan, {vMin, vMax - vMin, hMin, hMax - hMin}};
}

// The area average of the corners' bounding box, widened towards a pixel, and its cell.
uint32_t Sample(const PixWorld& source, const PixRow& rows, const Point c[4], float cell[4])
{
    const Box b = BoxOf(source.Width(), source.Height(), c);
    uint32_t pixel = 0xFF000000u;
    if (b.hSpan != 0 && b.vSpan != 0)
        ResampleSpanFixed(&pixel, rows, b.hStart, b.hSpan, b.vStart, b.vSpan);
    std::copy(b.cell, b.cell + 4, cell);
    return pixel;
}

// Writes one sample by the distorter's rules, and the order counts: alpha mode, mask, alpha only,
// transparent pixels, fill, coverage, blend.
void Put(uint32_t* target, uint32_t pixel, int32_t coverage, uint32_t maskPixel, const Options& o)
{
    // Copy mode returns before mask, fill and coverage are looked at, so a column that is covered
    // only in part is still replaced whole.
    if (o.alphaMode == 3) {
        *target = pixel;
        return;
    }
    if (o.alphaMode == 2)
        pixel = (pixel & 0x00FFFFFFu) | ((255 - (pixel >> 24)) << 24);
    else if (o.alphaMode == 0)
        pixel |= 0xFF000000u;
    // The shift by 8 means that a full mask still weakens: (255 x 255) >> 8 = 254. Under a mask
    // the coverage is therefore never 255, and the unscaled paths below are not taken.
    if (o.mask != nullptr)
        coverage = (int32_t(maskPixel >> 24) * coverage) >> 8;
    if (o.alphaOnly != 0) {
        // Full coverage is set apart because (255 x 255) >> 8 would turn an alpha of 255 into 254.
        const uint32_t alpha = coverage == 255 ? pixel >> 24 : ((pixel >> 24) * uint32_t(coverage)) >> 8;
        *target = (*target & 0x00FFFFFFu) | ((alpha & 255u) << 24);
        return;
    }
    if ((pixel >> 24) == 0)
        return;
    // Only the fill's colour is used; the sample keeps its own alpha, so the source's shape still
    // shows.
    if (o.useFill)
        pixel = (pixel & 0xFF000000u) | (o.fill & 0x00FFFFFFu);
    // An alpha of 255 under coverage 127 becomes (255 x 127) >> 8 = 126.
    if (coverage != 255)
        pixel = (pixel & 0x00FFFFFFu) | ((((pixel >> 24) * uint32_t(coverage)) >> 8) << 24);
    BlendPixelOver(target, &pixel);
}

// Walks the destination quad strip by strip, turns each strip's two edge crossings into source
// positions, and samples, shades and writes every covered column by itself. It shares the strip
// walk, the column scan and the span sampler with the tested code, so it checks how the distorter
// puts them together.
void SlowDistort(const PixWorld& source, PixWorld& destination, const FloatPoint* from, const FloatPoint* to,
                 const Options& o)
{
    PolygonStripWalker walker(to, 4);
    if (!walker.IsValid())
        return;
    // If either of the first two edges is taller than ten source heights, nothing at all is drawn.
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
                // A crossing names the two corners of its edge by index. The same indices pick the
                // matching source corners, which ties corner i of one quad to corner i of the
                // other.
                const float a = vertical ? from[c.from].v : from[c.from].h;
                const float b = vertical ? from[c.to].v : from[c.to].h;
                // At the far end the corner itself is returned, since a + (b - a) x 1 can miss b
                // by rounding.
                return c.t >= 1.0f ? b : Lerp(a, b, c.t);
            };
            e[k] = {top[k].column,        bottom[k].column,        at(top[k], false),
                    at(bottom[k], false), at(top[k], true),        at(bottom[k], true)};
        }
        if (StripEdgesCoincide(e[0].cTop, e[0].cBottom, e[1].cTop, e[1].cBottom))
            return;
        const StripGeometry g = MakeStripGeometry(e[0].cTop, e[0].cBottom, e[1].cTop, e[1].cBottom);
        // The walker's first edge need not be the left one. The geometry tells which is, and the
        // source ends must be swapped along with the columns or the image would be mirrored.
        const Ends& l = g.aIsLeft ? e[0] : e[1];
        const Ends& r = g.aIsLeft ? e[1] : e[0];
        uint32_t* out = destination.PixelRow(row);
        const uint32_t* maskRow = o.mask != nullptr ? o.mask->PixelRow(row) : nullptr;
        CoverStripColumns(g, dv, 0, width, [&](int column, float area, float sideLeft, float sideRight, uint8_t sides) {
            // Columns whose coverage rounds down to 0 are left before sampling, so not even copy
            // mode writes them.
            const int32_t coverage = CoverageOf(o.opacity, area);
            if (coverage == 0)
                return;
            Point c[4];
            // The column that holds the edge takes the edge's two ends. Going through Side at the
            // edge's outermost column would give the same point twice and lose the height of the
            // footprint.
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
            // Shading comes before Put, so a fill colour replaces the light's colour, and alpha
            // and coverage act on the shaded pixel.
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
    // Corners sit a quarter turn apart and move by at most 0.6 either way, so neighbours stay at
    // least 1.57 - 1.2 = 0.37 radians apart. That keeps their order round the ellipse.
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
    // The round number fixes the row order, the alpha of the source and whether it has its own
    // quad; the remaining choices come from the generator.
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
        // Corners are (v, h) pairs from the top left by way of the top right, the order in which a
        // destination corner finds its source corner.
        FloatPoint from[4] = {{0, 0}, {0, float(sw)}, {float(sh), float(sw)}, {float(sh), 0}};
        if (round % 4 == 3) {
            // A source quad of its own, partly outside the source.
            for (auto& p : from)
                p = {random.Uniform(-5, float(sh) + 5), random.Uniform(-5, float(sw) + 5)};
        }
        Options o;
        // Half the rounds use full opacity, so the paths kept for coverage 255 are taken often.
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
        // The state is set back so both destinations start from the same noise; a pixel wrongly
        // touched or skipped by one drawing then shows.
        fill.s = uint32_t(round) * 7919u + 1u;
        FillNoise(actual, fill);
        SlowDistort(source, expected, from, to, o);
        // The constructor does the drawing, so the result can be compared straight after it.
        PolygonDistorter distorter(&host, &source, &actual, from, to, o.opacity, o.alphaMode, o.alphaOnly, o.useFill,
                                   o.fill, o.mask != nullptr ? &mask : nullptr, const_cast<BaseLight*>(o.light), 2);
        ASSERT_EQ(Pixels(expected), Pixels(actual)) << "round " << round;
    }
}

// Both forms of the run's first two steps (AVX2 where the processor has it, and SSE2) against the
// plain side points and boxes above, bit for bit, over random strips and corners: runs of every
// length in fours, sides left of, between and right of the edges, edges of no width, corners
// outside the source and NaN.
TEST(PolygonDistorterReference, RunSidesAndBoxesMatchThePlainOnesInBothForms)
{
    typedef PolygonDistorterFootprints Footprints;
    Random random{0x1B873593u};
    const int most = Footprints::kRun + 4;
    for (int round = 0; round < 2000; ++round) {
        const int count = 4 * (1 + int(random.Next() % 17u));
        // Edges are drawn independently, so the left one may lie right of the other or cross it.
        // Both forms must still choose branches as Side does.
        Ends l = {random.Uniform(-5, 40),  random.Uniform(-5, 40),   random.Uniform(-10, 100),
                  random.Uniform(-10, 100), random.Uniform(-10, 100), random.Uniform(-10, 100)};
        Ends r = {random.Uniform(-5, 40),  random.Uniform(-5, 40),   random.Uniform(-10, 100),
                  random.Uniform(-10, 100), random.Uniform(-10, 100), random.Uniform(-10, 100)};
        if (round % 5 == 0)
            l.cBottom = l.cTop;
        if (round % 5 == 1)
            r.cBottom = r.cTop;
        if (round % 7 == 0)
            r.cTop = l.cTop;
        float x[most];
        const float first = random.Uniform(-10, 20);
        // Either scattered positions or consecutive whole columns, as a real run has. The first
        // side is then set to a fractional column, like a strip that begins inside a pixel.
        for (int k = 0; k < count; ++k)
            x[k] = round % 3 == 0 ? random.Uniform(-10, 50) : std::floor(first) + float(k);
        x[0] = first;
        if (round % 11 == 0)
            x[count - 1] = NAN;
        // An Edge lists v before h, and the top pair before the bottom pair, unlike Ends, so the
        // fields are placed by hand.
        const Footprints::Edge left = {l.cTop, l.cBottom, l.vTop, l.hTop, l.vBottom, l.hBottom};
        const Footprints::Edge right = {r.cTop, r.cBottom, r.vTop, r.hTop, r.vBottom, r.hBottom};
        for (int form = 0; form < 2; ++form) {
            float v[2][most], h[2][most];
            if (form == 0)
                Footprints::SideSources(left, right, x, count, v[0], h[0], v[1], h[1]);
            else
                Footprints::SideSourcesSse2(left, right, x, count, v[0], h[0], v[1], h[1]);
            for (int k = 0; k < count; ++k) {
                Point top, bottom;
                Side(l, r, x[k], &top, &bottom);
                ASSERT_EQ(Bits(top.v), Bits(v[0][k])) << "round " << round << " form " << form << " side " << k;
                ASSERT_EQ(Bits(top.h), Bits(h[0][k])) << "round " << round << " form " << form << " side " << k;
                ASSERT_EQ(Bits(bottom.v), Bits(v[1][k])) << "round " << round << " form " << form << " side " << k;
                ASSERT_EQ(Bits(bottom.h), Bits(h[1][k])) << "round " << round << " form " << form << " side " << k;
            }
        }

        // Box arrays hold kRun entries while the side counts above go up to 68, so the number is
        // cut here.
        const int boxes = std::min(count, int(Footprints::kRun));
        const int sw = 1 + int(random.Next() % 120u);
        const int sh = 1 + int(random.Next() % 90u);
        // Rows 0 to 3 hold the v of the four corners and rows 4 to 7 their h.
        float corner[8][Footprints::kRun];
        for (int k = 0; k < boxes; ++k) {
            for (int i = 0; i < 8; ++i) {
                const float size = float(i < 4 ? sh : sw);
                const uint32_t kind = random.Next() % 8u;
                corner[i][k] = kind == 0 ? std::floor(random.Uniform(-2, size + 2)) : random.Uniform(-5, size + 5);
                // A corner almost on top of the one before gives spans below a pixel, which need
                // widening. The first corner of each group has none before it on its axis and is
                // left out.
                if (kind == 1 && i % 4 != 0)
                    corner[i][k] = corner[i - 1][k] + random.Uniform(0, 0.01f);
            }
            if (round % 13 == 0 && k == boxes / 2)
                corner[random.Next() % 8u][k] = NAN;
        }
        const Footprints::Corners corners = {{corner[0], corner[1], corner[2], corner[3]},
                                             {corner[4], corner[5], corner[6], corner[7]}};
        for (int form = 0; form < 2; ++form) {
            Footprints::Boxes actual;
            if (form == 0)
                Footprints::Footprints(corners, boxes, sw, sh, &actual);
            else
                Footprints::FootprintsSse2(corners, boxes, sw, sh, &actual);
            for (int k = 0; k < boxes; ++k) {
                Point c[4];
                for (int i = 0; i < 4; ++i)
                    c[i] = {corner[i][k], corner[4 + i][k]};
                const Box b = BoxOf(sw, sh, c);
                const int32_t got[4] = {actual.hStart[k], actual.hSpan[k], actual.vStart[k], actual.vSpan[k]};
                const int32_t want[4] = {b.hStart, b.hSpan, b.vStart, b.vSpan};
                const float gotCell[4] = {actual.v[k], actual.dv[k], actual.h[k], actual.dh[k]};
                for (int i = 0; i < 4; ++i) {
                    ASSERT_EQ(want[i], got[i]) << "round " << round << " form " << form << " box " << k << " " << i;
                    ASSERT_EQ(Bits(b.cell[i]), Bits(gotCell[i])) << "round " << round << " form " << form << " box "
                                                                << k << " cell " << i;
                }
            }
        }
    }
}

// The strip scan as it walked every column through StripColumnStep, kept verbatim.
template <class PutFn>
void SlowCoverStripColumns(const StripGeometry& g, float dv, int left, int right, PutFn&& put)
{
    if (g.lLo >= g.rHi || left >= right)
        return;
    const float xEnd = std::min(g.rHi, float(right));
    const float firstRight = std::min(std::ceil(g.lLo), g.rHi);
    const float w = firstRight - g.lLo;
    float hp;
    float area;
    // An edge that ends inside its first column covers a triangle and a full-height rest: with dv
    // 1, w 0.75 and lExt 0.5 the area is (1.5 - 0.5) x 0.5 = 0.5. Otherwise it covers a triangle:
    // w 0.5 and lExt 2 give hp 0.25 and area 0.0625. hp is the covered height at the column's
    // right side and is handed on.
    if (g.lExt < w || g.lExt == 0) {
        area = (2 * w - g.lExt) * dv * 0.5f;
        hp = dv;
    } else {
        hp = dv * w / g.lExt;
        area = hp * w * 0.5f;
    }
    if (w > 0 && float(left) <= g.lLo && g.lLo < float(right))
        put(int(std::floor(g.lLo)), area, g.lLo, firstRight, uint8_t(kSideAtLeftEdge));
    const float firstWhole = std::ceil(g.lLo);
    const float stop = std::floor(xEnd);
    if (firstWhole > float(right))
        return;
    int x;
    if (firstWhole >= float(left)) {
        x = int(firstWhole);
    } else {
        x = left;
        // When the strip begins left of the destination, only the column just before it is
        // stepped, to get the height at its right side. The area of that column is thrown away.
        if (float(x - 1) >= firstWhole) {
            float unused;
            hp = StripColumnStep(g, dv, x - 1, hp, &unused);
        }
    }
    const int xStop = stop > float(x) ? int(stop) : x;
    for (; x < xStop; ++x) {
        hp = StripColumnStep(g, dv, x, hp, &area);
        put(x, area, float(x), float(x + 1), uint8_t(0));
    }
    // If the destination cuts the strip, x has reached the right limit and this width is 0, so no
    // column is flagged as holding the right edge.
    const float lastWidth = xEnd - float(x);
    if (lastWidth > 0 && x >= left && x < right) {
        if (g.rExt < lastWidth)
            area = (2 * lastWidth - g.rExt) * dv * 0.5f;
        else
            area = hp * lastWidth * 0.5f;
        put(x, area, float(x), xEnd, uint8_t(kSideAtRightEdge));
    }
}

// The scan that hands the columns between the edges over in one call gives every column the
// same area, sides and flags as the column-by-column walk: strips with edges leaning either way,
// upright, overlapping or crossing whole columns, and destinations cutting them.
TEST(PolygonDistorterReference, StripColumnsBetweenTheEdgesMatchTheColumnByColumnScan)
{
    Random random{0x68E31DA4u};
    auto column = [&]() {
        const uint32_t kind = random.Next() % 4u;
        const float c = random.Uniform(-20, 70);
        return kind == 0 ? std::floor(c) : c;
    };
    // Floats are stored as bit patterns, so equality here means the same bits and not merely close
    // values.
    struct Put {
        int column;
        uint32_t area, sideLeft, sideRight;
        uint8_t sides;
        bool operator==(const Put& o) const
        {
            return column == o.column && area == o.area && sideLeft == o.sideLeft && sideRight == o.sideRight &&
                   sides == o.sides;
        }
    };
    int whole = 0;
    for (int round = 0; round < 20000; ++round) {
        // Two edges, each as its top and bottom column in turn. Making a pair equal gives an
        // upright edge, whose extent is 0.
        float c[4] = {column(), column(), column(), column()};
        if (round % 6 == 0)
            c[1] = c[0];
        if (round % 9 == 0)
            c[3] = c[2];
        const StripGeometry g = MakeStripGeometry(c[0], c[1], c[2], c[3]);
        const float dv = round % 2 == 0 ? 1.0f : random.Uniform(0.01f, 1.0f);
        const int left = round % 3 == 0 ? 0 : int(random.Next() % 40u);
        const int right = round % 3 == 0 ? 50 : left + int(random.Next() % 40u);
        std::vector<Put> expected, actual;
        SlowCoverStripColumns(g, dv, left, right, [&](int x, float area, float sl, float sr, uint8_t sides) {
            expected.push_back({x, Bits(area), Bits(sl), Bits(sr), sides});
        });
        // The run form reports edge columns one at a time and the columns between as a range
        // without its end, with one area for all. The second callback spreads the range out again
        // so both lists have the same shape.
        CoverStripColumnRuns(
            g, dv, left, right,
            [&](int x, float area, float sl, float sr, uint8_t sides) {
                actual.push_back({x, Bits(area), Bits(sl), Bits(sr), sides});
            },
            [&](int first, int end, float area) {
                // A run must hold at least one column; an empty call would add nothing to the list
                // and go unnoticed.
                ASSERT_LT(first, end);
                whole += end - first;
                for (int x = first; x < end; ++x)
                    actual.push_back({x, Bits(area), Bits(float(x)), Bits(float(x + 1)), uint8_t(0)});
            });
        ASSERT_TRUE(expected == actual) << "round " << round << " columns " << c[0] << " " << c[1] << " " << c[2]
                                        << " " << c[3] << " dv " << dv << " in " << left << ".." << right;
    }
    EXPECT_GT(whole, 20000);  // the columns between the edges did go through the one call
}

}  // namespace
