// The bulge's geometry for one frame: a round area swelled towards the viewer (or pinched away) as
// a bump of a given height seen in perspective, optionally stretched into an ellipse and tapered
// into the undistorted image at its rim. Maps grid rows of destination points (24.8 {v, h}) to the
// source positions they come from; only the rows and columns of the bulge's span are mapped.
#pragma once
#include "effects/shared/DistortionEdgePin.h"
#include "imaging/LookupTables.h"
#include "imaging/SamplerScratch.h"

#include <cstdint>
#include <memory>

class SampledPixWorld;

// A destination point seen from the bulge's centre (24.8 distances, 16.16 unit vector, degrees x 256).
struct PolarPoint {
    int32_t distance = 0;
    int32_t dy = 0;
    int32_t dx = 0;
    int32_t unitX = 0;
    int32_t unitY = 0;
    int32_t angle = 0;

    void SetUnitVector();
    // Also the angle of (dx, dy) in (-180, 180] degrees x 256 from gArcTanDegrees8.
    void SetUnitVectorAndAngle();
};

// The point at radius (24.8) along the unit vector from the centre.
void PlaceAtRadius(const MappedPoint& centre, const PolarPoint& polar, MappedPoint* out, int32_t radius);
// floor(sqrt(n)) << 4.
int32_t IntSqrtTimes16(uint64_t n);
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
    void MapPoint(int32_t i, int32_t j, MappedPoint* out) const;
};
