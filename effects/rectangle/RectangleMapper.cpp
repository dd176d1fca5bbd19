/*
 * Maps destination pixels back to source positions for an image drawn into a four-cornered shape.
 * The constructor classifies the quad, finds the source area that one destination pixel covers and
 * fills tables with each column's share of the position. For each row, SetRow then supplies the
 * row's share and SetRowSpan the range of columns to draw; neither depends on the other. Table
 * entries, row bases and footprint sizes are fixed point with 256 to a source pixel, while
 * footprint origins stay floats in source pixels.
 */
#include "effects/rectangle/RectangleMapper.h"

#include "effects/shared/FixedPoint.h"
#include "effects/shared/ThrowingEffectArray.h"
#include "imaging/PixWorld.h"

#include <algorithm>
#include <cmath>

namespace {

const float kHalfPi = 1.57079637f;
const float kAngleTolerance = 0.0001f;
const float kDistanceTolerance = 0.001f;
// A footprint wider or higher than 300 source pixels is not sampled.
const int32_t kLargestFootprint = 300 * 256;

inline int32_t Ceil(float v)
{
    return SaturatingTrunc(std::ceil(v));
}

// The scale of an upright or quarter-turned footprint: origin and size along one axis.
void AxisFootprint(float scale, float* origin, int32_t* size)
{
    // A footprint smaller than one source pixel is widened to a full pixel and centred: scale 0.5
    // gives origin -0.25 and size 256. A negative scale runs backwards from the point, so -2 gives
    // origin -2 and size 512.
    const float magnitude = std::fabs(scale);
    *origin = std::min(scale, 0.0f) - std::max(1.0f - magnitude, 0.0f) * 0.5f;
    *size = std::max(256, SaturatingTrunc(256.0f * magnitude));
}

// The corners' differences for the affine map of a turned rectangle (or the parallelogram of a
// quadrilateral): a, b, c, d as the mapping and the footprint use them.
struct Affine {
    float a, b, c, d, det;
};

Affine AffineOf(const FloatPoint q[4], float smallest, float replacement)
{
    Affine m;
    m.a = q[3].h - q[0].h;
    m.b = q[1].h - q[0].h;
    m.c = q[3].v - q[0].v;
    m.d = q[1].v - q[0].v;
    m.det = m.c * m.b - m.a * m.d;
    // Written as a negated comparison so that a NaN determinant is replaced as well.
    if (!(std::fabs(m.det) >= smallest))
        m.det = replacement;
    return m;
}

// Inverts the affine map to get the source movement for one destination row and one destination
// column, then takes the bounding box of the four corners of that one-pixel step. Each side is
// widened to at least one source pixel and the origin moved back by half of what was added, as for
// the upright case.
void AffineFootprint(const FloatPoint q[4], float Ws, float Hs, float e, FootprintSize* size, FootprintOrigin* origin)
{
    const Affine m = AffineOf(q, e, e);
    const float rowV = Hs * m.b / m.det;
    const float rowH = -(Ws * m.a) / m.det;
    const float columnV = -(Hs * m.d) / m.det;
    const float columnH = Ws * m.c / m.det;
    const float vs[4] = {0.0f, rowV, columnV, rowV + columnV};
    const float hs[4] = {0.0f, rowH, columnH, rowH + columnH};
    const float vmin = *std::min_element(vs, vs + 4), vmax = *std::max_element(vs, vs + 4);
    const float hmin = *std::min_element(hs, hs + 4), hmax = *std::max_element(hs, hs + 4);
    const float ev = vmax - vmin;
    const float eh = hmax - hmin;
    size->height = std::max(256, SaturatingTrunc(256.0f * std::fabs(ev)));
    size->width = std::max(256, SaturatingTrunc(256.0f * std::fabs(eh)));
    origin->v = vmin - std::max(1.0f - std::fabs(ev), 0.0f) * 0.5f;
    origin->h = hmin - std::max(1.0f - std::fabs(eh), 0.0f) * 0.5f;
}

// The diagonal corners of an upright or quarter-turned quad, each difference kept at least e.
void Diagonal(const FloatPoint q[4], float e, float* y0, float* x0, float* y2, float* x2)
{
    *y0 = q[0].v;
    *x0 = q[0].h;
    *y2 = q[2].v;
    *x2 = q[2].h;
    // Callers divide by these differences, so one that is too small is replaced by e, which also
    // makes it positive.
    if (!(std::fabs(*y0 - *y2) >= e))
        *y2 = *y0 + e;
    if (!(std::fabs(*x2 - *x0) >= e))
        *x2 = *x0 + e;
}

inline float Direction(const FloatPoint& from, const FloatPoint& to)
{
    const float dv = to.v - from.v;
    const float dh = to.h - from.h;
    // Two coincident points land here with dv = 0 and count as pointing along +v.
    if (dh == 0.0f)
        return dv >= 0.0f ? kHalfPi : -kHalfPi;
    return std::atan2(dv, dh);
}

// The columns a convex quad covers between the lines v = y and v = y + 1: its edges' crossings with
// both lines and its corners between them.
bool QuadBandExtent(const FloatPoint q[4], float y, float* low, float* high)
{
    float lo = 0.0f, hi = 0.0f;
    bool any = false;
    auto take = [&](float x) {
        if (!std::isfinite(x))
            return;
        lo = any ? std::min(lo, x) : x;
        hi = any ? std::max(hi, x) : x;
        any = true;
    };
    for (int i = 0; i < 4; ++i) {
        const FloatPoint& p = q[i];
        const FloatPoint& r = q[(i + 1) & 3];
        if (p.v >= y && p.v <= y + 1.0f)
            take(p.h);
        for (float line : {y, y + 1.0f}) {
            // Both comparisons are strict, so r.v - p.v cannot be zero in the division. Corners
            // lying exactly on a line are picked up by the inclusive test above.
            if ((p.v < line && r.v > line) || (p.v > line && r.v < line))
                take(p.h + (line - p.v) * (r.h - p.h) / (r.v - p.v));
        }
    }
    *low = lo;
    *high = hi;
    return any;
}

}  // namespace

RectangleMapper::RectangleMapper(const FloatPoint q[4], const PixWorld& source, int32_t H, int32_t width)
    : W(width), columns(width + 1)
{
    for (int i = 0; i < 4; ++i)
        quad[i] = q[i];
    if (width < 0 || H < 0)
        throw LException(paramErr);
    // The tables have W + 1 entries because the loops below run up to and including c = W.
    columnH = NewEffectArrayOrThrow<int32_t>(columns);
    try {
        columnV = NewEffectArrayOrThrow<int32_t>(columns);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the first array
        // has to be released here.
        FreeArrays();
        throw;
    }

    const float Ws = float(source.Width());
    const float Hs = float(source.Height());
    const float e = std::max(Ws, Hs) * 0.002f;
    FootprintSize size{256, 256};
    FootprintOrigin origin{0.0f, 0.0f};
    // ComputeFootprint classifies the quad again with the same tolerances and so reaches the same
    // class. It has no result for class 3, which is why that class is handled separately.
    quadClass = ClassifyQuad(quad, kAngleTolerance, kDistanceTolerance);
    if (quadClass == 3)
        AffineFootprint(quad, Ws, Hs, e, &size, &origin);  // implementer's choice: as a parallelogram
    else
        ComputeFootprint(quad, source, &size, &origin);
    footprintHeight = size.height;
    footprintWidth = size.width;
    originV = origin.v;
    originH = origin.h;

    // Leaving here skips the column tables, steps and box; SetRowSpan tests tooLarge first and
    // reports an empty span for every row.
    if (footprintWidth > kLargestFootprint || footprintHeight > kLargestFootprint) {
        tooLarge = 1;
        return;
    }
    float y0, x0, y2, x2;
    // Offsets and steps are in source pixels: scaled by the source's size, not the destination's.
    switch (quadClass) {
    case 0: {
        Diagonal(quad, e, &y0, &x0, &y2, &x2);
        vPerRow = Hs / (y2 - y0);
        hPerRow = 0.0f;
        // Signed, so a mirrored quad walks the source backwards. With Ws = 200 and x from 100 to
        // 200 the step is 2, and column 150 gets 50 * 2 * 256 = 25600, source pixel 100.
        const float step = Ws / (x2 - x0);
        for (int32_t c = 0; c <= W; ++c) {
            columnH[c] = SaturatingTrunc((float(c) - x0) * step * 256.0f);
            columnV[c] = 0;
        }
        rotated = 0;
        break;
    }
    // Quarter turn: going down a destination row moves along the source's width and going across a
    // column moves along its height, so the roles of h and v are swapped against case 0.
    case 1: {
        Diagonal(quad, e, &y0, &x0, &y2, &x2);
        hPerRow = Ws / (y2 - y0);
        vPerRow = 0.0f;
        const float step = Hs / (x2 - x0);
        for (int32_t c = 0; c <= W; ++c) {
            columnV[c] = SaturatingTrunc((float(c) - x0) * step * 256.0f);
            columnH[c] = 0;
        }
        rotated = 0;
        break;
    }
    default: {
        y0 = quad[0].v;
        x0 = quad[0].h;
        // Takes class 2 and class 3. Only corners 0, 1 and 3 enter the map, so a general quad is
        // sampled as the parallelogram they span, while SetRowSpan still follows all four corners.
        // x2 and y2 stay unset here, which is why the box below is computed only when rotated is
        // 0.
        const Affine m = AffineOf(quad, 2.0f, 2.0f);
        vPerRow = Hs * m.b / m.det;
        hPerRow = -(Ws * m.a) / m.det;
        const float stepH = Ws * m.c / m.det;
        const float stepV = -(Hs * m.d) / m.det;
        for (int32_t c = 0; c <= W; ++c) {
            columnH[c] = SaturatingTrunc(stepH * (float(c) - x0) * 256.0f);
            columnV[c] = SaturatingTrunc(stepV * (float(c) - x0) * 256.0f);
        }
        rotated = 1;
        break;
    }
    }
    if (!rotated) {
        // The box is half open and rounded outwards, so partly covered pixels are included: edges
        // at 10.3 and 20.2 give columns 10 to 20, with boxRight = 21. The swapped min and max
        // cover mirrored quads.
        boxLeft = SaturatingTrunc(std::max(std::min(x0, x2), 0.0f));
        boxRight = Ceil(std::min(std::max(x0, x2), float(W)));
        boxTop = SaturatingTrunc(std::max(std::min(y0, y2), 0.0f));
        boxBottom = Ceil(std::min(std::ceil(std::max(y0, y2)), float(H)));
    }
}

RectangleMapper::~RectangleMapper()
{
    FreeArrays();
}

void RectangleMapper::FreeArrays()
{
    delete[] columnH;
    delete[] columnV;
    columnH = nullptr;
    columnV = nullptr;
}

void RectangleMapper::SetRow(int32_t row)
{
    // This is the row's part only; the column tables hold the part measured from the first
    // corner's h. The origin moves the position from the mapped point to the footprint's low
    // corner.
    const float v = (float(row) - quad[0].v) * vPerRow + originV;
    const float h = (float(row) - quad[0].v) * hPerRow + originH;
    rowVBase = SaturatingTrunc(v * 256.0f);
    rowHBase = SaturatingTrunc(h * 256.0f);
}

void RectangleMapper::SetRowSpan(int32_t row)
{
    // The span is half open, and these values make it empty until a row is found to be covered.
    spanFirst = W;
    spanEnd = 0;
    if (tooLarge)
        return;
    if (!rotated) {
        if (row >= boxTop && row < boxBottom) {
            spanFirst = boxLeft;
            spanEnd = boxRight;
        }
        return;
    }
    float lowest = 0.0f, highest = 0.0f;
    bool any = false;
    if (quadClass == 3) {
        any = QuadBandExtent(quad, float(row), &lowest, &highest);
    } else {
        // A pixel row lies between the lines row and row + 1, so the span is the union of the
        // crossings with both. The general quad above also needs its corners, since one may reach
        // further out than either line's crossings.
        for (int32_t line : {row, row + 1}) {
            float crossing[2];
            uint8_t crosses = 0;
            IntersectRectangleRow(quad, float(line), crossing, &crosses);
            if (!crosses)
                continue;
            const float lo = std::min(crossing[0], crossing[1]);
            const float hi = std::max(crossing[0], crossing[1]);
            lowest = any ? std::min(lowest, lo) : lo;
            highest = any ? std::max(highest, hi) : hi;
            any = true;
        }
    }
    if (!any)
        return;
    // A range wholly left or right of the image ends with spanFirst at or beyond spanEnd, which
    // again means empty.
    spanFirst = std::max(0, SaturatingTrunc(lowest));
    spanEnd = std::min(W, Ceil(highest));
}

// The area is widened before multiplying: at the largest sampled footprint, 76800 * 76800 exceeds
// 32 bits.
void RectangleMapper::GetFootprint(int32_t* width, int32_t* height, int64_t* area) const
{
    *width = footprintWidth;
    *height = footprintHeight;
    *area = int64_t(footprintWidth) * footprintHeight;
}

void ComputeFootprint(const FloatPoint q[4], const PixWorld& source, FootprintSize* size, FootprintOrigin* origin)
{
    const float Ws = float(source.Width());
    const float Hs = float(source.Height());
    const float e = std::max(Ws, Hs) * 0.002f;
    const uint8_t kind = ClassifyQuad(q, kAngleTolerance, kDistanceTolerance);
    float y0, x0, y2, x2;
    switch (kind) {
    case 0:
        Diagonal(q, e, &y0, &x0, &y2, &x2);
        AxisFootprint(Hs / (y2 - y0), &origin->v, &size->height);
        AxisFootprint(Ws / (x2 - x0), &origin->h, &size->width);
        break;
    case 1:
        Diagonal(q, e, &y0, &x0, &y2, &x2);
        AxisFootprint(Hs / (x2 - x0), &origin->v, &size->height);
        AxisFootprint(Ws / (y2 - y0), &origin->h, &size->width);
        break;
    case 2:
        AffineFootprint(q, Ws, Hs, e, size, origin);
        break;
    // For a general quad, size and origin keep the values the caller put there.
    default:
        break;
    }
}

// Returns 0 for an upright rectangle, 1 for a quarter-turned one, 2 for a rectangle at another
// angle and 3 for anything else. Mirrored corner orders are accepted too, since only absolute
// differences and angles are compared.
uint8_t ClassifyQuad(const FloatPoint q[4], float alpha, float delta)
{
    if (std::fabs(q[0].h - q[3].h) < delta && std::fabs(q[1].h - q[2].h) < delta &&
        std::fabs(q[0].v - q[1].v) < delta && std::fabs(q[2].v - q[3].v) < delta)
        return 0;
    if (std::fabs(q[0].v - q[3].v) < delta && std::fabs(q[1].v - q[2].v) < delta &&
        std::fabs(q[0].h - q[1].h) < delta && std::fabs(q[2].h - q[3].h) < delta)
        return 1;
    float turns[4];
    TurningAngles(q, turns, 4);
    for (float t : turns) {
        const float a = std::fabs(t);
        // The angles are plain differences of directions and are not wrapped: a right-angle turn
        // from 135 to -135 degrees comes out as -270, hence the second test. A NaN angle fails
        // both and gives class 3.
        if (!(std::fabs(a - kHalfPi) <= alpha) && !(std::fabs(a - 3.0f * kHalfPi) <= alpha))
            return 3;
    }
    return 2;
}

void TurningAngles(const FloatPoint* points, float* angles, int32_t count)
{
    if (count <= 0)
        return;
    // Starts with the edge that ends at the last point, so angles[i] is the turn at the point
    // before i, and angles[0] the turn at the last point.
    float previous = Direction(points[count - 2 >= 0 ? count - 2 : 0], points[count - 1]);
    for (int32_t i = 0; i < count; ++i) {
        const float direction = Direction(points[i == 0 ? count - 1 : i - 1], points[i]);
        angles[i] = direction - previous;
        previous = direction;
    }
}

void IntersectRectangleRow(const FloatPoint q[4], float y, float out[2], uint8_t* crosses)
{
    // Slope of edge 0-1. The sides 0-3 and 1-2 are taken as perpendicular to it, so the formulas
    // hold only for true rectangles. x[0] and x[1] are the crossings with those two sides, x[2]
    // and x[3] those with sides 0-1 and 3-2.
    const float m = (q[1].v - q[0].v) / (q[1].h - q[0].h);
    float x[4] = {q[0].h + m * (q[0].v - y), q[1].h + m * (q[1].v - y), q[0].h - (q[0].v - y) / m,
                  q[3].h - (q[3].v - y) / m};
    *crosses = 0;
    for (float v : x)
        if (!std::isfinite(v))
            return;  // an edge along the line's direction: no crossing to take
    const float a = x[0], b = x[1], c = x[2], d = x[3];
    const float cLow = std::min(c, d), cHigh = std::max(c, d);
    // Each pair of parallel sides bounds an interval on the line, and the rectangle is where both
    // intervals overlap. If they are disjoint, the line misses it.
    if ((a < cLow && b < cLow) || (a > cHigh && b > cHigh))
        return;
    // A plain ascending sort: the truncating CompareFloats is no order.
    std::sort(x, x + 4);
    // For overlapping intervals the middle two values bound the overlap: 2..8 and 5..12 sort to 2,
    // 5, 8, 12 and give 5..8.
    out[0] = x[1];
    out[1] = x[2];
    *crosses = 1;
}

int32_t CompareFloats(float a, float b)
{
    return SaturatingTrunc(a - b);
}

// t = 0 gives a and t = 1 gives b; values outside that range extrapolate. out may be the same
// array as a or b, as each coordinate is read before it is overwritten.
void LerpPoints(const FloatPoint* a, const FloatPoint* b, FloatPoint* out, float t, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        out[i].v = t * b[i].v + (1.0f - t) * a[i].v;
        out[i].h = t * b[i].h + (1.0f - t) * a[i].h;
    }
}
