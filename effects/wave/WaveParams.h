// The wave filter's settings for one frame, in pixels and degrees, as its render operation fills
// them for RenderWaveFilter.
#pragma once
#include <cstdint>

struct WaveParams {
    float waveWidth = 0;     // pixels per half wavelength (raised to 1 by the render)
    float height = 0;        // longitudinal amplitude, pixels
    float transHeight = 0;   // transverse amplitude, pixels
    float angle = 0;         // direction of travel, degrees
    uint8_t waveform = 0;
    uint8_t pinMode = 0;
    float phase = 0;         // degrees, speed over time included
    uint8_t intensity = 1;   // 0 Low, 1 Normal, 2 Super (3 a hundredfold)
    float chaosBlend = 0;    // 0..1
    float chaos = 0;         // 1..14
    float distortion = 0;    // -1..1
    float lightCentreOffset = 0;
    int32_t level = 0;       // highlight strength, 256 full
    uint32_t colour = 0xFFFFFFFFu;
    float lightFlatWidth = 0;
    float lightFallingWidth = 40;
    float lightRisingWidth = 40;
    float lightAngle = 0;
    float elevation = 25;
    uint8_t applyMode = 8;
    float focus = 0;
    float shadowGain = 200;
    float shadowDimming = 40;
    float peakX = 0;         // pixels
    float peakY = 0;
    float decayX = 0;
    float decayY = 0;
    float decay = 1;         // amplitude at the decay point, 1 = no decay
    float edgeFraction = 0.5f;
    int32_t mix = 256;
};
