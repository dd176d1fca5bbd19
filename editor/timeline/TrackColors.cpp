/*
 * Builds colours for the track views from floats or by shifting an existing colour. SaturateColor
 * and DesaturateColor both go through ShiftColor, differing only in the steps they pass. It works
 * on the high byte of each 16-bit channel, with saturation in 0 ... 1, lightness in 0 ... 255 and
 * hue in degrees.
 */
#include "editor/timeline/TrackColors.h"
#include "filters/color/HSLRender.h"

namespace {

uint8_t MaxOf(uint8_t a, uint8_t b, uint8_t c)
{
    const uint8_t ab = a > b ? a : b;
    return ab > c ? ab : c;
}

uint8_t MinOf(uint8_t a, uint8_t b, uint8_t c)
{
    const uint8_t ab = a < b ? a : b;
    return ab < c ? ab : c;
}

uint16_t Widen(uint8_t v)
{
    // Repeating the byte maps the full range onto the full range: 0xFF becomes 0xFFFF, where a
    // plain shift would stop at 0xFF00.
    return uint16_t((uint16_t(v) << 8) | v);
}

// Both helpers in one: the 8-bit channels to HSL, the steps, and back.
RGBColor* ShiftColor(RGBColor in, RGBColor* out, float saturationStep, float lightnessStep)
{
    const uint8_t r = uint8_t(in.red >> 8);
    const uint8_t g = uint8_t(in.green >> 8);
    const uint8_t b = uint8_t(in.blue >> 8);
    const uint8_t max = MaxOf(r, g, b);
    const uint8_t min = MinOf(r, g, b);
    const float sum = float(max) + float(min);
    const float delta = float(max) - float(min);
    float lightness = sum * 0.5f;
    float hue = 0.0f;
    float saturation = 0.0f;
    if (max != min) {
        // Neither divisor can be 0 here, since max and min differ. With max 200 and min 100 the
        // lightness is 150, so saturation is 100 / 210, about 0.48.
        saturation = lightness <= 127.5f ? delta / sum : delta / (510.0f - sum);
        float h;
        if (r == max)
            h = (float(g) - float(b)) / delta;
        else if (g == max)
            h = (float(b) - float(r)) / delta + 2.0f;
        else
            h = (float(r) - float(g)) / delta + 4.0f;
        // Not wrapped to 0 ... 360: a red with more blue than green gives a negative hue, so
        // HueToChannel is handed angles from -180 to 420.
        hue = h * 60.0f;
    }
    // A grey stays a grey.
    if (saturation > 0.0f) {
        saturation += saturationStep;
        if (saturation < 0.0f)
            saturation = 0.0f;
        if (saturation > 1.0f)
            saturation = 1.0f;
    }
    if (lightnessStep != 0.0f) {
        lightness += lightnessStep;
        if (lightness < 0.0f)
            lightness = 0.0f;
        if (lightness > 255.0f)
            lightness = 255.0f;
    }
    uint8_t red, green, blue;
    if (saturation == 0.0f) {
        // A grey of 100 with a lightness step of 56 comes out as 156 in all three channels.
        red = green = blue = uint8_t(int32_t(lightness));
    } else {
        const float m2 = lightness < 127.5f ? lightness * (1.0f + saturation)
                                            : lightness + 255.0f * saturation - lightness * saturation;
        // m1 and m2 lie equally far from the lightness: lightness 100 with saturation 0.5 gives m2
        // = 150 and m1 = 50.
        const float m1 = 2.0f * lightness - m2;
        HueToChannel(&red, m1, m2, hue + 120.0f);
        HueToChannel(&green, m1, m2, hue);
        HueToChannel(&blue, m1, m2, hue - 120.0f);
    }
    out->red = Widen(red);
    out->green = Widen(green);
    out->blue = Widen(blue);
    return out;
}

}  // namespace

void SetRGBColorFromFloats(RGBColor* out, float red, float green, float blue)
{
    out->red = uint16_t(int32_t(red * 65535.0f));
    out->green = uint16_t(int32_t(green * 65535.0f));
    out->blue = uint16_t(int32_t(blue * 65535.0f));
}

RGBColor* SaturateColor(RGBColor in, RGBColor* out)
{
    return ShiftColor(in, out, 0.5f, 56.0f);
}

RGBColor* DesaturateColor(RGBColor in, RGBColor* out)
{
    return ShiftColor(in, out, -0.2f, 0.0f);
}
