// The sphere's point light for one surface point: the diffuse factor from the angle between the
// normal and the light, the specular factor from the angle between the mirrored light and the eye,
// looked up in the support's fall-off curve.
#include "mapping/SphereSupport.h"

#include "mapping/SurfacePointLanes.h"

#include <cmath>

#include <emmintrin.h>

namespace {

struct Shading {
    float lx, ly, lz;  // light position
    float vx, vy, vz;  // eye position
    float b;           // sphere radius
    int32_t kd, ks;
    const SpecularCurve* curve;
};

// The specular level from the cosine c (0 or more) through the fall-off curve.
inline void SpecularFromCosine(const Shading& s, float c, LightCell* cell)
{
    const double scaled = 100.0 * double(c) * 65536.0;
    const int32_t q = scaled >= 2147483647.0 ? 2147483647 : int32_t(scaled);
    int32_t i = int32_t(int16_t(q >> 16));
    if (i > 108)
        i = 108;
    if (i < 0)
        i = 0;
    const int32_t f = (q & 0xffff) >> 8;
    const int32_t* S = s.curve->entry;
    const int32_t value = int32_t((int64_t(f) * S[i + 1] + int64_t(256 - f) * S[i]) >> 8);
    cell->specular = int32_t(float(s.ks) * (float(value) / 65536.0f));
}

void Shade(const Shading& s, float px, float py, float pz, LightCell* cell)
{
    // P is also the outward normal times b.
    const float lx = s.lx - px, ly = s.ly - py, lz = s.lz - pz;
    const float dL = float(std::sqrt(double(lx * lx + ly * ly + lz * lz)));
    const float d = s.b * dL;
    const float nDotL = lx * px + ly * py + lz * pz;
    if (!(nDotL > 0.0f)) {
        cell->diffuse = 0;
        cell->specular = 0;
        return;
    }
    cell->diffuse = s.kd == 0 ? 0 : int32_t(float(s.kd) * nDotL / d);
    if (s.ks == 0 || s.curve == nullptr) {
        cell->specular = 0;
        return;
    }
    const float vx = s.vx - px, vy = s.vy - py, vz = s.vz - pz;
    const float dV = float(std::sqrt(double(vx * vx + vy * vy + vz * vz)));
    const float vDotP = vx * px + vy * py + vz * pz;
    const float vDotL = vx * lx + vy * ly + vz * lz;
    float c = 2.0f * nDotL * vDotP / (d * s.b * dV) - vDotL / (dL * dV);
    if (!(c > 0.0f))
        c = 0.0f;
    SpecularFromCosine(s, c, cell);
}

// Shade for four points at once: the same float operations lane by lane (a float root taken in
// float is the double root rounded), the curve read point by point.
void ShadeFour(const Shading& s, __m128 px, __m128 py, __m128 pz, LightCell* cells)
{
    const __m128 lx = _mm_sub_ps(_mm_set1_ps(s.lx), px);
    const __m128 ly = _mm_sub_ps(_mm_set1_ps(s.ly), py);
    const __m128 lz = _mm_sub_ps(_mm_set1_ps(s.lz), pz);
    const __m128 dL =
        _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(lx, lx), _mm_mul_ps(ly, ly)), _mm_mul_ps(lz, lz)));
    const __m128 b = _mm_set1_ps(s.b);
    const __m128 d = _mm_mul_ps(b, dL);
    const __m128 nDotL = _mm_add_ps(_mm_add_ps(_mm_mul_ps(lx, px), _mm_mul_ps(ly, py)), _mm_mul_ps(lz, pz));
    const int lit = _mm_movemask_ps(_mm_cmplt_ps(_mm_setzero_ps(), nDotL));
    if (lit == 0) {
        for (int k = 0; k < 4; ++k)
            cells[k] = LightCell{0, 0};
        return;
    }
    alignas(16) int32_t diffuse[4] = {0, 0, 0, 0};
    if (s.kd != 0)
        _mm_store_si128(reinterpret_cast<__m128i*>(diffuse),
                        _mm_cvttps_epi32(_mm_div_ps(_mm_mul_ps(_mm_set1_ps(float(s.kd)), nDotL), d)));
    const bool specular = s.ks != 0 && s.curve != nullptr;
    alignas(16) int32_t highlight[4] = {0, 0, 0, 0};
    if (specular) {
        const __m128 vx = _mm_sub_ps(_mm_set1_ps(s.vx), px);
        const __m128 vy = _mm_sub_ps(_mm_set1_ps(s.vy), py);
        const __m128 vz = _mm_sub_ps(_mm_set1_ps(s.vz), pz);
        const __m128 dV =
            _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(vx, vx), _mm_mul_ps(vy, vy)), _mm_mul_ps(vz, vz)));
        const __m128 vDotP = _mm_add_ps(_mm_add_ps(_mm_mul_ps(vx, px), _mm_mul_ps(vy, py)), _mm_mul_ps(vz, pz));
        const __m128 vDotL = _mm_add_ps(_mm_add_ps(_mm_mul_ps(vx, lx), _mm_mul_ps(vy, ly)), _mm_mul_ps(vz, lz));
        const __m128 mirrored = _mm_div_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(2.0f), nDotL), vDotP),
                                           _mm_mul_ps(_mm_mul_ps(d, b), dV));
        __m128 c = _mm_sub_ps(mirrored, _mm_div_ps(vDotL, _mm_mul_ps(dL, dV)));
        // Not above 0 (or no number): 0.
        c = _mm_and_ps(c, _mm_cmplt_ps(_mm_setzero_ps(), c));
        // SpecularFromCosine: 100 c in 16.16 through doubles, held below 2^31, then the curve.
        const __m128d hundred = _mm_set1_pd(100.0), unit = _mm_set1_pd(65536.0), most = _mm_set1_pd(2147483647.0);
        const __m128d low = _mm_mul_pd(_mm_mul_pd(hundred, _mm_cvtps_pd(c)), unit);
        const __m128d high = _mm_mul_pd(_mm_mul_pd(hundred, _mm_cvtps_pd(_mm_movehl_ps(c, c))), unit);
        alignas(16) int32_t q[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(q), _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_min_pd(low, most)),
                                                                            _mm_cvttpd_epi32(_mm_min_pd(high, most))));
        alignas(16) int32_t value[4];
        const int32_t* S = s.curve->entry;
        for (int k = 0; k < 4; ++k) {
            int32_t i = int32_t(int16_t(q[k] >> 16));
            if (i > 108)
                i = 108;
            if (i < 0)
                i = 0;
            const int32_t f = (q[k] & 0xffff) >> 8;
            value[k] = int32_t((int64_t(f) * S[i + 1] + int64_t(256 - f) * S[i]) >> 8);
        }
        const __m128 level = _mm_div_ps(_mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(value))),
                                        _mm_set1_ps(65536.0f));
        _mm_store_si128(reinterpret_cast<__m128i*>(highlight),
                        _mm_cvttps_epi32(_mm_mul_ps(_mm_set1_ps(float(s.ks)), level)));
    }
    for (int k = 0; k < 4; ++k)
        cells[k] = (lit >> k & 1) != 0 ? LightCell{diffuse[k], highlight[k]} : LightCell{0, 0};
}

Shading Settings(const SphereSupport& support)
{
    return Shading{support.lightVector[0], support.lightVector[1], support.lightVector[2],
                   support.viewVector[0],  support.viewVector[1],  support.viewVector[2],
                   support.sphereRadius,   support.diffuseLevel,   support.specularLevel,
                   support.specularCurve};
}

}  // namespace

void SphereSupport::ShadePoint(const SurfacePoint& point, LightCell* cell) const
{
    const float k = 1.0f / 256.0f;
    Shade(Settings(*this), float(point.x) * k, float(point.y) * k, float(point.z) * k, cell);
}

void SphereSupport::ShadePointF(const SurfacePointF& point, LightCell* cell) const
{
    Shade(Settings(*this), point.x, point.y, point.z, cell);
}

void SphereSupport::ShadePoints(const SurfacePoint* points, LightCell* cells, int32_t count) const
{
    const Shading s = Settings(*this);
    const __m128 k = _mm_set1_ps(1.0f / 256.0f);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i x, y, z;
        LoadSurfacePoints(points + i, x, y, z);
        const __m128 px = _mm_mul_ps(_mm_cvtepi32_ps(x), k);
        const __m128 py = _mm_mul_ps(_mm_cvtepi32_ps(y), k);
        const __m128 pz = _mm_mul_ps(_mm_cvtepi32_ps(z), k);
        ShadeFour(s, px, py, pz, cells + i);
    }
    for (; i < count; ++i)
        ShadePoint(points[i], cells + i);
}
