// How a light lights a wavy surface, precomputed per render: two highlight profiles indexed by the
// wave's phase in whole degrees (a band around the part of the wave whose slope faces the light,
// with flanks shaped by a focus), and, when the light has an elevation, an angular gain per
// direction around a centre with a flag for the side that faces the light.
#pragma once
#include <cstdint>

struct WaveTable;

class WaveLight {
public:
    // level: 256 is full weight. centre, widths, angles in degrees; elevation and focus 0..100 and
    // -100..100. The wave table is read during construction only.
    WaveLight(int32_t level, float centre, float flatWidth, float fallingWidth, float risingWidth, float lightAngle,
              float elevation, float focus, float shadowGain, float shadowDimming, const WaveTable& table,
              float phase, float smoothing);
    virtual ~WaveLight();

    void FreeTables() {}  // the tables are part of the object

    int32_t level;
    float frontCentre;
    float backCentre;
    float flatWidth;
    float innerLow;
    float innerHigh;
    float fallingWidth;
    float risingWidth;
    float outerLow;
    float outerHigh;
    uint8_t angularOn;
    int32_t angularGain[362];  // 16.16, entry i for the direction i + light angle
    uint8_t facesLight[361];
    float focusLinear;
    float focusSquare;
    int32_t frontProfile[362];  // 0..level per phase degree
    int32_t backProfile[362];

    WaveLight(const WaveLight&) = delete;
    WaveLight& operator=(const WaveLight&) = delete;

private:
    int32_t Band(float q) const;
};
