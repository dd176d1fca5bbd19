// Rows of pixels through the HSL round trip in vector lanes: four pixels at a time with SSE2 on
// every processor, eight with AVX2 where the processor has them, chosen at run time. Every width
// gives the bytes of the one-pixel conversion (HSLRowAdjuster::ConvertPixel, Invert's hue,
// saturation and lightness), alpha kept.
#pragma once
#include <cstdint>

enum class HslAdjustment : uint8_t { kShift, kInvertHue, kInvertSaturation, kInvertLightness };

// Hue in degrees, saturation as a fraction, lightness in levels (kShift only).
struct HslAdjustShifts {
    float hue;
    float saturation;
    float lightness;
};

// The lower and upper levels m1 and m2 of the way back from HSL, after the adjustment.
struct HslLevels {
    float lower;
    float upper;
};

// Whether the lanes give the one-pixel bytes for these shifts: hues that stay within one turn of
// 0..360 and shifts that are numbers. Others take the one-pixel code.
bool HslAdjustLanesFit(HslAdjustment kind, const HslAdjustShifts& shifts);

// One adjustment's levels for every largest and smallest channel (entry mx (mx + 1) / 2 + mn),
// made once and then only read, and its rows. The shifts must fit the lanes.
class HslAdjustTable {
public:
    HslAdjustTable(HslAdjustment kind, const HslAdjustShifts& shifts);
    ~HslAdjustTable();
    HslAdjustTable(const HslAdjustTable&) = delete;
    HslAdjustTable& operator=(const HslAdjustTable&) = delete;

    // False when the table's memory could not be had.
    bool Ready() const { return mBlock != nullptr; }
    // count pixels from source to destination, which may be the same row.
    void Row(const uint32_t* source, uint32_t* destination, int32_t count) const;

    static constexpr int32_t kEntries = 256 * 257 / 2;
    struct Block;

private:
    HslAdjustment mKind;
    float mHueShift;
    Block* mBlock = nullptr;
};

// The double lanes of the ramps in use now: 2 (SSE2) or 4 (AVX2).
int32_t HslAdjustLanesInUse();
// Test and bench seam: at most this many double lanes (2 or 4) even where more are there.
void SetHslAdjustLaneLimit(int32_t lanes);

// The AVX2 rows (count a multiple of 8), built for AVX2; called only where it is there.
void HslAdjustRowsAvx2(HslAdjustment kind, const HslLevels* table, float hueShift, const uint32_t* source,
                       uint32_t* destination, int32_t count);
