/*
 * Converts a wave record into integer tables once, then maps grid rows to source positions with
 * them. The constructor samples displacement and highlight weight at whole-pixel distances along
 * the wave and splits a point's distance into a row part and a column part. MapRow adds the two
 * parts, interpolates the tables at the sum, then applies decay, the lit angle, field halving and
 * the edge pin in that order. Rows without decay or a lit angle go to one of sixteen specialised
 * loops instead. Check ok before calling MapRow, because the tables stay unfilled when an
 * allocation fails.
 */
#include "effects/wave/FixedWaveSupport.h"

#include "base/Host.h"
#include "effects/shared/FixedPoint.h"
#include "effects/shared/PinLanes.h"
#include "effects/wave/WaveParams.h"
#include "effects/shared/WaveTable.h"
#include "imaging/SineTable.h"

#include <cmath>
#include <new>

#include <emmintrin.h>

namespace {

inline float Sine(float degrees)
{
    return WaveShapeValue(degrees, &gSineTable);
}

// f is the 0..255 fraction between entries i and i + 1, so i + 1 must exist. Entries 100 and 200
// with f = 128 give 100 + (12800 >> 8) = 150.
inline int32_t Interpolate(const int32_t* t, int32_t i, int32_t f)
{
    return t[i] + (((t[i + 1] - t[i]) * f) >> 8);
}

// Interpolate with the lanes' wrapping 32-bit arithmetic, for tables that hold saturated entries.
inline uint32_t InterpolateWrapping(const int32_t* t, int32_t i, int32_t f)
{
    // Unsigned subtraction and multiplication wrap where signed overflow would be undefined. The
    // product becomes signed again before the shift so that a falling slope stays negative.
    const uint32_t product = (uint32_t(t[i + 1]) - uint32_t(t[i])) * uint32_t(f);
    return uint32_t(t[i]) + uint32_t(int32_t(product) >> 8);
}

// Interpolate of four lanes, each lane's pair of entries read as one 64-bit word.
inline __m128i InterpolateLanes(const int32_t* t, const int32_t* index, __m128i f)
{
    // Loads eight bytes, entries index and index + 1 together, without needing alignment.
    const __m128i p0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + index[0]));
    const __m128i p1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + index[1]));
    const __m128i p2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + index[2]));
    const __m128i p3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + index[3]));
    const __m128 lo = _mm_castsi128_ps(_mm_unpacklo_epi64(p0, p1));
    const __m128 hi = _mm_castsi128_ps(_mm_unpacklo_epi64(p2, p3));
    // The even elements of both halves are the four left-hand entries; the odd ones, taken next,
    // are their right-hand neighbours.
    const __m128i t0 = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i t1 = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_add_epi32(t0, _mm_srai_epi32(MultiplyLowLanes(_mm_sub_epi32(t1, t0), f), 8));
}

// A row without decay or a lit angle: the displacement from the tables in use only (bit k of
// the index stands for longY, transY, longX, transX), then the field and the pin. Four points at
// a time, with the same wrapping 32-bit arithmetic as the one-point form that ends the row.
template <int tables>
void MapPlainRow(const FixedWaveSupport& s, int32_t y, int32_t rowDistance, int32_t Y, MappedPoint* points,
                 int32_t* weights)
{
    const int32_t* ly = s.longY.items;
    const int32_t* ty = s.transY.items;
    const int32_t* lx = s.longX.items;
    const int32_t* tx = s.transX.items;
    const int32_t* crest = s.crestWeight.items;
    const int32_t* columnDistance = s.columnDistance;
    const bool withLight = s.lightPass != 0;
    // Without displacement the points stay on their grid positions, so there is no offset for the
    // pin to reduce.
    const bool pinned = s.pinMode != 0 && s.displacement != 0;
    const bool field = s.field != 0;
    const int32_t pinRow = s.edgePin->rowWeights[y];
    const int32_t* pinColumns = s.edgePin->columnWeights;
    // The pin runs after a field position has been halved back to field rows, so its base is y <<
    // 8 even when Y is y << 9.
    const int32_t pinBase = y << 8;
    // Rows at distance 0 read their displacement and weights from the row they all share.
    const int32_t* shared = rowDistance == 0 ? s.sharedRow.get() : nullptr;
    int32_t x = 0;
    // Wider images and later rows skip the lanes and go entirely through the one-point loop, which
    // starts at whatever x this block leaves.
    if (s.W < kPinLaneLines && y < kPinLaneLines) {
        const __m128i distance = _mm_set1_epi32(rowDistance);
        const __m128i low = _mm_set1_epi32(255);
        const __m128i rowV = _mm_set1_epi32(Y);
        const __m128i baseV = _mm_set1_epi32(pinBase);
        const __m128i rowWeight = _mm_set1_epi32(pinRow);
        const __m128i columnStep = _mm_setr_epi32(0, 256, 512, 768);
        alignas(16) int32_t index[4];
        // A row has W + 1 points and only full groups of four fit here. With W = 10, points 0..7
        // are done in lanes and 8..10 in the loop below.
        for (; x + 4 <= s.W + 1; x += 4) {
            __m128i dy = _mm_setzero_si128(), dx = _mm_setzero_si128();
            if (shared != nullptr) {
                // The shared row holds three runs of W1 values: row displacement, column
                // displacement, then highlight weight.
                dy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shared + x));
                dx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shared + s.W1 + x));
                if (withLight)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(weights + x),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(shared + 2 * s.W1 + x)));
            } else {
                const __m128i d =
                    _mm_add_epi32(distance, _mm_loadu_si128(reinterpret_cast<const __m128i*>(columnDistance + x)));
                const __m128i f = _mm_and_si128(d, low);
                // SSE2 has no gathered load, so the four indices go through memory for
                // InterpolateLanes to pick its entries one pair at a time.
                _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_srai_epi32(d, 8));
                // tables is a template argument, so these tests are constant within each instance
                // and do not vary per point.
                if (tables & 2)
                    dy = _mm_add_epi32(dy, InterpolateLanes(ty, index, f));
                if (tables & 1)
                    dy = _mm_add_epi32(dy, InterpolateLanes(ly, index, f));
                if (tables & 8)
                    dx = _mm_add_epi32(dx, InterpolateLanes(tx, index, f));
                if (tables & 4)
                    dx = _mm_add_epi32(dx, InterpolateLanes(lx, index, f));
                if (withLight)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(weights + x), InterpolateLanes(crest, index, f));
            }
            const __m128i X = _mm_add_epi32(_mm_set1_epi32(x << 8), columnStep);
            __m128i v = _mm_add_epi32(dy, rowV);
            __m128i h = _mm_add_epi32(dx, X);
            // In field mode v is in frame rows. Row 3 has Y = 1536; a displacement of 256 gives
            // 1792, halved to 896, which is field row 3.5.
            if (field)
                v = _mm_srai_epi32(v, 1);
            if (pinned) {
                const __m128i w =
                    PinWeightLanes(rowWeight, _mm_loadu_si128(reinterpret_cast<const __m128i*>(pinColumns + x)));
                const __m128i offsetV = _mm_sub_epi32(v, baseV);
                const __m128i offsetH = _mm_sub_epi32(h, X);
                // A mask of 15 means that both offsets passed in all four lanes. One lane that
                // fails sends the whole group to the next, wider test.
                if (_mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(PinSmall(offsetV), PinSmall(offsetH)))) == 15) {
                    v = PinSmallLanes(baseV, offsetV, w);
                    h = PinSmallLanes(X, offsetH, w);
                } else if (_mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(PinNear(offsetV), PinNear(offsetH)))) == 15) {
                    v = PinNearLanes(baseV, offsetV, w);
                    h = PinNearLanes(X, offsetH, w);
                } else {
                    // Some lane failed both tests, so each of the four points goes through the
                    // same PinCoordinate call as in the one-point loop.
                    alignas(16) int32_t vs[4], hs[4], ws[4];
                    _mm_store_si128(reinterpret_cast<__m128i*>(vs), v);
                    _mm_store_si128(reinterpret_cast<__m128i*>(hs), h);
                    _mm_store_si128(reinterpret_cast<__m128i*>(ws), w);
                    for (int k = 0; k < 4; ++k) {
                        vs[k] = DistortionEdgePin::PinCoordinate(vs[k], pinBase, uint32_t(ws[k]));
                        hs[k] = DistortionEdgePin::PinCoordinate(hs[k], (x + k) << 8, uint32_t(ws[k]));
                    }
                    v = _mm_load_si128(reinterpret_cast<const __m128i*>(vs));
                    h = _mm_load_si128(reinterpret_cast<const __m128i*>(hs));
                }
            }
            // Interleaves rows and columns into v, h, v, h, which relies on MappedPoint being just
            // two 32-bit integers with v first.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(points + x), _mm_unpacklo_epi32(v, h));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(points + x + 2), _mm_unpackhi_epi32(v, h));
        }
    }
    // Finishes the row, or does all of it when the lane block was skipped; its results have to
    // match the lanes, or a seam would show where the two meet.
    for (; x <= s.W; ++x) {
        const int32_t X = x << 8;
        int32_t dy = 0, dx = 0;
        if (shared != nullptr) {
            dy = shared[x];
            dx = shared[s.W1 + x];
            if (withLight)
                weights[x] = shared[2 * s.W1 + x];
        } else {
            const int32_t d = rowDistance + columnDistance[x];
            const int32_t i = d >> 8;
            const int32_t f = d & 255;
            if (tables & 2)
                dy += Interpolate(ty, i, f);
            if (tables & 1)
                dy += Interpolate(ly, i, f);
            if (tables & 8)
                dx += Interpolate(tx, i, f);
            if (tables & 4)
                dx += Interpolate(lx, i, f);
            if (withLight)
                weights[x] = Interpolate(crest, i, f);
        }
        MappedPoint p{dy + Y, dx + X};
        if (field)
            p.v >>= 1;
        if (pinned) {
            const uint32_t w = (uint32_t(pinColumns[x]) * uint32_t(pinRow)) >> 20;
            p.v = DistortionEdgePin::PinCoordinate(p.v, pinBase, w);
            p.h = DistortionEdgePin::PinCoordinate(p.h, X, w);
        }
        points[x] = p;
    }
}

typedef void (*PlainRowMapper)(const FixedWaveSupport&, int32_t, int32_t, int32_t, MappedPoint*, int32_t*);

// Indexed directly by tablesInUse, so the order must follow the bit values: entry 5 is the loop
// for longY (1) and longX (4).
const PlainRowMapper kPlainRowMappers[16] = {
    MapPlainRow<0>,  MapPlainRow<1>,  MapPlainRow<2>,  MapPlainRow<3>,  MapPlainRow<4>,  MapPlainRow<5>,
    MapPlainRow<6>,  MapPlainRow<7>,  MapPlainRow<8>,  MapPlainRow<9>,  MapPlainRow<10>, MapPlainRow<11>,
    MapPlainRow<12>, MapPlainRow<13>, MapPlainRow<14>, MapPlainRow<15>,
};

}  // namespace

// H counts field rows when the host renders fields. Decay is off at exactly 1.0 because the ramp
// ends at 1.0 as well and would be constant. The tables are sized and filled first; the shared row
// comes later because it reads both the wave tables and columnDistance.
FixedWaveSupport::FixedWaveSupport(Host* host, const WaveParams& p, const WaveTable& table, int32_t width,
                                   int32_t height)
    : H(height), W1(width + 1), W(width), field(host->IsFieldRendering() ? 1 : 0), pinMode(p.pinMode),
      decayOn(p.decay != 1.0f ? 1 : 0), lightPass((p.level > 0 || p.mix < 256) ? 1 : 0),
      displacement((p.height != 0.0f || p.transHeight != 0.0f) ? 1 : 0), colour(p.colour),
      applyMode(p.applyMode), polarLight((p.level > 0 && p.elevation != 0.0f) ? 1 : 0), mix(p.mix)
{
    // Distances are measured in frame rows, and a field holds half of them.
    const double frameRows = field ? 2.0 * H : double(H);
    const float diagonal = float(std::sqrt(double(W) * W + frameRows * frameRows));
    // No point lies farther along the wave than the diagonal. A 640 by 480 frame has diagonal 800,
    // so n is 802 and the entries run to index 803, leaving room for the i + 1 read.
    const int32_t n = int32_t(diagonal + 2.0f);
    IntBuffer* tables[5] = {&longY, &transY, &longX, &transX, &crestWeight};
    for (IntBuffer* t : tables)
        t->Allocate(n);

    edgePin.reset(new DistortionEdgePin(pinMode, H, W, p.edgeFraction));
    columnDistance = new int32_t[size_t(W) + 1];
    columnDecay = new int32_t[size_t(W) + 1];

    // waveWidth pixels cover 180 degrees, half a period: a width of 90 advances 2 degrees per
    // pixel and repeats after 180 pixels.
    const float k = 180.0f / p.waveWidth;
    sinAngle = Sine(p.angle);
    cosAngle = Sine(p.angle + 90.0f);

    const float dx = p.decayX - p.peakX;
    const float dy = p.decayY - p.peakY;
    float decayAngle;
    // Directions along an axis get their exact angle without the rounding of atan2. When the two
    // points coincide, the last branch yields 270.
    if (dx != 0.0f && dy != 0.0f)
        decayAngle = float(std::atan2(double(dy), double(dx)) * 57.2957763671875);
    else if (dx != 0.0f)
        decayAngle = dx > 0.0f ? 0.0f : 180.0f;
    else
        decayAngle = dy > 0.0f ? 90.0f : 270.0f;
    sinDecay = Sine(decayAngle);
    cosDecay = Sine(decayAngle + 90.0f);

    decayRamp.reset(new FloatRamp);
    // Both points are projected onto the decay direction, giving the strength p.decay at the decay
    // point and 1.0 at the peak. MapRow forms the same projection for each grid point from
    // rowDecay and columnDecay.
    decayRamp->Set(p.decayX * cosDecay + p.decayY * sinDecay, p.decay, p.peakX * cosDecay + p.peakY * sinDecay, 1.0f);

    light.reset(new WaveLight(p.level, p.phase + p.lightCentreOffset + 180.0f, p.lightFlatWidth,
                              p.lightFallingWidth, p.lightRisingWidth, p.lightAngle, p.elevation, p.focus,
                              p.shadowGain, p.shadowDimming, table, p.phase, 1.5f));

    bool tablesOk = true;
    for (IntBuffer* t : tables)
        tablesOk = tablesOk && t->ok;
    if (tablesOk) {
        for (int32_t i = 0; i <= n + 1; ++i) {
            const float a = float(i) * k + p.phase;
            const float w = WaveShapeValue(a, table.entries);
            // The longitudinal part moves along the direction (cos, sin) and the transverse part
            // along the perpendicular (sin, -cos), given as column and row. At angle 0 the first
            // shifts columns and the second shifts rows.
            const float hL = p.height * w;
            const float hT = p.transHeight * w;
            longY.items[i] = To24(double(hL * sinAngle));
            longX.items[i] = SaturatingTrunc(256.0 * double(hL) * double(cosAngle));
            transY.items[i] = -SaturatingTrunc(256.0 * double(hT) * double(cosAngle));
            transX.items[i] = To24(double(hT * sinAngle));
            if (lightPass) {
                // fmod keeps the sign of its dividend, so negative angles are folded from the
                // other end: -30 becomes 360 - 30 = 330, and -360 becomes 360, which the limit
                // below still admits.
                const float folded =
                    a >= 0.0f ? float(std::fmod(double(a), 360.0)) : float(360.0 - std::fmod(-double(a), 360.0));
                int32_t v = To24(double(folded));
                // 92160 is 360 * 256, a full turn in 24.8; anything outside reads the profile at
                // 0.
                if (v < 0 || v > 92160)
                    v = 0;
                crestWeight.items[i] = InterpolateDegrees(light->frontProfile, v);
            } else {
                crestWeight.items[i] = 0;
            }
        }
        for (IntBuffer* t : tables)
            t->built = 1;
        // Replaces the initial 15 by the tables that really hold something. The first four
        // pointers in tables are in bit order, and crestWeight is left out because lightPass
        // governs it.
        tablesInUse = 0;
        for (int k = 0; k < 4; ++k)
            for (int32_t i = 0; i <= n + 1; ++i)
                if (tables[k]->items[i] != 0) {
                    tablesInUse |= uint8_t(1 << k);
                    break;
                }
    }

    for (int32_t x = 0; x <= W; ++x) {
        // With a negative cosine the distance counts from the right edge, which keeps it from
        // going negative as a table index. For cosine -1 and W = 100, column 100 has distance 0
        // and column 0 has 100.
        columnDistance[x] = cosAngle >= 0.0f ? To24(double(float(x) * cosAngle))
                                             : To24(double(float(W - x) * -cosAngle));
        // No such flip is needed here, since this value is only compared with the ramp's ends and
        // may be negative.
        columnDecay[x] = To24(double(float(x) * cosDecay));
    }

    // Every row's distance is 0 then, so all rows read the tables at the same places.
    if (tablesOk && sinAngle == 0.0f && !decayOn && !polarLight) {
        // A failed allocation is tolerated: the pointer stays null and the rows interpolate for
        // themselves.
        sharedRow.reset(new (std::nothrow) int32_t[3 * (size_t(W) + 1)]);
        if (sharedRow) {
            int32_t* dyRow = sharedRow.get();
            int32_t* dxRow = dyRow + W1;
            int32_t* weightRow = dxRow + W1;
            for (int32_t x = 0; x <= W; ++x) {
                const int32_t i = columnDistance[x] >> 8;
                const int32_t f = columnDistance[x] & 255;
                // The sum wraps as in the lanes, so a shared row gives the same values as a row
                // that looks them up.
                dyRow[x] = int32_t(InterpolateWrapping(transY.items, i, f) + InterpolateWrapping(longY.items, i, f));
                dxRow[x] = int32_t(InterpolateWrapping(transX.items, i, f) + InterpolateWrapping(longX.items, i, f));
                weightRow[x] = int32_t(InterpolateWrapping(crestWeight.items, i, f));
            }
        }
    }

    if (polarLight) {
        // Centre and light position are in frame rows. A field of 240 rows gives 120 * 512 =
        // 61440, which is frame row 240 in 24.8.
        const int32_t centreY = field ? (H / 2) * 512 : (H / 2) * 256;
        const int32_t centreX = (W / 2) * 256;
        // The light moves closer as elevation grows: with W = 640, an elevation of 49 puts it
        // about 1280 pixels from the centre and 99 about 640.
        const int32_t r = To24(double(W) / (double(p.elevation) * 0.01 + 0.01));
        const double radians = double(p.lightAngle * 0.0174532924f);
        const int32_t endY = SaturatingTrunc(std::sin(radians) * r + centreY);
        const int32_t endX = SaturatingTrunc(std::cos(radians) * r + centreX);
        FixedVectorAngle(&lightCentre, centreY, centreX, endY, endX, p.lightAngle);
    }

    ok = tablesOk ? 1 : 0;
}

FixedWaveSupport::~FixedWaveSupport()
{
    FreeTables();
}

// The column pointers are nulled because the destructor calls this again after an explicit call.
// MapRow must not run afterwards, as it reads edgePin and the tables.
void FixedWaveSupport::FreeTables()
{
    longY.Free();
    transY.Free();
    longX.Free();
    transX.Free();
    crestWeight.Free();
    sharedRow.reset();
    delete[] columnDistance;
    columnDistance = nullptr;
    delete[] columnDecay;
    columnDecay = nullptr;
    decayRamp.reset();
    light.reset();
    edgePin.reset();
}

// y must be a row the edge pin has a weight for, and points needs room for W + 1 entries. weights
// is written only when lightPass is set.
void FixedWaveSupport::MapRow(int32_t y, MappedPoint* points, int32_t* weights) const
{
    // Counts from the bottom when the sine is negative, as the columns do from the right, so that
    // the sum of both parts cannot index below 0.
    int32_t rowDistance = sinAngle >= 0.0f ? To24(double(float(y) * sinAngle))
                                           : To24(double(float(H - y) * -sinAngle));
    int32_t rowDecay = To24(double(float(y) * sinDecay));
    int32_t Y = y << 8;
    // Field row y lies at frame row 2y: row 10 gives Y = 5120, which is 20 * 256.
    if (field) {
        rowDistance *= 2;
        rowDecay *= 2;
        Y = y << 9;
    }
    if (!decayOn && !polarLight) {
        kPlainRowMappers[tablesInUse & 15](*this, y, rowDistance, Y, points, weights);
        return;
    }
    const int32_t* ly = longY.items;
    const int32_t* ty = transY.items;
    const int32_t* lx = longX.items;
    const int32_t* tx = transX.items;
    const int32_t* crest = crestWeight.items;
    const bool withLight = lightPass != 0;
    const bool moves = displacement != 0;
    const int32_t pinRow = edgePin->rowWeights[y];
    const int32_t* pinColumns = edgePin->columnWeights;
    const bool pinned = pinMode != 0 && moves;
    const bool polar = polarLight != 0;
    const bool angular = polar && light->angularOn;
    // Set up once per row because the divisor is the same for each point.
    TruncatingDivider rampDivider(decayRamp->length);

    for (int32_t x = 0; x <= W; ++x) {
        const int32_t X = x << 8;
        const int32_t d = rowDistance + columnDistance[x];
        const int32_t i = d >> 8;
        const int32_t f = d & 255;
        MappedPoint p;
        int32_t weight = 0;
        const int32_t dy = ty[i] + (((ty[i + 1] - ty[i]) * f) >> 8) + ly[i] + (((ly[i + 1] - ly[i]) * f) >> 8);
        const int32_t dx = tx[i] + (((tx[i + 1] - tx[i]) * f) >> 8) + lx[i] + (((lx[i + 1] - lx[i]) * f) >> 8);
        if (!decayOn) {
            p.v = dy + Y;
            p.h = dx + X;
            if (withLight)
                weight = crest[i] + (((crest[i + 1] - crest[i]) * f) >> 8);
        } else {
            const int32_t e = rowDecay + columnDecay[x];
            int32_t a;
            // a is the strength in 24.8, held at the end values outside the ramp. Halfway along a
            // ramp from 128 to 256 the product divided by the length adds 64, giving 192 or 0.75.
            // The product is formed in 64 bits so that long ramps do not overflow.
            if (e <= decayRamp->startPos)
                a = decayRamp->startValue;
            else if (e >= decayRamp->endPos)
                a = decayRamp->endValue;
            else
                a = decayRamp->startValue +
                    int32_t(rampDivider.Divide(int64_t(e - decayRamp->startPos) * decayRamp->rise));
            // Strength 0 keeps these values: the point stays at its grid position and its weight
            // stays 0.
            p.v = Y;
            p.h = X;
            // At full strength the scaling would return the same numbers, so both multiplications
            // are skipped.
            if (a == 256) {
                if (moves) {
                    p.v = dy + Y;
                    p.h = dx + X;
                }
                if (withLight)
                    weight = crest[i] + (((crest[i + 1] - crest[i]) * f) >> 8);
            } else if (a != 0) {
                if (moves) {
                    p.v = Y + int32_t((int64_t(dy) * a) >> 8);
                    p.h = X + int32_t((int64_t(dx) * a) >> 8);
                }
                if (withLight) {
                    const int32_t c = crest[i] + (((crest[i + 1] - crest[i]) * f) >> 8);
                    // A negative strength reverses the displacement, but the light takes its
                    // magnitude so that the weight does not change sign.
                    weight = int32_t((int64_t(c) * (a < 0 ? -a : a)) >> 8);
                }
            }
        }
        if (polar && weight != 0) {
            // Measured from the undisplaced grid position in frame rows, to match lightCentre, so
            // it has to come before the field halving. The shift leaves 8 fraction bits, and the
            // wrap brings the difference from the light's own angle into one turn of 92160.
            const int32_t phi = FixedAtan2(Y - lightCentre.startA, X - lightCentre.startB);
            const int32_t b = WrapModulo((phi - lightCentre.angle16) >> 8, 92160);
            // The gain is 16.16, so 65536 leaves the weight unchanged and 32768 halves it.
            if (angular)
                weight = int32_t((int64_t(weight) * InterpolateDegrees(light->angularGain, b)) >> 16);
        }
        // Has to follow the displacement, which is in frame rows, and precede the pin, whose base
        // is in field rows.
        if (field)
            p.v >>= 1;
        if (pinned) {
            const uint32_t w = (uint32_t(pinColumns[x]) * uint32_t(pinRow)) >> 20;
            p.v = DistortionEdgePin::PinCoordinate(p.v, y << 8, w);
            p.h = DistortionEdgePin::PinCoordinate(p.h, X, w);
        }
        points[x] = p;
        if (withLight)
            weights[x] = weight;
    }
}
