// Pixel-chooser settings for tests: square pixels, aspect mapping on, black reference colour unless
// given.
#pragma once
#include "imaging/FilterGeneralSettings.h"

#include <cstdint>

namespace chooser_settings {

// A criterion over the pixels' own values.
inline FilterGeneralSettings Colour(uint8_t criterion, float low, float high, float softness, bool invert = false,
                                    uint32_t reference = 0xFF000000u)
{
    FilterGeneralSettings s{};
    s.criterion = criterion;
    s.low = low;
    s.high = high;
    s.softness = softness;
    s.colour = reference;
    s.invert = invert ? 1 : 0;
    s.pixelAspect = 1.0f;
    s.aspectMapping = 1;
    return s;
}

// A criterion around the point (x, y).
inline FilterGeneralSettings Shape(uint8_t criterion, float x, float y, float low, float high, float softness,
                                   bool invert = false, float shapeAspect = 0.0f)
{
    FilterGeneralSettings s = Colour(criterion, low, high, softness, invert);
    s.x = x;
    s.y = y;
    s.shapeAspect = shapeAspect;
    return s;
}

}  // namespace chooser_settings
