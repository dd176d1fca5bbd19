// The ripple filter's settings for one frame, as its render operation fills them for
// RenderRippleFilter: sizes and the centre as fractions of the frame (the render turns them into
// pixels in place), angles in degrees.
#pragma once
#include <cstdint>

struct RippleParams {
    float centerX = 0.5f;      // fraction of the width
    float centerY = 0.5f;      // fraction of the height
    float waveWidth = 0.0625f; // fraction of the width
    float height = 0.03125f;   // fraction of the width
    float angularHeight = 0;   // fraction of the width
    float radius = 0.25f;      // fraction of the width
    uint8_t waveform = 0;
    uint8_t pinMode = 1;
    uint8_t option10002 = 0;   // stored, not read by the ripple
    float stretch = 1;         // factor 1/11 .. 11
    float phase = 0;           // degrees, speed over time included
    float angle = 0;           // stretch direction, degrees
    uint8_t twirl = 0;         // 0 Off, 1 On, 2 Super, 3 Hyper
    uint8_t intensity = 1;     // 0 Low, 1 Normal, 2 Super (3 a hundredfold)
    float chaosBlend = 0;
    float chaos = 0;
    float insideRadius = 0;    // fraction of the width
    float falloff = 0;         // -1..1
    float distortion = 0;      // -1..1
    float lightPhaseOffset = -90.0f;
    int32_t lightLevel = 0;    // 256 full
    uint32_t lightColor = 0xFFFFFFFFu;
    float lightOffset = 0;     // the light's flat width
    float lightWidth = 40;     // falling flank
    float lightWidth2 = 40;    // rising flank
    float lightAngle = 0;
    float lightElevation = 25;
    uint8_t applyMode = 8;
    float lightFocus = 0;
    float lightConstant1 = 200.0f;  // shadow gain
    float lightConstant2 = 40.0f;   // shadow dimming
    float edgeFraction = 0.5f;
    int32_t reserved = 0;
    float points[5][2] = {};
    int32_t mix = 256;         // 256 full effect; below 256 counts as light
};
