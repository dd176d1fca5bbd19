// The general distortion pass: fills the destination from the source through a finished
// CoordinateMap, row group by row group. Mapped spans are sampled (quad area sampling in best
// quality, the nearest or bilinear point otherwise), unmapped pixels are copied from the source,
// and the lit form blends a light colour into the spans by a per-grid-point light map.
#pragma once
#include "effects/shared/CoordinateMap.h"
#include "imaging/FilterProcess.h"
#include "imaging/SampledPixWorld.h"

#include <cstdint>

class DistortionProcess : public FilterProcess {
public:
    // Lit form. lightMix 0..256 (256 full); displace false copies the spans and only lights them.
    DistortionProcess(Host* host, PixWorld* destination, PixWorld* source, CoordinateMap* map,
                      SampledPixWorld* sampler, bool bestQuality, uint8_t pinMode, uint32_t lightColour,
                      LightMap* lightMap, uint8_t lightMode, int32_t lightMix, bool displace, float edgeFraction);
    // Plain form: no light, full displacement.
    DistortionProcess(Host* host, PixWorld* destination, PixWorld* source, CoordinateMap* map,
                      SampledPixWorld* sampler, bool bestQuality, uint8_t pinMode, float edgeFraction);

    // Pins or halves the map, then renders every destination row. Renders nothing when the map,
    // the sampler or the images do not fit one another.
    void Process() override;

    CoordinateMap* map;
    SampledPixWorld* sampler;
    bool bestQuality;
    uint8_t pinMode;
    float edgeFraction;
    bool lightOn;
    bool displace;
    uint32_t lightColour;
    LightMap* lightMap;
    uint8_t lightMode;
    int32_t lightMix;
    int32_t mapCols;
    int32_t mapRows;
};

class DistortionLineSequence : public FilterLineSequence {
public:
    void Run() override;

    CoordinateMap* map = nullptr;
    const SampledPixWorld* sourceSampler = nullptr;  // the process's sampler (its mode and row table)
    bool bestQuality = false;
    bool lightOn = false;
    bool displace = true;
    LightMap* lightMap = nullptr;
    int32_t lightMix = 256;
};
