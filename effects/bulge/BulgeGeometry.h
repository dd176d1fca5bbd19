// The bulge's geometry for one frame: a round area swelled towards the viewer (or pinched away) as
// a bump of a given height seen in perspective, optionally stretched into an ellipse and tapered
// into the undistorted image at its rim. Maps grid rows of destination points (24.8 {v, h}) to the
// source positions they come from; only the rows and columns of the bulge's span are mapped.
#pragma once
#include "effects/shared/DistortionEdgePin.h"
#include "effects/shared/FixedPoint.h"
#include "imaging/LookupTables.h"
#include "imaging/SamplerScratch.h"

#include <cstdint>
#include <memory>

#include <emmintrin.h>

class SampledPixWorld;

// A destination point seen from the bulge's centre (24.8 distances, 16.16 unit vector, degrees x 256).
struct PolarPoint {
    int32_t distance = 0;
    int32_t dy = 0;
    int32_t dx = 0;
    int32_t unitX = 0;
    int32_t unitY = 0;
    int32_t angle = 0;

    inline void SetUnitVector();
    // Also the angle of (dx, dy) in (-180, 180] degrees x 256 from gArcTanDegrees8.
    void SetUnitVectorAndAngle();
};

// Inline: they run for every mapped point, and a call costs the 32-bit build a stack round trip.
inline void PolarPoint::SetUnitVector()
{
    if (distance <= 0) {
        unitX = unitY = 0;
        return;
    }
    // dx x 65536 / distance, from 128 pixels on dx x 4096 / (distance / 16), truncated towards
    // zero. Both components in one double division: with |n| below 2^53 and d a whole number, a
    // quotient just short of an integer k falls short by at least 1 / d, more than the rounding
    // (below |n| / d x 2^-53) can make up, so truncating the rounded quotient is exact.
    const bool isNear = distance < 32768;
    const double scale = isNear ? 65536.0 : 4096.0;
    const double d = double(isNear ? distance : distance >> 4);
    const __m128d n = _mm_mul_pd(_mm_set_pd(double(dy), double(dx)), _mm_set1_pd(scale));
    const __m128i q = _mm_cvttpd_epi32(_mm_div_pd(n, _mm_set1_pd(d)));
    unitX = _mm_cvtsi128_si32(q);
    unitY = _mm_cvtsi128_si32(_mm_shuffle_epi32(q, 0x55));
}

// The point at radius (24.8) along the unit vector from the centre.
inline void PlaceAtRadius(const MappedPoint& centre, const PolarPoint& polar, MappedPoint* out, int32_t radius)
{
    if (radius >= 0 && radius < 131072) {
        const int64_t quarter = radius >> 2;
        out->h = int32_t(((quarter * polar.unitX) >> 14) + centre.h);
        out->v = int32_t(((quarter * polar.unitY) >> 14) + centre.v);
    } else {
        const double scale = double(radius) / 65536.0;
        out->h = SaturatingTrunc(scale * polar.unitX) + centre.h;
        out->v = SaturatingTrunc(scale * polar.unitY) + centre.v;
    }
}

// IntSqrtTimes16 for n of 2^31 and more.
int32_t IntSqrtTimes16Wide(uint64_t n);

// floor(sqrt(n)) << 4.
inline int32_t IntSqrtTimes16(uint64_t n)
{
    if (n >= 0x80000000u)
        return IntSqrtTimes16Wide(n);
    // In 32 bits, which the 32-bit build converts without x87 code. Truncating the correctly
    // rounded root of an n below 2^31 gives the floor: sqrt(k^2 - 1) falls short of k by more than
    // 1 / (2k) >= 2^-17, far more than the rounding near 46341 (2^-37) can make up.
    const int32_t m = int32_t(n);
    const __m128d x = _mm_cvtsi32_sd(_mm_setzero_pd(), m);
    return _mm_cvttsd_si32(_mm_sqrt_sd(x, x)) << 4;
}
// Source radius (24.8) for every destination radius of whole pixels 0 .. count + 1.
void BuildBulgeProfile(IntBuffer* table, float R, float T, float h, float D);

class BulgeGeometry {
public:
    // cy, cx: centre in pixels; h: bump height and p: perspective in pixels; r: radius in pixels;
    // angle: stretch angle in degrees; s: stretch factor and s1 = max(s, 1); T: taper in pixels.
    // ok is 0 when a table could not be had.
    BulgeGeometry(float cy, float cx, float h, float r, float p, float angle, float s, float s1, float T, int32_t H,
                  int32_t W, uint8_t field, uint8_t pinMode, const SampledPixWorld* sampler, uint8_t best);
    ~BulgeGeometry();

    // Fills the points of grid row i over the columns the quads of rows i - 1 and i need.
    void MapGridRow(int32_t i, MappedPoint* points) const;
    bool IsActive(int32_t i) const { return active[i] != 0; }

    std::unique_ptr<DistortionEdgePin> edgePin;
    MappedPoint centre;  // 24.8, v doubled for a field
    float h;
    float D;
    float r;
    int32_t r24;
    int32_t angle24;
    float k;  // the stretch factor squared, in 1/256 steps
    uint8_t stretched;
    float T;
    int32_t H;
    int32_t W;
    uint8_t field;
    uint8_t pinMode;
    IntBuffer profile;  // only when not stretched
    int32_t* left = nullptr;   // per grid row 0..H
    int32_t* right = nullptr;
    uint8_t* active = nullptr;
    int32_t* dy24 = nullptr;
    int64_t* dySq = nullptr;   // 256 dy^2 + 1, wide so far rows cannot overflow it
    uint8_t best;
    uint8_t ok = 0;

    BulgeGeometry(const BulgeGeometry&) = delete;
    BulgeGeometry& operator=(const BulgeGeometry&) = delete;

private:
    // floor(sqrt(256 dy^2 + 1 + (dx / 16)^2)) x 16: the distance of destination point (i, j).
    int32_t Distance(int32_t i, int32_t j) const;
    void MapPoint(int32_t i, int32_t j, int32_t distance, MappedPoint* out) const;
};
