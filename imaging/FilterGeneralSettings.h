// The pixel chooser record a filter render fills from its "PixelChooser" parameter page and hands
// by value to PixelChooser.
#pragma once
#include <cstdint>

// Items of the "Pixel Chooser" popup in menu order, plus the internal "nothing chosen".
enum ChooserCriterion : uint8_t {
    kChooseAll = 0,
    kChooseLuminance = 1,
    kChooseRed = 2,
    kChooseGreen = 3,
    kChooseBlue = 4,
    kChooseAlpha = 5,
    kChooseSaturation = 6,
    kChooseHue = 7,
    kChooseLightness = 8,
    kChooseRGBDiff = 9,
    kChoosePoint = 10,
    kChooseRectangle = 11,
    kChooseEdge = 12,
    kChooseAngle = 13,
    kChooseNone = 99,
};

struct FilterGeneralSettings {
    float y;               // centre row of Point, Rectangle and Angle
    float x;               // centre column
    uint8_t criterion;     // ChooserCriterion
    float low;             // "From": colour measure, degrees (Hue, Angle) or pixels (shapes)
    float high;            // "To"
    float softness;        // "Blend": width of the soft band
    uint32_t colour;       // RGB Diff reference, B, G, R, A in memory like a pixel
    uint8_t invert;        // 1 chooses the complement
    float shapeAspect;     // stretch of Point and Rectangle
    float pixelAspect;     // the host's pixel aspect ratio
    uint8_t aspectMapping; // how shapeAspect becomes a stretch factor; always 1
};
