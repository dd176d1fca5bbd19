// Rows of pixels through the HSL round trip in vector lanes: two double lanes of SSE2 on every
// processor, four of AVX2 where the processor has them, chosen at run time. Every width gives
// the bytes of the one-pixel conversion (HSLRowAdjuster::ConvertPixel, Invert's hue, saturation
// and lightness), alpha kept.
#pragma once
#include <cstdint>

enum class HslAdjustment : uint8_t { kShift, kInvertHue, kInvertSaturation, kInvertLightness };

// Hue in degrees, saturation as a fraction, lightness in levels (kShift only).
struct HslAdjustShifts {
    float hue;
    float saturation;
    float lightness;
};

// Whether the lanes give the one-pixel bytes for these shifts: hues that stay within one turn of
// 0..360 and shifts that are numbers. Others take the one-pixel code.
bool HslAdjustLanesFit(HslAdjustment kind, const HslAdjustShifts& shifts);

// count pixels from source to destination, which may be the same row; the lanes must fit.
void HslAdjustRow(HslAdjustment kind, const HslAdjustShifts& shifts, const uint32_t* source, uint32_t* destination,
                  int32_t count);

// The double lanes in use now: 2 or 4.
int32_t HslAdjustLanesInUse();
// Test and bench seam: at most this many lanes (2 or 4) even where more are there.
void SetHslAdjustLaneLimit(int32_t lanes);

// The four-lane rows (count a multiple of 4), built for AVX2; called only where it is there.
void HslAdjustRowsAvx2(HslAdjustment kind, const HslAdjustShifts& shifts, const uint32_t* source,
                       uint32_t* destination, int32_t count);
