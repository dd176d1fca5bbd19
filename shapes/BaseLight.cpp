#include "shapes/BaseLight.h"

#include "shapes/LightArithmetic.h"
#include "engine/KeyFrame.h"
#include "port/LException.h"
#include "base/Host.h"
#include "port/MacTypes.h"
#include "shapes/Vector3.h"
#include <emmintrin.h>

#include <cmath>
#include <new>

namespace {

float Dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3 Minus(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

uint32_t Channel(uint32_t word, int shift)
{
    return (word >> shift) & 0xFFu;
}

uint32_t Clamp255(int64_t value)
{
    return value > 255 ? 255u : value < 0 ? 0u : uint32_t(value);
}

const int kShifts[3] = {0, 8, 16};  // B, G, R

} // namespace

BaseLight::BaseLight(Host* host, KeyFrame& params) : HostDependent(host)
{
    mAmbient = PercentToCoefficient(double(params.GetFloatValue(kParamAmbient)) * 2.565);
    mDiffuse = PercentToCoefficient(double(params.GetFloatValue(kParamDiffuse)) * 2.565);
    mSpecular = PercentToCoefficient(double(params.GetFloatValue(kParamSpecular)) * 2.565);
    mColor = params.GetColorValue(kParamColor);
    mFalloffExponent = PercentToCoefficient(double(params.GetFloatValue(kParamFalloff)) * 2.0 * 2.565);

    effectFlags[kScales] = mAmbient != 256 ? 1 : 0;
    effectFlags[kHasDiffuse] = mDiffuse != 0 ? 1 : 0;
    effectFlags[kHasSpecular] = mSpecular != 0 ? 1 : 0;
    // The light's alpha plays no part in the tint.
    mTinted = (mColor & 0x00FFFFFFu) != 0x00FFFFFFu;
    mAmbientOnly = mAmbient != 256 && mDiffuse == 0 && mSpecular == 0;
    mAmbientShifted = mAmbient * 256;
    // Asked once: the light lives for one face of one call, and jobs on other threads then need
    // not call into the host.
    mFieldRendering = host->IsFieldRendering();

    if (mSpecular != 0) {
        mFalloffTable = new (std::nothrow) int32_t[kFalloffEntries];
        if (mFalloffTable == nullptr)
            throw LException(memFullErr);
        for (int i = 0; i < kFalloffEntries; ++i) {
            // pow(0, 0) is 1 here, as wanted; NaN from a corrupt exponent counts as full.
            double power = std::pow(double(i) / 100.0, double(mFalloffExponent));
            if (!(power < 1.0))
                power = 1.0;
            mFalloffTable[i] = int32_t(65536.0 * power);
        }
    }
}

BaseLight::~BaseLight()
{
    delete[] mFalloffTable;
}

int32_t BaseLight::GetFalloffEntry(int i) const
{
    if (mFalloffTable == nullptr || i < 0 || i >= kFalloffEntries)
        return 0;
    return mFalloffTable[i];
}

// Without geometry a light has no normal: only the ambient scaling applies.
void BaseLight::ShadeCell(uint32_t* pixel, float, float, float, float) const
{
    ShadeAmbientOnly(pixel);
}

void BaseLight::ShadeCells(uint32_t* pixels, const float* v, const float* dv, const float* h, const float* dh,
                           int count) const
{
    for (int i = 0; i < count; ++i)
        ShadeCell(pixels + i, v[i], dv[i], h[i], dh[i]);
}

void BaseLight::ShadePoint(uint32_t* pixel, float, float) const
{
    ShadeAmbientOnly(pixel);
}

void BaseLight::ShadePixel(uint32_t* pixel, float, float)
{
    ShadeAmbientOnly(pixel);
}

bool BaseLight::ShadeAmbientOnly(uint32_t* pixel) const
{
    if (!mAmbientOnly)
        return false;
    const uint32_t p = *pixel;
    uint32_t out = p & 0xFF000000u;
    for (int shift : kShifts)
        out |= Clamp255((int64_t(Channel(p, shift)) * mAmbient) >> 8) << shift;
    *pixel = out;
    return true;
}

int32_t BaseLight::SpecularTerm(const Vector3& p, const Vector3& n, const Vector3& lightPosition,
                                const Vector3& cameraPosition) const
{
    if (mFalloffTable == nullptr)
        return 0;
    Vector3 l = Minus(p, lightPosition);
    Vector3 v = Minus(p, cameraPosition);
    if (mFieldRendering) {
        l.y *= 2.0f;
        v.y *= 2.0f;
    }
    l.Normalize();
    v.Normalize();
    const Vector3 half(l.x + v.x, l.y + v.y, l.z + v.z);
    return FalloffTerm(std::fabs(Dot(n, half)) * 0.5f);
}

int32_t BaseLight::FalloffTerm(float s) const
{
    if (s >= 1.0f)
        s = 1.0f;
    if (!(s > 0.0f))
        s = 0.0f;
    // 16.16 position in the table: integer part the entry, the next 8 bits the blend to the next.
    const int32_t k = int32_t(100.0f * s * 65536.0f);
    const int32_t i = k >> 16;
    const int32_t f = (k >> 8) & 255;
    int64_t t = mFalloffTable[i];
    if (i < kFalloffEntries - 1)
        t += ((int64_t(mFalloffTable[i + 1]) - mFalloffTable[i]) * f) >> 8;
    return int32_t((t * mSpecular) >> 16);
}

int64_t BaseLight::DiffuseTerm(float scaled, float length)
{
    // Both sides of a face are lit alike; a point on the light gets no diffuse.
    return length > 0.0f ? TruncateSafely(scaled) : 0;
}

void BaseLight::ShadeSurface(uint32_t* pixel, const Vector3& p, const Vector3& n,
                             const Vector3& lightPosition, const Vector3& cameraPosition) const
{
    const bool hasDiffuse = effectFlags[kHasDiffuse] != 0;
    const bool hasSpecular = effectFlags[kHasSpecular] != 0;
    if (!hasDiffuse && !hasSpecular)
        return;

    int64_t d = 0;
    if (hasDiffuse) {
        Vector3 toPoint = Minus(p, lightPosition);
        if (mFieldRendering)
            toPoint.y *= 2.0f;
        const float length = std::sqrt(Dot(toPoint, toPoint));
        d = DiffuseTerm(std::fabs(Dot(n, toPoint) / length) * float(mDiffuse), length);
    }
    const int64_t s = hasSpecular ? SpecularTerm(p, n, lightPosition, cameraPosition) : 0;
    CombineTerms(pixel, d, s);
}

namespace {

// Four points of a face relative to one place, each lane one point.
struct Lanes3 {
    __m128 x, y, z;
};

inline __m128 DotLanes(const Vector3& n, const Lanes3& a)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(n.x), a.x), _mm_mul_ps(_mm_set1_ps(n.y), a.y)),
                      _mm_mul_ps(_mm_set1_ps(n.z), a.z));
}

inline __m128 LengthLanes(const Lanes3& a)
{
    return _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, a.x), _mm_mul_ps(a.y, a.y)), _mm_mul_ps(a.z, a.z)));
}

inline __m128 AbsLanes(__m128 a)
{
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), a);
}

// p - from, the row doubled for fields.
inline Lanes3 FromLanes(const float* x, const float* y, const float* z, const Vector3& from, bool fields)
{
    Lanes3 r = {_mm_sub_ps(_mm_loadu_ps(x), _mm_set1_ps(from.x)), _mm_sub_ps(_mm_loadu_ps(y), _mm_set1_ps(from.y)),
                _mm_sub_ps(_mm_loadu_ps(z), _mm_set1_ps(from.z))};
    if (fields)
        r.y = _mm_mul_ps(r.y, _mm_set1_ps(2.0f));
    return r;
}

// Vector3::Normalize in lanes: divided by the length where it is above 0, else left.
inline void NormalizeLanes(Lanes3& a)
{
    const __m128 length = LengthLanes(a);
    const __m128 keep = _mm_cmpgt_ps(length, _mm_setzero_ps());
    a.x = _mm_or_ps(_mm_and_ps(keep, _mm_div_ps(a.x, length)), _mm_andnot_ps(keep, a.x));
    a.y = _mm_or_ps(_mm_and_ps(keep, _mm_div_ps(a.y, length)), _mm_andnot_ps(keep, a.y));
    a.z = _mm_or_ps(_mm_and_ps(keep, _mm_div_ps(a.z, length)), _mm_andnot_ps(keep, a.z));
}

} // namespace

void BaseLight::ShadeSurfaces(uint32_t* pixels, const float* x, const float* y, const float* z, int count,
                              const Vector3& n, const Vector3& lightPosition, const Vector3& cameraPosition) const
{
    const bool hasDiffuse = effectFlags[kHasDiffuse] != 0;
    const bool hasSpecular = effectFlags[kHasSpecular] != 0;
    if (!hasDiffuse && !hasSpecular)
        return;
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        float scaled[4] = {0, 0, 0, 0}, length[4] = {0, 0, 0, 0}, half[4] = {0, 0, 0, 0};
        if (hasDiffuse) {
            const Lanes3 toPoint = FromLanes(x + i, y + i, z + i, lightPosition, mFieldRendering);
            const __m128 l = LengthLanes(toPoint);
            _mm_storeu_ps(length, l);
            _mm_storeu_ps(scaled, _mm_mul_ps(AbsLanes(_mm_div_ps(DotLanes(n, toPoint), l)), _mm_set1_ps(float(mDiffuse))));
        }
        if (hasSpecular && mFalloffTable != nullptr) {
            Lanes3 l = FromLanes(x + i, y + i, z + i, lightPosition, mFieldRendering);
            Lanes3 v = FromLanes(x + i, y + i, z + i, cameraPosition, mFieldRendering);
            NormalizeLanes(l);
            NormalizeLanes(v);
            const Lanes3 h = {_mm_add_ps(l.x, v.x), _mm_add_ps(l.y, v.y), _mm_add_ps(l.z, v.z)};
            _mm_storeu_ps(half, _mm_mul_ps(AbsLanes(DotLanes(n, h)), _mm_set1_ps(0.5f)));
        }
        for (int k = 0; k < 4; ++k) {
            const int64_t d = hasDiffuse ? DiffuseTerm(scaled[k], length[k]) : 0;
            const int64_t s = hasSpecular && mFalloffTable != nullptr ? FalloffTerm(half[k]) : 0;
            CombineTerms(pixels + i + k, d, s);
        }
    }
    for (; i < count; ++i)
        ShadeSurface(pixels + i, Vector3(x[i], y[i], z[i]), n, lightPosition, cameraPosition);
}

void BaseLight::CombineTerms(uint32_t* pixel, int64_t d, int64_t s) const
{
    const bool hasDiffuse = effectFlags[kHasDiffuse] != 0;
    const bool hasSpecular = effectFlags[kHasSpecular] != 0;
    const uint32_t source = *pixel;
    uint32_t out = source & 0xFF000000u;
    const int64_t a = mAmbient;
    const int64_t shifted = mAmbientShifted;
    for (int shift : kShifts) {
        const int64_t c = Channel(source, shift);
        const int64_t k = mTinted ? int64_t(Channel(mColor, shift)) : 255;
        int64_t value;
        if (hasDiffuse && hasSpecular) {
            value = mTinted ? ((k * d + shifted) * c + k * s * 256) >> 16
                            : ((k * d + shifted) * c + s * 65536) >> 16;
        } else if (hasDiffuse) {
            value = mTinted ? ((k * d + shifted) * c) >> 16 : (c * (a + d)) >> 8;
        } else {
            value = mTinted ? (k * s + c * a) >> 8 : (c * a + 256 * s) >> 8;
        }
        out |= Clamp255(value) << shift;
    }
    *pixel = out;
}
