// A run of cylinder surface points lit together: the shading model's point formula in double
// lanes, two of SSE2 or four of AVX2 where the processor has them, its operations in the model's
// order so that every entry is the one ShadingModel::ShadePoint gives, at every width.
#pragma once
#include "effects/lights/RowShading.h"

#include <cstdint>

#include <emmintrin.h>

class ShadingModel;

// The points of a run, one array per coordinate, as the floats they came in (the kernels widen
// them, which is exact).
struct CylinderLightPoints {
    static constexpr int32_t kCapacity = 32;
    alignas(16) float px[kCapacity];
    alignas(16) float py[kCapacity];
    alignas(16) float pz[kCapacity];
    alignas(16) float nx[kCapacity];
    alignas(16) float ny[kCapacity];
    alignas(16) float nz[kCapacity];
    LightCell* cell[kCapacity];
};

class CylinderLightRun {
public:
    explicit CylinderLightRun(const ShadingModel& model) : model_(model) {}

    // Point p with normal n (the model's normalLength long), lit into *cell by the next Flush; a
    // full run is lit first. A null cell lights nothing.
    void Add(const float p[3], const float n[3], LightCell* cell)
    {
        if (count_ == CylinderLightPoints::kCapacity)
            Flush();
        const int32_t i = count_++;
        points_.px[i] = p[0];
        points_.py[i] = p[1];
        points_.pz[i] = p[2];
        points_.nx[i] = n[0];
        points_.ny[i] = n[1];
        points_.nz[i] = n[2];
        points_.cell[i] = cell ? cell : &spare_;
    }
    // Four points at once from float lanes; a null cell lights nothing.
    void AddFour(__m128 px, __m128 py, __m128 pz, __m128 nx, __m128 ny, __m128 nz, LightCell* const cells[4])
    {
        if (count_ > CylinderLightPoints::kCapacity - 4)
            Flush();
        const int32_t i = count_;
        count_ += 4;
        StoreFour(points_.px + i, px);
        StoreFour(points_.py + i, py);
        StoreFour(points_.pz + i, pz);
        StoreFour(points_.nx + i, nx);
        StoreFour(points_.ny + i, ny);
        StoreFour(points_.nz + i, nz);
        for (int32_t k = 0; k < 4; ++k)
            points_.cell[i + k] = cells[k] ? cells[k] : &spare_;
    }
    // Lights every point added since the last flush.
    void Flush();

private:
    static void StoreFour(float* to, __m128 v) { _mm_storeu_ps(to, v); }

    const ShadingModel& model_;
    CylinderLightPoints points_;
    int32_t count_ = 0;
    LightCell spare_ = {0, 0};
};

// The lanes the run uses now: 4 with AVX2 on the processor, else 2.
int32_t CylinderLightLanes();
// Test seam: at most this many lanes (2 or 4) even where more are there.
void SetCylinderLightLaneLimitForTest(int32_t lanes);

// The kernels, for count points (the last group padded by the caller's spare lanes).
void LightCylinderPointsSse2(const ShadingModel& m, CylinderLightPoints& points, int32_t count);
void LightCylinderPointsAvx2(const ShadingModel& m, CylinderLightPoints& points, int32_t count);
