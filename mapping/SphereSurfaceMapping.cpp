// The per-vertex mathematics of the sphere's geometry step: a vertex's hit point from the surface
// table, turned with the sphere's orientation, converted to latitude and longitude, and mapped
// through the wrap mode to a position in the source. The row routines decide which vertices are
// computed and which follow by symmetry; the edge-band pass recomputes the silhouette in float.
#include "mapping/SphereSupport.h"

#include "mapping/SurfacePointLanes.h"

#include "base/Host.h"
#include "effects/shared/FixedPoint.h"
#include "imaging/BalancedGroups.h"
#include "imaging/FixedMath.h"
#include "imaging/JobBatch.h"
#include "imaging/LookupTables.h"
#include "shapes/Matrix4.h"
#include "shapes/Vector3.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

namespace {

// Angles are 16.16 degrees, so a full turn is 23592960 and sums of a few turns stay well inside
// int32.
const int32_t kDeg90 = 90 * 65536;
const int32_t kDeg180 = 180 * 65536;
const int32_t kDeg360 = 360 * 65536;

// A 24.8 coordinate times a 16.16 matrix entry.
inline int32_t FixedMulPoint(int32_t c, int32_t m)
{
    // Below 2^19 (2048 pixels) the product with an entry of at most 1.0 fits 32 bits, because the
    // entry first loses its low four bits. Example: 10 pixels is 2560 and 0.5 is 32768, giving
    // 2560 * 2048 >> 12 = 1280, or 5 pixels. The shift rounds negative results down.
    if (c > -(1 << 19) && c < (1 << 19))
        return (c * (m >> 4)) >> 12;
    // The far form keeps all the bits of the entry and truncates towards zero, so its results can
    // differ from the near form in the last unit.
    return SaturatingTrunc(double(c) / 65536.0 * double(m));
}

// An angle (16.16 degrees) times a scale (16.16 source pixels per degree): 24.8 source pixels.
inline int32_t MapAngle(int32_t angle, int32_t scale)
{
    // Two 16.16 factors carry 32 fraction bits and the result keeps 8, so 24 must go: four from
    // each factor, then sixteen. Example: 90 degrees at 0.125 pixels per degree is 368640 * 512 >>
    // 16 = 2880, or 11.25 pixels.
    if (scale >= 0 && scale < 16384)
        return int32_t((int64_t(scale >> 4) * (angle >> 4)) >> 16);
    // Scales from a quarter pixel per degree upwards, and negative ones, come here; dividing by
    // 2^24 removes the same 24 fraction bits.
    return SaturatingTrunc(double(angle) * (double(scale) / 16777216.0));
}

inline int32_t Wrap(int32_t x, int32_t period)
{
    // A period of zero or less, as an empty source or crop would give, has no remainder to take,
    // so the position passes through unchanged.
    return period > 0 ? WrapModulo(x, period) : x;
}

// Repeats mirrored: 0 .. P - 1 forwards, then back.
inline int32_t MirrorWrap(int32_t x, int32_t period)
{
    if (period <= 0)
        return x;
    // Folding over twice the period shows the edge position twice, with no jump at the seam. With
    // a period of 10, position 10 gives 9, 19 gives 0 and 20 gives 0 again. Twice the period must
    // fit int32.
    int32_t h = WrapModulo(x, 2 * period);
    if (h >= period)
        h = 2 * period - h - 1;
    return h;
}

// The arc cosine of a 16.16 ratio in 16.16 degrees, from the degree table; the index is kept in
// the table for points beyond the sphere.
inline int32_t ArcCosDegrees(int32_t ratio)
{
    // Ratios -1 to 1 become indices 0 to 512, with 256 steps to a unit. Example: ratio 32832 gives
    // index 384 and fraction 64, a quarter of the way to entry 385. Only the index is clamped, and
    // entry k + 1 is read even at k = 512, so the table must hold at least 514 entries.
    int32_t k = (ratio + 65536) >> 8;
    k = std::max<int32_t>(0, std::min<int32_t>(k, 512));
    const int32_t f = ratio & 0xff;
    const int32_t* t = gArcCosDegrees.items;
    return t[k] + (((t[k + 1] - t[k]) * f) >> 8);
}

// Low 32 bits of the lanes' products (SSE2 has no pmulld).
inline __m128i MultiplyLow(__m128i a, __m128i b)
{
    // The unsigned multiply takes only lanes 0 and 2, so the odd lanes are shifted down for a
    // second multiply and the halves interleaved back into order. The low 32 bits of a product are
    // the same for signed and unsigned factors, so negative lanes work too.
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
}

// FixedMulPoint's near form on four coordinates, each within 2^19: the products fit 32 bits.
inline __m128i MulPointNear(__m128i c, __m128i mShifted)
{
    // The entry arrives already shifted right by four, as FixedMulPoint does for itself. The
    // caller must have checked the range of c, because an overflow here would wrap silently.
    return _mm_srai_epi32(MultiplyLow(c, mShifted), 12);
}

// Two lanes of trunc(a 2^shift / divisor), held to int32. a 2^shift stays below 2^35 and the
// divisor below 2^14, so the rounded quotient never crosses a whole number: its truncation is
// the integer division's.
inline __m128i DivideTwo(__m128d a, __m128d scale, __m128d divisor)
{
    // The quotient is limited before the conversion, since an out-of-range double converts to the
    // lowest int32 whatever its sign. Example: a = 2560, shift 16 and divisor 5120 give 32768, or
    // 0.5. The results sit in the low two lanes.
    const __m128d q = _mm_div_pd(_mm_mul_pd(a, scale), divisor);
    return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(q, _mm_set1_pd(-2147483648.0)), _mm_set1_pd(2147483647.0)));
}

// FixedAtan2's ratio for four points: the smaller magnitude over the larger (or over the x
// magnitude plus one), in the divisor's bands, each quotient a whole-number division that the
// rounded double quotient gives exactly (numerators below 2^38, divisors below 2^22). steep: the
// y magnitude is the larger.
inline void AtanRatios(__m128i x, __m128i y, int32_t* ratio, int32_t* steep)
{
    // The arithmetic shift yields 0 or -1 for each lane, and xor followed by subtract then gives
    // the magnitude without a branch.
    const __m128i sx = _mm_srai_epi32(x, 31), sy = _mm_srai_epi32(y, 31);
    const __m128i ax = _mm_sub_epi32(_mm_xor_si128(x, sx), sx);
    const __m128i ay = _mm_sub_epi32(_mm_xor_si128(y, sy), sy);
    const __m128i up = _mm_cmpgt_epi32(ay, ax);
    const __m128i p = _mm_or_si128(_mm_and_si128(up, ax), _mm_andnot_si128(up, ay));
    // The added one keeps the divisor from being zero when x and y are both 0; in the steep case
    // the y magnitude exceeds another magnitude and is at least 1. The ratio therefore stays below
    // 65536.
    const __m128i q = _mm_or_si128(_mm_and_si128(up, ay), _mm_andnot_si128(up, _mm_add_epi32(ax, _mm_set1_epi32(1))));
    // Middle-sized divisors are reduced by 4 or 16, rounded up, and the numerator's scale shrinks
    // to match. Example: p = 10000 and q = 40000 give divisor 10000 and scale 16384, so the ratio
    // is 16384, or 0.25. These limits must stay equal to FixedAtan2's, or neighbouring vertices
    // taken by the two paths would disagree.
    const __m128i band1 = _mm_cmplt_epi32(q, _mm_set1_epi32(16384));
    const __m128i band2 = _mm_andnot_si128(band1, _mm_cmplt_epi32(q, _mm_set1_epi32(65536)));
    const __m128i band3 = _mm_andnot_si128(_mm_or_si128(band1, band2), _mm_cmplt_epi32(q, _mm_set1_epi32(262144)));
    const __m128i rest = _mm_andnot_si128(_mm_or_si128(_mm_or_si128(band1, band2), band3), _mm_set1_epi32(-1));
    const __m128i divisor = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(_mm_or_si128(band1, rest), q),
                     _mm_and_si128(band2, _mm_srai_epi32(_mm_add_epi32(q, _mm_set1_epi32(3)), 2))),
        _mm_and_si128(band3, _mm_srai_epi32(_mm_add_epi32(q, _mm_set1_epi32(15)), 4)));
    const __m128i scale = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(_mm_or_si128(band1, rest), _mm_set1_epi32(65536)),
                     _mm_and_si128(band2, _mm_set1_epi32(16384))),
        _mm_and_si128(band3, _mm_set1_epi32(4096)));
    // The conversion to double reads only the low two lanes, so the upper pair is shuffled down
    // for a second division.
    const __m128d n01 = _mm_mul_pd(_mm_cvtepi32_pd(p), _mm_cvtepi32_pd(scale));
    const __m128d n23 = _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(p, 0x0E)),
                                   _mm_cvtepi32_pd(_mm_shuffle_epi32(scale, 0x0E)));
    const __m128i r01 = _mm_cvttpd_epi32(_mm_div_pd(n01, _mm_cvtepi32_pd(divisor)));
    const __m128i r23 = _mm_cvttpd_epi32(_mm_div_pd(n23, _mm_cvtepi32_pd(_mm_shuffle_epi32(divisor, 0x0E))));
    // These are aligned stores: both output arrays must be aligned to 16 bytes, as the caller
    // declares them.
    _mm_store_si128(reinterpret_cast<__m128i*>(ratio), _mm_unpacklo_epi64(r01, r23));
    _mm_store_si128(reinterpret_cast<__m128i*>(steep), up);
}

// FixedAtan2 from its ratio (0..1 in 16.16): the table read, then turned into the point's octant.
inline int32_t AtanFromRatio(int32_t ratio, bool steep, int32_t x, int32_t y)
{
    const int32_t* table = gArcTanDegrees16.items;
    const int32_t i = ratio >> 8;
    const int32_t a = table[i] + (((table[i + 1] - table[i]) * (ratio & 255)) >> 8);
    // The table angle is measured from the nearest axis, and the sign says which way to turn from
    // it. Example: x = -3, y = 4 is steep with ratio 0.75, about 36.87 degrees; negate is false
    // and the base is 90, giving 126.87. For x = 1, y = 2 negate is true, giving 90 - 26.57 =
    // 63.43.
    const bool negate = (steep != (x < 0)) != (y < 0);
    const int32_t base = steep ? (y >= 0 ? kDeg90 : -kDeg90) : (x >= 0 ? 0 : (y >= 0 ? kDeg180 : -kDeg180));
    return negate ? base - a : base + a;
}

// MapAngle on four lanes for one scale: the integer form split at bit 16 of the angle so that
// every product fits 32 bits (floor((s a) / 2^16) = s (a >> 16) + floor(s (a & 65535) / 2^16)),
// the other in doubles held to int32 as SaturatingTrunc holds it (the product is never NaN).
inline __m128i MapAngleLanes(__m128i angle, int32_t scale)
{
    // The scale part is at most 1023, so the low product is never negative and takes a logical
    // shift, while the high part carries the sign. Example: -1 degree at scale 8192 gives a =
    // -4096 and s = 512; the high part is -512, the low part 480, and the sum -32 is -0.125 pixel.
    if (scale >= 0 && scale < 16384) {
        const __m128i s = _mm_set1_epi32(scale >> 4);
        const __m128i a = _mm_srai_epi32(angle, 4);
        const __m128i high = MultiplyLow(_mm_srai_epi32(a, 16), s);
        const __m128i low = _mm_srli_epi32(MultiplyLow(_mm_and_si128(a, _mm_set1_epi32(65535)), s), 16);
        return _mm_add_epi32(high, low);
    }
    // The factor is formed first and then multiplied by the angle, in the same order as MapAngle,
    // so both round alike.
    const __m128d f = _mm_set1_pd(double(scale) / 16777216.0);
    const __m128d lo = _mm_set1_pd(-2147483648.0), hi = _mm_set1_pd(2147483647.0);
    const __m128d p01 = _mm_mul_pd(_mm_cvtepi32_pd(angle), f);
    const __m128d p23 = _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(angle, 0x0E)), f);
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(p01, lo), hi)),
                              _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(p23, lo), hi)));
}

// t[i] + (((t[i + 1] - t[i]) f) >> 8) on four lanes: the table read lane by lane.
inline __m128i TableBlend(const int32_t* t, __m128i index, __m128i fraction)
{
    // SSE2 cannot read memory by lane index, hence the spill to an array. Each index and its
    // successor must lie in the table, and neighbouring entries must differ by less than 2^23,
    // since only the low 32 bits of the product are kept.
    alignas(16) int32_t k[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(k), index);
    const __m128i a = _mm_setr_epi32(t[k[0]], t[k[1]], t[k[2]], t[k[3]]);
    const __m128i b = _mm_setr_epi32(t[k[0] + 1], t[k[1] + 1], t[k[2] + 1], t[k[3] + 1]);
    return _mm_add_epi32(a, _mm_srai_epi32(MultiplyLow(_mm_sub_epi32(b, a), fraction), 8));
}

// AtanFromRatio on four lanes; steep is all ones where set.
inline __m128i AtanLanes(__m128i ratio, __m128i steep, __m128i x, __m128i y)
{
    const __m128i a = TableBlend(gArcTanDegrees16.items, _mm_srai_epi32(ratio, 8),
                                 _mm_and_si128(ratio, _mm_set1_epi32(255)));
    const __m128i xNegative = _mm_srai_epi32(x, 31), yNegative = _mm_srai_epi32(y, 31);
    // The masks are all ones or all zeros, so xor stands for the scalar form's inequality tests,
    // and the xor and subtract at the end turn a into -a where the mask is set.
    const __m128i negate = _mm_xor_si128(_mm_xor_si128(steep, xNegative), yNegative);
    // Steep: 90 or -90 by y; else 0 for x >= 0, 180 or -180 by y.
    const __m128i halfTurn = _mm_sub_epi32(_mm_xor_si128(_mm_set1_epi32(kDeg180), yNegative), yNegative);
    const __m128i quarter = _mm_sub_epi32(_mm_xor_si128(_mm_set1_epi32(kDeg90), yNegative), yNegative);
    const __m128i base = _mm_or_si128(_mm_and_si128(steep, quarter),
                                      _mm_andnot_si128(steep, _mm_and_si128(xNegative, halfTurn)));
    return _mm_add_epi32(base, _mm_sub_epi32(_mm_xor_si128(a, negate), negate));
}

// ArcCosDegrees on four lanes.
inline __m128i ArcCosLanes(__m128i ratio)
{
    __m128i k = _mm_srai_epi32(_mm_add_epi32(ratio, _mm_set1_epi32(65536)), 8);
    // SSE2 has no signed 32-bit minimum or maximum: masking with the inverted sign turns negative
    // indices to 0, and the compare below selects 512 for those above it.
    k = _mm_andnot_si128(_mm_srai_epi32(k, 31), k);
    const __m128i top = _mm_set1_epi32(512), over = _mm_cmpgt_epi32(k, top);
    k = _mm_or_si128(_mm_and_si128(over, top), _mm_andnot_si128(over, k));
    return TableBlend(gArcCosDegrees.items, k, _mm_and_si128(ratio, _mm_set1_epi32(255)));
}

}  // namespace

// The matrix is stored by rows, so each output component reads a column of it. Every product is
// rounded on its own before the sum, and MapVertices must do the same to match this result
// exactly.
void SphereRotation::Apply(SurfacePoint& out, int32_t x, int32_t y, int32_t z) const
{
    const int32_t* m = fixed;
    out.x = FixedMulPoint(x, m[0]) + FixedMulPoint(y, m[3]) + FixedMulPoint(z, m[6]);
    out.y = FixedMulPoint(x, m[1]) + FixedMulPoint(y, m[4]) + FixedMulPoint(z, m[7]);
    out.z = FixedMulPoint(x, m[2]) + FixedMulPoint(y, m[5]) + FixedMulPoint(z, m[8]);
}

// Valid only while the matrix's second row is (0, 0, 1) and the third column is otherwise zero.
// The latitude then depends on y alone, which lets MapHalfRowSpin share one latitude between the
// left and right halves.
void SphereRotation::ApplySpinOnly(SurfacePoint& out, int32_t x, int32_t y, int32_t z) const
{
    const int32_t* m = fixed;
    out.x = FixedMulPoint(x, m[0]) + FixedMulPoint(z, m[6]);
    out.y = FixedMulPoint(x, m[1]) + FixedMulPoint(z, m[7]);
    out.z = y;
}

// Valid only when the first row is (0, 1, 0) and the second column is otherwise zero. Negating x
// changes only out.y, so a mirrored vertex keeps its latitude.
void SphereRotation::ApplyTumbleAround(SurfacePoint& out, int32_t x, int32_t y, int32_t z) const
{
    const int32_t* m = fixed;
    out.x = FixedMulPoint(y, m[3]) + FixedMulPoint(z, m[6]);
    out.y = x;
    out.z = FixedMulPoint(y, m[5]) + FixedMulPoint(z, m[8]);
}

// Valid only when the first row is (-1, 0, 0) and the first column is otherwise zero. Here a
// mirrored vertex changes only out.x and again keeps its latitude.
void SphereRotation::ApplyTumble(SurfacePoint& out, int32_t x, int32_t y, int32_t z) const
{
    const int32_t* m = fixed;
    out.x = -x;
    out.y = FixedMulPoint(y, m[4]) + FixedMulPoint(z, m[7]);
    out.z = FixedMulPoint(y, m[5]) + FixedMulPoint(z, m[8]);
}

void SphereSupport::AnglesToSource(int32_t theta, int32_t phi, MappedPoint* cell) const
{
    // angleA16 is the latitude that lands on source row 0 before any wrap or crop, and angleB16
    // plays the same part for the longitude below.
    int32_t v = MapAngle(theta - angleA16, pixelsPerDegreeY16);
    int32_t h;
    // In a repeating mode, a partial open wrap measures the longitude from 90 degrees, which lands
    // on the middle of the source. Folding to within half a turn puts the seam opposite, at 270:
    // phi = 300 gives 210, then -150, so it lies left of the middle and not far to the right.
    if (partialOpenWrap && (wrapMode == kWrapRepeat || wrapMode == kWrapMirror || wrapMode == kWrapTile)) {
        int32_t g = phi - kDeg90;
        while (g < -kDeg180)
            g += kDeg360;
        while (g > kDeg180)
            g -= kDeg360;
        h = sourceHalfWidth24 + MapAngle(g, pixelsPerDegreeX16);
    } else {
        h = MapAngle(phi - angleB16, pixelsPerDegreeX16);
    }
    // Repeat and mirror fold only the horizontal position, tile folds both, and the remaining
    // modes let positions run outside the source.
    if (!cropDiffers) {
        switch (wrapMode) {
        case kWrapRepeat:
            h = Wrap(h, sourceWidth24);
            break;
        case kWrapMirror:
            h = MirrorWrap(h, sourceWidth24);
            break;
        case kWrapTile:
            v = Wrap(v, sourceHeight24);
            h = Wrap(h, sourceWidth24);
            break;
        default:
            break;
        }
    } else {
        // The fold comes before the move to the crop's origin. With a crop 100 pixels wide
        // starting at 20, position 90 becomes 110, inside 20 to 120; moving first and folding
        // after would give 10, outside the crop. Tile starts from the crop's own corner, the
        // others from mapLeft24 and mapTop24.
        switch (wrapMode) {
        case kWrapRepeat:
            v += mapTop24;
            h = mapLeft24 + Wrap(h, cropWidth24);
            break;
        case kWrapMirror:
            v += mapTop24;
            h = mapLeft24 + MirrorWrap(h, cropWidth24);
            break;
        case kWrapTile:
            v = cropTop24 + Wrap(v, cropHeight24);
            h = cropLeft24 + Wrap(h, cropWidth24);
            break;
        default:
            v += mapTop24;
            h += mapLeft24;
            break;
        }
    }
    cell->v = v;
    cell->h = h;
}

void SphereSupport::AnglesOf(const SurfacePoint& turned, int32_t* theta, int32_t* phi) const
{
    *phi = kDeg180 - FixedAtan2(turned.y, turned.x);
    *theta = ArcCosDegrees(radiusDivisor.Divide(turned.z));
}

void SphereSupport::ShadeInto(const SurfacePoint& p, int32_t row, int32_t col) const
{
    // The light grid has the same row length as the mesh. The row is widened before the
    // multiplication so that a large grid cannot overflow int32. Callers test shadingOn first.
    ShadePoint(p, lightGrid + ptrdiff_t(row) * meshColumns + col);
}

// The one-point reference path. MapVertices falls back to it for single points, so a change here
// has to be made in the lanes as well.
void SphereSupport::MapVertex(const SurfacePoint& p, MappedPoint* cell) const
{
    SurfacePoint turned;
    rotation->Apply(turned, p.x, p.y, p.z);
    int32_t theta, phi;
    AnglesOf(turned, &theta, &phi);
    AnglesToSource(theta, phi, cell);
}

void SphereSupport::MapVertices(const SurfacePoint* points, MappedPoint* cells, int32_t count) const
{
    int32_t divisor, shift;
    // The lanes can only stand in for Divide when the radius falls in one of its integer bands;
    // otherwise every point goes through the loop at the end.
    const bool lanes = radiusDivisor.Band(&divisor, &shift) && divisor > 0 && shift >= 0 && shift <= 16;
    int32_t i = 0;
    if (lanes) {
        const int32_t* m = rotation->fixed;
        __m128i r[9];
        for (int k = 0; k < 9; ++k)
            r[k] = _mm_set1_epi32(m[k] >> 4);
        const __m128d scale = _mm_set1_pd(double(int32_t(1) << shift));
        const __m128d by = _mm_set1_pd(double(divisor));
        const __m128i low = _mm_set1_epi32(-(1 << 19)), high = _mm_set1_epi32(1 << 19);
        // Without a fold, AnglesToSource comes down to a scale and a move, which can be done
        // wholly in lanes. The three folding modes need its per-vertex branches.
        const bool plain = wrapMode != kWrapRepeat && wrapMode != kWrapMirror && wrapMode != kWrapTile;
        const int32_t moveV = cropDiffers ? mapTop24 : 0, moveH = cropDiffers ? mapLeft24 : 0;
        alignas(16) int32_t turnedX[4], turnedY[4], ratio[4], slope[4], steep[4];
        for (; i + 4 <= count; i += 4) {
            const SurfacePoint* p = points + i;
            __m128i x, y, z;
            LoadSurfacePoints(p, x, y, z);
            // Every coordinate strictly within 2^19, else the four go one at a time.
            const __m128i inRange = _mm_and_si128(
                _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(x, low), _mm_cmplt_epi32(x, high)),
                              _mm_and_si128(_mm_cmpgt_epi32(y, low), _mm_cmplt_epi32(y, high))),
                _mm_and_si128(_mm_cmpgt_epi32(z, low), _mm_cmplt_epi32(z, high)));
            // One coordinate at or beyond 2048 pixels would overflow the 32-bit products, so the
            // whole group of four takes the scalar path, which has the wide form.
            if (_mm_movemask_epi8(inRange) != 0xFFFF) {
                for (int k = 0; k < 4; ++k)
                    MapVertex(p[k], cells + i + k);
                continue;
            }
            const __m128i tx = _mm_add_epi32(_mm_add_epi32(MulPointNear(x, r[0]), MulPointNear(y, r[3])),
                                             MulPointNear(z, r[6]));
            const __m128i ty = _mm_add_epi32(_mm_add_epi32(MulPointNear(x, r[1]), MulPointNear(y, r[4])),
                                             MulPointNear(z, r[7]));
            const __m128i tz = _mm_add_epi32(_mm_add_epi32(MulPointNear(x, r[2]), MulPointNear(y, r[5])),
                                             MulPointNear(z, r[8]));
            // The turned z over the radius is the cosine of the latitude in 16.16, ready for the
            // arc cosine table.
            const __m128i q01 = DivideTwo(_mm_cvtepi32_pd(tz), scale, by);
            const __m128i q23 = DivideTwo(_mm_cvtepi32_pd(_mm_shuffle_epi32(tz, 0x0E)), scale, by);
            _mm_store_si128(reinterpret_cast<__m128i*>(turnedX), tx);
            _mm_store_si128(reinterpret_cast<__m128i*>(turnedY), ty);
            _mm_store_si128(reinterpret_cast<__m128i*>(ratio), _mm_unpacklo_epi64(q01, q23));
            AtanRatios(tx, ty, slope, steep);
            if (plain) {
                // AnglesToSource without a wrap: the angles scaled, then moved by the crop.
                const __m128i phi = _mm_sub_epi32(
                    _mm_set1_epi32(kDeg180),
                    AtanLanes(_mm_load_si128(reinterpret_cast<const __m128i*>(slope)),
                              _mm_load_si128(reinterpret_cast<const __m128i*>(steep)), tx, ty));
                const __m128i theta = ArcCosLanes(_mm_load_si128(reinterpret_cast<const __m128i*>(ratio)));
                const __m128i v = _mm_add_epi32(
                    MapAngleLanes(_mm_sub_epi32(theta, _mm_set1_epi32(angleA16)), pixelsPerDegreeY16),
                    _mm_set1_epi32(moveV));
                const __m128i h = _mm_add_epi32(
                    MapAngleLanes(_mm_sub_epi32(phi, _mm_set1_epi32(angleB16)), pixelsPerDegreeX16),
                    _mm_set1_epi32(moveH));
                __m128i* out = reinterpret_cast<__m128i*>(cells + i);
                // Interleaving yields v, h, v, h, which relies on MappedPoint being two int32 with
                // v first. The stores are unaligned because a run may begin at any column.
                _mm_storeu_si128(out, _mm_unpacklo_epi32(v, h));
                _mm_storeu_si128(out + 1, _mm_unpackhi_epi32(v, h));
                continue;
            }
            // Only the turn and the divisions are shared by the four here; the table reads and the
            // fold are finished point by point.
            for (int k = 0; k < 4; ++k) {
                const int32_t phi = kDeg180 - AtanFromRatio(slope[k], steep[k] != 0, turnedX[k], turnedY[k]);
                AnglesToSource(ArcCosDegrees(ratio[k]), phi, cells + i + k);
            }
        }
    }
    // Takes the remainder, or every point when the lanes are off. With a count of 10, two groups
    // go through the lanes and two points come here.
    for (; i < count; ++i)
        MapVertex(points[i], cells + i);
}

// The table is read as a triangle, entry(a, b) with a >= b, so one eighth of the disc serves all
// of it by swapping x and y and changing signs. Example: with cx = 100 and dy = 30, column 60
// reads entry(40, 30) swapped, and column 80 reads entry(30, 20) as it stands.
void SphereSupport::MapSpan(int32_t row, int32_t dy, int32_t first, int32_t left, int32_t right, int32_t last,
                            bool lower)
{
    const int32_t cx = centre.h;
    const int32_t sign = lower ? -1 : 1;
    // The hit points a run at a time: the light takes them four at once.
    const int32_t kRun = 64;
    SurfacePoint points[kRun];
    MappedPoint* cells = mesh->Row(row);
    // Entry, inline.
    const SurfacePoint* table = surfacePoints;
    const int32_t side = tableSide;
    auto entry = [table, side](int32_t a, int32_t b) -> const SurfacePoint& {
        // a is limited to the table first and b to the limited a, so a lookup never leaves the
        // triangle. With a side of 50, (60, 55) reads (49, 49).
        a = std::max<int32_t>(0, std::min(a, side - 1));
        b = std::max<int32_t>(0, std::min(b, a));
        return table[a * side + b];
    };
    // Both limits are inclusive: columns 10 to 150 make runs of 64, 64 and 13, and a last below
    // first maps nothing.
    for (int32_t from = first; from <= last; from += kRun) {
        const int32_t count = std::min<int32_t>(kRun, last - from + 1);
        for (int32_t k = 0; k < count; ++k) {
            const int32_t col = from + k;
            if (col < left) {
                // More columns than rows from the centre, left of it.
                const SurfacePoint& e = entry(cx - col, dy);
                points[k] = SurfacePoint{e.y, sign * e.x, e.z};
            } else if (col <= cx) {
                const SurfacePoint& e = entry(dy, cx - col);
                points[k] = SurfacePoint{e.x, sign * e.y, e.z};
            } else if (col <= right) {
                // Right of the centre, fewer columns than rows.
                const SurfacePoint& e = entry(dy, col - cx);
                points[k] = SurfacePoint{-e.x, sign * e.y, e.z};
            } else {
                const SurfacePoint& e = entry(col - cx, dy);
                points[k] = SurfacePoint{-e.y, sign * e.x, e.z};
            }
        }
        // The light is taken from the points before they are turned, so it stays fixed to the view
        // while the picture rotates with the sphere.
        if (shadingOn)
            ShadePoints(points, lightGrid + ptrdiff_t(row) * meshColumns + from, count);
        MapVertices(points, cells + from, count);
    }
}

void SphereSupport::MapSpanUpper(int32_t row, int32_t dy, int32_t first, int32_t left, int32_t right, int32_t last)
{
    MapSpan(row, dy, first, left, right, last, false);
}

void SphereSupport::MapSpanLower(int32_t row, int32_t dy, int32_t first, int32_t left, int32_t right, int32_t last)
{
    MapSpan(row, dy, first, left, right, last, true);
}

namespace {

// The hit point of a half-row column (col <= cx): segment A before `left`, else B.
inline SurfacePoint HalfRowPoint(const SphereSupport& s, int32_t dy, int32_t dx, bool beforeLeft)
{
    // The same lookup as MapSpan's for the half up to the centre column. beforeLeft means dx
    // exceeds dy, so the two swap places to keep the larger index first.
    const SurfacePoint* t = s.surfacePoints;
    const int32_t n = s.tableSide;
    auto entry = [t, n](int32_t i, int32_t j) -> const SurfacePoint& {
        i = std::max<int32_t>(0, std::min(i, n - 1));
        j = std::max<int32_t>(0, std::min(j, i));
        return t[i * n + j];
    };
    if (beforeLeft) {
        const SurfacePoint& e = entry(dx, dy);
        return SurfacePoint{e.y, e.x, e.z};
    }
    return entry(dy, dx);
}

}  // namespace

// With no rotation the source position is symmetric about both axes, so one quarter of the disc is
// computed and the other three follow by reflection. The mirror columns must lie within the mesh
// row.
void SphereSupport::MapHalfRowUnrotated(int32_t row, int32_t mirrorRow, int32_t dy, int32_t first, int32_t left)
{
    const int32_t cx = centre.h;
    const int32_t end = std::min(cx, lastColumn);
    MappedPoint* upper = mesh->Row(row);
    MappedPoint* lower = mesh->Row(mirrorRow);
    for (int32_t col = first; col <= end; ++col) {
        const int32_t mirror = 2 * cx - col;
        const SurfacePoint p = HalfRowPoint(*this, dy, cx - col, col < left);
        // A fixed exchange of axes stands in for the matrix. The height p.y becomes the polar axis
        // in both cases; aroundMode decides how x and z share the longitude, so the middle of the
        // disc lies at 180 degrees with it and at 90 without.
        const SurfacePoint r = aroundMode ? SurfacePoint{p.z, p.x, p.y} : SurfacePoint{-p.x, p.z, p.y};
        const int32_t phi = kDeg180 - FixedAtan2(r.y, r.x);
        const int32_t theta = ArcCosDegrees(radiusDivisor.Divide(r.z));
        MappedPoint m;
        AnglesToSource(theta, phi, &m);
        upper[col] = m;
        // The rest by reflection of the source position.
        if (mirror != col)
            upper[mirror] = MappedPoint{m.v, sourceWidth24Last - m.h};
        // On the centre row both pointers name the same row, and reflecting would overwrite the
        // positions just stored.
        if (mirrorRow != row) {
            lower[col] = MappedPoint{sourceHeight24Last - m.v, m.h};
            if (mirror != col)
                lower[mirror] = MappedPoint{sourceHeight24Last - m.v, sourceWidth24Last - m.h};
        }
        // Light can come from any side and has no such symmetry, so each of the four points is
        // shaded on its own with its own signs.
        if (shadingOn) {
            ShadeInto(p, row, col);
            ShadeInto(SurfacePoint{-p.x, p.y, p.z}, row, mirror);
            ShadeInto(SurfacePoint{p.x, -p.y, p.z}, mirrorRow, col);
            ShadeInto(SurfacePoint{-p.x, -p.y, p.z}, mirrorRow, mirror);
        }
    }
}

// A spin leaves the latitude symmetric left to right and top to bottom, so one table lookup and
// one turn serve up to four vertices. Only the longitude differs between the two halves.
void SphereSupport::MapHalfRowSpin(int32_t row, int32_t mirrorRow, int32_t dy, int32_t first, int32_t left)
{
    const int32_t cx = centre.h;
    const int32_t end = std::min(cx, lastColumn);
    MappedPoint* upper = mesh->Row(row);
    MappedPoint* lower = mesh->Row(mirrorRow);
    for (int32_t col = first; col <= end; ++col) {
        const int32_t mirror = 2 * cx - col;
        const SurfacePoint p = HalfRowPoint(*this, dy, cx - col, col < left);
        SurfacePoint turned;
        rotation->ApplySpinOnly(turned, p.x, p.y, p.z);
        int32_t theta, phi;
        AnglesOf(turned, &theta, &phi);
        MappedPoint m, mm;
        AnglesToSource(theta, phi, &m);
        // Mirroring a column reflects its longitude about half of spinBaseDouble16. If that value
        // is 180 degrees, a longitude of 60 becomes 120. The fold brings the result back into one
        // turn.
        AnglesToSource(theta, WrapModulo(spinBaseDouble16 - phi, kDeg360), &mm);
        upper[col] = m;
        if (mirror != col)
            upper[mirror] = mm;
        if (mirrorRow != row) {
            // Below the centre only the latitude is reflected, so the two horizontal positions are
            // reused as they are.
            lower[col] = MappedPoint{sourceHeight24Last - m.v, m.h};
            if (mirror != col)
                lower[mirror] = MappedPoint{sourceHeight24Last - m.v, mm.h};
        }
        if (shadingOn) {
            ShadeInto(p, row, col);
            ShadeInto(SurfacePoint{-p.x, p.y, p.z}, row, mirror);
            ShadeInto(SurfacePoint{p.x, -p.y, p.z}, mirrorRow, col);
            ShadeInto(SurfacePoint{-p.x, -p.y, p.z}, mirrorRow, mirror);
        }
    }
}

// A tumble breaks the symmetry between top and bottom, so this runs separately for the row above
// and the row below, and only the left half is reused for the right.
void SphereSupport::MapHalfRowTumble(int32_t row, int32_t dy, int32_t first, int32_t left)
{
    const int32_t cx = centre.h;
    const int32_t end = std::min(cx, lastColumn);
    const bool below = row > centre.v;
    MappedPoint* cells = mesh->Row(row);
    for (int32_t col = first; col <= end; ++col) {
        const int32_t mirror = 2 * cx - col;
        SurfacePoint p = HalfRowPoint(*this, dy, cx - col, col < left);
        // The table holds the points of the upper half. The sign must change before the turn and
        // the shading, since both depend on it.
        if (below)
            p.y = -p.y;
        SurfacePoint turned;
        if (aroundMode)
            rotation->ApplyTumbleAround(turned, p.x, p.y, p.z);
        else
            rotation->ApplyTumble(turned, p.x, p.y, p.z);
        int32_t theta, phi;
        AnglesOf(turned, &theta, &phi);
        AnglesToSource(theta, phi, cells + col);
        if (mirror != col)
            AnglesToSource(theta, WrapModulo(spinBaseDouble16 - phi, kDeg360), cells + mirror);
        if (shadingOn) {
            ShadeInto(p, row, col);
            ShadeInto(SurfacePoint{-p.x, p.y, p.z}, row, mirror);
        }
    }
}

// Maps two rows at equal distances from the centre row. One span serves both, and its limits are
// used unclipped, unlike in MapRowPair.
void SphereSupport::MapMirroredRows(int32_t row, int32_t mirrorRow)
{
    const int32_t cy = centre.v, cx = centre.h;
    int32_t dy = std::abs(row - cy);
    // With field rendering one row step stands for two pixels of the sphere's height, so the third
    // row from the centre looks up a dy of 6.
    if (fieldRendering)
        dy *= 2;
    const SphereRowSpan& span = rowSpans[row];
    const int32_t first = span.discLeft, last = span.discRight;
    const int32_t left = cx - dy, right = cx + dy;
    switch (symmetryClass) {
    case 0:
        MapHalfRowUnrotated(row, mirrorRow, dy, first, left);
        break;
    case 1:
        MapHalfRowSpin(row, mirrorRow, dy, first, left);
        break;
    case 2:
        MapHalfRowTumble(row, dy, first, left);
        if (mirrorRow != row)
            MapHalfRowTumble(mirrorRow, dy, first, left);
        break;
    // Rotate-only and general orientations keep no symmetry the half-row routines could use, so
    // each vertex is turned by the full matrix.
    default:
        MapSpanUpper(row, dy, first, left, right, last);
        if (mirrorRow != row)
            MapSpanLower(mirrorRow, dy, first, left, right, last);
        break;
    }
}

// Handles a centre for which one row of the pair may fall outside the image. With a last row of
// 100 and rows -10 and 50, only row 50 is mapped, in its lower form; when both are outside,
// nothing is done.
void SphereSupport::MapRowPair(int32_t rowAbove, int32_t rowBelow)
{
    const int32_t H = lastRowIndex, W = lastColumn;
    const int32_t cy = centre.v, cx = centre.h;
    // Equal rows mean the centre row, which must be mapped once, so it does not count as a pair.
    const bool pair = rowAbove >= 0 && rowBelow <= H && rowAbove != rowBelow;
    if (rowAbove > H || rowBelow < 0)
        return;
    int32_t row = rowAbove;
    if (rowAbove < 0) {
        if (rowBelow > H)
            return;
        row = rowBelow;
    } else if (!pair && rowBelow > H) {
        row = rowAbove;
    }
    if (!rowSpans[row].interior)
        return;
    int32_t dy = std::abs(row - cy);
    if (fieldRendering)
        dy *= 2;
    // The disc may run past the image's sides, so the span is clipped to the columns 0 to W before
    // cells are written.
    const int32_t first = std::max<int32_t>(rowSpans[row].discLeft, 0);
    const int32_t last = std::min(rowSpans[row].discRight, W);
    const int32_t left = std::min(cx - dy, W + 1);
    const int32_t right = cx + dy;
    if (pair) {
        MapSpanUpper(rowAbove, dy, first, left, right, last);
        MapSpanLower(rowBelow, dy, first, left, right, last);
    } else if (row <= cy) {
        MapSpanUpper(row, dy, first, left, right, last);
    } else {
        MapSpanLower(row, dy, first, left, right, last);
    }
}

void SphereSupport::MapEdgeBands()
{
    const int32_t H = lastRowIndex, W = lastColumn;
    const int32_t cy = centre.v, cx = centre.h;
    // MapEdgeLine divides by the screen radius and the view distance. The negated comparisons also
    // turn back a radius that is not a number.
    if (!(screenRadius > 0.0f) || !(sphereRadius > 0.0f) || viewDistance == 0.0f)
        return;
    // Line t is row cy - t and its mirror cy + t, from the centre outwards while either lies in
    // the image. Each line writes only its own two rows' cells, so lines may run in any order and
    // on any thread; a line costs about the columns it maps.
    int32_t lines = 0;
    // Counts until both rows are outside. With H = 100 and cy = 30 this gives 71 lines, of which
    // those beyond 30 have only the lower row.
    while (cy - lines >= 0 || cy + lines <= H)
        ++lines;
    // Picks the row and the last column just as MapEdgeLine does. The figure only steers how the
    // work is divided, never what is written.
    const auto lineCost = [&](int32_t t) -> int64_t {
        const int32_t r = cy - t;
        const int32_t row = r >= 0 && r <= H ? r : cy + t;
        if (row < 0 || row > H)
            return 0;
        const SphereRowSpan& span = rowSpans[row];
        if (!span.visible && !span.needsVertices)
            return 0;
        const int32_t last = (row >= firstRow && row <= lastRow) ? std::min(span.innerLeft, W) : std::min(cx, W);
        return 1 + std::max<int64_t>(0, int64_t(last) - span.outerLeft + 2);
    };
    int64_t total = 0;
    for (int32_t t = 0; t < lines; ++t)
        total += lineCost(t);
    // Static, so it outlives the call and is shared by all passes.
    static WorkCost cost;
    JobBatch batch(GetHost()->GetWorkerPool(), cost, total);
    const int32_t shares = batch.Shares();
    // Pieces of about equal cost, a few a share, taken by the threads as they come.
    const int32_t kPiecesPerShare = 4, kMostPieces = 64;
    // Four shares and 500 lines give 16 pieces; twenty shares would give 80 and are held to 64,
    // the size of the array of boundaries below. A single share leaves one piece, done on this
    // thread.
    const int32_t pieces = shares > 1 ? std::min(std::min(lines, kPiecesPerShare * shares), kMostPieces) : 1;
    if (pieces <= 1) {
        batch.DoHere([&] {
            for (int32_t t = 0; t < lines; ++t)
                MapEdgeLine(cy - t);
        });
        return;
    }
    int32_t start[kMostPieces + 1];
    CutRowsByCost(lines, pieces, lineCost, start);
    batch.RunChunks(shares, pieces, [&](int32_t, int32_t k) {
        for (int32_t line = start[k]; line < start[k + 1]; ++line)
            MapEdgeLine(cy - line);
    });
}

void SphereSupport::MapEdgeLine(int32_t r) const
{
    const int32_t H = lastRowIndex, W = lastColumn;
    const int32_t cy = centre.v, cx = centre.h;
    const float b = sphereRadius;
    const float R = screenRadius;
    // Seen from an eye at viewDistance from the centre, the sphere's outline is a circle in the
    // plane z = b * b / viewDistance. A radius of 100 seen from 400 puts it at z = 25.
    const float zs = b * b / viewDistance;
    const float pi = 3.1415927410125732f;
    const int32_t* T = gArcCosTable.value;
    const int32_t mr = 2 * cy - r;
    const bool rIn = r >= 0 && r <= H;
    const bool mrIn = mr >= 0 && mr <= H;
    int32_t row = r;
    bool both = rIn && mrIn;
    if (!rIn) {
        both = false;
        if (!mrIn)
            return;
        row = mr;
    }
    const SphereRowSpan& span = rowSpans[row];
    if (!span.visible && !span.needsVertices)
        return;
    // On drawn rows the band stops at innerLeft; on other rows it runs to the centre column. The
    // right half is reached through the mirror columns.
    const int32_t last = (row >= firstRow && row <= lastRow) ? std::min(span.innerLeft, W) : std::min(cx, W);
    float dy = float(std::abs(row - cy));
    if (fieldRendering)
        dy *= 2.0f;
    // The start is not clipped at 0, because a column left of the image may have a mirror inside
    // it. Each cell is therefore tested before it is written.
    for (int32_t col = span.outerLeft - 1; col <= last; ++col) {
        const int32_t dxi = cx - col;
        const int32_t mirror = cx + dxi;
        const float dx = float(dxi);
        const float dist = float(std::sqrt(double(dx * dx + dy * dy)));
        // Multiplying by dist / R leaves a point on the rim in place and spreads the others: with
        // R = 100, a dx of 110 becomes 121 and a dx of 90 becomes 81.
        const float k = dist / R;
        float X = dx * k;
        float Y = float(cy - row) * k;
        if (fieldRendering)
            Y *= 2.0f;
        float Z = zs;
        // Scaling to length b puts the point back on the sphere's surface. Z is not zero here, so
        // the length is not zero even at the centre.
        const float s = b / float(std::sqrt(double(X * X + Y * Y + Z * Z)));
        X *= s;
        Y *= s;
        Z *= s;
        // The centre column is its own mirror and is left to the direct write below.
        const bool mirrorOk = mirror <= W && mirror != cx && mirror >= 0;
        auto vertex = [&](int32_t vr, int32_t vc, float px, float py, float pz) {
            const SurfacePointF p{px, py, pz};
            if (shadingOn)
                ShadePointF(p, lightGrid + ptrdiff_t(vr) * meshColumns + vc);
            Vector3 turned;
            viewMatrix->RotateVector(turned, Vector3(px, py, pz));
            const int32_t phi =
                SaturatingTrunc(double((pi - VectorAngle(turned.y, turned.x)) * 57.2957763671875f) * 65536.0);
            // The cosine from -1 to 1 becomes a table position from 0 to 400. Example: u = 0.5
            // gives entry 300 exactly. The entries are radians in 16.16, converted to degrees
            // afterwards, and entry i + 1 is read even at i = 400.
            const float u = turned.z / radiusMargin;
            const int32_t q = SaturatingTrunc(double((u + 1.0f) * 200.0f) * 65536.0);
            int32_t i = int32_t(int16_t(q >> 16));
            i = std::max<int32_t>(0, std::min<int32_t>(i, 400));
            const int32_t f = (q & 0xffff) >> 8;
            const int32_t thetaR = (f * T[i + 1] + (256 - f) * T[i]) >> 8;
            const int32_t theta = SaturatingTrunc(double(float(thetaR) / 65536.0f * 57.2957763671875f) * 65536.0);
            AnglesToSource(theta, phi, mesh->Row(vr) + vc);
        };
        if (mirrorOk)
            vertex(row, mirror, -X, Y, Z);
        // The mirror row takes the same point with Y negated. The turn and the light are worked
        // out afresh for each cell, so no symmetry of the rotation is assumed.
        if (both) {
            if (col >= 0)
                vertex(mr, col, X, -Y, Z);
            if (mirrorOk)
                vertex(mr, mirror, -X, -Y, Z);
        }
        if (col >= 0)
            vertex(row, col, X, Y, Z);
    }
}
