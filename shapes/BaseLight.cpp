#include "shapes/BaseLight.h"

#include "shapes/LightArithmetic.h"
#include "engine/KeyFrame.h"
#include "port/LException.h"
#include "base/Host.h"
#include "port/MacTypes.h"
#include "shapes/Vector3.h"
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
    float s = std::fabs(Dot(n, half)) * 0.5f;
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
        // Both sides of a face are lit alike; a point on the light gets no diffuse.
        if (length > 0.0f)
            d = TruncateSafely(std::fabs(Dot(n, toPoint) / length) * float(mDiffuse));
    }
    const int64_t s = hasSpecular ? SpecularTerm(p, n, lightPosition, cameraPosition) : 0;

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
