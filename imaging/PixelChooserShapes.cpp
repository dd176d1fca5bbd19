// Point, Rectangle, Edge and Angle: weights by where a pixel lies. Distances are 24.8 fixed point.
#include <cstring>

#include "imaging/FixedMath.h"
#include "imaging/LookupTables.h"
#include "imaging/PixWorld.h"
#include "imaging/PixelChooser.h"
#include "imaging/SpanTable.h"

namespace {

inline int32_t Abs(int32_t v) { return v < 0 ? -v : v; }
inline int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

// Largest integer whose square is at most n.
inline uint32_t ISqrt(uint32_t n)
{
    // Finds the root bit by bit, starting at the largest power of four not above n. For n = 10,
    // bit 4 leaves 6 with result 4, then bit 1 leaves 1 with result 3. For n = 0 bit drops to 0
    // and the result is 0.
    uint32_t result = 0;
    uint32_t bit = 1u << 30;
    while (bit > n)
        bit >>= 2;
    while (bit != 0) {
        if (n >= result + bit) {
            n -= result + bit;
            result = (result >> 1) + bit;
        } else {
            result >>= 1;
        }
        bit >>= 2;
    }
    return result;
}

// Two scales are in use: degrees x 256 for comparing with the range, degrees x 65536 for the arc
// tangent.
const int32_t kTurn256 = 360 * 256;
const int32_t kHalfTurn256 = 180 * 256;
const int32_t kDeg90 = 90 * 65536;
const int32_t kDeg180 = 180 * 65536;

// Arc tangent in degrees x 65536 of a 16.16 ratio in [0, 1].
inline int32_t ArcTanDegrees(int32_t q)
{
    const int32_t* t = gArcTanDegrees16.items;
    // The high part picks an entry and the low 8 bits blend towards the next one. A ratio of
    // exactly 65536 also reads entry 257, though with a share of 0.
    const int32_t i = q >> 8;
    const int32_t f = q & 255;
    return t[i] + (((t[i + 1] - t[i]) * f) >> 8);
}

}  // namespace

// Derives from the settings what the row methods read: mode, centre, distances, ramps and stretch.
// The steps depend on their order: an inverted angle range is swapped before the aspect
// adjustment, and low and high are final before any distance is taken from them.
void PixelChooser::SetUpShape(float softness)
{
    const int lowBeforeScaling = lowI;
    pixelAspect = settings.pixelAspect;
    if (criterion == kChooseAngle) {
        gArcTanDegrees16.BuildArcTanDegreeTable16();
        if (invert) {
            // The complement of an angle range is the rest of the turn.
            const float oldLow = low;
            // 30 to 120 becomes 120 to 390. With the inversion expressed by the range itself, the
            // angle code needs only the inside mode.
            low = high;
            high = oldLow + 360.0f;
            invert = false;
        }
        AdjustAngleForPixelAspect(&low, pixelAspect);
        AdjustAngleForPixelAspect(&high, pixelAspect);
    } else {
        low *= pixelAspect;
        high *= pixelAspect;
        softI = int(float(softI) * pixelAspect);
    }
    shape = true;
    soft = true;
    selectAll = false;
    if (criterion == kChooseAngle)
        mode = kModeInside;
    else if (lowBeforeScaling + softI > 0)
        mode = invert ? kModeOutside : kModeInside;
    else
        mode = invert ? kModeAbove : kModeBelow;

    // Half a pixel is taken off so that row * 256 can be compared directly although pixel centres
    // lie at row + 0.5: y = 10.5 gives 2560, a distance of 0 for row 10.
    centreY256 = int((settings.y - 0.5f) * 256.0f);
    centreX256 = int((settings.x - 0.5f) * 256.0f);
    lowDist = int(low * 256.0f);
    highDist = int(high * 256.0f);
    midDist = (lowDist + highDist) / 2;
    // The ramp has a width even at softness 0, 424 for a point and 256 otherwise, which also keeps
    // the divisions in DistanceWeight away from 0.
    band = criterion == kChoosePoint ? int((softness + 1.66f) * 256.0f) : int((softness + 1.0f) * 256.0f);
    outerDist = highDist + band;
    innerHighDist = highDist - band;
    outerLowDist = lowDist + band;
    innerLowDist = lowDist - band;
    const float highSquared = high * high;
    // Squares are kept in sixteenths of a pixel, matching (dy >> 4) squared: a radius of 10 is 160
    // sixteenths, and 160 * 160 = 25600 = 100 * 256. Squares of 24.8 values would leave 32 bits
    // beyond about 181 pixels.
    highDistSq = int(highSquared * 256.0f);
    outerDistSq = (outerDist >> 4) * (outerDist >> 4);

    const float g = settings.shapeAspect;
    // The stretch is at most 1 and shortens distances along one axis, which lengthens the shape
    // there. An aspect of 0 takes the second branch with a stretch of 1, which changes nothing.
    if (g > 0.0f) {
        stretchX = true;
        stretch = 1.0f / (0.033f * g + 1.0f);
    } else {
        stretchY = true;
        stretch = 1.0f / (1.0f - 0.033f * g);
    }
    stretch16 = int(stretch * 65536.0f);

    // The added 1 keeps the angle ramp from being 0 wide; softF carries the same 1/256 degree for
    // the boundary rays.
    angleBand = int(softness * 256.0f) + 1;
    angleSpan = highDist - lowDist;
    angleHalfSpan = midDist - lowDist;
    angleInner = angleSpan - angleBand;
    angleCore = angleSpan - 2 * angleBand;
    lowF = low;
    highF = high;
    midF = (low + high) * 0.5f;
    spanF = high - low;
    softF = softness + 1.0f / 256.0f;
}

int32_t PixelChooser::ScaleByStretch(int32_t v) const
{
    // Below 524288 (2048 pixels) the product with a factor of at most 4096 stays under 2^31;
    // larger values go through double.
    if (Abs(v) < 524288)
        return (v * (stretch16 >> 4)) >> 12;
    return int32_t(double(stretch16) * (double(v) / 65536.0));
}

// Ramps lie outside the bounds for the inverted modes and within them for the others. With
// highDist 2560 and band 256, a distance of 2624 weighs 64 in kModeAbove, and 2496 weighs 64 in
// kModeBelow.
int32_t PixelChooser::DistanceWeight(int m, int32_t d) const
{
    switch (m) {
    case kModeAbove:
        if (d > outerDist)
            return 256;
        if (d <= highDist)
            return 0;
        return (d - highDist) * 256 / band;
    case kModeBelow:
        if (d <= innerHighDist)
            return 256;
        if (d > highDist)
            return 0;
        return (highDist - d) * 256 / band;
    case kModeInside:
        if (d > highDist || d < lowDist)
            return 0;
        if (d >= outerLowDist && d <= innerHighDist)
            return 256;
        // Each half of the ring uses the ramp of its nearer bound. In a ring narrower than two
        // bands the ramps meet before 256, so its peak stays lower.
        return d < midDist ? (d - lowDist) * 256 / band : (highDist - d) * 256 / band;
    default:
        if (d >= lowDist && d <= highDist)
            return 0;
        if (d <= innerLowDist || d >= outerDist)
            return 256;
        return d < midDist ? (lowDist - d) * 256 / band : (d - highDist) * 256 / band;
    }
}

// Weighs by the two axis distances separately, since the corners of the hole and of the outside
// blend differently. Both divisors equal band.
int32_t PixelChooser::RectOutsideRingWeight(int32_t dy, int32_t dx) const
{
    const int32_t O = outerDist, I = innerLowDist;
    auto outer = [this, O](int32_t v) { return (v - highDist) * 256 / (O - highDist); };
    auto inner = [this, I](int32_t v) { return (lowDist - v) * 256 / (lowDist - I); };
    auto inRing = [this](int32_t v) { return v >= lowDist && v <= highDist; };
    // Fully chosen pixels take all of the filtered pixel, as on every other path.
    if (dx >= O || dy >= O)
        return 256;
    // Deep inside the hole along x, dy alone decides; the next block is the same with the axes
    // exchanged.
    if (dx <= I) {
        if (dy <= I)
            return 256;
        if (inRing(dy))
            return 0;
        return dy >= midDist ? outer(dy) : inner(dy);
    }
    if (dy <= I) {
        if (inRing(dx))
            return 0;
        return dx >= midDist ? outer(dx) : inner(dx);
    }
    if (inRing(dx))
        return dy <= highDist ? 0 : outer(dy);
    if (inRing(dy))
        return dx < lowDist ? 0 : outer(dx);
    // One distance is in the hole's ramp and the other beyond the ring, so the pixel lies outside
    // and the outer ramp counts.
    if (dx < lowDist && dy > highDist)
        return outer(dy);
    if (dy < lowDist && dx > highDist)
        return outer(dx);
    const int32_t wx = dx > highDist ? outer(dx) : inner(dx);
    const int32_t wy = dy > highDist ? outer(dy) : inner(dy);
    // Here both distances are beyond the ring or both short of it. Outside, the greater weight
    // wins; in a corner of the hole the weights multiply, so 128 and 128 give 64.
    return dy > highDist ? Max(wx, wy) : (wx * wy) >> 8;
}

void PixelChooser::WeighRowByShape(int row)
{
    // A valid table already holds the finished weights, so the geometry is skipped. Either way the
    // result lands in the shared row buffer.
    if (tableValid) {
        std::memcpy(weights, weightTable->Row(row), size_t(width) * sizeof(int32_t));
        return;
    }
    switch (criterion) {
    case kChoosePoint:
        WeighPointRow(row);
        break;
    case kChooseRectangle:
        WeighRectangleRow(row);
        break;
    case kChooseEdge:
        WeighEdgeRow(row);
        break;
    case kChooseAngle:
        WeighAngleRow(row);
        break;
    default:
        break;
    }
}

// Reduces the row to one vertical distance, works out which columns the circle can reach and takes
// a root only for those.
void PixelChooser::WeighPointRow(int row)
{
    int32_t dy = Abs(row * 256 - centreY256);
    if (fieldRows)
        dy *= 2;
    dy = int32_t(float(dy) * pixelAspect);
    if (stretchY)
        dy = ScaleByStretch(dy);
    const int32_t dy2 = (dy >> 4) * (dy >> 4);

    const bool outsideChosen = mode == kModeAbove || mode == kModeOutside;
    int32_t half;
    if (outsideChosen) {
        // Such a row lies wholly outside the circle. It has to leave here, because the difference
        // below would be negative and turn huge as unsigned.
        if (dy > outerDist) {
            SetFullWeights();
            return;
        }
        half = int32_t(ISqrt(uint32_t(outerDistSq - dy2))) * 16;
    } else {
        if (dy > highDist) {
            ClearWeights();
            return;
        }
        // Half the chord at this height: radius 10 and dy of 6 pixels give 25600 - 9216 = 16384,
        // root 128, times 16 = 2048, or 8 pixels.
        half = int32_t(ISqrt(uint32_t(highDistSq - dy2))) * 16;
    }
    int32_t lo = -half, hi = half;
    // The limits are compared with unscaled dx, so the stretch is undone here.
    if (stretchX) {
        lo = int32_t(float(lo) / stretch);
        hi = int32_t(float(hi) / stretch);
    }
    // Outside the circle's span of this row no square root is needed.
    const int32_t fill = outsideChosen ? 256 : 0;
    for (int c = 0; c < width; ++c) {
        const int32_t dx = c * 256 - centreX256;
        if (dx < lo || dx > hi) {
            weights[c] = fill;
            continue;
        }
        const int32_t q = (stretchX ? ScaleByStretch(dx) : dx) >> 4;
        const int32_t d = int32_t(ISqrt(uint32_t(q * q + dy2))) * 16;
        weights[c] = DistanceWeight(mode, d);
    }
}

// Works like the point, but the greater of the two axis distances counts, which makes the lines of
// equal weight rectangles. If dy alone is past the outer limit, the whole row has one weight.
void PixelChooser::WeighRectangleRow(int row)
{
    int32_t dy = Abs(row * 256 - centreY256);
    if (fieldRows)
        dy *= 2;
    dy = int32_t(float(dy) * pixelAspect);
    if (stretchY)
        dy = ScaleByStretch(dy);
    if (mode == kModeAbove || mode == kModeOutside) {
        if (dy > outerDist) {
            SetFullWeights();
            return;
        }
    } else if (dy > highDist) {
        ClearWeights();
        return;
    }
    for (int c = 0; c < width; ++c) {
        int32_t dx = Abs(c * 256 - centreX256);
        if (stretchX)
            dx = ScaleByStretch(dx);
        weights[c] = mode == kModeOutside ? RectOutsideRingWeight(dy, dx) : DistanceWeight(mode, Max(dx, dy));
    }
}

// Weighs by the distance to the nearest image border, counted from the pixel's top left corner: in
// an image 100 rows high, row 0 gives 0 and row 99 gives 256.
void PixelChooser::WeighEdgeRow(int row)
{
    int32_t ey = Min(row, height - row) * 256;
    if (fieldRows)
        ey *= 2;
    ey = int32_t(float(ey) * pixelAspect);
    for (int c = 0; c < width; ++c) {
        const int32_t ex = Min(c, width - c) * 256;
        weights[c] = DistanceWeight(mode, Min(ex, ey));
    }
}

// Weighs one pixel that is neither wholly in nor out. Soft kinds use only the direction from the
// centre; the others also measure how much of the pixel an edge leaves.
int32_t PixelChooser::AngleWeightAt(int32_t r, int32_t c, int32_t dy, uint8_t kind) const
{
    const int32_t dx = c * 256 - centreX256;
    const int32_t ax = Abs(dx), ay = Abs(dy);
    const bool steep = ay > ax;
    // Dividing the smaller distance by the larger keeps the ratio within the table. The added 1
    // avoids a division by 0 at the centre itself, where both are 0.
    const int32_t t = steep ? ArcTanDegrees(FixedDivide(ax, ay)) : ArcTanDegrees(FixedDivide(ay, ax + 1));
    int32_t a;
    // Unfolds the table angle into -180..180 with y downwards: dx = -256, dy = 256 gives t just
    // under 45 and a just over 135.
    if (dy >= 0)
        a = dx >= 0 ? (steep ? kDeg90 - t : t) : (steep ? kDeg90 + t : kDeg180 - t);
    else
        a = dx >= 0 ? (steep ? -kDeg90 + t : -t) : (steep ? -kDeg90 - t : t - kDeg180);
    const int32_t A = a >> 8;

    if (kind == kAngleSoft && fullCircle) {
        // Measured from the middle direction and wrapped to at most half a turn, so both ways
        // round count alike.
        int32_t e = A - midDist;
        while (e > kHalfTurn256)
            e -= kTurn256;
        while (e < -kHalfTurn256)
            e += kTurn256;
        const int32_t ae = Abs(e);
        if (ae <= angleCore)
            return 256;
        const int32_t x = ae - angleCore;
        return x > angleBand ? 0 : (angleBand - x) * 256 / angleBand;
    }
    // Offset from the low edge, wrapped into one turn: low 150 and direction -170 give -320 + 360
    // = 40 degrees.
    int32_t d = A - lowDist;
    while (d < 0)
        d += kTurn256;
    d %= kTurn256;
    if (kind == kAngleSoft) {
        if (d > angleHalfSpan) {
            if (d > angleSpan)
                return 0;
            if (d <= angleInner)
                return 256;
            return (angleSpan - d) * 256 / angleBand;
        }
        if (d < angleBand)
            return d * 256 / angleBand;
        return 256;
    }
    int32_t e, w;
    if (Abs(A - loNorm256) < Abs(A - hiNorm256)) {
        e = AngleEdgeWeight(r, c, 1);
        w = d > angleSpan ? 0 : (d >= angleBand ? 256 : d * 256 / angleBand);
    } else {
        e = AngleEdgeWeight(r, c, 0);
        w = d > angleSpan ? 0 : (d > angleInner ? (angleSpan - d) * 256 / angleBand : 256);
    }
    // With a ramp under one degree the covered area alone makes the edge smooth; a wider ramp may
    // lower the weight further.
    return angleBand < 256 ? e : Min(w, e);
}

void PixelChooser::WeighAngleRow(int row)
{
    // No pixel aspect is applied to dy here, since SetUpShape has passed both angles through
    // AdjustAngleForPixelAspect instead.
    int32_t dy = row * 256 - centreY256;
    if (fieldRows)
        dy *= 2;
    // A row that needs more runs than one list holds is continued from where the list stops, so
    // every pixel of the row is weighed.
    int32_t c = 0;
    while (c < width) {
        AngleSpan spans[7];
        int32_t count = 0;
        GetAngleRowSpansFrom(row, c, spans, &count);
        const int32_t start = c;
        for (int32_t k = 0; k < count; ++k) {
            // The span builder itself limits only the run starting at column 0 to width, so each
            // end is limited again before writing.
            const int32_t end = Min(spans[k].end, width);
            const uint8_t kind = spans[k].kind;
            if (kind == kAngleIn) {
                for (; c < end; ++c)
                    weights[c] = 256;
            } else if (kind == kAngleOut) {
                for (; c < end; ++c)
                    weights[c] = 0;
            } else {
                for (; c < end; ++c)
                    weights[c] = AngleWeightAt(row, c, dy, kind);
            }
        }
        // A list that brings no progress would repeat forever; the columns left then get 0.
        if (c == start)
            break;
    }
    for (; c < width; ++c)
        weights[c] = 0;
}

void PixelChooser::AffectedBounds(Rect* out) const
{
    source->GetBounds(out);
    // The inverted modes give full weight far from the shape, so no smaller rectangle would hold
    // all changed pixels.
    if (selectAll || colourKind || (criterion != kChoosePoint && criterion != kChooseRectangle) ||
        mode == kModeAbove || mode == kModeOutside)
        return;
    int32_t rx = highDist;
    if (stretchX)
        rx = int32_t(float(rx) / stretch);
    int32_t left = (centreX256 - rx) / 256;
    if (left < 0)
        left = 0;
    // The right side is exclusive, hence the added 1: centre 2560 and rx 512 give left 8 and right
    // 13, columns 8 to 12.
    const int32_t right = Min(width, (centreX256 + rx) / 256 + 1);
    int32_t ry = highDist;
    if (fieldRows)
        ry /= 2;
    if (stretchY)
        ry = int32_t(float(ry) / stretch);
    int32_t top = (centreY256 - ry) / 256;
    if (top < 0)
        top = 0;
    const int32_t bottom = Min(height, (centreY256 + ry) / 256 + 1);
    out->left = int16_t(left);
    out->top = int16_t(top);
    out->right = int16_t(right);
    out->bottom = int16_t(bottom);
}
