// The wave render's integer tables: per pixel of distance along the wave's direction the
// displacement in rows and columns and the highlight weight, per column the column's part of that
// distance and of the distance along the decay direction, the decay ramp, the light and the edge
// pin. Mapping a grid row then needs no floating point.
#pragma once
#include "effects/shared/DistortionEdgePin.h"
#include "effects/shared/WaveLight.h"
#include "imaging/FixedMath.h"
#include "imaging/LookupTables.h"
#include "imaging/SamplerScratch.h"

#include <cstdint>
#include <memory>

class Host;
struct WaveParams;
struct WaveTable;

class FixedWaveSupport {
public:
    // Reads the record and the wave table during construction only. ok is 0 when a table could not
    // be had. The sine table must be built.
    FixedWaveSupport(Host* host, const WaveParams& params, const WaveTable& table, int32_t width, int32_t height);
    virtual ~FixedWaveSupport();

    // Source positions of grid row y (W + 1 points) and, with the light pass, W + 1 highlight
    // weights. Reads only the support: any number of workers may call it at once.
    void MapRow(int32_t y, MappedPoint* points, int32_t* weights) const;
    void FreeTables();

    std::unique_ptr<DistortionEdgePin> edgePin;
    int32_t H;
    int32_t W1;  // W + 1
    int32_t W;
    uint8_t field;
    uint8_t pinMode;
    int32_t* columnDistance = nullptr;  // W + 1, 24.8
    int32_t* columnDecay = nullptr;
    float sinAngle = 0;
    float cosAngle = 0;
    float sinDecay = 0;
    float cosDecay = 0;
    IntBuffer longY, transY, longX, transX, crestWeight;  // n + 2 entries each, 24.8 (weights 0..level)
    uint8_t decayOn;
    uint8_t ok = 0;
    std::unique_ptr<FloatRamp> decayRamp;
    uint8_t lightPass;
    uint8_t displacement;
    uint32_t colour;
    uint8_t applyMode;
    std::unique_ptr<WaveLight> light;
    uint8_t polarLight;
    FixedVector lightCentre = {};
    int32_t mix;
    // Bits 1, 2, 4, 8: longY, transY, longX, transX hold an entry other than 0 (a table of zeros
    // adds nothing, so plain rows skip it).
    uint8_t tablesInUse = 15;
    // A wave along the rows (no row distance) without decay or a lit angle: per column the
    // displacement in rows, in columns and the highlight weight that every row shares, W + 1 each
    // in that order; null otherwise or when it could not be had (rows then look them up).
    std::unique_ptr<int32_t[]> sharedRow;

    FixedWaveSupport(const FixedWaveSupport&) = delete;
    FixedWaveSupport& operator=(const FixedWaveSupport&) = delete;
};
