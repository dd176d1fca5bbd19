// The sphere's point light over runs of surface points, four at a time on SSE2 or eight on AVX2
// where the processor has it. Every lane takes the single point's float operations in the same
// order (no fused or approximate steps), so each form gives the same cells.
#pragma once
#include "effects/lights/RowShading.h"

#include <cstdint>

// The constants of one pass's light.
struct SphereLight {
    float lx, ly, lz;       // light position
    float vx, vy, vz;       // eye position
    float b;                // sphere radius
    int32_t kd, ks;         // diffuse and specular levels
    const int32_t* curve;   // the specular fall-off's 110 entries, or null
};

// The steps of one lit point, for the tests: the diffuse quotient before its truncation, the
// cosine (0 or more), 100 x the cosine in 16.16, the curve's blend and the specular product
// before its truncation. Written for points with nDotL above 0 only; the diffuse step with a
// diffuse level, the rest with a highlight.
struct SphereLightSteps {
    float diffuse;
    float cosine;
    int32_t fixedCosine;
    int32_t level;
    float specular;
};

// The curve's blend at 100 c in 16.16 (q, 0 or more): entries i and i + 1 of the fall-off's 110
// weighted by q's next eight bits, in 64 bits.
int32_t SphereCurveBlend(const int32_t* curve, int32_t q);

// The lanes the sphere's light uses now: 8 with AVX2 on the processor, else 4.
int32_t SphereLightLanes();
// Test seam: at most this many lanes (4 or 8) even where more are there.
void SetSphereLightLaneLimitForTest(int32_t lanes);

// Points [0, count) of xyz (x, y, z triplets, 24.8) lit into cells a whole group of lanes at a
// time: the number lit (the rest is the caller's, one by one). With steps, those too.
int32_t ShadeSpherePointsSse2(const SphereLight& s, const int32_t* xyz, LightCell* cells, int32_t count,
                              SphereLightSteps* steps);
// Built for AVX2: called only once SphereLightLanes has found it.
int32_t ShadeSpherePointsAvx2(const SphereLight& s, const int32_t* xyz, LightCell* cells, int32_t count,
                              SphereLightSteps* steps);
