// The sphere's point light for one surface point: the diffuse factor from the angle between the
// normal and the light, the specular factor from the angle between the mirrored light and the eye,
// looked up in the support's fall-off curve. Runs of points go four at a time here, or eight in
// SphereShadingAvx2.cpp.
#include "mapping/SphereShading.h"

#include "mapping/SphereSupport.h"
#include "mapping/SurfacePointLanes.h"
#include "port/ProcessorFeatures.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

namespace {

// The curve's blend at 100 c in 16.16 (q, 0 or more): entries i and i + 1 weighted by q's next
// eight bits.
inline int32_t CurveBlend(const int32_t* S, int32_t q)
{
    // i is held to 0..108 and entry i + 1 is read too, so the curve needs 110 entries. A cosine of
    // 0.505 gives 50.5 in 16.16: i = 50 and f = 128, half way between entries 50 and 51.
    int32_t i = int32_t(int16_t(q >> 16));
    if (i > 108)
        i = 108;
    if (i < 0)
        i = 0;
    const int32_t f = (q & 0xffff) >> 8;
    return int32_t((int64_t(f) * S[i + 1] + int64_t(256 - f) * S[i]) >> 8);
}

// The specular level from the cosine c (0 or more) through the fall-off curve.
inline void SpecularFromCosine(const SphereLight& s, float c, LightCell* cell)
{
    const double scaled = 100.0 * double(c) * 65536.0;
    // The cap comes before the conversion, since converting a double too large for an int32 is
    // undefined.
    const int32_t q = scaled >= 2147483647.0 ? 2147483647 : int32_t(scaled);
    const int32_t value = CurveBlend(s.curve, q);
    // A curve value of 65536 stands for 1: ks 200 with a value of 32768 gives 100.
    cell->specular = int32_t(float(s.ks) * (float(value) / 65536.0f));
}

// Works with plain dot products and divides by the lengths at the end: P is b long, so nDotL / (b
// * dL) is the cosine. With b = 100, P = (0, 0, 100) and the light at (0, 0, 300), nDotL and d are
// both 20000 and the diffuse level is the full kd.
void Shade(const SphereLight& s, float px, float py, float pz, LightCell* cell)
{
    // P is also the outward normal times b.
    const float lx = s.lx - px, ly = s.ly - py, lz = s.lz - pz;
    const float dL = float(std::sqrt(double(lx * lx + ly * ly + lz * lz)));
    const float d = s.b * dL;
    const float nDotL = lx * px + ly * py + lz * pz;
    // Also true for NaN and for a light on the point itself, where d would be 0, so the divisions
    // below aren't reached then.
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
    // The cosine between the eye and the mirrored light: 2 (N.L)(N.V) - L.V in unit vectors. With
    // the eye at (0, 0, 500) in the example above, this is 2 - 1 = 1.
    float c = 2.0f * nDotL * vDotP / (d * s.b * dV) - vDotL / (dL * dV);
    if (!(c > 0.0f))
        c = 0.0f;
    SpecularFromCosine(s, c, cell);
}

// Shade for four points at once: the same float operations lane by lane (a float root taken in
// float is the double root rounded), the curve read point by point.
template <bool kSteps>
void ShadeFour(const SphereLight& s, __m128 px, __m128 py, __m128 pz, LightCell* cells, SphereLightSteps* steps)
{
    const __m128 lx = _mm_sub_ps(_mm_set1_ps(s.lx), px);
    const __m128 ly = _mm_sub_ps(_mm_set1_ps(s.ly), py);
    const __m128 lz = _mm_sub_ps(_mm_set1_ps(s.lz), pz);
    const __m128 dL =
        _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(lx, lx), _mm_mul_ps(ly, ly)), _mm_mul_ps(lz, lz)));
    const __m128 b = _mm_set1_ps(s.b);
    const __m128 d = _mm_mul_ps(b, dL);
    const __m128 nDotL = _mm_add_ps(_mm_add_ps(_mm_mul_ps(lx, px), _mm_mul_ps(ly, py)), _mm_mul_ps(lz, pz));
    // Bit k is set when lane k faces the light. A NaN compares false and counts as dark, as in
    // Shade.
    const int lit = _mm_movemask_ps(_mm_cmplt_ps(_mm_setzero_ps(), nDotL));
    if (lit == 0) {
        for (int k = 0; k < 4; ++k)
            cells[k] = LightCell{0, 0};
        return;
    }
    alignas(16) int32_t diffuse[4] = {0, 0, 0, 0};
    alignas(16) float quotient[4];
    // Dark lanes may divide by zero here; their results are dropped when the cells are written.
    if (s.kd != 0) {
        const __m128 q = _mm_div_ps(_mm_mul_ps(_mm_set1_ps(float(s.kd)), nDotL), d);
        if (kSteps)
            _mm_store_ps(quotient, q);
        _mm_store_si128(reinterpret_cast<__m128i*>(diffuse), _mm_cvttps_epi32(q));
    }
    const bool specular = s.ks != 0 && s.curve != nullptr;
    alignas(16) int32_t highlight[4] = {0, 0, 0, 0};
    alignas(16) int32_t q[4], value[4];
    alignas(16) float cosine[4], product[4];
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
        // A register holds two doubles, so lanes 0 and 1 go through low, while movehl brings lanes
        // 2 and 3 down for high. The factors are multiplied in the scalar code's order to round
        // alike.
        const __m128d low = _mm_mul_pd(_mm_mul_pd(hundred, _mm_cvtps_pd(c)), unit);
        const __m128d high = _mm_mul_pd(_mm_mul_pd(hundred, _mm_cvtps_pd(_mm_movehl_ps(c, c))), unit);
        // The minimum comes first because the conversion gives 0x80000000 for a value that doesn't
        // fit. Each conversion leaves two integers in its lower half, and unpacklo joins them in
        // lane order.
        _mm_store_si128(reinterpret_cast<__m128i*>(q), _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_min_pd(low, most)),
                                                                            _mm_cvttpd_epi32(_mm_min_pd(high, most))));
        for (int k = 0; k < 4; ++k)
            value[k] = CurveBlend(s.curve, q[k]);
        // Divided by 2^16 as a product by 2^-16: exact either way for a converted int32.
        const __m128 level = _mm_mul_ps(_mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(value))),
                                        _mm_set1_ps(1.0f / 65536.0f));
        const __m128 raised = _mm_mul_ps(_mm_set1_ps(float(s.ks)), level);
        if (kSteps) {
            _mm_store_ps(cosine, c);
            _mm_store_ps(product, raised);
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(highlight), _mm_cvttps_epi32(raised));
    }
    for (int k = 0; k < 4; ++k) {
        const bool on = (lit >> k & 1) != 0;
        cells[k] = on ? LightCell{diffuse[k], highlight[k]} : LightCell{0, 0};
        // Steps are written only for lit lanes, and there only for the terms computed, so the
        // other fields keep what the caller put in them.
        if (kSteps && on) {
            SphereLightSteps& t = steps[k];
            if (s.kd != 0)
                t.diffuse = quotient[k];
            if (specular) {
                t.cosine = cosine[k];
                t.fixedCosine = q[k];
                t.level = value[k];
                t.specular = product[k];
            }
        }
    }
}

// Takes whole groups of four and returns how many points are done: 10 points give 8, and the last
// two are left to the caller. The integers are read as SurfacePoint, so its layout must be x, y, z
// with nothing between.
template <bool kSteps>
int32_t ShadeRunSse2(const SphereLight& s, const int32_t* xyz, LightCell* cells, int32_t count, SphereLightSteps* steps)
{
    const __m128 k = _mm_set1_ps(1.0f / 256.0f);
    const SurfacePoint* points = reinterpret_cast<const SurfacePoint*>(xyz);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i x, y, z;
        LoadSurfacePoints(points + i, x, y, z);
        // Coordinates are in 1/256 units: 25600 becomes 100.0. The factor is a power of two, so
        // the product adds no rounding.
        const __m128 px = _mm_mul_ps(_mm_cvtepi32_ps(x), k);
        const __m128 py = _mm_mul_ps(_mm_cvtepi32_ps(y), k);
        const __m128 pz = _mm_mul_ps(_mm_cvtepi32_ps(z), k);
        ShadeFour<kSteps>(s, px, py, pz, cells + i, kSteps ? steps + i : nullptr);
    }
    return i;
}

// 8 leaves the choice of lanes to the processor; a value below 8 holds the runs to four.
std::atomic<int32_t> gLaneLimit{8};

SphereLight Settings(const SphereSupport& support)
{
    // The values are given in SphereLight's member order, so a change there has to be followed
    // here. The curve is lent by pointer and must outlive the shading; a null one turns the
    // highlight off.
    return SphereLight{support.lightVector[0],
                       support.lightVector[1],
                       support.lightVector[2],
                       support.viewVector[0],
                       support.viewVector[1],
                       support.viewVector[2],
                       support.sphereRadius,
                       support.diffuseLevel,
                       support.specularLevel,
                       support.specularCurve != nullptr ? support.specularCurve->entry : nullptr};
}

}  // namespace

int32_t SphereCurveBlend(const int32_t* curve, int32_t q)
{
    return CurveBlend(curve, q);
}

int32_t SphereLightLanes()
{
    const int32_t lanes = ProcessorHasAvx2() ? 8 : 4;
    // A limit of 8 without AVX2 still gives 4, and so does a limit of 1.
    return gLaneLimit.load(std::memory_order_relaxed) >= 8 ? lanes : 4;
}

void SetSphereLightLaneLimitForTest(int32_t lanes)
{
    gLaneLimit.store(lanes, std::memory_order_relaxed);
}

int32_t ShadeSpherePointsSse2(const SphereLight& s, const int32_t* xyz, LightCell* cells, int32_t count,
                              SphereLightSteps* steps)
{
    // Whether steps are recorded is settled by the template argument, so a run without them has no
    // test for it per point.
    return steps != nullptr ? ShadeRunSse2<true>(s, xyz, cells, count, steps)
                            : ShadeRunSse2<false>(s, xyz, cells, count, nullptr);
}

void SphereSupport::ShadePoint(const SurfacePoint& point, LightCell* cell) const
{
    const float k = 1.0f / 256.0f;
    Shade(Settings(*this), float(point.x) * k, float(point.y) * k, float(point.z) * k, cell);
}

void SphereSupport::ShadePointF(const SurfacePointF& point, LightCell* cell) const
{
    // These coordinates are already in whole units, so ShadePoint's scaling by 1/256 is left out.
    Shade(Settings(*this), point.x, point.y, point.z, cell);
}

void SphereSupport::ShadePoints(const SurfacePoint* points, LightCell* cells, int32_t count) const
{
    const SphereLight s = Settings(*this);
    const int32_t* xyz = &points[0].x;
    int32_t i = 0;
    // The widest run goes first, and each narrower one takes what is left: without AVX2, 23 points
    // go as 20 by fours and 3 through ShadePoint.
    if (count >= 8 && SphereLightLanes() == 8)
        i = ShadeSpherePointsAvx2(s, xyz, cells, count, nullptr);
    i += ShadeSpherePointsSse2(s, xyz + 3 * i, cells + i, count - i, nullptr);
    for (; i < count; ++i)
        ShadePoint(points[i], cells + i);
}

void SphereSupport::ClearDrawnLightCells(int32_t firstRow, int32_t endRow)
{
    if (lightGrid == nullptr)
        return;
    // The columns the resample step lights on each row, found as it finds them.
    const int32_t W = destWidth;
    for (int32_t y = std::max(firstRow, int32_t(0)); y < destHeight && y < endRow; ++y) {
        const SphereRowSpan& span = rowSpans[y];
        if (!span.visible)
            continue;
        int32_t first = bestQuality ? span.meshFirst : span.outerLeft;
        // outerRight is itself drawn, so one is added to make end exclusive: columns 10 to 19 give
        // end 20 and ten cells.
        int32_t end = bestQuality ? span.meshEnd : span.outerRight + 1;
        first = std::max(0, std::min(first, W - 1));
        end = std::min(end, W);
        // Zero is also what Shade gives a point turned away from the light. Rows of the grid are
        // meshColumns apart, not W.
        if (first < end)
            std::memset(lightGrid + ptrdiff_t(y) * meshColumns + first, 0, size_t(end - first) * sizeof(LightCell));
    }
}
