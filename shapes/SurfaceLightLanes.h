// The flat lights' diffuse and specular shading eight points at a time where the processor has
// AVX2, by the four-lane form's steps in its order: IEEE division and square root round each lane
// alike, so each pixel comes out as the one-point shading's. The file holding the lanes is built
// for AVX2, so it reads plain data only.
#pragma once
#include <cstdint>

// One face's light as the lanes read it.
struct SurfaceLightLaneTerms {
    float normal[3] = {0, 0, 0};
    float light[3] = {0, 0, 0};
    float camera[3] = {0, 0, 0};
    uint8_t fields = 0;       // the row doubled in both directions
    uint8_t hasDiffuse = 0;
    uint8_t hasSpecular = 0;
    uint8_t tinted = 0;       // no group is finished in lanes
    int32_t ambient = 256;
    int32_t ambientShifted = 256 << 8;
    int32_t diffuse = 0;
    int32_t specular = 0;
    const int32_t* falloff = nullptr;  // 101 entries, 16.16, and the last again; none: no specular term
};

// What the lanes leave to the one-pixel combine: point i's terms where bit i of `points` is set.
struct SurfaceLightLeftovers {
    static constexpr int kMost = 64;
    uint64_t points = 0;
    float scaled[kMost];  // |n . toPoint / length| x diffuse
    float length[kMost];
    int32_t specular[kMost];
};

// A face's normal as the lanes use it: its components that are 0, a bit each (x 1, y 2, z 4), whose
// divisions a group with finite differences may skip; and the one component at 1 or -1 when the
// other two are 0 (0 to 2, else -1), whose unit vector's component is the diffuse quotient.
struct NormalZeros {
    int flat;
    int axis;
};
NormalZeros ZerosOfNormal(float x, float y, float z);

// Shades points 0 .. 8 groups - 1 of at most kMost, (x[i], y[i], z[i]) into pixels[i], and
// answers how many it took (8 groups, the rest of count is the caller's). A group that a term
// outside the integer lanes' range or a tint keeps from finishing is left in `left`.
int32_t ShadeSurfaceLanesAvx2(const SurfaceLightLaneTerms& terms, uint32_t* pixels, const float* x, const float* y,
                              const float* z, int32_t count, SurfaceLightLeftovers* left);

// The lanes of the flat lights' shading now: 8 where the processor and the system have AVX2, else 4.
int32_t SurfaceLightLanesInUse();
// Test seam: at most this many lanes (4 or 8).
void SetSurfaceLightLaneLimitForTest(int32_t lanes);
