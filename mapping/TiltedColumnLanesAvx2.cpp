// Built with AVX2 enabled (see CMakeLists.txt): nothing here may run before TiltedColumnLanes has
// found AVX2 on the processor. The column-by-column loop's operations, eight columns at a time.
#include "mapping/TiltedColumnLanes.h"

#include <immintrin.h>

namespace {

// SaturatingTrunc of eight floats: no number gives 0, 2^31 and above the largest int32.
inline __m256i SaturatingTruncEight(__m256 v)
{
    const __m256i t = _mm256_cvttps_epi32(v);
    const __m256i high = _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_set1_ps(2147483648.0f), _CMP_GE_OQ));
    const __m256i none = _mm256_castps_si256(_mm256_cmp_ps(v, v, _CMP_UNORD_Q));
    return _mm256_andnot_si256(none, _mm256_blendv_epi8(t, _mm256_set1_epi32(0x7FFFFFFF), high));
}

}  // namespace

namespace {

// Columns c .. c + 7: the root's 24.8 x, y and z.
inline __attribute__((always_inline)) void ColumnsEight(const TiltedColumnRow& row, int32_t c, __m256i* bigX,
                                                        __m256i* bigY, __m256i* bigZ)
{
    const __m256 one = _mm256_set1_ps(1.0f), scale = _mm256_set1_ps(256.0f);
    const __m256i ramp = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const int32_t cc = row.centreColumn;
    // The coefficients run down the tables from entry `top`, clamped to them.
    __m256 tc, qc, lc;
    const int32_t top = row.coeffOrigin - (c - cc);
    if (top - 7 >= 0 && top <= row.columns - 1) {
        const __m256i backwards = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
        tc = _mm256_permutevar8x32_ps(_mm256_loadu_ps(row.tiltCoeff + top - 7), backwards);
        qc = _mm256_permutevar8x32_ps(_mm256_loadu_ps(row.quadCoeff + top - 7), backwards);
        lc = _mm256_permutevar8x32_ps(_mm256_loadu_ps(row.linearCoeff + top - 7), backwards);
    } else {
        const __m256i i = _mm256_min_epi32(
            _mm256_max_epi32(_mm256_sub_epi32(_mm256_set1_epi32(top), ramp), _mm256_setzero_si256()),
            _mm256_set1_epi32(row.columns - 1));
        tc = _mm256_i32gather_ps(row.tiltCoeff, i, 4);
        qc = _mm256_i32gather_ps(row.quadCoeff, i, 4);
        lc = _mm256_i32gather_ps(row.linearCoeff, i, 4);
    }
    const __m256 dist = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(c - cc), ramp));
    const __m256 k = _mm256_set1_ps(row.k);
    const __m256 a = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(row.dy2), tc), one), qc),
                                   _mm256_div_ps(k, _mm256_mul_ps(dist, dist)));
    const __m256 b = _mm256_sub_ps(lc, _mm256_div_ps(k, dist));
    const __m256 disc = _mm256_sub_ps(_mm256_mul_ps(b, b), _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(4.0f), a),
                                                                         _mm256_set1_ps(row.eyeExcess)));
    const __m256 minusB = _mm256_xor_ps(b, _mm256_set1_ps(-0.0f));
    const __m256 root = _mm256_sqrt_ps(disc);
    const __m256 outer = row.insideView ? _mm256_sub_ps(minusB, root) : _mm256_add_ps(minusB, root);
    const __m256 negative = _mm256_cmp_ps(disc, _mm256_setzero_ps(), _CMP_LT_OQ);
    const __m256 x = _mm256_div_ps(_mm256_blendv_ps(outer, minusB, negative), _mm256_mul_ps(_mm256_set1_ps(2.0f), a));
    const __m256 x256 = _mm256_mul_ps(scale, x);
    *bigX = SaturatingTruncEight(x256);
    *bigZ = SaturatingTruncEight(
        _mm256_mul_ps(_mm256_mul_ps(scale, _mm256_sub_ps(one, _mm256_div_ps(x, dist))), _mm256_set1_ps(row.eyeDistance)));
    *bigY = SaturatingTruncEight(_mm256_div_ps(_mm256_mul_ps(x256, _mm256_set1_ps(row.dy)), dist));
}

// The lanes strictly between -limit and limit.
inline __m256i WithinEight(__m256i v, int32_t limit)
{
    return _mm256_and_si256(_mm256_cmpgt_epi32(v, _mm256_set1_epi32(-limit)),
                            _mm256_cmpgt_epi32(_mm256_set1_epi32(limit), v));
}

inline __m256i FixedMul16Eight(__m256i v, __m256i s4)
{
    return _mm256_srai_epi32(_mm256_mullo_epi32(v, s4), 12);
}

// The arc sine of x over the radius in radians (16.16), by the reciprocal, as ArcSinOfX's short path.
inline __m256i ArcSinEight(__m256i x, const TiltedPairRow& p)
{
    const __m256i radius = _mm256_set1_epi32(p.radius256);
    const __m256i high = _mm256_cmpgt_epi32(radius, x);
    const __m256i inside = _mm256_and_si256(_mm256_cmpgt_epi32(x, _mm256_sub_epi32(_mm256_setzero_si256(), radius)), high);
    // Lanes at or past the rim read the table at 0 and are replaced below.
    const __m256i product = _mm256_mullo_epi32(_mm256_and_si256(x, inside), _mm256_set1_epi32(p.arcScale));
    const __m256d inverse = _mm256_set1_pd(p.arcInverse);
    const __m256d sign = _mm256_set1_pd(-0.0), nudge = _mm256_set1_pd(1.0 / 65536.0);
    const __m256d pLow = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(product)), inverse);
    const __m256d pHigh = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(product, 1)), inverse);
    // The nudge away from zero takes the sign of the product (never -0: a zero product gives +0).
    const __m128i qLow = _mm256_cvttpd_epi32(_mm256_add_pd(pLow, _mm256_or_pd(_mm256_and_pd(pLow, sign), nudge)));
    const __m128i qHigh = _mm256_cvttpd_epi32(_mm256_add_pd(pHigh, _mm256_or_pd(_mm256_and_pd(pHigh, sign), nudge)));
    const __m256i q = _mm256_set_m128i(qHigh, qLow);
    const __m256i n = _mm256_srai_epi32(_mm256_add_epi32(q, _mm256_set1_epi32(65536)), 8);
    // Entries n and n + 1 of each lane in one 64-bit read: two gathers of four pairs cost less
    // than two of eight entries. The first takes lanes 0, 1, 4, 5 and the second 2, 3, 6, 7, so
    // that picking the entries within each half puts the lanes back in order.
    const __m256i halves = _mm256_permute4x64_epi64(n, _MM_SHUFFLE(3, 1, 2, 0));
    const long long* const pairs = reinterpret_cast<const long long*>(p.arcSinTable);
    const __m256 a = _mm256_castsi256_ps(_mm256_i32gather_epi64(pairs, _mm256_castsi256_si128(halves), 4));
    const __m256 b = _mm256_castsi256_ps(_mm256_i32gather_epi64(pairs, _mm256_extracti128_si256(halves, 1), 4));
    const __m256i t0 = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i t1 = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m256i f = _mm256_and_si256(q, _mm256_set1_epi32(255));
    const __m256i theta = _mm256_add_epi32(t0, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(t1, t0), f), 8));
    const __m256i rim = _mm256_blendv_epi8(_mm256_set1_epi32(p.halfPi), _mm256_set1_epi32(-p.halfPi), high);
    return _mm256_blendv_epi8(rim, theta, inside);
}

// The untiled source column of an angle: offset, wrapped by whole turns, scaled.
inline __m256i SourceUEight(__m256i angle, const TiltedPairRow& p)
{
    const __m256i pi = _mm256_set1_epi32(p.pi), twoPi = _mm256_set1_epi32(p.twoPi);
    __m256i a = _mm256_add_epi32(angle, _mm256_set1_epi32(p.angleOffset));
    a = _mm256_sub_epi32(a, _mm256_and_si256(_mm256_cmpgt_epi32(a, pi), twoPi));
    a = _mm256_sub_epi32(a, _mm256_and_si256(_mm256_cmpgt_epi32(a, pi), twoPi));
    return _mm256_add_epi32(_mm256_set1_epi32(p.uOrigin),
                            _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_set1_epi32(p.uScale), _mm256_srai_epi32(a, 4)), 8));
}

}  // namespace

void TiltedColumnsAvx2(const TiltedColumnRow& row, int32_t c, int32_t count, int32_t* bigX, int32_t* bigY,
                       int32_t* bigZ)
{
    for (int32_t n = 0; n < count; n += 8) {
        __m256i x, y, z;
        ColumnsEight(row, c + n, &x, &y, &z);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bigX + n), x);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bigY + n), y);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bigZ + n), z);
    }
}

void TiltedStretchAvx2(const TiltedColumnRow& row, const TiltedPairRow* pairs, int32_t c, int32_t count,
                       TiltedStretch* out)
{
    for (int32_t n = 0; n < count; n += 8) {
        __m256i x, y, z;
        ColumnsEight(row, c + n, &x, &y, &z);
        _mm256_store_si256(reinterpret_cast<__m256i*>(out->x + n), x);
        _mm256_store_si256(reinterpret_cast<__m256i*>(out->y + n), y);
        _mm256_store_si256(reinterpret_cast<__m256i*>(out->z + n), z);
        if (pairs == nullptr)
            continue;
        const TiltedPairRow& p = *pairs;
        const __m256i sin4 = _mm256_set1_epi32(p.sinTilt4), cos4 = _mm256_set1_epi32(p.cosTilt4);
        const __m256i h = _mm256_add_epi32(FixedMul16Eight(z, sin4), FixedMul16Eight(y, cos4));
        const __m256i a = _mm256_sub_epi32(h, _mm256_set1_epi32(p.vOffset256));
        const __m256i shortPath =
            _mm256_and_si256(_mm256_and_si256(WithinEight(y, 524288), WithinEight(z, 524288)), WithinEight(a, 262144));
        const __m256i v = _mm256_add_epi32(
            _mm256_set1_epi32(p.vOrigin),
            _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(a, 4), _mm256_set1_epi32(p.vStep4096)), 8));
        const __m256i behind = _mm256_cmpgt_epi32(
            _mm256_setzero_si256(), _mm256_sub_epi32(FixedMul16Eight(z, cos4), FixedMul16Eight(y, sin4)));
        const __m256i theta = ArcSinEight(x, p);
        const __m256i pi = _mm256_set1_epi32(p.pi);
        const __m256i own = _mm256_blendv_epi8(theta, _mm256_sub_epi32(pi, theta), behind);
        const __m256i mirror =
            _mm256_blendv_epi8(_mm256_sub_epi32(_mm256_setzero_si256(), theta), _mm256_add_epi32(pi, theta), behind);
        _mm256_store_si256(reinterpret_cast<__m256i*>(out->h + n), h);
        _mm256_store_si256(reinterpret_cast<__m256i*>(out->v + n), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(out->uOwn + n), SourceUEight(own, p));
        _mm256_store_si256(reinterpret_cast<__m256i*>(out->uMirror + n), SourceUEight(mirror, p));
        _mm256_store_si256(reinterpret_cast<__m256i*>(out->shortPath + n), shortPath);
    }
}
