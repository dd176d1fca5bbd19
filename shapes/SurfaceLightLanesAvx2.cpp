// Built for AVX2: the function here runs only after SurfaceLightLanesInUse has found it. Each step
// is BaseLight::ShadeSurfaces' four-lane step on eight lanes, in the same order.
#include "shapes/SurfaceLightLanes.h"

#include "shapes/LightChannelLanesAvx2.h"

#include <immintrin.h>

namespace {

struct Lanes3 {
    __m256 x, y, z;
};

inline __m256 DotLanes(const float n[3], const Lanes3& a)
{
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(n[0]), a.x), _mm256_mul_ps(_mm256_set1_ps(n[1]), a.y)),
                         _mm256_mul_ps(_mm256_set1_ps(n[2]), a.z));
}

inline __m256 LengthLanes(const Lanes3& a)
{
    return _mm256_sqrt_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(a.x, a.x), _mm256_mul_ps(a.y, a.y)), _mm256_mul_ps(a.z, a.z)));
}

inline __m256 AbsLanes(__m256 a)
{
    return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a);
}

inline Lanes3 FromLanes(const float* x, const float* y, const float* z, const float from[3], bool fields)
{
    Lanes3 r = {_mm256_sub_ps(_mm256_loadu_ps(x), _mm256_set1_ps(from[0])),
                _mm256_sub_ps(_mm256_loadu_ps(y), _mm256_set1_ps(from[1])),
                _mm256_sub_ps(_mm256_loadu_ps(z), _mm256_set1_ps(from[2]))};
    if (fields)
        r.y = _mm256_mul_ps(r.y, _mm256_set1_ps(2.0f));
    return r;
}

// Divided by the length where it is above 0, else left; the components whose bit is set in
// `zeroed` come out 0 instead.
inline void DivideLanes(Lanes3& a, __m256 length, int zeroed)
{
    const __m256 keep = _mm256_cmp_ps(length, _mm256_setzero_ps(), _CMP_GT_OQ);
    a.x = (zeroed & 1) != 0 ? _mm256_setzero_ps() : _mm256_blendv_ps(a.x, _mm256_div_ps(a.x, length), keep);
    a.y = (zeroed & 2) != 0 ? _mm256_setzero_ps() : _mm256_blendv_ps(a.y, _mm256_div_ps(a.y, length), keep);
    a.z = (zeroed & 4) != 0 ? _mm256_setzero_ps() : _mm256_blendv_ps(a.z, _mm256_div_ps(a.z, length), keep);
}

// Lanes of a that are finite: all bits set; NaN and infinities none.
inline __m256 FiniteMask(__m256 a)
{
    return _mm256_cmp_ps(AbsLanes(a), _mm256_set1_ps(__builtin_huge_valf()), _CMP_LT_OQ);
}

// Whether the components whose bit is set in `which` are finite in every lane of a and b.
inline bool FiniteLanes(const Lanes3& a, const Lanes3& b, int which)
{
    __m256 finite = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    if ((which & 1) != 0)
        finite = _mm256_and_ps(finite, _mm256_and_ps(FiniteMask(a.x), FiniteMask(b.x)));
    if ((which & 2) != 0)
        finite = _mm256_and_ps(finite, _mm256_and_ps(FiniteMask(a.y), FiniteMask(b.y)));
    if ((which & 4) != 0)
        finite = _mm256_and_ps(finite, _mm256_and_ps(FiniteMask(a.z), FiniteMask(b.z)));
    return _mm256_movemask_ps(finite) == 0xFF;
}

// The falloff table's term at 16.16 positions k (0 to 100 x 65536): the entry, the blend to the
// next by k's next 8 bits, times the specular level, >> 16. Entries lie in 0 .. 65536, so every
// product fits 32 bits; at position 100 the blend is 0 and the entry after is the same one.
inline __m256i FalloffLanes(const int32_t* table, int32_t specular, __m256i k)
{
    const __m256i i = _mm256_srai_epi32(k, 16);
    const __m256i f = _mm256_and_si256(_mm256_srai_epi32(k, 8), _mm256_set1_epi32(255));
    // An entry and the next in one load a lane: the gathers cost more on some processors.
    alignas(32) int32_t index[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), i);
    __m128d pairs[4];
    for (int j = 0; j < 4; ++j) {
        pairs[j] = _mm_loadl_pd(_mm_setzero_pd(), reinterpret_cast<const double*>(table + index[2 * j]));
        pairs[j] = _mm_loadh_pd(pairs[j], reinterpret_cast<const double*>(table + index[2 * j + 1]));
    }
    // Lanes 0, 1, 4, 5 and 2, 3, 6, 7 as (entry, next) pairs; the shuffles take each half's
    // entries, then its nexts, in lane order.
    const __m256 low = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_castpd_ps(pairs[0])), _mm_castpd_ps(pairs[2]), 1);
    const __m256 high = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_castpd_ps(pairs[1])), _mm_castpd_ps(pairs[3]), 1);
    const __m256i at = _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i next = _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m256i t =
        _mm256_add_epi32(at, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(next, at), f), 8));
    return _mm256_srai_epi32(_mm256_mullo_epi32(t, _mm256_set1_epi32(specular)), 16);
}

}  // namespace

int32_t ShadeSurfaceLanesAvx2(const SurfaceLightLaneTerms& t, uint32_t* pixels, const float* x, const float* y,
                              const float* z, int32_t count, SurfaceLightLeftovers* left)
{
    const bool hasDiffuse = t.hasDiffuse != 0;
    const bool falloff = t.hasSpecular != 0 && t.falloff != nullptr;
    const bool fields = t.fields != 0;
    const __m256i ambient = _mm256_set1_epi32(t.ambient);
    const __m256i shifted = _mm256_set1_epi32(t.ambientShifted);
    const __m256i low = _mm256_set1_epi32(-(1 << 23));
    const __m256i high = _mm256_set1_epi32((1 << 23) - 1);
    const __m256 diffuse = _mm256_set1_ps(float(t.diffuse));
    const NormalZeros zeros = ZerosOfNormal(t.normal[0], t.normal[1], t.normal[2]);
    const int flat = zeros.flat;
    const int axis = zeros.axis;
    if (count > SurfaceLightLeftovers::kMost)
        count = SurfaceLightLeftovers::kMost;
    left->points = 0;
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const Lanes3 toPoint = FromLanes(x + i, y + i, z + i, t.light, fields);
        const __m256 length = LengthLanes(toPoint);
        __m256i s = _mm256_setzero_si256();
        Lanes3 l = toPoint;
        int zeroed = 0;
        if (falloff) {
            Lanes3 v = FromLanes(x + i, y + i, z + i, t.camera, fields);
            const __m256 toCamera = LengthLanes(v);
            // Finite differences give finite unit components, whose product with a normal's 0
            // is a signed 0 that the absolute value below drops: those divisions are not needed.
            zeroed = flat != 0 && FiniteLanes(l, v, flat) ? flat : 0;
            DivideLanes(l, length, zeroed);
            DivideLanes(v, toCamera, zeroed);
            const Lanes3 h = {_mm256_add_ps(l.x, v.x), _mm256_add_ps(l.y, v.y), _mm256_add_ps(l.z, v.z)};
            __m256 half = _mm256_mul_ps(AbsLanes(DotLanes(t.normal, h)), _mm256_set1_ps(0.5f));
            // 1 at and past 1 (the operand order keeps a NaN), then 0 for NaN and all not above 0.
            half = _mm256_max_ps(_mm256_min_ps(_mm256_set1_ps(1.0f), half), _mm256_setzero_ps());
            const __m256i k = _mm256_cvttps_epi32(
                _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(100.0f), half), _mm256_set1_ps(65536.0f)));
            s = FalloffLanes(t.falloff, t.specular, k);
        }
        __m256 scaled = _mm256_setzero_ps();
        __m256i d = _mm256_setzero_si256();
        bool exact = t.tinted == 0;
        if (hasDiffuse) {
            // On a unit axis the dot product is that component, give or take its sign, so the
            // quotient is the unit vector's component where the length is above 0; elsewhere the
            // lane goes unlit and its quotient is not read.
            const __m256 quotient = axis >= 0 && zeroed == flat ? (axis == 0 ? l.x : axis == 1 ? l.y : l.z)
                                                                : _mm256_div_ps(DotLanes(t.normal, toPoint), length);
            scaled = _mm256_mul_ps(AbsLanes(quotient), diffuse);
            const __m256 lit = _mm256_cmp_ps(length, _mm256_setzero_ps(), _CMP_GT_OQ);
            const __m256 inRange = _mm256_cmp_ps(AbsLanes(scaled), _mm256_set1_ps(32768.0f), _CMP_LT_OQ);
            exact = exact && _mm256_movemask_ps(_mm256_andnot_ps(inRange, lit)) == 0;
            d = _mm256_and_si256(_mm256_castps_si256(lit), _mm256_cvttps_epi32(_mm256_and_ps(inRange, scaled)));
        }
        __m256i factor;
        if (hasDiffuse && t.hasSpecular != 0)
            factor = _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(d, 8), d), shifted);
        else if (hasDiffuse)
            factor = _mm256_slli_epi32(_mm256_add_epi32(ambient, d), 8);
        else
            factor = shifted;
        exact = exact && _mm256_testz_si256(_mm256_or_si256(_mm256_cmpgt_epi32(low, factor),
                                                            _mm256_cmpgt_epi32(factor, high)),
                                            _mm256_set1_epi32(-1)) != 0;
        if (exact) {
            __m256i* at = reinterpret_cast<__m256i*>(pixels + i);
            _mm256_storeu_si256(at, ScaleLightChannelsEight(_mm256_loadu_si256(at), factor, s));
            continue;
        }
        _mm256_storeu_ps(left->scaled + i, scaled);
        _mm256_storeu_ps(left->length + i, length);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(left->specular + i), s);
        left->points |= uint64_t(0xFF) << i;
    }
    return i;
}
