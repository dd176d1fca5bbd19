/*
 * Computes, row by row, how strongly a cone of light brightens each pixel of an image, optionally
 * multiplied by the luminance of a projected pattern. The constructor turns the settings into the
 * lit ellipse, a column span per row and lookup tables, which the row filling then reads without
 * changing them. FillRow derives a row's terms and hands its span to a routine for a filled or a
 * ringed light. That routine walks in from both ends, works out falloff and attenuation per
 * column, and fills the middle by a shortcut. Vector paths run beside the scalar ones and repeat
 * their integer and float steps, so both must be changed together.
 */
#include "effects/lights/SpotLight.h"

#include "effects/shared/FixedPoint.h"
#include "effects/lights/LightFixedPoint.h"
#include "effects/lights/SpotLightLanes.h"
#include "effects/lights/SpotPatternColumnLanes.h"
#include "effects/shared/ThrowingEffectArray.h"
#include "imaging/FixedMath.h"
#include "imaging/SampledPixWorld.h"
#include "port/TryAllocate.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include <emmintrin.h>

namespace {

// Turns a 16.16 fixed-point number into a float: 65536 becomes 1.0 and 32768 becomes 0.5.
const float kFromFixed = 1.0f / 65536.0f;
// Angles carry eight fraction bits, so 90 degrees is 90 * 256 = 23040.
const int32_t kDeg90 = 23040;  // 24.8 degrees
const int32_t kDeg180 = 46080;

// The sum is formed in 64 bits, where two 32-bit values cannot overflow, and then limited. A
// position far off the pattern thus stays far off instead of wrapping round to a valid looking
// one.
inline int32_t SaturatingAdd(int32_t a, int32_t b)
{
    const int64_t v = int64_t(a) + b;
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : int32_t(v));
}

// Each entry is worked out from its index instead of by adding the step repeatedly, so rounding
// errors do not build up along the row. With start 1.5 and step 0.25, entry 2 is 256 * 2.0 = 512.
// The caller takes ownership of the array; the members that receive these tables are deleted in
// FreeTables.
int32_t* LinearTable(const LinearTerm& term, int32_t count)
{
    int32_t* table = NewEffectArrayOrThrow<int32_t>(count);
    for (int32_t i = 0; i < count; ++i)
        table[i] = SaturatingTrunc(256.0f * (term.start + term.step * float(i)));
    return table;
}

// Needs at least one value, since the first is read before the loop. The callers pass the row or
// column count, which the constructor has already checked to be positive. The results are 64 bits
// wide so that the caller can add or subtract two of them without overflow.
void MinMax(const int32_t* values, int32_t count, int64_t* low, int64_t* high)
{
    *low = *high = values[0];
    for (int32_t i = 1; i < count; ++i) {
        *low = std::min<int64_t>(*low, values[i]);
        *high = std::max<int64_t>(*high, values[i]);
    }
}

// Copies the sampled values into an owned table when they cover low .. high; the guard entry after
// the last repeats it.
void CopyCovering(OriginTable* out, const SampledTerm& term, int64_t low, int64_t high)
{
    // Entries lie 256 units apart, so count entries cover (count - 1) * 256 units from the origin:
    // three entries at origin 0 cover 0 to 512. Checking the extremes once here is what lets the
    // per-pixel lookups go without a range test.
    if (term.values == nullptr || term.count < 2 || low < term.origin ||
        high - term.origin > int64_t(term.count - 1) * 256)
        throw LException(paramErr);
    // The copy fills indices 0 to count, one more than the sampled values, so the allocation must
    // leave room for the guard. A position exactly at the upper end, such as 512 with three
    // entries, has index 2 and its right-hand neighbour is the guard at index 3.
    AllocateTableOrThrow(&out->table, term.count);
    std::copy(term.values, term.values + term.count, out->table.items);
    out->table.items[term.count] = term.values[term.count - 1];
    out->table.built = 1;
    out->origin = term.origin;
}

// Picks a where the mask bits are set and b elsewhere. The choice is made bit by bit, so each lane
// of the mask must be all ones or all zeros, as the compare instructions deliver it; anything else
// would mix the two values.
inline __m128i Select(__m128i mask, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// The bilinear blend of a 2 x 2 block at the fractions fx, fy (1/256), each channel's four
// weighted bytes summed in 32 bits and shifted down, as the sampling view's own blend.
inline uint32_t BlendBilinear(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx, uint32_t fy)
{
    // The other three weights are derived from this truncated one, so the four always add up to
    // exactly 256 and a block of one colour keeps that colour. With fx = 128 and fy = 64, w11 is
    // 32, w00 is 96, w01 is 96 and w10 is 32.
    const uint32_t w11 = (fx * fy) >> 8;
    const uint32_t w00 = 256u - fx - fy + w11;
    const uint32_t w01 = fx - w11;
    const uint32_t w10 = fy - w11;
    const __m128i zero = _mm_setzero_si128();
    // Interleaving the two pixels puts the same channel of both side by side as 16-bit words. The
    // multiply-add below then weights such a pair and sums it into one 32-bit lane per channel,
    // the left pixel taking the low half of the weight word and the right pixel the high half.
    const __m128i upper =
        _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p00)), _mm_cvtsi32_si128(int(p01))), zero);
    const __m128i lower =
        _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p10)), _mm_cvtsi32_si128(int(p11))), zero);
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(upper, _mm_set1_epi32(int(w00 | w01 << 16))),
                                      _mm_madd_epi16(lower, _mm_set1_epi32(int(w10 | w11 << 16))));
    // A channel's sum is at most 255 * 256, which the shift brings back to 255, so neither packing
    // step has anything to saturate.
    const __m128i bytes = _mm_packs_epi32(_mm_srli_epi32(sum, 8), zero);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(bytes, zero)));
}

// -v in the lanes where mask is set.
inline __m128i NegateWhere(__m128i v, __m128i mask)
{
    // Two's complement negation: where the mask is -1, the xor inverts the bits and subtracting -1
    // adds one. Where the mask is 0, both steps leave the value as it is.
    return _mm_sub_epi32(_mm_xor_si128(v, mask), mask);
}

using spot_pattern_lanes::MultiplyLow;
using spot_pattern_lanes::MultiplyShift;

// A per-degree table read at each lane's 24.8 position p >= 0: entry p >> 8 and the step to the
// next times the fraction, divided by 256 truncating towards zero or shifted arithmetically.
inline __m128i InterpolateLanes(const int32_t* table, __m128i p, bool truncate)
{
    using spot_pattern_lanes::ReadPair;
    alignas(16) int32_t i[4];
    // The entry numbers go through memory because SSE2 has no instruction that reads a table at
    // four different indices. As entry i + 1 is read as well, the table must hold one entry beyond
    // the highest index a position can give.
    _mm_store_si128(reinterpret_cast<__m128i*>(i), _mm_srai_epi32(p, 8));
    // Entries i and i + 1 read as one pair.
    __m128i at, next;
    spot_pattern_lanes::Unpair(_mm_unpacklo_epi64(ReadPair(table + i[0]), ReadPair(table + i[1])),
                               _mm_unpacklo_epi64(ReadPair(table + i[2]), ReadPair(table + i[3])), &at, &next);
    // For a negative step the two roundings differ, and the caller must choose the one its scalar
    // counterpart uses. A product of -300 shifted by 8 gives -2, while adding 255 first gives -45
    // >> 8 = -1, which is -300 / 256 truncated.
    __m128i step = MultiplyLow(_mm_sub_epi32(next, at), _mm_and_si128(p, _mm_set1_epi32(255)));
    if (truncate)
        step = _mm_add_epi32(step, _mm_and_si128(_mm_srai_epi32(step, 31), _mm_set1_epi32(255)));
    return _mm_add_epi32(at, _mm_srai_epi32(step, 8));
}

// SaturatingTrunc of float lanes: the conversion's own truncation, with INT32_MAX from 2^31 up and
// 0 for NaN where the conversion gives INT32_MIN.
inline __m128i SaturatingTruncLanes(__m128 v)
{
    // Values below -2^31 need no correction of their own, because the INT32_MIN that the
    // conversion returns for them is already the saturated result.
    const __m128i t = _mm_cvttps_epi32(v);
    const __m128i high = _mm_castps_si128(_mm_cmpge_ps(v, _mm_set1_ps(2147483648.0f)));
    const __m128i nan = _mm_castps_si128(_mm_cmpunord_ps(v, v));
    return _mm_andnot_si128(nan, Select(high, _mm_set1_epi32(INT32_MAX), t));
}

inline __m128 Square(__m128 v)
{
    return _mm_mul_ps(v, v);
}

// FalloffCurve::PlainValue in lanes.
inline __m128i PlainValueLanes(const FalloffCurve& f, __m128 rho)
{
    // The bend is truncated to an integer before it is taken from 65536, and this order matters. A
    // bend of 0.5 truncates to 0 and leaves 65536, whereas subtracting in float and then
    // truncating would give 65535, which the span loops would no longer recognise as full light.
    const __m128 d = _mm_sub_ps(rho, _mm_set1_ps(f.m));
    const __m128 bend = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(f.k), Square(d)), _mm_set1_ps(65536.0f));
    const __m128i parabola = _mm_sub_epi32(_mm_set1_epi32(65536), SaturatingTruncLanes(bend));
    const __m128 slope = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), rho), _mm_set1_ps(f.s)),
                                    _mm_set1_ps(65536.0f));
    const __m128i line = SaturatingTruncLanes(slope);
    return Select(_mm_castps_si128(_mm_cmple_ps(rho, _mm_set1_ps(f.knee))), parabola, line);
}

// trunc (FalloffCurve::ScaledValue) in lanes.
inline __m128i ScaledValueLanes(const FalloffCurve& f, __m128 rho)
{
    // Here the subtraction and the scaling by the amplitude happen in float and a single
    // truncation comes last, unlike in PlainValueLanes. Merging the two functions would change
    // results by one unit in places.
    const __m128 d = _mm_sub_ps(rho, _mm_set1_ps(f.m));
    const __m128 inner = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_set1_ps(f.k), Square(d)));
    const __m128 parabola = _mm_mul_ps(_mm_mul_ps(inner, _mm_set1_ps(f.amplitude)), _mm_set1_ps(65536.0f));
    const __m128 line = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), rho), _mm_set1_ps(f.amplitudeSlope)),
                                   _mm_set1_ps(65536.0f));
    const __m128 value = _mm_or_ps(_mm_and_ps(_mm_cmple_ps(rho, _mm_set1_ps(f.knee)), parabola),
                                   _mm_andnot_ps(_mm_cmple_ps(rho, _mm_set1_ps(f.knee)), line));
    return SaturatingTruncLanes(value);
}

// SpotLight::FalloffAt of a light without a ring in lanes, each branch worked in every lane and the
// lane's own taken.
inline __m128i FalloffAtLanes(const SpotLight& l, __m128 rho)
{
    // The branches of the scalar form become selections applied from the weakest to the strongest:
    // first the profile, then the full value inside the hot spot, and last the cut at the edge. A
    // later selection overrides an earlier one, so their order has to stay.
    auto mask = [](__m128 m) { return _mm_castps_si128(m); };
    const __m128i full = _mm_set1_epi32(65536);
    __m128i F;
    if (!l.twoProfiles) {
        F = PlainValueLanes(l.profileA, rho);
    } else {
        // The two profiles are truncated separately and then added, as in FalloffAt. Truncating
        // their float sum instead could come out one higher.
        const __m128i blended = _mm_add_epi32(ScaledValueLanes(l.profileA, rho), ScaledValueLanes(l.profileB, rho));
        const __m128i inner = _mm_add_epi32(ScaledValueLanes(l.profileB, rho), _mm_set1_epi32(l.innerLevel));
        const __m128 q = _mm_sub_ps(_mm_set1_ps(1.0f), rho);
        F = Select(mask(_mm_cmple_ps(q, _mm_set1_ps(l.blendZone))), blended, inner);
    }
    F = Select(mask(_mm_cmplt_ps(rho, _mm_set1_ps(l.hotSpot))), full, F);
    // Not below 1 (NaN included): no light.
    return _mm_and_si128(mask(_mm_cmplt_ps(rho, _mm_set1_ps(1.0f))), F);
}

}  // namespace

// Builds a curve that is 1 at the centre, bends down as a parabola to the knee and runs on as a
// straight line to 0 at 1. The constants make value and slope agree at the knee. With centre 0 and
// knee 0.5, k and s are both 4/3: the parabola gives 1 - 4/3 * 0.25 = 2/3 there and the line gives
// 4/3 * 0.5 = 2/3.
FalloffCurve FalloffCurve::Smooth(float centre, float knee, float amplitude)
{
    FalloffCurve curve;
    curve.m = centre;
    curve.amplitude = amplitude;
    if (knee > centre && knee < 1.0f) {
        curve.knee = knee;
        curve.k = 1.0f / ((knee - centre) * (2.0f - knee - centre));
        curve.s = 2.0f * curve.k * (knee - centre);
    } else {
        // No parabola: the line from 1 at the centre to 0 at the edge.
        curve.knee = centre;
        // With k at 0 the parabola branch is constantly 1, so the light stays full up to the
        // centre and the line starts from there. A centre at or beyond 1 leaves no room for a
        // line, and the slope is set to 0 instead of dividing by zero or by a negative width.
        curve.k = 0.0f;
        curve.s = centre < 1.0f ? 1.0f / (1.0f - centre) : 0.0f;
    }
    curve.amplitudeSlope = curve.s * amplitude;
    return curve;
}

SpotLight::SpotLight(Host* host, int32_t rowCount, int32_t columnCount, uint8_t field)
    : HostDependent(host), fieldRendering(field), rows(rowCount), columns(columnCount)
{
    // This form checks and stores the size and the field flag but builds no tables, in contrast to
    // the constructor that takes the full settings.
    if (rowCount <= 0 || columnCount <= 0)
        throw LException(paramErr);
}

SpotLight::SpotLight(Host* host, const SpotLightSettings& st, const SpotPatternSettings* patternSettings)
    : HostDependent(host), rows(st.rows), columns(st.columns)
{
    // The ranges are written as negated comparisons so that a NaN angle or height is rejected too:
    // every comparison with NaN is false, and the negation turns that into an error. A light of
    // kind 3 multiplies by the pattern and therefore cannot do without its settings.
    if (st.rows <= 0 || st.columns <= 0 || !(st.coneAngle > 0.0f && st.coneAngle < 180.0f) || !(st.height > 0.0f) ||
        (st.lightKind == 3 && patternSettings == nullptr))
        throw LException(paramErr);
    try {
        // The order of the steps matters. The cone supplies the spans and ellipse terms, the
        // settings and column distances must be in place before the attenuation table is sized
        // from them, and the falloff lane record comes last because it copies values set above it.
        InitLightCone(this, st.rows, st.columns, st.fieldRendering, st.lightRow, st.lightColumn, st.aimRow,
                      st.aimColumn, st.height, st.coneAngle, 0);
        if (!EllipseClass::ok)
            throw LException(memFullErr);
        fieldRendering = st.fieldRendering;
        lightRow = st.lightRow;
        distanceScale = st.distanceScale;
        intensity = st.intensity;
        twoProfiles = st.twoProfiles;
        blendZone = st.blendZone;
        innerLevel = st.innerLevel;
        hotSpot = st.hotSpot;
        ring = st.ring;
        ringInner = st.ringInner;
        ringRiseEnd = st.ringRiseEnd;
        ringPlateauEnd = st.ringPlateauEnd;
        profileA = st.profileA;
        profileB = st.profileB;
        lightKind = st.lightKind;
        // The pool's own spans: columns first .. last - 1 of each row.
        spanStart = spanFirst;
        spanEnd = spanLast;
        // The span pointers are borrowed from the cone's own arrays, so FreeTables must not delete
        // them. The flag tells it so.
        ownsSpans = 0;
        // At least 1, so that the distance is never 0 and the attenuation never divides by it.
        heightTerm = std::max(1, SaturatingTrunc(16.0f * (st.height * st.height)));
        // Holds sixteen times the squared distance from the light's column, keeping four fraction
        // bits. For column 13 and a light at 10.5 the distance is 2.5, its square 6.25 and the
        // entry 100. FillRow scales the row's part in the same way, so the two can be added as
        // integers.
        columnLightDistance = NewEffectArrayOrThrow<int32_t>(columns);
        for (int32_t c = 0; c < columns; ++c) {
            const float d = float(c) - st.lightColumn;
            columnLightDistance[c] = SaturatingTrunc(16.0f * (d * d));
        }
        BuildAttenuationTable();
        // The attenuation table is skipped for very wide distance ranges. The lane record then
        // keeps its null pointer, which ValuesLanes tests before it takes the AVX2 path.
        if (baseByRoot != nullptr) {
            attenuationLanes.columnLightDistance = columnLightDistance;
            attenuationLanes.baseByRoot = baseByRoot;
            attenuationLanes.rootLow = rootLow;
            attenuationLanes.rootCount = rootCount;
            attenuationLanes.heightTerm = heightTerm;
        }
        if (patternSettings != nullptr)
            BuildPatternTables(*patternSettings);
        SetUpFalloffLanes();
    } catch (...) {
        // C++ does not run the destructor of an object whose constructor throws, so whatever was
        // allocated up to that point has to be released here before the exception goes on.
        FreeTables();
        throw;
    }
}

SpotLight::~SpotLight()
{
    FreeTables();
}

// Serves both the destructor and a constructor that failed halfway, so it must cope with tables
// that were never made; deleting a null pointer does nothing. Each pointer is cleared after its
// release, so a second call finds nothing left to delete. The pattern image is the caller's and is
// not deleted.
void SpotLight::FreeTables()
{
    if (ownsSpans) {
        delete[] spanStart;
        delete[] spanEnd;
    }
    spanStart = nullptr;
    spanEnd = nullptr;
    ownsSpans = 0;
    delete[] columnLightDistance;
    columnLightDistance = nullptr;
    delete[] baseByRoot;
    baseByRoot = nullptr;
    rootCount = 0;
    for (int32_t** table : {&alongColumn, &acrossColumn, &acrossRow, &alongRow, &depthColumn, &depthRow}) {
        delete[] *table;
        *table = nullptr;
    }
    alongTable.table.Free();
    depthTable.table.Free();
    delete sampledPattern;
    sampledPattern = nullptr;
    delete[] patternRowByColumn;
    patternRowByColumn = nullptr;
    depthByRow = 0;
    // The lane records hold plain copies of pointers to the tables just freed. They are reset
    // together with them so that no vector path can follow a stale address.
    patternLanes = SpotPatternLaneTerms();
    falloffLanes = SpotFalloffLaneTerms();
    attenuationLanes = SpotAttenuationLaneTerms();
}

void SpotLight::AttachPattern(const PixWorld* image, uint8_t mode)
{
    if (image == nullptr || !image->HasPixels() || image->Width() <= 0 || image->Height() <= 0)
        throw LException(paramErr);
    // The image is kept by pointer and read while rows are filled, so it must stay alive and
    // unchanged in size as long as the light is used.
    pattern = image;
    samplingMode = mode;
    // Bilinear sampling form with its own row table; nearest sampling reads the image itself.
    sampledPattern = TryNew<SampledPixWorld>(*image, uint8_t(0), uint8_t(SampledPixWorld::kBilinearSampling));
    if (sampledPattern == nullptr || !sampledPattern->ok)
        throw LException(memFullErr);
}

void SpotLight::BuildPatternTables(const SpotPatternSettings& p)
{
    // A pattern row position lies in 1 to rowLimit - 1 and reads the entry at position >> 8 and
    // the next one. The count must therefore be at least the last index plus 2: a limit of 1025
    // gives 1024 >> 8 = 4, so entries 4 and 5 are needed and the table must have 6.
    if (p.rowScale == nullptr || p.rowScale->items == nullptr || p.rowLimit <= 0 ||
        p.rowScale->count < ((p.rowLimit - 1) >> 8) + 2)
        throw LException(paramErr);
    AttachPattern(p.pattern, p.samplingMode);
    patternCentreRow = p.centreRow;
    patternCentreColumn = p.centreColumn;
    patternRowLimit = p.rowLimit;
    patternRowScale = p.rowScale;

    alongColumn = LinearTable(p.alongColumn, columns);
    acrossColumn = LinearTable(p.acrossColumn, columns);
    depthColumn = LinearTable(p.depthColumn, columns);
    acrossRow = LinearTable(p.acrossRow, rows);
    alongRow = LinearTable(p.alongRow, rows);
    depthRow = LinearTable(p.depthRow, rows);

    // The along and depth tables must cover every pixel's coordinate.
    int64_t lowC, highC, lowR, highR;
    // The coordinate of a pixel is a column term plus a row term, so its extremes are the sums of
    // the two lows and of the two highs. That bounds all pixels without visiting each pair.
    MinMax(alongColumn, columns, &lowC, &highC);
    MinMax(alongRow, rows, &lowR, &highR);
    CopyCovering(&alongTable, p.along, lowC + lowR, highC + highR);
    MinMax(depthColumn, columns, &lowC, &highC);
    MinMax(depthRow, rows, &lowR, &highR);
    CopyCovering(&depthTable, p.depth, lowC + lowR, highC + highR);
    int64_t lowA, highA;
    // The across coordinate is the row term minus the column term, so its lowest value pairs the
    // lowest row with the highest column. The limits are tested in 64 bits because PatternAt later
    // subtracts in 32 bits, where an overflow would be undefined.
    MinMax(acrossColumn, columns, &lowC, &highC);
    MinMax(acrossRow, rows, &lowA, &highA);
    if (lowA - highC < INT32_MIN || highA - lowC > INT32_MAX)
        throw LException(paramErr);
    SetUpPatternLanes();
    SetUpPatternRowByColumn();
}

// Looks for terms that do not vary, so that they can be worked out once. If the depth is the same
// in all columns, one scale serves a whole row. If the along term is the same in all rows, the
// pattern row depends on the column alone and is tabulated; otherwise the table stays null and
// PatternAt computes it per pixel.
void SpotLight::SetUpPatternRowByColumn()
{
    depthByRow = uint8_t(std::all_of(depthColumn, depthColumn + columns, [&](int32_t d) { return d == depthColumn[0]; }));
    if (!std::all_of(alongRow, alongRow + rows, [&](int32_t a) { return a == alongRow[0]; }))
        return;
    // The along table is the light's own copy, so its rows may be taken once here; the row scale
    // table and the pattern's pixels are the caller's and are read at each pixel.
    patternRowByColumn = NewEffectArrayOrThrow<int32_t>(columns);
    // Must give exactly the value that PatternAt calculates for its pr, since pixels may be taken
    // through either route. Row 0 stands for all rows here because the test above found their
    // along terms equal.
    for (int32_t c = 0; c < columns; ++c)
        patternRowByColumn[c] = SaturatingAdd(
            patternCentreRow, -LookupWithOrigin(alongTable.table.items, alongTable.origin, alongColumn[c] + alongRow[0]));
}

// Gathers the values the AVX2 falloff needs into one plain record. They are copies, so a change to
// a profile, the ring or the ellipse terms after this call would reach the scalar path but not the
// vector one.
void SpotLight::SetUpFalloffLanes()
{
    SpotFalloffLaneTerms& t = falloffLanes;
    auto profile = [](const FalloffCurve& f) {
        SpotProfileLaneTerms p;
        p.k = f.k;
        p.s = f.s;
        p.m = f.m;
        p.knee = f.knee;
        p.amplitude = f.amplitude;
        p.amplitudeSlope = f.amplitudeSlope;
        return p;
    };
    t.arcTan = gArcTanDegrees8.items;
    t.sine = gSineTable.value;
    t.direction24 = direction24;
    t.majorSquared = majorSquared;
    t.minorSquared = minorSquared;
    t.axesProduct = axesProduct;
    t.ring = ring;
    t.twoProfiles = twoProfiles;
    t.hotSpot = hotSpot;
    t.blendZone = blendZone;
    t.ringInner = ringInner;
    t.ringRiseEnd = ringRiseEnd;
    t.ringPlateauEnd = ringPlateauEnd;
    t.innerLevel = innerLevel;
    t.profileA = profile(profileA);
    t.profileB = profile(profileB);
    t.secondSquared = secondSquared;
}

// Decides whether the pattern can be read by the vector code. The record is cleared first and
// filled when every test has passed, so a null pixels pointer is the sign by which callers fall
// back to PatternAt.
void SpotLight::SetUpPatternLanes()
{
    patternLanes = SpotPatternLaneTerms();
    const SampledPixWorld& view = *sampledPattern;
    if (samplingMode == SampledPixWorld::kNearestSampling || view.rowTable == nullptr || view.sampleHeight < 2 ||
        view.sampleWidth < 2 || view.sampleHeight > view.Height())
        return;
    // The lanes address a pixel by row times a stride from the first row, in 32-bit byte offsets.
    const uint32_t* first = view.rowTable[0];
    const int64_t stride = view.rowTable[1] - first;
    // Limiting the stride to 2^24 first keeps the product below within 64 bits. The second test
    // then keeps byte offsets below 2^31: a stride of 1024 pixels and 1000 rows gives 1024 * 4 *
    // 1001, about 4.1 million, and passes. A negative stride, for rows stored bottom up, is
    // allowed.
    if (stride < -(int64_t(1) << 24) || stride > (int64_t(1) << 24) ||
        (stride < 0 ? -stride : stride) * 4 * (int64_t(view.sampleHeight) + 1) >= (int64_t(1) << 31))
        return;
    // The first two rows do not prove that the rest are evenly spaced, so each pointer is compared
    // with the address the lanes would compute for it.
    for (int32_t r = 0; r < view.sampleHeight; ++r)
        if (view.rowTable[r] != first + stride * r)
            return;
    patternLanes.acrossColumn = acrossColumn;
    patternLanes.depthColumn = depthColumn;
    patternLanes.alongColumn = alongColumn;
    patternLanes.alongItems = alongTable.table.items;
    patternLanes.alongOrigin = alongTable.origin;
    patternLanes.depthItems = depthTable.table.items;
    patternLanes.depthOrigin = depthTable.origin;
    patternLanes.rowScaleItems = patternRowScale->items;
    patternLanes.centreRow = patternCentreRow;
    patternLanes.centreColumn = patternCentreColumn;
    patternLanes.rowLimit = patternRowLimit;
    patternLanes.stride = int32_t(stride);
    patternLanes.sampleWidth = view.sampleWidth;
    patternLanes.sampleHeight = view.sampleHeight;
    patternLanes.pixels = first;
}

// Reads the pattern at a position with eight fraction bits. The caller has already ensured that pr
// is above 0, so only the upper row bound is tested, but pc may be negative or far outside and is
// checked on both sides.
inline __attribute__((always_inline)) uint32_t SpotLight::PatternAtPosition(int32_t pr, int32_t pc) const
{
    if (samplingMode == SampledPixWorld::kNearestSampling) {
        // Division truncates towards zero, so a column position from -255 to 255 gives column 0.
        // The shift in the bilinear branch rounds down instead and gives -1 for -255 to -1.
        const int32_t i = pr / 256;
        const int32_t j = pc / 256;
        if (i < pattern->Height() && j >= 0 && j < pattern->Width())
            return pattern->PixelRow(i)[j];
        return 0;
    }
    // The whole 2 x 2 block inside (pr > 0 here): the blend here; at the edges the general read.
    const int32_t r0 = pr >> 8;
    const int32_t c0 = pc >> 8;
    if (r0 + 1 < sampledPattern->sampleHeight && c0 >= 0 && c0 + 1 < sampledPattern->sampleWidth) {
        const uint32_t* a = sampledPattern->rowTable[r0] + c0;
        const uint32_t* b = sampledPattern->rowTable[r0 + 1] + c0;
        return BlendBilinear(a[0], a[1], b[0], b[1], uint32_t(pc) & 255u, uint32_t(pr) & 255u);
    }
    const int32_t position[2] = {pr, pc};
    uint32_t out;
    sampledPattern->SampleBilinear(position, &out);
    return out;
}

// Maps a pixel to a place in the pattern. The along coordinate gives the pattern row; the across
// coordinate is scaled by the depth and then by that row's own scale to give the column. The test
// on pr must come before the scale lookup, because the row scale table was checked to cover
// positions below patternRowLimit and no further.
inline __attribute__((always_inline)) uint32_t SpotLight::PatternAt(int32_t row, int32_t c) const
{
    const int32_t across = acrossRow[row] - acrossColumn[c];
    const int32_t depth = depthColumn[c] + depthRow[row];
    const int32_t along = alongColumn[c] + alongRow[row];
    const int32_t pr = SaturatingAdd(patternCentreRow,
                                     -LookupWithOrigin(alongTable.table.items, alongTable.origin, along));
    if (pr <= 0 || pr >= patternRowLimit)
        return 0xFF000000u;  // opaque black off the pattern's rows
    const int32_t w = LookupWithOrigin(depthTable.table.items, depthTable.origin, depth);
    const int32_t s = FixedMultiply(across, w);
    const int32_t u = LookupWithOrigin(patternRowScale->items, 0, pr);
    const int32_t pc = SaturatingAdd(patternCentreColumn, FixedMultiply(s, u));
    return PatternAtPosition(pr, pc);
}

// An ordinary callable entry to the inlined PatternAt. Row and column index the tables directly,
// so both must lie inside the image.
uint32_t SpotLight::SamplePattern(int32_t row, int32_t c) const
{
    return PatternAt(row, c);
}

// Fills count luminances from column c on, by the fastest route the tables allow: eight lanes with
// precomputed pattern rows, eight lanes with everything computed, and then the remaining columns
// by the narrower or scalar code. k carries over from one stage to the next, so no column is done
// twice.
void SpotLight::PatternLuminances(int32_t row, int32_t c, int32_t count, int32_t* out) const
{
    int32_t k = 0;
    const bool lanes = patternLanes.pixels != nullptr && SpotLightLanesInUse() >= 8;
    if (lanes && patternRowByColumn != nullptr && depthByRow) {
        const int32_t acrossAtRow = acrossRow[row];
        const int32_t depthScale =
            LookupWithOrigin(depthTable.table.items, depthTable.origin, depthColumn[0] + depthRow[row]);
        for (; k + 8 <= count; k += 8) {
            int32_t left = SpotPatternLuminanceByColumnAvx2(patternLanes, patternRowByColumn, acrossAtRow, depthScale,
                                                            c + k, out + k);
            // The lane function returns a bit for each column it did not settle itself. Clearing
            // the lowest set bit walks through them: a mask of binary 100100 handles column 2 and
            // then column 5 with the scalar read.
            for (; left != 0; left &= left - 1) {
                const int32_t n = __builtin_ctz(uint32_t(left));
                out[k + n] = int32_t(PatternLuminance(PatternAt(row, c + k + n)));
            }
        }
    } else if (lanes) {
        for (; k + 8 <= count; k += 8) {
            int32_t left = SpotPatternLuminanceAvx2(patternLanes, acrossRow[row], depthRow[row], alongRow[row], c + k,
                                                    out + k);
            for (; left != 0; left &= left - 1) {
                const int32_t n = __builtin_ctz(uint32_t(left));
                out[k + n] = int32_t(PatternLuminance(PatternAt(row, c + k + n)));
            }
        }
    }
    if (k < count && patternRowByColumn != nullptr) {
        PatternLuminancesByColumn(row, c + k, count - k, out + k);
        return;
    }
    for (; k < count; ++k)
        out[k] = int32_t(PatternLuminance(PatternAt(row, c + k)));
}

// Requires the table of pattern rows to exist and count to be at least 1, as the first column's
// depth is read before any loop. PatternLuminances checks both before it calls.
void SpotLight::PatternLuminancesByColumn(int32_t row, int32_t c, int32_t count, int32_t* out) const
{
    // PatternAt's steps in its order, the row's terms and the tables read once.
    const int32_t* const rowOfColumn = patternRowByColumn + c;
    const int32_t* const acrossOfColumn = acrossColumn + c;
    const int32_t* const depthOfColumn = depthColumn + c;
    const int32_t* const depthItems = depthTable.table.items;
    const int32_t depthOrigin = depthTable.origin;
    const int32_t* const rowScale = patternRowScale->items;
    const int32_t acrossAtRow = acrossRow[row];
    const int32_t depthAtRow = depthRow[row];
    const int32_t rowLimit = patternRowLimit;
    const int32_t centreColumn = patternCentreColumn;
    const bool sameDepth = depthByRow != 0;
    // Looked up even when the depth varies by column, in which case the value is simply not used.
    // The lookup stays in range either way, because the depth table was checked to cover each
    // pixel.
    const int32_t rowDepthScale = LookupWithOrigin(depthItems, depthOrigin, depthOfColumn[0] + depthAtRow);
    auto luminance = [&](int32_t k) -> int32_t {
        const int32_t pr = rowOfColumn[k];
        if (pr <= 0 || pr >= rowLimit)
            return 0;  // opaque black
        const int32_t w = sameDepth ? rowDepthScale : LookupWithOrigin(depthItems, depthOrigin, depthOfColumn[k] + depthAtRow);
        const int32_t s = FixedMultiply(acrossAtRow - acrossOfColumn[k], w);
        const int32_t u = LookupWithOrigin(rowScale, 0, pr);
        const int32_t pc = SaturatingAdd(centreColumn, FixedMultiply(s, u));
        return int32_t(PatternLuminance(PatternAtPosition(pr, pc)));
    };
    int32_t k = 0;
    if (sameDepth && patternLanes.pixels != nullptr) {
        // Eight columns a step while they last, then four; the columns the lanes leave go one by one.
        auto run = [&](auto groups) {
            // The group count travels in the argument's type so that it can serve as a template
            // argument. Both runs advance the same k: with 14 columns, the first does 0 to 7, the
            // second 8 to 11, and the final loop takes 12 and 13.
            constexpr int kGroups = decltype(groups)::value;
            for (; k + 4 * kGroups <= count; k += 4 * kGroups) {
                int32_t left = SpotPatternLuminanceByColumnSse2<kGroups>(patternLanes, patternRowByColumn,
                                                                         acrossAtRow, rowDepthScale, c + k, out + k);
                for (; left != 0; left &= left - 1) {
                    const int32_t n = __builtin_ctz(uint32_t(left));
                    out[k + n] = luminance(k + n);
                }
            }
        };
        run(std::integral_constant<int, 2>());
        run(std::integral_constant<int, 1>());
    }
    for (; k < count; ++k)
        out[k] = luminance(k);
}

// Writes the pattern's raw pixels for the lit columns of a row, without falloff or attenuation.
// Entries outside the span keep what the buffer held, and a light without a pattern writes
// nothing.
void SpotLight::FillPatternRow(int32_t* buffer, int32_t row) const
{
    if (row < 0 || row >= rows || pattern == nullptr)
        return;
    for (int32_t c = spanStart[row]; c < spanEnd[row]; ++c)
        buffer[c] = int32_t(PatternAt(row, c));
}

// The buffer is indexed by image column, and entries outside the row's span are left untouched, so
// a caller that needs zeros there has to clear them beforehand. An empty span or a row outside the
// image returns at once.
void SpotLight::FillRow(int32_t row, int32_t* buffer) const
{
    if (row < 0 || row >= rows)
        return;
    const int32_t s = spanStart[row];
    const int32_t e = spanEnd[row];
    if (e <= s)
        return;
    // In field rendering neighbouring rows are two picture lines apart, so vertical distances are
    // doubled to match the horizontal ones. BuildAttenuationTable uses the same factor, which it
    // must for its range to cover these rows.
    const float rowScale = fieldRendering ? 2.0f : 1.0f;
    const float dyL = (float(row) - lightRow) * rowScale;
    // Two origins are in play: attenuation measures from the light's row, while the falloff
    // measures from the centre of the ellipse. Mixing the two offsets would shift one effect
    // against the other.
    const float dyE = (float(row) - centreFirst) * rowScale;
    RowTerms terms;
    terms.row = row;
    terms.rowDistance16 = SaturatingTrunc(16.0f * (dyL * dyL));
    terms.dy8 = SaturatingTrunc(256.0f * dyE);
    terms.dy2 = dyE * dyE;
    terms.dx8 = SaturatingTrunc(256.0f * (float(s) - centreSecond));
    if (lightKind == 3)
        FillRowModulated(buffer, s, e, terms);
    else
        FillRowPlain(buffer, s, e, terms);
}

void SpotLight::FillRowPlain(int32_t* buffer, int32_t first, int32_t end, const RowTerms& terms) const
{
    if (ring)
        FillSpanRing<false>(buffer, first, end, terms);
    else
        FillSpan<false>(buffer, first, end, terms);
}

void SpotLight::FillRowModulated(int32_t* buffer, int32_t first, int32_t end, const RowTerms& terms) const
{
    if (ring)
        FillSpanRing<true>(buffer, first, end, terms);
    else
        FillSpan<true>(buffer, first, end, terms);
}

// Finds how far out a pixel lies as its distance from the centre divided by the ellipse's radius
// in the same direction. For semi-axes 4 and 2 with product 8, an angle of 0 from the major axis
// gives R = 2 and a radius of 8 / 2 = 4. The quotient is 0 at the centre and 1 on the edge.
inline int32_t SpotLight::Falloff(int32_t c, int32_t dx8, const RowTerms& terms) const
{
    const float dist = std::sqrt(secondSquared[c] + terms.dy2);
    const int32_t phi = FixedAtan2Degrees8(terms.dy8, dx8) - direction24;
    const float sine = float(SineDegrees8(phi)) * kFromFixed;
    const float cosine = float(CosineDegrees8(phi)) * kFromFixed;
    const float R = std::sqrt(majorSquared * (sine * sine) + minorSquared * (cosine * cosine));
    const float edge = axesProduct / R;
    return FalloffAt(dist / edge);
}

inline int32_t SpotLight::FalloffAt(float rho) const
{
    // Written as a negation so that a NaN, which compares false with everything, also counts as
    // unlit.
    if (!(rho < 1.0f))
        return 0;
    if (!ring) {
        if (rho < hotSpot)
            return 65536;
        if (!twoProfiles)
            return profileA.PlainValue(rho);
        if (1.0f - rho <= blendZone)
            return SaturatingTrunc(profileA.ScaledValue(rho)) + SaturatingTrunc(profileB.ScaledValue(rho));
        return SaturatingTrunc(profileB.ScaledValue(rho)) + innerLevel;
    }
    if (rho < ringInner)
        return 0;
    // The inner flank uses its profile mirrored. With ringInner at 0.25, a rho of 0.25 is looked
    // up at 1, where the curve has fallen to 0, and a rho of 0.5 at 0.75, so the light rises on
    // the way outwards.
    if (rho <= ringRiseEnd)
        return profileB.PlainValue(1.0f + ringInner - rho);
    if (rho < ringPlateauEnd)
        return 65536;
    return profileA.PlainValue(rho);
}

// Works out Falloff for 4 * groups columns from c on, where dx8 is the horizontal offset of column
// c itself. groups must not exceed kMaxFalloffGroups, the size of the stage arrays. Offsets grow
// by 256 per column and thus by 1024 per group, added as unsigned numbers so that an extreme
// offset wraps without undefined behaviour.
void SpotLight::FalloffLanes(int32_t c, int32_t dx8, const RowTerms& terms, int32_t* F, int32_t groups) const
{
    if (groups % 2 == 0 && falloffLanes.secondSquared != nullptr && SpotLightLanesInUse() >= 8) {
        SpotFalloffAvx2(falloffLanes, c, dx8, terms.dy8, terms.dy2, F, groups / 2);
        return;
    }
    // Stage by stage over all groups, so that one group's divisions and roots overlap the next's.
    const int32_t y = terms.dy8;
    // The magnitude of INT32_MIN does not fit in 32 bits, so INT32_MAX stands in for it.
    const __m128i ay = _mm_set1_epi32(y >= 0 ? y : (y == INT32_MIN ? INT32_MAX : -y));
    const __m128i yNegative = _mm_set1_epi32(y < 0 ? -1 : 0);
    __m128i xSigns[kMaxFalloffGroups], yLarger[kMaxFalloffGroups], ratios[kMaxFalloffGroups];
    for (int32_t g = 0; g < groups; ++g) {
        // FixedAtan2Degrees8's ratio: the smaller magnitude over the larger, or over x's plus one
        // when x's is not smaller. Each of its integer divisions has a dividend below 2^31 and the
        // last form one below 2^47, so the truncated double quotient is the integer quotient.
        const __m128i x = _mm_add_epi32(_mm_set1_epi32(int32_t(uint32_t(dx8) + 1024u * uint32_t(g))),
                                        _mm_setr_epi32(0, 256, 512, 768));
        const __m128i xSign = _mm_srai_epi32(x, 31);
        __m128i ax = _mm_sub_epi32(_mm_xor_si128(x, xSign), xSign);
        ax = _mm_add_epi32(ax, _mm_srai_epi32(ax, 31));  // INT32_MIN's magnitude: INT32_MAX
        const __m128i larger = _mm_cmpgt_epi32(ay, ax);
        __m128i axPlusOne = _mm_add_epi32(ax, _mm_set1_epi32(1));
        // Adding one to INT32_MAX wraps to a negative number, and this line brings it back to
        // INT32_MAX. The added one is also what keeps the divisor above 0 when both offsets are 0.
        axPlusOne = _mm_add_epi32(axPlusOne, _mm_srai_epi32(axPlusOne, 31));
        const __m128i p = Select(larger, ax, ay);
        const __m128i q = Select(larger, ay, axPlusOne);
        const __m128i below14 = _mm_cmplt_epi32(q, _mm_set1_epi32(16384));
        const __m128i below16 = _mm_cmplt_epi32(q, _mm_set1_epi32(65536));
        const __m128i below18 = _mm_cmplt_epi32(q, _mm_set1_epi32(262144));
        const __m128i quarter = _mm_andnot_si128(below14, below16);
        const __m128i sixteenth = _mm_andnot_si128(below16, below18);
        // The divisor is reduced and rounded up for middle sizes, with the scale reduced to match,
        // and the lanes must copy this because the rounding can alter the quotient. For p = 20000
        // and q = 30000 the divisor is 30003 >> 2 = 7500 and the scale 16384, which gives 43690.
        __m128i divisor = Select(quarter, _mm_srai_epi32(_mm_add_epi32(q, _mm_set1_epi32(3)), 2), q);
        divisor = Select(sixteenth, _mm_srai_epi32(_mm_add_epi32(q, _mm_set1_epi32(15)), 4), divisor);
        __m128i scale = Select(quarter, _mm_set1_epi32(16384), _mm_set1_epi32(65536));
        scale = Select(sixteenth, _mm_set1_epi32(4096), scale);
        // Doubles come two to a register, so the four lanes are divided as two halves: the shuffle
        // by 0xEE brings the upper pair down, and the unpack joins both results again.
        auto quotients = [](__m128i n, __m128i m, __m128i d) {
            return _mm_cvttpd_epi32(
                _mm_div_pd(_mm_mul_pd(_mm_cvtepi32_pd(n), _mm_cvtepi32_pd(m)), _mm_cvtepi32_pd(d)));
        };
        ratios[g] = _mm_unpacklo_epi64(
            quotients(p, scale, divisor),
            quotients(_mm_shuffle_epi32(p, 0xEE), _mm_shuffle_epi32(scale, 0xEE), _mm_shuffle_epi32(divisor, 0xEE)));
        xSigns[g] = xSign;
        yLarger[g] = larger;
    }

    // The remaining stages also over all groups in turn: the table reads, roots and divisions of
    // one group overlap the others'.
    __m128i angles[kMaxFalloffGroups];
    for (int32_t g = 0; g < groups; ++g) {
        // FixedAtan2Degrees8 from the ratio: the table read at it, then turned into its quadrant.
        const __m128i t = InterpolateLanes(gArcTanDegrees8.items, ratios[g], false);
        // The table angle is counted from the nearest axis and is added or subtracted by quadrant.
        // For y above 0, a negative x with the larger magnitude gives 180 degrees minus t, and
        // with the smaller one 90 plus t. A negative y flips the sign of the whole angle.
        const __m128i negate = _mm_xor_si128(_mm_xor_si128(yNegative, xSigns[g]), yLarger[g]);
        const __m128i right = NegateWhere(_mm_set1_epi32(kDeg90), yNegative);
        const __m128i straight = _mm_and_si128(xSigns[g], NegateWhere(_mm_set1_epi32(kDeg180), yNegative));
        angles[g] = _mm_add_epi32(Select(yLarger[g], right, straight), NegateWhere(t, negate));
    }
    __m128 sines[kMaxFalloffGroups], cosines[kMaxFalloffGroups];
    for (int32_t g = 0; g < groups; ++g) {
        // SineDegrees8 and CosineDegrees8: the angle's remainder by 360 degrees in 0 .. 360, from a
        // float quotient at most one turn off either way and corrected.
        const __m128i phi = _mm_sub_epi32(angles[g], _mm_set1_epi32(direction24));
        // A full turn is 360 * 256 = 92160. An angle of -10000 gives 0 whole turns and becomes
        // 82160 after one is added. The cosine is the sine a quarter turn on: 82160 + 23040 =
        // 105200, less a turn 13040, about 50.9 degrees.
        const __m128i turn = _mm_set1_epi32(92160);
        const __m128i turns = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(phi), _mm_set1_ps(1.0f / 92160.0f)));
        __m128i a = _mm_sub_epi32(phi, MultiplyLow(turns, turn));
        a = _mm_add_epi32(a, _mm_and_si128(_mm_srai_epi32(a, 31), turn));
        a = _mm_add_epi32(a, _mm_and_si128(_mm_srai_epi32(a, 31), turn));
        a = _mm_sub_epi32(a, _mm_andnot_si128(_mm_cmplt_epi32(a, turn), turn));
        __m128i b = _mm_add_epi32(a, _mm_set1_epi32(23040));
        b = _mm_sub_epi32(b, _mm_andnot_si128(_mm_cmplt_epi32(b, turn), turn));
        const __m128 fromFixed = _mm_set1_ps(kFromFixed);
        sines[g] = _mm_mul_ps(_mm_cvtepi32_ps(InterpolateLanes(gSineTable.value, a, true)), fromFixed);
        cosines[g] = _mm_mul_ps(_mm_cvtepi32_ps(InterpolateLanes(gSineTable.value, b, true)), fromFixed);
    }
    alignas(16) float rho[4 * kMaxFalloffGroups];
    for (int32_t g = 0; g < groups; ++g) {
        const __m128 sine = sines[g], cosine = cosines[g];
        // The products are grouped as in Falloff. Another grouping could round differently, and a
        // pixel's value would then depend on whether it was worked alone or in a block.
        const __m128 R = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(majorSquared), _mm_mul_ps(sine, sine)),
                                                _mm_mul_ps(_mm_set1_ps(minorSquared), _mm_mul_ps(cosine, cosine))));
        const __m128 edge = _mm_div_ps(_mm_set1_ps(axesProduct), R);
        const __m128 dist = _mm_sqrt_ps(_mm_add_ps(_mm_loadu_ps(secondSquared + c + 4 * g), _mm_set1_ps(terms.dy2)));
        _mm_store_ps(rho + 4 * g, _mm_div_ps(dist, edge));
    }
    // The ring's two profiles and four borders cost more in lanes than its branches.
    if (ring) {
        for (int32_t k = 0; k < 4 * groups; ++k)
            F[k] = FalloffAt(rho[k]);
        return;
    }
    for (int32_t g = 0; g < groups; ++g)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(F + 4 * g), FalloffAtLanes(*this, _mm_load_ps(rho + 4 * g)));
}

// The terms are read as unsigned and added in 64 bits, where three of them cannot overflow. The
// sum is then limited to the largest 32-bit value, so callers can narrow it without wrapping a far
// pixel to a near one.
uint64_t SpotLight::SquaredDistance(int32_t rowDistance16, int32_t columnDistance16, int32_t height)
{
    const uint64_t q = uint64_t(uint32_t(rowDistance16)) + uint32_t(columnDistance16) + uint32_t(height);
    return q > UINT32_MAX ? UINT32_MAX : q;
}

// Replaces the division per pixel by a table with one entry for each root that a pixel's distance
// can give. It needs heightTerm, the column distances, distanceScale and intensity to be set, and
// later changes to them would not reach the table.
void SpotLight::BuildAttenuationTable()
{
    // The squared distances of the image's pixels lie between the height term alone and the
    // farthest row's and column's terms added to it.
    int32_t farRow = 0, farColumn = 0;
    const float rowScale = fieldRendering ? 2.0f : 1.0f;
    for (int32_t row = 0; row < rows; ++row) {
        const float dyL = (float(row) - lightRow) * rowScale;
        farRow = std::max(farRow, SaturatingTrunc(16.0f * (dyL * dyL)));
    }
    for (int32_t c = 0; c < columns; ++c)
        farColumn = std::max(farColumn, columnLightDistance[c]);
    const uint32_t low = uint32_t(FixedDistance(uint32_t(SquaredDistance(0, 0, heightTerm)))) >> 6;
    const uint32_t high = uint32_t(FixedDistance(uint32_t(SquaredDistance(farRow, farColumn, heightTerm)))) >> 6;
    // Beyond 65536 distinct distances the division per pixel is cheaper than the table.
    if (high - low >= 65536u)
        return;
    // On the early return above, no table exists and rootCount has to be 0, since the range test
    // in Attenuation relies on it to choose the division.
    rootLow = low;
    rootCount = high - low + 1;
    baseByRoot = NewEffectArrayOrThrow<int32_t>(rootCount);
    for (uint32_t i = 0; i < rootCount; ++i) {
        // The entry is computed from the root shifted back by six bits, while Attenuation divides
        // by FixedDistance directly, so the two agree as long as that function leaves its low six
        // bits clear. The product with the intensity is taken in 64 bits: 65536 * 128 >> 15 gives
        // 256.
        const int32_t atten = FixedDivide(distanceScale, int32_t((low + i) << 6));
        baseByRoot[i] = int32_t((int64_t(atten) * intensity) >> 15);
    }
}

inline int32_t SpotLight::Attenuation(int32_t c, const RowTerms& terms) const
{
    const uint32_t q = uint32_t(SquaredDistance(terms.rowDistance16, columnLightDistance[c], heightTerm));
    const uint32_t root = uint32_t(FixedDistance(q)) >> 6;
    // One unsigned comparison covers both ends of the table. With rootLow 40, a root of 38 wraps
    // to 4294967294, which is not below any rootCount and so goes to the division.
    if (root - rootLow < rootCount)
        return baseByRoot[root - rootLow];
    const int32_t atten = FixedDivide(distanceScale, FixedDistance(q));
    return int32_t((int64_t(atten) * intensity) >> 15);
}

// Handles groups of four columns, two at most because of the size of roots. It gives the same
// values as Attenuation and calls it for a root outside the table, which includes the case of no
// table.
void SpotLight::AttenuationLanes(int32_t c, const RowTerms& terms, int32_t* out, int32_t groups) const
{
    // The squared distance summed and limited in doubles, where the sum of three 32-bit terms is
    // exact, then its root as the scalar form takes it. Every group's roots before the table reads.
    const __m128i wrap = _mm_castpd_si128(_mm_set1_pd(4294967296.0));
    // The conversion treats its input as signed, so lanes with the top bit set come out 2^32 too
    // low. The mask widens to 64 bits and keeps the bits of the double 2^32 for those lanes alone:
    // -1 becomes -1 + 4294967296 = 4294967295.
    auto unsignedPair = [&](__m128i v) {
        const __m128i negative = _mm_cmplt_epi32(v, _mm_setzero_si128());
        const __m128i wrapped = _mm_and_si128(_mm_unpacklo_epi32(negative, negative), wrap);
        return _mm_add_pd(_mm_cvtepi32_pd(v), _mm_castsi128_pd(wrapped));
    };
    const __m128d rowAndHeight = _mm_add_pd(unsignedPair(_mm_set1_epi32(terms.rowDistance16)),
                                            unsignedPair(_mm_set1_epi32(heightTerm)));
    const __m128d limit = _mm_set1_pd(4294967295.0);
    alignas(16) int32_t roots[8];
    for (int32_t g = 0; g < groups; ++g) {
        const __m128i columnTerms = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columnLightDistance + c + 4 * g));
        const __m128d q01 = _mm_min_pd(_mm_add_pd(rowAndHeight, unsignedPair(columnTerms)), limit);
        const __m128d q23 =
            _mm_min_pd(_mm_add_pd(rowAndHeight, unsignedPair(_mm_shuffle_epi32(columnTerms, 0xEE))), limit);
        _mm_store_si128(reinterpret_cast<__m128i*>(roots + 4 * g),
                        _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_sqrt_pd(q01)), _mm_cvttpd_epi32(_mm_sqrt_pd(q23))));
    }
    for (int32_t k = 0; k < 4 * groups; ++k) {
        const uint32_t index = uint32_t(roots[k]) - rootLow;
        out[k] = index < rootCount ? baseByRoot[index] : Attenuation(c + k, terms);
    }
}

// Serves one pass over a span, column by column, while computing falloffs a block ahead in the
// direction of travel. The caller asks for Falloff(c) first and then Value(c, F), because Value
// relies on the block that Falloff loaded. It holds references to the light and the row terms,
// which must outlive it.
template <bool kModulated>
class SpotLight::PassValues {
public:
    PassValues(const SpotLight& light, const RowTerms& terms, int32_t first, int32_t end, int32_t step)
        : mLight(light), mTerms(terms), mFirst(first), mEnd(end), mStep(step),
          mSize(end - first >= kBlock ? kBlock : (end - first >= 4 ? 4 : 0))
    {
    }
    // The falloff at column c of the span.
    int32_t Falloff(int32_t c)
    {
        // The subtraction is compared as unsigned, so a column before the block and one behind it
        // both miss. With a size of 0 nothing can hit and each column is computed alone, as befits
        // spans of under four columns.
        if (uint32_t(c - mStart) < uint32_t(mSize))
            return mF[c - mStart];
        if (mSize == 0)
            return mLight.Falloff(c, ColumnOffset(mTerms, c - mFirst), mTerms);
        // The columns from c on in the pass's direction, kept inside the span.
        mStart = mStep > 0 ? std::min(c, mEnd - mSize) : std::max(c - (mSize - 1), mFirst);
        // Near the end of a span the block is pushed back inside it and may overlap columns
        // already done. That costs some repeated work but keeps reads within the span. The marks
        // of finished groups belong to the old position and are cleared with the move.
        mLight.FalloffLanes(mStart, ColumnOffset(mTerms, mStart - mFirst), mTerms, mF, mSize / 4);
        mWorked = 0;
        return mF[c - mStart];
    }
    // The output at column c, whose falloff F was just read: the attenuation times F, and times the
    // pattern's luminance for a modulated light. A modulated light's are worked eight columns at a
    // time as they are first needed, as a pass often stops early in a block; a plain light's
    // attenuation alone is cheaper a pixel at a time.
    int32_t Value(int32_t c, int32_t F)
    {
        if (F == 0)
            return 0;
        int64_t base;
        uint32_t L = 0;
        if (mSize == 0 || !kModulated) {
            base = mLight.Attenuation(c, mTerms);
            if (kModulated)
                L = PatternLuminance(mLight.PatternAt(mTerms.row, c));
        } else {
            const int32_t i = c - mStart;
            // One bit stands for eight columns. Column 13 of the block belongs to bit 1, whose
            // group starts at 8. In a block of four the group is cut to four columns.
            const uint32_t group = 1u << (i >> 3);
            if ((mWorked & group) == 0) {
                const int32_t at = i & ~7;
                const int32_t count = std::min(8, mSize - at);
                mLight.AttenuationLanes(mStart + at, mTerms, mBase + at, count / 4);
                if (kModulated)
                    mLight.PatternLuminances(mTerms.row, mStart + at, count, mL + at);
                mWorked |= group;
            }
            base = mBase[i];
            L = uint32_t(mL[i]);
        }
        if (!kModulated)
            return int32_t((base * F) >> 16);
        // F and the luminance are combined first and shifted down, then applied to the base. A
        // full F of 65536 leaves the luminance exactly as it was, which is why the interior loops
        // may leave F out and still match.
        return int32_t((base * int64_t((uint32_t(F) * L) >> 16)) >> 16);
    }

private:
    static const int32_t kBlock = 4 * kMaxFalloffGroups;
    const SpotLight& mLight;
    const RowTerms& mTerms;
    int32_t mFirst, mEnd, mStep, mSize;
    // Far enough below any column that the first request misses and loads a block. INT32_MIN
    // itself would make c - mStart overflow.
    int32_t mStart = INT32_MIN / 2;
    uint32_t mWorked = 0;  // a bit per eight columns whose attenuation and luminance are in
    int32_t mF[kBlock] = {};
    int32_t mBase[kBlock] = {};
    int32_t mL[kBlock] = {};
};

// Produces eight finished outputs from eight falloffs and writes out[0] to out[7] in full, so the
// caller must have room for them. Without AVX2 or without the attenuation table, it multiplies in
// groups of four instead.
template <bool kModulated>
void SpotLight::ValuesLanes(int32_t c, const int32_t* F, const RowTerms& terms, int32_t* out) const
{
    int32_t L[8];
    if (kModulated)
        PatternLuminances(terms.row, c, 8, L);
    if (SpotLightLanesInUse() < 8 || attenuationLanes.baseByRoot == nullptr) {
        int32_t base[8];
        AttenuationLanes(c, terms, base, 2);
        for (int32_t k = 0; k < 8; k += 4) {
            __m128i factor = _mm_loadu_si128(reinterpret_cast<const __m128i*>(F + k));
            if (kModulated)
                factor = _mm_srli_epi32(MultiplyLow(factor, _mm_loadu_si128(reinterpret_cast<const __m128i*>(L + k))), 16);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                             MultiplyShift<16>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base + k)), factor));
        }
        return;
    }
    int32_t left = SpotValuesAvx2(attenuationLanes, c, terms.rowDistance16, F, kModulated ? L : nullptr, out);
    // Columns the AVX2 code could not finish are redone with the scalar attenuation and the same
    // order of shifts as PassValues::Value.
    for (; left != 0; left &= left - 1) {
        const int32_t n = __builtin_ctz(uint32_t(left));
        const int64_t base = Attenuation(c + n, terms);
        out[n] = kModulated ? int32_t((base * int64_t((uint32_t(F[n]) * uint32_t(L[n])) >> 16)) >> 16)
                            : int32_t((base * F[n]) >> 16);
    }
}

// Needs a span of at least kBlock columns, as the last block starts at end - kBlock and must not
// fall before first. kBlock must also be a multiple of eight, because outputs are written in whole
// groups of eight.
template <bool kModulated>
void SpotLight::FillSpanLanes(int32_t* buffer, int32_t first, int32_t end, const RowTerms& terms) const
{
    // As FillSpan, a block of columns at a time. A block's outputs are written whole, also past a
    // pass's stop: every pixel's output depends on its column alone, and the pixels past a stop are
    // written again by the later passes.
    const int32_t kBlock = 4 * kMaxFalloffGroups;
    int32_t F[kBlock];
    int32_t forwardStop = -1;
    for (int32_t c = first; c < end && forwardStop < 0;) {
        const int32_t start = std::min(c, end - kBlock);
        FalloffLanes(start, ColumnOffset(terms, start - first), terms, F, kMaxFalloffGroups);
        // Skips the columns an earlier block has tested. If kBlock were 32, a span of 0 to 39
        // would take its second block from column 8, and the search would resume at index 24,
        // which is column 32.
        int32_t k = c - start;
        while (k < kBlock && F[k] != 65536)
            ++k;
        if (k < kBlock)
            forwardStop = start + k;
        for (int32_t g = (c - start) & ~7; g <= std::min(k, kBlock - 1); g += 8)
            ValuesLanes<kModulated>(start + g, F + g, terms, buffer + start + g);
        c = start + kBlock;
    }
    // With no column at full falloff, the forward pass has already written the whole span.
    if (forwardStop < 0)
        return;
    int32_t backwardStop = forwardStop;
    for (int32_t c = end - 1; c > forwardStop;) {
        const int32_t start = std::max(c - (kBlock - 1), first);
        FalloffLanes(start, ColumnOffset(terms, start - first), terms, F, kMaxFalloffGroups);
        // The backward search ends just after the forward stop. If the block reaches further left,
        // its lowest group may rewrite a few columns there, with the values they already have.
        const int32_t low = std::max(forwardStop + 1 - start, 0);
        int32_t k = c - start;
        while (k >= low && F[k] != 65536)
            --k;
        for (int32_t g = (c - start) & ~7; g >= (std::max(k, low) & ~7); g -= 8)
            ValuesLanes<kModulated>(start + g, F + g, terms, buffer + start + g);
        if (k >= low) {
            backwardStop = start + k;
            break;
        }
        c = start - 1;
    }
    // Between the two, the falloff is 1.
    static const int32_t kFull[8] = {65536, 65536, 65536, 65536, 65536, 65536, 65536, 65536};
    int32_t c = forwardStop;
    for (; c + 8 <= backwardStop + 1; c += 8)
        ValuesLanes<kModulated>(c, kFull, terms, buffer + c);
    if (c > backwardStop)
        return;
    // At least one group of eight was written, so stepping back seven columns stays within the
    // interior. With stops at 10 and 20, the loop writes 10 to 17 and this call 13 to 20.
    // Interiors shorter than eight fall through to the single-pixel loop.
    if (c > forwardStop) {
        // The last eight of the interior, again over some already written.
        ValuesLanes<kModulated>(backwardStop - 7, kFull, terms, buffer + backwardStop - 7);
        return;
    }
    for (; c <= backwardStop; ++c) {
        const int64_t base = Attenuation(c, terms);
        if (kModulated)
            buffer[c] = int32_t((base * PatternLuminance(PatternAt(terms.row, c))) >> 16);
        else
            buffer[c] = int32_t(base);
    }
}

// Evaluates falloff from each end up to the first fully lit pixel and treats all between the two
// stops as fully lit. This holds because a row cuts the bright core of an unringed light in one
// unbroken stretch. Long spans go to the block version, for a plain light only where eight lanes
// are available.
template <bool kModulated>
void SpotLight::FillSpan(int32_t* buffer, int32_t first, int32_t end, const RowTerms& terms) const
{
    if (end - first >= 4 * kMaxFalloffGroups && (kModulated || SpotLightLanesInUse() >= 8)) {
        FillSpanLanes<kModulated>(buffer, first, end, terms);
        return;
    }
    // Forward from the span start until the first pixel with the full falloff.
    int32_t forwardStop = -1;
    PassValues<kModulated> forward(*this, terms, first, end, 1);
    for (int32_t c = first; c < end; ++c) {
        const int32_t F = forward.Falloff(c);
        buffer[c] = forward.Value(c, F);
        if (F == 65536) {
            forwardStop = c;
            break;
        }
    }
    if (forwardStop < 0)
        return;
    // Backward from the span end.
    int32_t backwardStop = forwardStop;
    PassValues<kModulated> backward(*this, terms, first, end, -1);
    for (int32_t c = end - 1; c > forwardStop; --c) {
        const int32_t F = backward.Falloff(c);
        buffer[c] = backward.Value(c, F);
        if (F == 65536) {
            backwardStop = c;
            break;
        }
    }
    // Between the two, the falloff is 1: the attenuation alone, eight columns at a time.
    int32_t c = forwardStop;
    // The interior starts at the forward stop itself, which is merely written again with the same
    // value. If no backward stop was found, the two stops coincide and a single pixel is left for
    // the loop below.
    for (; c + 8 <= backwardStop + 1; c += 8) {
        int32_t bases[8];
        AttenuationLanes(c, terms, bases, 2);
        if (kModulated) {
            int32_t L[8];
            PatternLuminances(terms.row, c, 8, L);
            for (int32_t k = 0; k < 8; ++k)
                buffer[c + k] = int32_t((int64_t(bases[k]) * L[k]) >> 16);
        } else {
            for (int32_t k = 0; k < 8; ++k)
                buffer[c + k] = bases[k];
        }
    }
    for (; c <= backwardStop; ++c) {
        const int64_t base = Attenuation(c, terms);
        if (kModulated)
            buffer[c] = int32_t((base * PatternLuminance(PatternAt(terms.row, c))) >> 16);
        else
            buffer[c] = int32_t(base);
    }
}

// Works inwards from both ends like FillSpan, but looks for the dark centre instead of the bright
// one. For falloffs 0, 9, 9, 0, 0, 0, 9, 0 the forward pass stops at column 3, the backward pass
// at column 5, and columns 3 to 5 are cleared.
template <bool kModulated>
void SpotLight::FillSpanRing(int32_t* buffer, int32_t first, int32_t end, const RowTerms& terms) const
{
    // The ring's centre is dark: each pass stops at the first unlit pixel after a lit one, and the
    // pixels between the two stops are cleared without evaluation.
    auto pass = [&](int32_t from, int32_t to, int32_t step) -> int32_t {
        bool lit = false;
        PassValues<kModulated> values(*this, terms, first, end, step);
        for (int32_t c = from; c != to; c += step) {
            const int32_t F = values.Falloff(c);
            // Zeros before the first lit pixel do not end the pass, since a span can begin with
            // unlit pixels outside the ring. A row that crosses the ring without reaching its dark
            // centre may find no stop and is then evaluated to its end.
            if (F == 0 && lit) {
                if (!kModulated)
                    buffer[c] = 0;
                return c;
            }
            const int32_t v = values.Value(c, F);
            buffer[c] = v;
            // A modulated light goes by the falloff and not by the output, because a black part of
            // the pattern gives 0 inside the lit ring and would otherwise be taken for its edge.
            lit = lit || (kModulated ? F != 0 : v != 0);
        }
        return -1;
    };

    const int32_t forwardStop = pass(first, end, 1);
    if (forwardStop < 0)
        return;
    // The backward pass includes the forward stop as its last column. If it meets no dark pixel
    // after a lit one, it returns -1, and the range to clear shrinks to the forward stop alone.
    int32_t backwardStop = pass(end - 1, forwardStop - 1, -1);
    if (backwardStop < 0)
        backwardStop = forwardStop;
    for (int32_t c = forwardStop; c <= backwardStop; ++c)
        buffer[c] = 0;
}
