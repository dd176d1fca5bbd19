// Built with AVX2 enabled (see CMakeLists.txt): nothing here may run before SphereLightLanes has
// found AVX2 on the processor. The SSE2 kernel's operations eight lanes at a time; the cosine's
// 16.16 form through doubles four lanes at a time. Only headers without shared inline code are
// included, so that no caller links to a copy built for AVX2.
#include "mapping/SphereShading.h"

#include <immintrin.h>

static_assert(sizeof(LightCell) == 8, "cells are stored as pairs of int32");

namespace {

// Eight points' x, y and z from 24 packed int32: two groups of four, each from three loads.
inline void LoadEight(const int32_t* xyz, __m256& x, __m256& y, __m256& z)
{
    __m128 xs[2], ys[2], zs[2];
    for (int h = 0; h < 2; ++h) {
        // a = x0 y0 z0 x1, b = y1 z1 x2 y2, c = z2 x3 y3 z3.
        const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(xyz + 12 * h));
        const __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(xyz + 12 * h + 4));
        const __m128 c = _mm_loadu_ps(reinterpret_cast<const float*>(xyz + 12 * h + 8));
        xs[h] = _mm_shuffle_ps(a, _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
        ys[h] = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)),
                               _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
        zs[h] = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)),
                               _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
    }
    const __m256 k = _mm256_set1_ps(1.0f / 256.0f);
    x = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_castps_si256(_mm256_set_m128(xs[1], xs[0]))), k);
    y = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_castps_si256(_mm256_set_m128(ys[1], ys[0]))), k);
    z = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_castps_si256(_mm256_set_m128(zs[1], zs[0]))), k);
}

// 100 c in 16.16 for four lanes through doubles, held below 2^31.
inline __m128i FixedCosine(__m128 c)
{
    const __m256d scaled =
        _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(100.0), _mm256_cvtps_pd(c)), _mm256_set1_pd(65536.0));
    return _mm256_cvttpd_epi32(_mm256_min_pd(scaled, _mm256_set1_pd(2147483647.0)));
}

// The curve's blend for eight q of 0 or more. The blend is formed in 32 bits, exact while both
// entries lie in [-2^22, 2^22): any other entry sends the eight through the 64-bit form.
inline __m256i CurveBlendEight(const int32_t* S, __m256i q)
{
    const __m256i i = _mm256_min_epi32(_mm256_srli_epi32(q, 16), _mm256_set1_epi32(108));
    const __m256i f = _mm256_srli_epi32(_mm256_and_si256(q, _mm256_set1_epi32(0xffff)), 8);
    const __m256i lo = _mm256_i32gather_epi32(S, i, 4);
    const __m256i hi = _mm256_i32gather_epi32(S + 1, i, 4);
    const __m256i bias = _mm256_set1_epi32(1 << 22);
    const __m256i outside = _mm256_or_si256(_mm256_add_epi32(lo, bias), _mm256_add_epi32(hi, bias));
    if (!_mm256_testz_si256(outside, _mm256_set1_epi32(~((1 << 23) - 1)))) {
        int32_t qs[8], value[8];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(qs), q);
        for (int k = 0; k < 8; ++k)
            value[k] = SphereCurveBlend(S, qs[k]);
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(value));
    }
    const __m256i blend = _mm256_add_epi32(_mm256_mullo_epi32(f, hi),
                                           _mm256_mullo_epi32(_mm256_sub_epi32(_mm256_set1_epi32(256), f), lo));
    return _mm256_srai_epi32(blend, 8);
}

template <bool kSteps>
int32_t ShadeRunAvx2(const SphereLight& s, const int32_t* xyz, LightCell* cells, int32_t count,
                     SphereLightSteps* steps)
{
    const __m256 lightX = _mm256_set1_ps(s.lx), lightY = _mm256_set1_ps(s.ly), lightZ = _mm256_set1_ps(s.lz);
    const __m256 eyeX = _mm256_set1_ps(s.vx), eyeY = _mm256_set1_ps(s.vy), eyeZ = _mm256_set1_ps(s.vz);
    const __m256 b = _mm256_set1_ps(s.b), zero = _mm256_setzero_ps();
    const __m256 kd = _mm256_set1_ps(float(s.kd)), ks = _mm256_set1_ps(float(s.ks));
    const bool specular = s.ks != 0 && s.curve != nullptr;
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256 px, py, pz;
        LoadEight(xyz + 3 * i, px, py, pz);
        const __m256 lx = _mm256_sub_ps(lightX, px), ly = _mm256_sub_ps(lightY, py), lz = _mm256_sub_ps(lightZ, pz);
        const __m256 dL = _mm256_sqrt_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(lx, lx), _mm256_mul_ps(ly, ly)), _mm256_mul_ps(lz, lz)));
        const __m256 d = _mm256_mul_ps(b, dL);
        const __m256 nDotL =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(lx, px), _mm256_mul_ps(ly, py)), _mm256_mul_ps(lz, pz));
        // 0 < nDotL, false for no number.
        const __m256 litMask = _mm256_cmp_ps(zero, nDotL, _CMP_LT_OQ);
        const int lit = _mm256_movemask_ps(litMask);
        __m256i* out = reinterpret_cast<__m256i*>(cells + i);
        if (lit == 0) {
            _mm256_storeu_si256(out, _mm256_setzero_si256());
            _mm256_storeu_si256(out + 1, _mm256_setzero_si256());
            continue;
        }
        __m256i diffuse = _mm256_setzero_si256();
        __m256 quotient = zero;
        if (s.kd != 0) {
            quotient = _mm256_div_ps(_mm256_mul_ps(kd, nDotL), d);
            diffuse = _mm256_cvttps_epi32(quotient);
        }
        __m256i highlight = _mm256_setzero_si256(), q = highlight, value = highlight;
        __m256 c = zero, raised = zero;
        if (specular) {
            const __m256 vx = _mm256_sub_ps(eyeX, px), vy = _mm256_sub_ps(eyeY, py), vz = _mm256_sub_ps(eyeZ, pz);
            const __m256 dV = _mm256_sqrt_ps(
                _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(vx, vx), _mm256_mul_ps(vy, vy)), _mm256_mul_ps(vz, vz)));
            const __m256 vDotP =
                _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(vx, px), _mm256_mul_ps(vy, py)), _mm256_mul_ps(vz, pz));
            const __m256 vDotL =
                _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(vx, lx), _mm256_mul_ps(vy, ly)), _mm256_mul_ps(vz, lz));
            const __m256 mirrored = _mm256_div_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(2.0f), nDotL), vDotP),
                                                  _mm256_mul_ps(_mm256_mul_ps(d, b), dV));
            c = _mm256_sub_ps(mirrored, _mm256_div_ps(vDotL, _mm256_mul_ps(dL, dV)));
            // Not above 0 (or no number): 0.
            c = _mm256_and_ps(c, _mm256_cmp_ps(zero, c, _CMP_LT_OQ));
            q = _mm256_set_m128i(FixedCosine(_mm256_extractf128_ps(c, 1)), FixedCosine(_mm256_castps256_ps128(c)));
            value = CurveBlendEight(s.curve, q);
            // Divided by 2^16 as a product by 2^-16: exact either way for a converted int32.
            raised = _mm256_mul_ps(ks, _mm256_mul_ps(_mm256_cvtepi32_ps(value), _mm256_set1_ps(1.0f / 65536.0f)));
            highlight = _mm256_cvttps_epi32(raised);
        }
        // Unlit lanes give {0, 0}; the cells interleaved back into pairs.
        const __m256i on = _mm256_castps_si256(litMask);
        diffuse = _mm256_and_si256(diffuse, on);
        highlight = _mm256_and_si256(highlight, on);
        const __m256i low = _mm256_unpacklo_epi32(diffuse, highlight);   // cells 0, 1 | 4, 5
        const __m256i high = _mm256_unpackhi_epi32(diffuse, highlight);  // cells 2, 3 | 6, 7
        _mm256_storeu_si256(out, _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(low, high, 0x31));
        if (kSteps) {
            float quotients[8], cosines[8], products[8];
            int32_t qs[8], values[8];
            _mm256_storeu_ps(quotients, quotient);
            _mm256_storeu_ps(cosines, c);
            _mm256_storeu_ps(products, raised);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(qs), q);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(values), value);
            for (int k = 0; k < 8; ++k) {
                if ((lit >> k & 1) == 0)
                    continue;
                SphereLightSteps& t = steps[i + k];
                if (s.kd != 0)
                    t.diffuse = quotients[k];
                if (specular) {
                    t.cosine = cosines[k];
                    t.fixedCosine = qs[k];
                    t.level = values[k];
                    t.specular = products[k];
                }
            }
        }
    }
    return i;
}

}  // namespace

int32_t ShadeSpherePointsAvx2(const SphereLight& s, const int32_t* xyz, LightCell* cells, int32_t count,
                              SphereLightSteps* steps)
{
    return steps != nullptr ? ShadeRunAvx2<true>(s, xyz, cells, count, steps)
                            : ShadeRunAvx2<false>(s, xyz, cells, count, nullptr);
}
