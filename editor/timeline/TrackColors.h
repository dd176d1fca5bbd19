// The colour helpers the track views build their palettes with, once, at construction.
#pragma once
#include "port/MacTypes.h"

// Each channel is the float times 65535, truncated toward zero; inputs are expected in 0 ... 1.
void SetRGBColorFromFloats(RGBColor* out, float red, float green, float blue);

// The colour with more saturation (+0.5) and 56 levels more lightness, worked in 8-bit HSL. A grey
// keeps saturation 0 but is lightened. Writes *out and answers it.
RGBColor* SaturateColor(RGBColor in, RGBColor* out);
// The colour with 0.2 less saturation, limited at grey; lightness stays.
RGBColor* DesaturateColor(RGBColor in, RGBColor* out);
