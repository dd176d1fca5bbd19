// The linear luma key: alpha scaled by factor[level] / 255, the level the pixel's luminance or one
// of its channels, the 256 factors a step or linear ramps around Threshold by the key type.
#pragma once
#include <cstdint>

class Host;
class PixWorld;

enum : uint8_t { kKeyBrighter = 0, kKeyDarker = 1, kKeySimilar = 2, kKeyDissimilar = 3 };
enum : uint8_t { kKeyFromLuminance = 0, kKeyFromRed = 1, kKeyFromGreen = 2, kKeyFromBlue = 3 };

class LumaKeyTable {
public:
    // A key type the menu does not have keeps every pixel (factor 255 throughout).
    LumaKeyTable(float threshold, float similarity, float softness, uint8_t keyType, uint8_t keyFrom);

    // Copies n pixels with their alphas keyed. A key-from value the menu does not have copies them
    // unkeyed.
    void KeySpan(const uint32_t* source, uint32_t* destination, int32_t n) const;
    void operator()(const uint32_t* source, uint32_t* destination, int32_t n) const
    {
        KeySpan(source, destination, n);
    }

    int32_t factor[256];
    uint8_t keyFrom;
};

// floor(alpha x factor / 255) by a multiply and a shift; exact for bytes.
inline uint32_t ScaleAlpha(uint32_t alpha, uint32_t factor)
{
    return (alpha * factor * 32897u) >> 23;
}

// False when the key could not run for want of memory (alert shown, destination as it was).
bool LinearLumaKeyRows(Host* host, PixWorld* source, PixWorld* destination, float threshold, float similarity,
                       float softness, uint8_t keyType, uint8_t keyFrom, float left, float top, float right,
                       float bottom, uint8_t region, uint8_t elsewhereTransparent);
