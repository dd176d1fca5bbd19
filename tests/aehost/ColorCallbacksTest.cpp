// The colour record, worked by hand from its arithmetic.
#include "aehost/AEColorCallbacks.h"
#include "sdk/aefx/AEPluginInterface.h"

#include <gtest/gtest.h>
#include <cstring>

namespace {

// The arguments come colour first, but PF_Pixel is filled alpha first: Rgb(1, 2, 3, 4) is stored
// as 4, 1, 2, 3.
PF_Pixel Rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return PF_Pixel{a, r, g, b};
}

}  // namespace

TEST(ColorCallbacksTest, RgbToHlsOfWhiteRedAndMagenta)
{
    // Hue, lightness and saturation are fixed point with 65536 as one: red's lightness is half,
    // 32768. A colourless pixel has no hue, which is answered as INT32_MIN.
    const struct {
        PF_Pixel p;
        PF_Fixed hue, lightness, saturation;
    } cases[] = {
        {Rgb(255, 255, 255), INT32_MIN, 65536, 0},
        {Rgb(255, 0, 0, 0), 0, 32768, 65536},
        {Rgb(255, 0, 255), 54614, 32768, 65536},  // five sixths of a turn
    };
    for (const auto& c : cases) {
        PF_Pixel p = c.p;
        // Starting from 1 makes the expected zeros prove that the callback wrote them.
        PF_Fixed hls[3] = {1, 1, 1};
        ASSERT_EQ(AERGBtoHLS(nullptr, &p, hls), 0);
        EXPECT_EQ(hls[0], c.hue);
        EXPECT_EQ(hls[1], c.lightness);
        EXPECT_EQ(hls[2], c.saturation);
    }
}

TEST(ColorCallbacksTest, HueLightnessSaturationAndLuminanceOfPrimaries)
{
    // Here a full turn is 255 and fractions are dropped: magenta is 255 * 5 / 6 = 212.5, so 212,
    // and a lightness of 255 / 2 gives 127.
    const struct {
        PF_Pixel p;
        int32_t hue, lightness, saturation;
    } cases[] = {
        {Rgb(255, 0, 0), 0, 127, 255},     {Rgb(255, 255, 0), 42, 127, 255}, {Rgb(0, 255, 0), 85, 127, 255},
        {Rgb(0, 0, 255), 170, 127, 255},   {Rgb(255, 0, 255), 212, 127, 255}, {Rgb(90, 90, 90, 0), INT32_MIN, 90, 0},
        {Rgb(0, 0, 0), INT32_MIN, 0, 0},
    };
    for (const auto& c : cases) {
        PF_Pixel p = c.p;
        int32_t hue = 0, lightness = 0, saturation = 0;
        AEHue(nullptr, &p, &hue);
        AELightness(nullptr, &p, &lightness);
        AESaturation(nullptr, &p, &saturation);
        EXPECT_EQ(hue, c.hue) << int(p.red) << "," << int(p.green) << "," << int(p.blue);
        EXPECT_EQ(lightness, c.lightness);
        EXPECT_EQ(saturation, c.saturation);
    }
    PF_Pixel white = Rgb(255, 255, 255, 0);
    int32_t luminance = 0;
    AELuminance(nullptr, &white, &luminance);
    EXPECT_EQ(luminance, 10);
}

TEST(ColorCallbacksTest, YiqRoundTripStaysInRangeAndKeepsAlphaAndHlsToRgbWritesNothing)
{
    PF_Pixel grey = Rgb(100, 100, 100, 7);
    PF_Fixed yiq[3];
    AERGBtoYIQ(nullptr, &grey, yiq);
    EXPECT_EQ(yiq[0], 100);  // the Y row sums to 65536
    PF_Pixel back = Rgb(1, 1, 1, 7);
    AEYIQtoRGB(nullptr, yiq, &back);
    EXPECT_EQ(back.alpha, 7);
    EXPECT_NEAR(back.red, 100, 2);
    // Far outside the range of a pixel, so red has to be clamped to 255 rather than cut to its low
    // byte.
    PF_Fixed extreme[3] = {1000, 400, -400};
    AEYIQtoRGB(nullptr, extreme, &back);
    EXPECT_EQ(back.red, 255);
    EXPECT_EQ(back.alpha, 7);
    PF_Pixel untouched = Rgb(1, 2, 3, 4);
    // This is the triple the first test expects for pure red, so a real conversion would visibly
    // change the pixel.
    PF_Fixed hls[3] = {0, 32768, 65536};
    EXPECT_EQ(AEHLStoRGB(nullptr, hls, &untouched), 0);
    EXPECT_EQ(std::memcmp(&untouched, "\x04\x01\x02\x03", 4), 0);
}
