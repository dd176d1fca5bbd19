#include "shapes/BaseLight.h"

#include "shapes/LightArithmetic.h"
#include "shapes/LightChannelLanes.h"
#include "shapes/SurfaceLightLanes.h"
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
        // One entry past the last repeats it, so a lane reads an entry and the next in one load.
        mFalloffTable = new (std::nothrow) int32_t[kFalloffEntries + 1];
        if (mFalloffTable == nullptr)
            throw LException(memFullErr);
        for (int i = 0; i < kFalloffEntries; ++i) {
            // pow(0, 0) is 1 here, as wanted; NaN from a corrupt exponent counts as full.
            double power = std::pow(double(i) / 100.0, double(mFalloffExponent));
            if (!(power < 1.0))
                power = 1.0;
            mFalloffTable[i] = int32_t(65536.0 * power);
        }
        mFalloffTable[kFalloffEntries] = mFalloffTable[kFalloffEntries - 1];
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
    return FalloffAt(int32_t(100.0f * s * 65536.0f));
}

namespace {

// The specular term at 16.16 table position k: integer part the entry, the next 8 bits the blend
// to the next. Entries lie in 0 .. 65536 and the level in the 8.8 coefficients' range, so every
// product fits 32 bits; past the last entry its copy gives a blend of 0. Inline, as the lanes look
// up four a group.
inline int32_t FalloffFromTable(const int32_t* table, int32_t specular, int32_t k)
{
    const int32_t i = k >> 16;
    const int32_t f = (k >> 8) & 255;
    const int32_t t = table[i] + (((table[i + 1] - table[i]) * f) >> 8);
    return (t * specular) >> 16;
}

} // namespace

int32_t BaseLight::FalloffAt(int32_t k) const
{
    return FalloffFromTable(mFalloffTable, mSpecular, k);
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

// Vector3::Normalize in lanes by the given length: divided where it is above 0, else left; the
// components whose bit is set in `zeroed` come out 0 instead.
inline void DivideLanes(Lanes3& a, __m128 length, int zeroed)
{
    const __m128 keep = _mm_cmpgt_ps(length, _mm_setzero_ps());
    a.x = (zeroed & 1) != 0 ? _mm_setzero_ps()
                            : _mm_or_ps(_mm_and_ps(keep, _mm_div_ps(a.x, length)), _mm_andnot_ps(keep, a.x));
    a.y = (zeroed & 2) != 0 ? _mm_setzero_ps()
                            : _mm_or_ps(_mm_and_ps(keep, _mm_div_ps(a.y, length)), _mm_andnot_ps(keep, a.y));
    a.z = (zeroed & 4) != 0 ? _mm_setzero_ps()
                            : _mm_or_ps(_mm_and_ps(keep, _mm_div_ps(a.z, length)), _mm_andnot_ps(keep, a.z));
}

// Lanes of a that are finite: all bits set; NaN and infinities none.
inline __m128 FiniteMask(__m128 a)
{
    return _mm_cmplt_ps(AbsLanes(a), _mm_set1_ps(HUGE_VALF));
}

// Whether the components whose bit is set in `which` are finite in every lane of a and b.
inline bool FiniteLanes(const Lanes3& a, const Lanes3& b, int which)
{
    __m128 finite = _mm_castsi128_ps(_mm_set1_epi32(-1));
    if ((which & 1) != 0)
        finite = _mm_and_ps(finite, _mm_and_ps(FiniteMask(a.x), FiniteMask(b.x)));
    if ((which & 2) != 0)
        finite = _mm_and_ps(finite, _mm_and_ps(FiniteMask(a.y), FiniteMask(b.y)));
    if ((which & 4) != 0)
        finite = _mm_and_ps(finite, _mm_and_ps(FiniteMask(a.z), FiniteMask(b.z)));
    return _mm_movemask_ps(finite) == 0xF;
}

} // namespace

void BaseLight::ShadeSurfaces(uint32_t* pixels, const float* x, const float* y, const float* z, int count,
                              const Vector3& n, const Vector3& lightPosition, const Vector3& cameraPosition) const
{
    const bool hasDiffuse = effectFlags[kHasDiffuse] != 0;
    const bool hasSpecular = effectFlags[kHasSpecular] != 0;
    if (!hasDiffuse && !hasSpecular)
        return;
    const bool falloff = hasSpecular && mFalloffTable != nullptr;
    // Untinted, every channel's value is ((x * c) >> 16) + s with one x per pixel: diffuse and
    // specular x = 255 d + 256 ambient; diffuse alone (c (ambient + d)) >> 8, x = 256 (ambient + d);
    // specular alone (c ambient + 256 s) >> 8, x = 256 ambient.
    const bool lanes = !mTinted;
    const __m128i ambient = _mm_set1_epi32(mAmbient);
    const __m128i shifted = _mm_set1_epi32(mAmbientShifted);
    const __m128i low = _mm_set1_epi32(-(1 << 23));
    const __m128i high = _mm_set1_epi32((1 << 23) - 1);
    const __m128 diffuse = _mm_set1_ps(float(mDiffuse));
    // A face square to an axis has two components at 0.
    const NormalZeros zeros = ZerosOfNormal(n.x, n.y, n.z);
    const int flat = zeros.flat;
    const int axis = zeros.axis;
    int i = 0;
    if (SurfaceLightLanesInUse() >= 8 && count >= 8) {
        SurfaceLightLaneTerms terms;
        const Vector3* from[3] = {&n, &lightPosition, &cameraPosition};
        float* to[3] = {terms.normal, terms.light, terms.camera};
        for (int j = 0; j < 3; ++j) {
            to[j][0] = from[j]->x;
            to[j][1] = from[j]->y;
            to[j][2] = from[j]->z;
        }
        terms.fields = mFieldRendering ? 1 : 0;
        terms.hasDiffuse = hasDiffuse ? 1 : 0;
        terms.hasSpecular = hasSpecular ? 1 : 0;
        terms.tinted = mTinted ? 1 : 0;
        terms.ambient = mAmbient;
        terms.ambientShifted = mAmbientShifted;
        terms.diffuse = mDiffuse;
        terms.specular = mSpecular;
        terms.falloff = falloff ? mFalloffTable : nullptr;
        SurfaceLightLeftovers left;
        while (count - i >= 8) {
            const int done = ShadeSurfaceLanesAvx2(terms, pixels + i, x + i, y + i, z + i, count - i, &left);
            for (uint64_t rest = left.points; rest != 0; rest &= rest - 1) {
                const int j = __builtin_ctzll(rest);
                CombineTerms(pixels + i + j, hasDiffuse ? DiffuseTerm(left.scaled[j], left.length[j]) : 0,
                             left.specular[j]);
            }
            i += done;
        }
    }
    for (; i + 4 <= count; i += 4) {
        const Lanes3 toPoint = FromLanes(x + i, y + i, z + i, lightPosition, mFieldRendering);
        const __m128 length = LengthLanes(toPoint);
        int32_t k[4] = {0, 0, 0, 0};
        // l is toPoint normalized: the same differences and length.
        Lanes3 l = toPoint;
        int zeroed = 0;
        if (falloff) {
            Lanes3 v = FromLanes(x + i, y + i, z + i, cameraPosition, mFieldRendering);
            const __m128 toCamera = LengthLanes(v);
            // Finite differences give finite unit components, whose product with a normal's 0
            // is a signed 0 that the absolute value below drops: those divisions are not needed.
            zeroed = flat != 0 && FiniteLanes(l, v, flat) ? flat : 0;
            DivideLanes(l, length, zeroed);
            DivideLanes(v, toCamera, zeroed);
            const Lanes3 h = {_mm_add_ps(l.x, v.x), _mm_add_ps(l.y, v.y), _mm_add_ps(l.z, v.z)};
            __m128 half = _mm_mul_ps(AbsLanes(DotLanes(n, h)), _mm_set1_ps(0.5f));
            // FalloffTerm's clamp: 1 at and past 1 (the operand order keeps a NaN), then 0 for NaN
            // and all not above 0.
            half = _mm_max_ps(_mm_min_ps(_mm_set1_ps(1.0f), half), _mm_setzero_ps());
            _mm_storeu_si128(reinterpret_cast<__m128i*>(k), _mm_cvttps_epi32(_mm_mul_ps(
                                                               _mm_mul_ps(_mm_set1_ps(100.0f), half),
                                                               _mm_set1_ps(65536.0f))));
        }
        __m128 scaled = _mm_setzero_ps();
        __m128i d = _mm_setzero_si128();
        bool exact = lanes;
        if (hasDiffuse) {
            // On a unit axis the dot product is that component, give or take its sign, so the
            // quotient is the unit vector's component where the length is above 0; elsewhere the
            // lane goes unlit and its quotient is not read.
            const __m128 quotient = axis >= 0 && zeroed == flat ? (axis == 0 ? l.x : axis == 1 ? l.y : l.z)
                                                                : _mm_div_ps(DotLanes(n, toPoint), length);
            scaled = _mm_mul_ps(AbsLanes(quotient), diffuse);
            // Truncation where it is exact; a lit point whose term is NaN or far out goes the long way.
            const __m128 lit = _mm_cmpgt_ps(length, _mm_setzero_ps());
            const __m128 inRange = _mm_cmplt_ps(AbsLanes(scaled), _mm_set1_ps(32768.0f));
            exact = exact && _mm_movemask_ps(_mm_andnot_ps(inRange, lit)) == 0;
            d = _mm_and_si128(_mm_castps_si128(lit), _mm_cvttps_epi32(_mm_and_ps(inRange, scaled)));
        }
        int32_t s[4] = {0, 0, 0, 0};
        for (int j = 0; falloff && j < 4; ++j)
            s[j] = FalloffFromTable(mFalloffTable, mSpecular, k[j]);
        const __m128i sLanes = _mm_setr_epi32(s[0], s[1], s[2], s[3]);
        __m128i factor;
        if (hasDiffuse && hasSpecular)
            factor = _mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(d, 8), d), shifted);
        else if (hasDiffuse)
            factor = _mm_slli_epi32(_mm_add_epi32(ambient, d), 8);
        else
            factor = shifted;
        exact = exact && _mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi32(factor, low), _mm_cmpgt_epi32(factor, high))) == 0;
        if (exact) {
            __m128i* at = reinterpret_cast<__m128i*>(pixels + i);
            _mm_storeu_si128(at, ScaleLightChannels(_mm_loadu_si128(at), factor, sLanes));
            continue;
        }
        float scaledLanes[4], lengthLanes[4];
        _mm_storeu_ps(scaledLanes, scaled);
        _mm_storeu_ps(lengthLanes, length);
        for (int j = 0; j < 4; ++j)
            CombineTerms(pixels + i + j, hasDiffuse ? DiffuseTerm(scaledLanes[j], lengthLanes[j]) : 0, s[j]);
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
