/*
 * Converts 32-bit pixels to hue, saturation and lightness and back. Split feeds RGBToHSL, PixelHue
 * and PixelSaturation, while HSLToRGB rebuilds each colour through Channel. Hue and Saturation
 * divide by the spread between the largest and smallest colour value, so every caller deals with
 * greys first, where that spread is zero.
 */
#include "imaging/BlendModes.h"

namespace {

struct RGBParts {
    int32_t r, g, b, max, min;
};

inline RGBParts Split(uint32_t p)
{
    RGBParts x;
    x.r = int32_t((p >> 16) & 255);
    x.g = int32_t((p >> 8) & 255);
    x.b = int32_t(p & 255);
    x.max = x.r > x.g ? x.r : x.g;
    if (x.b > x.max)
        x.max = x.b;
    x.min = x.r < x.g ? x.r : x.g;
    if (x.b < x.min)
        x.min = x.b;
    return x;
}

// The result lies between -60 and 300 degrees, since a red maximum with more blue than green gives
// a negative angle. PixelHue and Channel do the wrapping.
inline float Hue(const RGBParts& x)
{
    const float d = float(x.max - x.min);
    if (x.r == x.max)
        return 60.0f * (float(x.g - x.b) / d);
    if (x.g == x.max)
        return 60.0f * (float(x.b - x.r) / d + 2.0f);
    return 60.0f * (float(x.r - x.g) / d + 4.0f);
}

inline float Saturation(const RGBParts& x, float lightness)
{
    const float d = float(x.max - x.min);
    if (lightness <= 127.5f)
        return d / float(x.max + x.min);
    return d / float(510 - x.max - x.min);
}

inline uint32_t Channel(float h, float m1, float m2)
{
    while (h < 0.0f)
        h += 360.0f;
    while (h >= 360.0f)
        h -= 360.0f;
    const float kSixtieth = 1.0f / 60.0f;
    float v;
    if (h < 60.0f)
        v = m1 + (m2 - m1) * h * kSixtieth;
    else if (h < 180.0f)
        v = m2;
    else if (h < 240.0f)
        v = m1 + (m2 - m1) * (240.0f - h) * kSixtieth;
    else
        v = m1;
    return uint32_t(int32_t(v)) & 255;
}

}  // namespace

void RGBToHSL(uint32_t pixel, HSLColor* out)
{
    const RGBParts x = Split(pixel);
    out->alpha = int32_t(pixel >> 24);
    out->lightness = float(x.max + x.min) * 0.5f;
    if (x.max == x.min) {
        out->hue = 0.0f;
        out->saturation = 0.0f;
        return;
    }
    out->saturation = Saturation(x, out->lightness);
    out->hue = Hue(x);
}

void HSLToRGB(const HSLColor* c, uint32_t* pixel)
{
    const uint32_t alpha = uint32_t(c->alpha) & 255;
    if (c->saturation == 0.0f) {
        const uint32_t l = uint32_t(int32_t(c->lightness)) & 255;
        *pixel = (alpha << 24) | (l << 16) | (l << 8) | l;
        return;
    }
    const float l = c->lightness, s = c->saturation;
    // Undoes Saturation: for max 200 and min 100, l is 150 and s is 100 / 210, so m2 comes back as
    // 200 and m1 as 100.
    const float m2 = (l < 127.5f) ? l * (1.0f + s) : l + 255.0f * s - l * s;
    const float m1 = 2.0f * l - m2;
    const uint32_t r = Channel(c->hue + 120.0f, m1, m2);
    const uint32_t g = Channel(c->hue, m1, m2);
    const uint32_t b = Channel(c->hue - 120.0f, m1, m2);
    *pixel = (alpha << 24) | (r << 16) | (g << 8) | b;
}

int32_t PixelHue(uint32_t pixel)
{
    const RGBParts x = Split(pixel);
    if (x.max == x.min)
        return 0;
    // Truncation comes before the wrap, so the result stays below 360: -30.1 gives 330 and -0.4
    // gives 0.
    int32_t h = int32_t(Hue(x));
    if (h < 0)
        h += 360;
    return h;
}

float PixelSaturation(uint32_t pixel)
{
    const RGBParts x = Split(pixel);
    if (x.max == x.min)
        return 0.0f;
    return Saturation(x, float(x.max + x.min) * 0.5f);
}
