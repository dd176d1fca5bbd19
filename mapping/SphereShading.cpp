// The sphere's point light for one surface point: the diffuse factor from the angle between the
// normal and the light, the specular factor from the angle between the mirrored light and the eye,
// looked up in the support's fall-off curve.
#include "mapping/SphereSupport.h"

#include <cmath>

namespace {

struct Shading {
    float lx, ly, lz;  // light position
    float vx, vy, vz;  // eye position
    float b;           // sphere radius
    int32_t kd, ks;
    const SpecularCurve* curve;
};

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
