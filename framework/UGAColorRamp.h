// The appearance grey ramp the framework's controls draw with: entries 0 to 11 are the greys
// 0xFFFF - k x 0x1111 (0 white ... 11 = 0x4444), 12 is 0x2222, 13 black, 14 0x3333, 15 0x1111.
#pragma once
#include "port/MacTypes.h"

class UGAColorRamp {
public:
    enum : int16_t { colorRamp_White = 0, colorRamp_Black = 13, kRampEntries = 16, kFocusEntry = 8 };
    // An index outside the ramp gives black.
    static RGBColor GetColor(int16_t index);
    static RGBColor GetWhiteColor() { return GetColor(colorRamp_White); }
    static RGBColor GetBlackColor() { return GetColor(colorRamp_Black); }
    // The focus ring's colour: the platform reports no theme accent colour, so ramp entry 8.
    static RGBColor GetFocusAccentColor() { return GetColor(kFocusEntry); }
};
