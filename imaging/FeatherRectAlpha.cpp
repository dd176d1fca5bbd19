/*
 * Writes a soft-edged rectangle into a world's alpha, either as straight ramps or as nested
 * one-pixel rings. FeatherRectAlpha turns the softness fractions into pixels, derives an inner
 * rectangle whose opposite sides cannot cross, and draws straight ramps when only one axis is
 * soft. Otherwise it steps a ring outward from the inner rectangle, lowering the value each time,
 * and hands each ring to the square or rounded drawer. Both drawers share DrawRingSides for the
 * straight parts, and the rounded one adds arcs from BuildCornerArcs. The writes made here touch
 * only the fourth byte of a pixel, and later rings overwrite earlier ones unless multiplying, so
 * the ring order matters.
 */
#include "imaging/FeatherRectAlpha.h"

#include "imaging/HostCalls.h"
#include "imaging/RowPointer.h"
#include <algorithm>
#include <cmath>

namespace {

inline void Put(uint8_t& alpha, uint8_t u, bool multiply)
{
    // The shift divides by 256, so 200 scaled by 128 becomes 100. Scaling starts from whatever the
    // byte holds now, so a second call on the same pixel scales it again.
    alpha = multiply ? uint8_t((alpha * u) >> 8) : u;
}

// Alpha of pixels x0..x1-1 of row y; the caller keeps the span inside the world.
void AlphaRow(PixWorld& world, int y, int x0, int x1, uint8_t u, bool multiply)
{
    RowPointer rp;
    rp.SetWorldRow(world, y);
    // Pixels are four bytes with alpha last, hence the offset of 3 and the step of 4.
    uint8_t* a = rp.Row() + 4 * x0 + 3;
    if (multiply) {
        for (int x = x0; x < x1; ++x, a += 4)
            *a = uint8_t((*a * u) >> 8);
    } else {
        for (int x = x0; x < x1; ++x, a += 4)
            *a = u;
    }
}

// Does no clipping: x must be a column of the world and y0..y1-1 rows of it. The row address is
// looked up afresh for each y, so no row spacing is assumed.
void AlphaColumn(PixWorld& world, int x, int y0, int y1, uint8_t u, bool multiply)
{
    RowPointer rp;
    for (int y = y0; y < y1; ++y) {
        rp.SetWorldRow(world, y);
        Put(rp.Row()[4 * x + 3], u, multiply);
    }
}

// The four sides of a ring over the given spans. The spans may reach the world's last column
// and row, so a crop touching the right or bottom edge keeps its ramp there too.
void DrawRingSides(PixWorld& world, bool multiply, const Rect& outer, const Rect& ring, int x0, int x1,
                   int y0, int y1, uint8_t u)
{
    const int width = world.Width(), height = world.Height();
    // The clamps need a world of at least one column and row, which both ring drawers check before
    // calling. A span left with its end at or before its start draws nothing.
    x0 = std::min(std::max(x0, 0), width - 1);
    x1 = std::min(x1, width);
    y0 = std::min(std::max(y0, 0), height - 1);
    y1 = std::min(y1, height);
    // A ring's top and left may equal outer's, but its bottom and right must stay below, as those
    // edges are exclusive. A ring that has passed outer on one side is dropped there while its
    // other sides go on drawing.
    if (outer.top <= ring.top && ring.top >= 0 && ring.top < height)
        AlphaRow(world, ring.top, x0, x1, u, multiply);
    if (ring.bottom < outer.bottom && ring.bottom >= 0 && ring.bottom < height)
        AlphaRow(world, ring.bottom, x0, x1, u, multiply);
    if (outer.left <= ring.left && ring.left >= 0 && ring.left < width)
        AlphaColumn(world, ring.left, y0, y1, u, multiply);
    if (ring.right < outer.right && ring.right >= 0 && ring.right < width)
        AlphaColumn(world, ring.right, y0, y1, u, multiply);
}

inline int Floor(float s) { return int(std::floor(s)); }
inline int Ceil(float s) { return int(std::ceil(s)); }

// Insets are rounded down to whole pixels: a right softness of 2.7 moves the right edge in by 2.
Rect InnerRect(const Rect& outer, float sL, float sT, float sR, float sB)
{
    return Rect{int16_t(outer.top + Floor(sT)), int16_t(outer.left + Floor(sL)),
                int16_t(outer.bottom - Floor(sB)), int16_t(outer.right - Floor(sR))};
}

} // namespace

void FeatherRingSquare(PixWorld& world, bool multiply, bool invert, const Rect& outer,
                       const Rect& ring, uint8_t value)
{
    if (!world.HasPixels() || world.Width() <= 0 || world.Height() <= 0)
        return;
    const uint8_t u = invert ? uint8_t(255 - value) : value;
    // ring.right and ring.bottom name the column and row that get drawn, so the exclusive span
    // ends are one further, which closes the square corners.
    DrawRingSides(world, multiply, outer, ring, std::max(outer.left, ring.left),
                  std::min<int>(outer.right, ring.right + 1), std::max(outer.top, ring.top),
                  std::min<int>(outer.bottom, ring.bottom + 1), u);
}

// Draws one step of the rounded matte: arcs of the given radius at the corners, then the straight
// sides. For a ramp of n = 4 without invert, step k = 1 gives the straight part, three pixels out,
// 63 and the arc of radius 1 gets 192. That is within rounding of the 191 the straight part one
// pixel out received at k = 3.
void FeatherRingRounded(PixWorld& world, Host* host, bool multiply, bool invert, const Rect& outer,
                        const Rect& ring, uint8_t value, int32_t radius, const Point corners[4])
{
    if (!world.HasPixels() || world.Width() <= 0 || world.Height() <= 0)
        return;
    const int width = world.Width(), height = world.Height();
    if (radius > 0) {
        std::vector<Point> arcs;
        BuildCornerArcs(radius, corners, GetHostCalls().isFieldRendering(host), arcs);
        // The arcs carry the radius k, the straight parts the distance n - k: opposite values.
        const uint8_t a = invert ? value : uint8_t(255 - value);
        // Arc points are clipped to outer and the world together, since a large radius can reach
        // past either.
        const int left = std::max<int>(outer.left, 0), right = std::min<int>(outer.right, width);
        const int top = std::max<int>(outer.top, 0), bottom = std::min<int>(outer.bottom, height);
        RowPointer rp;
        for (const Point& p : arcs) {
            if (p.h < left || p.h >= right || p.v < top || p.v >= bottom)
                continue;
            rp.SetWorldRow(world, p.v);
            uint8_t* alpha = rp.Row() + 3;
            // The arc is widened by a pixel on each side to cover gaps between arcs of successive
            // radii. The caller goes from the largest radius down, so when not multiplying, the
            // next smaller arc replaces the overlap. Each neighbour needs its own bounds test, as
            // only the centre pixel has been checked.
            Put(alpha[4 * p.h], a, multiply);
            if (p.h > left)
                Put(alpha[4 * (p.h - 1)], a, multiply);
            if (p.h < right - 1)
                Put(alpha[4 * (p.h + 1)], a, multiply);
        }
    }
    const uint8_t u = invert ? uint8_t(255 - value) : value;
    // The straight parts span only the inner rectangle's width and height; the regions diagonal to
    // its corners are left to the arcs.
    DrawRingSides(world, multiply, outer, ring, std::max({outer.left, ring.left, corners[0].h}),
                  std::min({outer.right, ring.right, corners[1].h}),
                  std::max({outer.top, ring.top, corners[0].v}),
                  std::min({outer.bottom, ring.bottom, corners[2].v}), u);
}

int32_t BuildCornerArcs(int32_t radius, const Point corners[4], bool field, std::vector<Point>& out)
{
    out.clear();
    if (radius < 1)
        return 0;
    // First octant, from straight below the centre towards the diagonal.
    std::vector<Point> octant;
    octant.reserve(size_t(radius) + 1);
    // d is the midpoint method's running error in integers: negative keeps y, otherwise y steps in
    // by one. Radius 3 gives the (v, h) offsets (3, 0), (3, 1) and, from the test after the loop,
    // (2, 2).
    int x = 0, y = radius, d = 3 - 2 * radius;
    while (x < y) {
        octant.push_back(Point{int16_t(y), int16_t(x)});
        if (d < 0) {
            d += 4 * x + 6;
        } else {
            d += 4 * (x - y) + 10;
            --y;
        }
        ++x;
    }
    if (x == y)
        octant.push_back(Point{int16_t(y), int16_t(x)});
    const size_t m = octant.size();
    out.resize(8 * m);
    for (size_t i = 0; i < m; ++i) {
        const int16_t py = octant[i].v, px = octant[i].h;
        // Mirrors of the octant, stored as eight runs of m points. Each consecutive pair of runs
        // forms one quarter circle, and the centre lookup below relies on that order.
        const Point block[8] = {{py, px},
                                {px, py},
                                {int16_t(-px), py},
                                {int16_t(-py), px},
                                {int16_t(-py), int16_t(-px)},
                                {int16_t(-px), int16_t(-py)},
                                {px, int16_t(-py)},
                                {py, int16_t(-px)}};
        for (size_t b = 0; b < 8; ++b)
            out[b * m + i] = block[b];
    }
    // Centres by quarter: bottom-right, top-right, top-left, bottom-left, one pixel inside.
    const Point centres[4] = {{int16_t(corners[2].v - 1), int16_t(corners[2].h - 1)},
                              {int16_t(corners[1].v + 1), int16_t(corners[1].h - 1)},
                              {int16_t(corners[0].v + 1), int16_t(corners[0].h + 1)},
                              {int16_t(corners[3].v - 1), int16_t(corners[3].h + 1)}};
    const size_t quarter = 2 * m;
    for (size_t i = 0; i < out.size(); ++i) {
        const Point& c = centres[i / quarter];
        Point& p = out[i];
        p.h = int16_t(p.h + c.h);
        // Only the offset is halved, before the centre is added. Division truncates toward zero,
        // so 3 and -3 become 1 and -1 and the arcs stay symmetric.
        const int v = field ? p.v / 2 : p.v;
        p.v = int16_t(v + c.v);
    }
    return int32_t(out.size());
}

void FeatherRectAlpha(PixWorld& world, Host* host, Rect outer, int16_t cornerStyle, bool multiply,
                      bool invert, float left, float top, float right, float bottom)
{
    if (!world.HasPixels())
        return;
    const int height = world.Height(), width = world.Width();
    const bool field = GetHostCalls().isFieldRendering(host);
    const int frameHeight = field ? 2 * height : height;

    // In a field render of height 240, a softness of 0.125 gives 60 columns at the sides but 30
    // rows at top and bottom. This matches the ring loop, where top and bottom move on every
    // second step. The cap keeps each inset within outer.
    float sL = std::min(left * float(frameHeight), float(outer.right - outer.left));
    float sR = std::min(right * float(frameHeight), float(outer.right - outer.left));
    float sT = std::min(top * float(height), float(outer.bottom - outer.top));
    float sB = std::min(bottom * float(height), float(outer.bottom - outer.top));

    // Opposite sides may not cross: each keeps at most the way to the middle.
    Rect inner = InnerRect(outer, sL, sT, sR, sB);
    // The middle is that of the inner rectangle, so unequal sides keep unequal shares. With outer
    // 0 to 100, left 80 and right 60, the inner edges cross at 80 and 40, the middle is 60, and
    // the sides become 60 and 40. Sides that do not cross are unchanged.
    const int midX = (inner.left + inner.right) / 2;
    const int midY = (inner.top + inner.bottom) / 2;
    sL = std::min(sL, float(midX - outer.left));
    sR = std::min(sR, float(outer.right - midX));
    sT = std::min(sT, float(midY - outer.top));
    sB = std::min(sB, float(outer.bottom - midY));
    inner = InnerRect(outer, sL, sT, sR, sB);

    // Must come before the ramps, so that their writes are the last on the pixels they cover.
    if (!multiply)
        world.MaskAlphaToRect(inner, false, invert);

    // A side softened alone, or with only its opposite side, is a straight ramp; no rings.
    const int rowTop = std::max<int>(outer.top, 0), rowBottom = std::min<int>(outer.bottom, height);
    const int colLeft = std::max<int>(outer.left, 0), colRight = std::min<int>(outer.right, width);
    auto ramp = [invert](int k, int n) {
        const int val = (k * 255) / n;
        return uint8_t(invert ? 255 - val : val);
    };
    // With n = 4 the columns from outer.left inward get 0, 63, 127 and 191 before any inversion. A
    // softness below one pixel gives n = 0, so the loop never runs and ramp never divides by zero.
    if (sL > 0 && sT == 0 && sB == 0) {
        const int n = Floor(sL);
        for (int k = n - 1; k >= 0; --k) {
            const int x = outer.left + k;
            if (x >= 0 && x < width)
                AlphaColumn(world, x, rowTop, rowBottom, ramp(k, n), multiply);
        }
        // Zero marks the side as drawn, which keeps it out of the maximum that sets the ring
        // count.
        sL = 0;
    }
    if (sR > 0 && sT == 0 && sB == 0) {
        // k counts back from the exclusive right edge, so n = 4 gives 255, 191, 127 and 63, ending
        // on the last column inside outer. Rounding up means even a fraction of a pixel yields one
        // column.
        const int n = Ceil(sR);
        for (int k = n; k >= 1; --k) {
            const int x = outer.right - k;
            if (x >= 0 && x < width)
                AlphaColumn(world, x, rowTop, rowBottom, ramp(k, n), multiply);
        }
        sR = 0;
    }
    if (sT > 0 && sL == 0 && sR == 0) {
        const int n = Floor(sT);
        for (int k = n - 1; k >= 0; --k) {
            const int y = outer.top + k;
            if (y >= 0 && y < height && colLeft < colRight)
                AlphaRow(world, y, colLeft, colRight, ramp(k, n), multiply);
        }
        sT = 0;
    }
    if (sB > 0 && sL == 0 && sR == 0) {
        const int n = Ceil(sB);
        for (int k = n; k >= 1; --k) {
            const int y = outer.bottom - k;
            if (y >= 0 && y < height && colLeft < colRight)
                AlphaRow(world, y, colLeft, colRight, ramp(k, n), multiply);
        }
        sB = 0;
    }

    // The softest side sets the number of steps for all four. The return below also protects the
    // division by n in the loop.
    const int n = Floor(std::max({sL, sT, sR, sB}));
    if (n <= 0)
        return;
    const Point corners[4] = {{inner.top, inner.left},
                              {inner.top, inner.right},
                              {inner.bottom, inner.right},
                              {inner.bottom, inner.left}};
    Rect ring = inner;
    // The first ring sits on the inner rectangle with 255 and the last has 0. A side with less
    // softness sees only the first steps: with n = 10 and a top softness of 4 outside field
    // renders, the top rows run from 255 down to 153 at k = 6, and later rings lie above outer.
    for (int k = n; k >= 0; --k) {
        const uint8_t val = uint8_t((k * 255) / n);
        if (cornerStyle == 0)
            FeatherRingRounded(world, host, multiply, invert, outer, ring, val, k, corners);
        else
            FeatherRingSquare(world, multiply, invert, outer, ring, val);
        --ring.left;
        ++ring.right;
        // Field rows are twice as tall: top and bottom move out every other ring.
        if (!(field && (k & 1) == 0)) {
            --ring.top;
            ++ring.bottom;
        }
    }
}
