/*
 * Converts single packed pixels to hue, saturation and lightness, changes them and packs them
 * again, and measures how far a pixel lies from a key colour. The shift and invert functions split
 * a pixel with ToHsl and rebuild each channel through ChannelLevel, while the key distance takes
 * its values from RGBToHSL. Nothing is shared between calls. Sums are made in double and narrowed
 * to float at fixed points, so regrouping them can change a result's last bit and, after
 * truncation, a byte.
 */
#include "tests/filters/ReferenceHslConversions.h"

#include "imaging/BlendModes.h"

#include <cmath>

namespace reference {
namespace {

uint32_t Make(uint32_t blue, uint32_t green, uint32_t red, uint32_t alpha)
{
    return blue | green << 8 | red << 16 | alpha << 24;
}

// Over the hue circle the level climbs from m1 to m2 by 60 degrees, holds to 180, falls back by
// 240 and stays at m1. With m1 = 0 and m2 = 255, hue 30 gives 127.5, cut to 127. A NaN hue fails
// each comparison and ends at m1.
int32_t ChannelLevel(float m1, float m2, float hue)
{
    float h = hue;
    if (!(h >= -360.0f && h < 720.0f))
        h = std::fmod(h, 360.0f);
    if (h < 0.0f)
        h = h + 360.0f;
    if (h >= 360.0f)
        h = h - 360.0f;
    double v;
    if (h < 60.0f)
        v = double(m1) + (double(m2) - double(m1)) * double(h) * double(1.0f / 60.0f);
    else if (h < 180.0f)
        v = m2;
    else if (h < 240.0f)
        v = double(m1) + (double(m2) - double(m1)) * (240.0 - double(h)) * double(1.0f / 60.0f);
    else
        v = m1;
    int32_t level = 0;
    if (v > -2147483648.0 && v < 2147483648.0)
        level = int32_t(v);
    return level;
}

uint32_t ToPixel(float h, float s, float l, uint32_t alpha)
{
    if (s == 0.0f) {
        const uint32_t grey = uint8_t(int32_t(l));
        return Make(grey, grey, grey, alpha);
    }
    // m2 is the highest channel and m1 the lowest, with l halfway between: l = 100 and s = 0.5
    // give 150 and 50.
    const float m2 = l < 127.5f ? float(double(l) * (1.0 + double(s)))
                                : float((255.0 * double(s) + double(l)) - double(l) * double(s));
    const float m1 = float(2.0 * double(l) - double(m2));
    const uint32_t r = uint8_t(ChannelLevel(m1, m2, float(double(h) + 120.0)));
    const uint32_t g = uint8_t(ChannelLevel(m1, m2, h));
    const uint32_t b = uint8_t(ChannelLevel(m1, m2, float(double(h) - 120.0)));
    return Make(b, g, r, alpha);
}

// Hue (degrees), saturation (0..1) and lightness (0..255) of a pixel.
void ToHsl(uint32_t p, float& h, float& s, float& l)
{
    const int32_t red = int32_t((p >> 16) & 255u), green = int32_t((p >> 8) & 255u), blue = int32_t(p & 255u);
    int32_t mx = red, mn = red;
    if (green > mx) mx = green;
    if (blue > mx) mx = blue;
    if (green < mn) mn = green;
    if (blue < mn) mn = blue;
    const int32_t sum = mx + mn;
    const int32_t d = mx - mn;
    l = float(sum) * 0.5f;
    h = 0.0f;
    s = 0.0f;
    if (mx != mn) {
        s = l <= 127.5f ? float(double(d) / double(sum)) : float(double(d) / double(510 - sum));
        float f;
        if (red == mx)
            f = float(double(green - blue) / double(d));
        else if (green == mx)
            f = float(double(blue - red) / double(d) + 2.0);
        else
            f = float(double(red - green) / double(d) + 4.0);
        // When red is highest, hue runs from -60 to 60; negative values stay, as ChannelLevel
        // wraps them.
        h = float(double(f) * 60.0);
    }
}

}  // namespace

uint32_t HslShiftPixel(uint32_t p, float hueShift, float saturationShift, float lightnessShift)
{
    float h, s, l;
    ToHsl(p, h, s, l);
    h = float(double(hueShift) + double(h));
    // Greys skip the saturation shift: their hue of 0 is only a placeholder, and any saturation
    // would tint them red.
    if (s > 0.0f) {
        s = float(double(s) + double(saturationShift));
        if (!(s >= 0.0f))  // a shift that is no number leaves the low end
            s = 0.0f;
        else if (s > 1.0f)
            s = 1.0f;
    }
    l = float(double(l) + double(lightnessShift));
    if (!(l >= 0.0f))
        l = 0.0f;
    else if (l > 255.0f)
        l = 255.0f;
    return ToPixel(h, s, l, p >> 24);
}

// Inverting a grey's saturation makes it fully saturated at hue 0, so grey 100 becomes red 200,
// green 0, blue 0.
uint32_t HslInvertPixel(uint32_t p, uint8_t mode)
{
    float h, s, l;
    ToHsl(p, h, s, l);
    if (mode == 10)
        h = float(360.0 - double(h));
    else if (mode == 11)
        s = float(1.0 - double(s));
    else
        l = float(255.0 - double(l));
    if (s == 0.0f)
        return ToPixel(h, s, l, p >> 24);
    const float m2 = l < 127.5f ? float(double(l) * (1.0 + double(s)))
                                : float(double(l) + 255.0 * double(s) - double(l) * double(s));
    const float m1 = float(2.0 * double(l) - double(m2));
    const uint32_t r = uint8_t(ChannelLevel(m1, m2, float(double(h) + 120.0)));
    const uint32_t g = uint8_t(ChannelLevel(m1, m2, h));
    const uint32_t b = uint8_t(ChannelLevel(m1, m2, float(double(h) - 120.0)));
    return Make(b, g, r, p >> 24);
}

int32_t LinearKeyHslDistance(uint32_t p, uint32_t keyColour, uint8_t match)
{
    HSLColor c, key;
    RGBToHSL(p, &c);
    RGBToHSL(keyColour, &key);
    const float ds = float(std::fabs(double(c.saturation) - double(key.saturation)));
    // Hues are compared the short way round the circle: 350 and 10 are 340 apart, folded to 20,
    // which the hue-only match scales to 85.
    const float apart = float(std::fabs(double(c.hue) - double(key.hue)));
    float dh = apart < 360.0f ? apart : std::fmod(apart, 360.0f);
    if (!(dh < 180.0f))
        dh = 360.0f - dh;
    double v;
    if (match == 1) {
        const float dl = float(std::fabs(double(c.lightness) - double(key.lightness)));
        const float u = float(double(1.4166666f) * double(dh) + 255.0 * double(ds));
        v = u + dl;
    } else if (match == 2) {
        v = float(double(2.1277778f) * double(dh) + 383.0 * double(ds));
    } else {
        v = dh * 4.25f;
    }
    const int32_t d = int32_t(v);  // small and not negative
    return d > 767 ? 767 : d;
}

}  // namespace reference
