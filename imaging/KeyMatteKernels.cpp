/*
 * Turns a key colour into a matte by overwriting each pixel's alpha with 0 or 255, and separately
 * takes a matte colour back out of partly transparent pixels. The keyers differ only in the test
 * they pass to KeyAlpha, which walks the rows and discards the alpha that was there.
 * PremultAlphaKeyRows has its own loop because it reads alpha and writes colour.
 */
#include "imaging/KeyMatteKernels.h"

#include "imaging/RowPointer.h"
#include <cmath>
#include <cstdlib>

namespace {

inline int KeyB(uint32_t key) { return int(key & 0xFF); }
inline int KeyG(uint32_t key) { return int((key >> 8) & 0xFF); }
inline int KeyR(uint32_t key) { return int((key >> 16) & 0xFF); }

// Length of the colour vector: float squares, the root taken in double and kept as a float.
inline float ColourLength(int r, int g, int b)
{
    const float sum = float(r) * float(r) + float(g) * float(g) + float(b) * float(b);
    return float(std::sqrt(double(sum)));
}

// Writes `hit` where the predicate holds and `miss` elsewhere into the alpha of every pixel.
template <typename Predicate>
void KeyAlpha(PixWorld& world, bool invert, Predicate transparent)
{
    if (!world.HasPixels())
        return;
    const uint8_t hit = invert ? 255 : 0;
    const uint8_t miss = invert ? 0 : 255;
    const int width = world.Width();
    RowPointer rp;
    for (int y = 0, height = world.Height(); y < height; ++y) {
        rp.SetWorldRow(world, y);
        uint8_t* p = rp.Row();
        for (int x = 0; x < width; ++x, p += 4)
            p[3] = transparent(p[2], p[1], p[0]) ? hit : miss;
    }
}

} // namespace

void RGBDifferenceKeyRows(PixWorld& world, uint32_t key, float tolerance, bool invert)
{
    // The fraction goes before the multiplication: tolerance 10.9 gives 60, not 65. The sum of
    // differences can reach 765, so tolerance 127 (762) can still miss a pixel while 128 (768)
    // matches them all.
    const int threshold = int16_t(6 * int32_t(tolerance));
    const int kr = KeyR(key), kg = KeyG(key), kb = KeyB(key);
    KeyAlpha(world, invert, [=](int r, int g, int b) {
        return std::abs(g - kg) + std::abs(r - kr) + std::abs(b - kb) <= threshold;
    });
}

void PremultAlphaKeyRows(PixWorld& world, uint32_t matte)
{
    if (!world.HasPixels())
        return;
    const float kInv255 = 1.0f / 255.0f;
    const float m[3] = {float(KeyB(matte)), float(KeyG(matte)), float(KeyR(matte))};
    const int width = world.Width();
    RowPointer rp;
    for (int y = 0, height = world.Height(); y < height; ++y) {
        rp.SetWorldRow(world, y);
        uint8_t* p = rp.Row();
        for (int x = 0; x < width; ++x, p += 4) {
            const uint8_t alpha = p[3];
            // Alpha 0 would divide by zero below, and alpha 255 holds no share of the matte.
            if (alpha == 0 || alpha == 255)
                continue;
            const float a = float(alpha) * kInv255;
            const float rest = 1.0f - a;
            for (int c = 0; c < 3; ++c) {
                // With alpha 128, matte 100 and a stored 150, the matte's share is 49.8 and the
                // result 100.2 / 0.502 = 199.6, stored as 199. Out-of-range results are clamped
                // before the byte conversion.
                const float v = (float(p[c]) - m[c] * rest) / a;
                p[c] = v < 0.0f ? 0 : v > 255.0f ? 255 : uint8_t(v);
            }
        }
    }
}

void LumaKeyRows(PixWorld& world, uint32_t key, float tolerance, bool invert)
{
    // Single precision throughout: at the threshold q and T may be equal only as floats.
    const float limit = tolerance * 0.01f * 255.0f;
    const float keyLength = ColourLength(KeyR(key), KeyG(key), KeyB(key));
    const float root2 = std::sqrt(2.0f);
    KeyAlpha(world, invert, [=](int r, int g, int b) {
        const float q = std::fabs(ColourLength(r, g, b) - keyLength) / root2;
        // The comparison is strict, so tolerance 0 matches nothing, not even the key colour
        // itself.
        return q < limit;
    });
}

void LumaDarkerKeyRows(PixWorld& world, uint32_t key, bool invert)
{
    const int kr = KeyR(key), kg = KeyG(key), kb = KeyB(key);
    const int keySum = kr * kr + kg * kg + kb * kb;
    KeyAlpha(world, invert, [=](int r, int g, int b) { return r * r + g * g + b * b < keySum; });
}
