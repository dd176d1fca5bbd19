// A run of cylinder surface points lit together: the shading model's point formula in double
// lanes, two of SSE2 or four of AVX2 where the processor has them, its operations in the model's
// order so that every entry is the one ShadingModel::ShadePoint gives, at every width.
#pragma once
#include "effects/lights/RowShading.h"

#include <cstdint>

class ShadingModel;

// The points of a run, one array per coordinate (float inputs widened, which is exact).
struct CylinderLightPoints {
    static constexpr int32_t kCapacity = 32;
    double px[kCapacity];
    double py[kCapacity];
    double pz[kCapacity];
    double nx[kCapacity];
    double ny[kCapacity];
    double nz[kCapacity];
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
        points_.px[i] = double(p[0]);
        points_.py[i] = double(p[1]);
        points_.pz[i] = double(p[2]);
        points_.nx[i] = double(n[0]);
        points_.ny[i] = double(n[1]);
        points_.nz[i] = double(n[2]);
        points_.cell[i] = cell ? cell : &spare_;
    }
    // Lights every point added since the last flush.
    void Flush();

private:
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
