/*
 * Turns a pin mode into one weight table for row lines and one for column lines, then uses them to
 * pull mapped points back towards their own grid positions. The constructor picks a ramp type per
 * axis through TypesOf and has FillWeights build both tables with EdgeRamp. PinSpan later reads
 * the tables without changing them, four points at a time where the numbers allow and otherwise
 * through PinPoint.
 */
#include "effects/shared/DistortionEdgePin.h"

#include "effects/shared/PinLanes.h"

#include <algorithm>

#include <emmintrin.h>

namespace {

struct AxisTypes {
    int32_t rows;
    int32_t columns;
};

// The two weights are multiplied, so a zero on either axis holds a point in both directions.
// Pinning the left edge therefore needs only a column ramp, with the rows left free.
AxisTypes TypesOf(uint8_t pinMode)
{
    using P = DistortionEdgePin;
    switch (pinMode) {
    case kPinAllEdges: return {P::kBothEnds, P::kBothEnds};
    case kPinCenter: return {P::kCentre, P::kCentre};
    case kPinLeft: return {P::kFree, P::kStart};
    case kPinTop: return {P::kStart, P::kFree};
    case kPinRight: return {P::kFree, P::kEnd};
    case kPinBottom: return {P::kEnd, P::kFree};
    case kPinHorizontal: return {P::kFree, P::kBothEnds};
    case kPinVertical: return {P::kBothEnds, P::kFree};
    default: return {P::kFree, P::kFree};  // no pin, and the modes that have no weights
    }
}

}  // namespace

void EdgeRamp::Set(float rampLength, float kneeFraction)
{
    const float f = std::min(std::max(kneeFraction, 0.01f), 0.99f);
    const long double k = (long double)f * rampLength;
    length = rampLength;
    knee = float(k);
    const long double d = rampLength - k;
    // Curve and slope are chosen so both pieces meet at the knee with equal value and slope. For
    // length 10 and fraction 0.8 the knee is 8, curve 1/36 and slope 1/9: the line reaches 8/9
    // there, and so does 1 - 2 * 2 / 36.
    curve = float(1.0L / (d * d + 2 * d * k));
    slope = float(2.0L / (2 * (long double)knee + d));
}

int32_t EdgeRamp::Weight(float d) const
{
    if (d < 0.0f)
        return 0;
    float t;
    if (d < knee) {
        t = d * slope;
    } else {
        const float rest = length - d;
        t = float(1.0 - double(curve) * double(rest) * double(rest));
    }
    const float scaled = t * 65536.0f;
    // Written as a negation so that NaN also gives 0. A ramp of length 0 has an infinite curve,
    // and at distance 0 that is multiplied by 0, which must still leave the line pinned.
    if (!(scaled > 0.0f))
        return 0;
    // The cap keeps the product of two weights within 32 unsigned bits in PinPoint; 65536 * 65536
    // would wrap to 0.
    if (scaled >= 65535.0f)
        return 65535;
    return int32_t(scaled);
}

DistortionEdgePin::DistortionEdgePin(uint8_t pinMode, int32_t rowCount, int32_t columnCount, float edgeFraction)
    : rows(std::max(rowCount, 0)), columns(std::max(columnCount, 0)), rowWeights(nullptr), columnWeights(nullptr)
{
    rowWeights = new int32_t[size_t(rows) + 1];
    try {
        columnWeights = new int32_t[size_t(columns) + 1];
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the first table
        // is released here.
        delete[] rowWeights;
        throw;
    }
    const AxisTypes types = TypesOf(pinMode);
    FillWeights(types.columns, columns, columnWeights, edgeFraction);
    FillWeights(types.rows, rows, rowWeights, edgeFraction);
}

DistortionEdgePin::~DistortionEdgePin()
{
    delete[] rowWeights;
    delete[] columnWeights;
}

void DistortionEdgePin::FillWeights(int32_t type, int32_t n, int32_t* weights, float edgeFraction)
{
    const float rampLength = float(double(n) * double(edgeFraction) * 0.5);
    EdgeRamp ramp;
    ramp.Set(rampLength, 0.8f);
    // At least one line wide, so the pinned line itself goes through the ramp even when the
    // fraction gives less than a line.
    const float w = std::max(rampLength, 1.0f);
    const float r = float(n) - w;
    const int32_t half = n / 2;
    int32_t i = 0;
    // Every loop also stops at n: no ramp may run past the array, whatever the fraction.
    switch (type) {
    case kBothEnds:
        for (; i <= n && float(i) < w; ++i)
            weights[i] = ramp.Weight(float(i));
        for (; i <= n && float(i) < r; ++i)
            weights[i] = 65535;
        for (; i <= n; ++i)
            weights[i] = ramp.Weight(float(n - i));
        break;
    case kCentre:
        for (; i <= n && float(i) < float(half) - w; ++i)
            weights[i] = 65535;
        for (; i <= n && i < half; ++i)
            weights[i] = ramp.Weight(float(half - i));
        for (; i <= n && float(i) < float(half) + w; ++i)
            weights[i] = ramp.Weight(float(i - half));
        for (; i <= n; ++i)
            weights[i] = 65535;
        break;
    case kStart:
        for (; i <= n && float(i) < w; ++i)
            weights[i] = ramp.Weight(float(i));
        for (; i <= n; ++i)
            weights[i] = 65535;
        break;
    case kEnd:
        for (; i <= n && float(i) < r; ++i)
            weights[i] = 65535;
        for (; i <= n; ++i)
            weights[i] = ramp.Weight(float(n - i));
        break;
    default:
        for (; i <= n; ++i)
            weights[i] = 65535;
        break;
    }
}

void DistortionEdgePin::PinSpan(int32_t row, int32_t from, int32_t to, MappedPoint* points, bool halve) const
{
    int32_t x = from;
    // Spans outside these limits skip the lanes and go point by point through the last loop.
    if (from >= 0 && to < kPinLaneLines && row < kPinLaneLines) {
        const __m128i rowWeight = _mm_set1_epi32(rowWeights[row]);
        const __m128i baseV = _mm_set1_epi32(row << 8);
        const __m128i columnStep = _mm_setr_epi32(0, 256, 512, 768);
        for (; x + 4 <= to; x += 4) {
            const __m128 lo = _mm_loadu_ps(reinterpret_cast<const float*>(points + x));
            const __m128 hi = _mm_loadu_ps(reinterpret_cast<const float*>(points + x + 2));
            // Each load holds two {v, h} pairs; the shuffles gather four v and four h. The unpack
            // steps before the stores interleave them again.
            __m128i v = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
            const __m128i h = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
            if (halve)
                v = _mm_srai_epi32(v, 1);
            const __m128i X = _mm_add_epi32(_mm_set1_epi32(x << 8), columnStep);
            const __m128i offsetV = _mm_sub_epi32(v, baseV);
            const __m128i offsetH = _mm_sub_epi32(h, X);
            const __m128i w = PinWeightLanes(rowWeight, _mm_loadu_si128(reinterpret_cast<const __m128i*>(columnWeights + x)));
            // A mask of 15 means all four points pass in both v and h; one larger offset sends the
            // whole group on to the next test.
            if (_mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(PinSmall(offsetV), PinSmall(offsetH)))) == 15) {
                const __m128i pinnedV = PinSmallLanes(baseV, offsetV, w);
                const __m128i pinnedH = PinSmallLanes(X, offsetH, w);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(points + x), _mm_unpacklo_epi32(pinnedV, pinnedH));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(points + x + 2), _mm_unpackhi_epi32(pinnedV, pinnedH));
                continue;
            }
            if (_mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(PinNear(offsetV), PinNear(offsetH)))) != 15) {
                // A far point among them: these four one at a time, in 64 bits where needed.
                for (int32_t k = x; k < x + 4; ++k) {
                    if (halve)
                        points[k].v >>= 1;
                    PinPoint(row, k, &points[k]);
                }
                continue;
            }
            const __m128i pinnedV = PinNearLanes(baseV, offsetV, w);
            const __m128i pinnedH = PinNearLanes(X, offsetH, w);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(points + x), _mm_unpacklo_epi32(pinnedV, pinnedH));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(points + x + 2), _mm_unpackhi_epi32(pinnedV, pinnedH));
        }
    }
    // Takes what is left after the groups of four: for columns 2 to 12 the lanes cover 2 to 9 and
    // this loop 10 to 12.
    for (; x < to; ++x) {
        if (halve)
            points[x].v >>= 1;
        PinPoint(row, x, &points[x]);
    }
}
