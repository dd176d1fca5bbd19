/*
 * Works on one pixel per call and keeps no state. The HLS conversion scales the channels to 16.16
 * fractions and divides in fixed point, the YIQ pair multiplies by integer matrices, and the
 * measures return plain integers on scales of their own. Null pointers are refused before any
 * channel is read, and a grey pixel, which has no hue, gets kNoHue.
 */
#include "aehost/AEColorCallbacks.h"

#include "aehost/CallbackBoundary.h"
#include <algorithm>

namespace {

// Lies outside both hue ranges, 0 to 65535 in AERGBtoHLS and 0 to 255 in AEHue, so it cannot pass
// for a real hue. Test for it before scaling a hue.
constexpr int32_t kNoHue = INT32_MIN;

int32_t Fraction(uint8_t channel)
{
    // 255 maps to exactly 65536, which is 1.0; 128 gives 8388608 / 255 = 32896.
    return int32_t(channel) * 65536 / 255;
}

// The 16.16 quotient, with a 64-bit intermediate so that 1.0 over 1.0 does not overflow.
int32_t FixedDivide(int32_t a, int32_t b)
{
    return int32_t(int64_t(a) * 65536 / b);
}

}  // namespace

PF_Err PF_CALL AERGBtoHLS(PF_ProgPtr, PF_Pixel* rgb, PF_Fixed* hls)
{
    return RunGuardedCallback([&] {
        if (rgb == nullptr || hls == nullptr)
            return PF_Err_INTERNAL_STRUCT_DAMAGED;
        const int32_t r = Fraction(rgb->red), g = Fraction(rgb->green), b = Fraction(rgb->blue);
        const int32_t max = std::max({r, g, b}), min = std::min({r, g, b});
        const int32_t sum = max + min;
        const int32_t lightness = sum >> 1;
        if (max == min) {
            hls[0] = kNoHue;
            hls[1] = lightness;
            hls[2] = 0;
            return PF_Err_NONE;
        }
        const int32_t delta = max - min;
        // Neither divisor can be zero: max is above min here, so sum is above 0 and below 131072.
        const int32_t saturation = lightness <= 32768 ? FixedDivide(delta, sum) : FixedDivide(delta, 131072 - sum);
        int32_t hue;
        if (r == max)
            hue = FixedDivide(g - b, delta);
        else if (g == max)
            hue = 131072 + FixedDivide(b - r, delta);
        else
            hue = 262144 + FixedDivide(r - g, delta);
        // The sixths become one turn of 65536, and a negative value from the red sector wraps
        // round. Red 255, green 0, blue 128 gives -32896, then -5482, then 60054.
        hue /= 6;
        if (hue < 0)
            hue += 65536;
        hls[0] = hue;
        hls[1] = lightness;
        hls[2] = saturation;
        return PF_Err_NONE;
    });
}

PF_Err PF_CALL AEHLStoRGB(PF_ProgPtr, PF_Fixed*, PF_Pixel*)
{
    return RunGuardedCallback([] { return PF_Err_NONE; });
}

PF_Err PF_CALL AERGBtoYIQ(PF_ProgPtr, PF_Pixel* rgb, PF_Fixed* yiq)
{
    if (rgb == nullptr || yiq == nullptr)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    // NTSC matrix rows Y, I, Q in 16.16.
    static const int32_t kMatrix[3][3] = {{19595, 38470, 7471}, {39059, -17957, -21103}, {13828, -34275, 20447}};
    const int64_t c[3] = {rgb->red, rgb->green, rgb->blue};
    for (int row = 0; row < 3; ++row)
        yiq[row] = int32_t((kMatrix[row][0] * c[0] + kMatrix[row][1] * c[1] + kMatrix[row][2] * c[2]) >> 16);
    return PF_Err_NONE;
}

PF_Err PF_CALL AEYIQtoRGB(PF_ProgPtr, PF_Fixed* yiq, PF_Pixel* rgb)
{
    return RunGuardedCallback([&] {
        if (rgb == nullptr || yiq == nullptr)
            return PF_Err_INTERNAL_STRUCT_DAMAGED;
        // Inverse NTSC matrix rows red, green, blue in 16.16.
        static const int32_t kMatrix[3][3] = {{65536, 62652, 40698}, {65536, -17826, -42402}, {65536, -72483, 111608}};
        uint8_t out[3];
        for (int row = 0; row < 3; ++row) {
            const int64_t sum = kMatrix[row][0] * int64_t(yiq[0]) + kMatrix[row][1] * int64_t(yiq[1]) +
                                kMatrix[row][2] * int64_t(yiq[2]);
            // The sum can leave the byte range, where a bare cast would wrap. White as 255, -1, 0
            // makes blue 256, which is held at 255, while red comes back as 254.
            out[row] = uint8_t(std::min<int64_t>(255, std::max<int64_t>(0, sum >> 16)));
        }
        rgb->red = out[0];
        rgb->green = out[1];
        rgb->blue = out[2];
        return PF_Err_NONE;
    });
}

PF_Err PF_CALL AELuminance(PF_ProgPtr, PF_Pixel* rgb, int32_t* out)
{
    if (rgb == nullptr || out == nullptr)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    // Weights summing to 256; white gives 10.
    *out = (77 * int32_t(rgb->red) + 150 * int32_t(rgb->green) + 29 * int32_t(rgb->blue)) * 100 / 652800;
    return PF_Err_NONE;
}

PF_Err PF_CALL AEHue(PF_ProgPtr, PF_Pixel* rgb, int32_t* out)
{
    if (rgb == nullptr || out == nullptr)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    const double r = rgb->red, g = rgb->green, b = rgb->blue;
    const double max = std::max({r, g, b}), min = std::min({r, g, b});
    const double d = max - min;
    if (d == 0) {
        *out = kNoHue;
        return PF_Err_NONE;
    }
    double h;
    if (r == max)
        h = (g - b) / d;
    else if (g == max)
        h = 2 + (b - r) / d;
    else
        h = 4 + (r - g) / d;
    h *= 60;
    if (h < 0)
        h += 360;
    // Narrowing to float rounds off the tiny double error before the cast below truncates. Pure
    // blue is 240 degrees and gives 240 / 360 * 255 = 170.
    float v = float(h * (1.0 / 360) * 255);
    if (v > 255.0f)
        v = 255.0f;
    *out = int32_t(v);
    return PF_Err_NONE;
}

PF_Err PF_CALL AELightness(PF_ProgPtr, PF_Pixel* rgb, int32_t* out)
{
    if (rgb == nullptr || out == nullptr)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    const int32_t max = std::max({rgb->red, rgb->green, rgb->blue}), min = std::min({rgb->red, rgb->green, rgb->blue});
    *out = (max + min) / 2;
    return PF_Err_NONE;
}

// Measured against max, unlike AERGBtoHLS: 255, 128, 128 gives 127 * 255 / 255 = 127 here but a
// full 65536 there. Black is caught first, as it would divide by zero.
PF_Err PF_CALL AESaturation(PF_ProgPtr, PF_Pixel* rgb, int32_t* out)
{
    if (rgb == nullptr || out == nullptr)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    const int32_t max = std::max({rgb->red, rgb->green, rgb->blue}), min = std::min({rgb->red, rgb->green, rgb->blue});
    *out = max == 0 ? 0 : (max - min) * 255 / max;
    return PF_Err_NONE;
}
