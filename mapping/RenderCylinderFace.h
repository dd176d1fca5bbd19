// One face image wrapped round the cylinder into a destination image: the face's parameters made
// safe (crop in whole pixels, angles wrapped, the axis kept off edge-on, wrap and scales floored),
// then the cylinder support's stages, then one of three ways out: straight into the destination,
// through a sub-pixel shift of the centre, or through a turn by the rotation angle.
#pragma once
#include "port/MacTypes.h"

#include <cstdint>

class Host;
class PixWorld;

// The values a face is drawn with, after the rules above.
struct CylinderFaceSettings {
    Host* host = nullptr;
    PixWorld* source = nullptr;
    PixWorld* destination = nullptr;
    uint8_t tileMode = 0;
    float tilt = 0;      // degrees, -180 .. 180, never within half a degree of +-90
    float spin = 0;      // degrees, -180 .. 180
    float rotation = 0;  // degrees, -180 .. 180
    float cropLeft = 0, cropTop = 0, cropRight = 0, cropBottom = 0;  // whole source pixels
    bool cropEmpty = false;
    float size = 1;    // at least 0.01
    float vScale = 1;  // after the wrap, at least 0.01
    bool zeroScale = false;  // size or the wrapped vertical scale was exactly 0
    float perspective = 0;
    float wrapAmount = 1;
    float vOffset = 0;  // destination pixels
    float ambient = 0, diffuse = 0, specular = 0;
    uint32_t lightColour = 0;
    float lightX = 0, lightY = 0, lightZ = 0;
    float shininess = 0;
    uint8_t specularMode = 0;
    bool insideView = false;
    bool fieldRendering = false;
    uint8_t renderQuality = 0;
    bool meshSampling = false;
    float centreOffsetH = 0, centreOffsetV = 0;
    bool compositeOver = false;
    uint16_t opacity = 255;
    uint8_t fieldToRender = 0;
    Point anchor = {0, 0};
};

// tumble, spin and rotation in degrees; crop in source pixels; size and vScale 1.0 = 100 %;
// wrapFraction and vOffsetFraction 0..1; light position in destination pixels; renderQuality 2 is
// best; opacityPercent 0..100; fieldToRender 0 whole frame, 1 or 2 that field.
// True when the destination holds the face as asked (an empty crop or a zero scale clears it).
// False when the face could not be drawn: memory ran out (the host's alert has been shown and the
// destination is as the failure left it) or the host asked to stop.
bool RenderCylinderFace(Host* host, PixWorld* source, PixWorld* destination, uint8_t tileMode, float tumble,
                        float spin, float rotation, float cropLeft, float cropTop, float cropRight, float cropBottom,
                        float size, float vScale, float perspective, float wrapFraction, float vOffsetFraction,
                        float ambient, float diffuse, float specular, uint32_t lightColour, float lightX,
                        float lightY, float lightZ, float shininess, uint8_t specularMode, bool insideView,
                        bool fieldRendering, uint8_t renderQuality, float centreOffsetH, float centreOffsetV,
                        bool compositeOver, float opacityPercent, uint8_t fieldToRender);

// An angle in degrees wrapped into -180 .. 180 (180 itself becomes -180); not finite gives 0.
float WrapCylinderDegrees(float degrees);

// Test seam: called with each face's settings before it is drawn; null calls nothing.
void SetCylinderFaceProbeForTest(void (*probe)(const CylinderFaceSettings&));
