// The track views' colour helpers: floats to 16-bit channels, and the HSL saturation steps that
// make a row's selected colours.
#include "editor/timeline/TrackColors.h"
#include <gtest/gtest.h>

namespace {

struct Colour {
    uint16_t r, g, b;
};

void ExpectColour(const RGBColor& c, Colour want, const char* what)
{
    EXPECT_EQ(c.red, want.r) << what;
    EXPECT_EQ(c.green, want.g) << what;
    EXPECT_EQ(c.blue, want.b) << what;
}

TEST(TrackColorsTest, FloatsAreTruncatedToSixteenBits)
{
    RGBColor c;
    SetRGBColorFromFloats(&c, 1.0f, 0.75f, 0.0f);
    ExpectColour(c, {65535, 49151, 0}, "white, 0.75 (49151.25), black");
}

TEST(TrackColorsTest, SaturateAndDesaturate)
{
    struct Case {
        bool saturate;
        Colour in, out;
        const char* what;
    } cases[] = {
        // A grey keeps saturation 0 but gains 56 levels: 56 x 257.
        {true, {0, 0, 0}, {14392, 14392, 14392}, "black"},
        {true, {65535, 65535, 65535}, {65535, 65535, 65535}, "white"},
        // S 1 stays 1, L 127.5 + 56: m2 255, m1 112.
        {true, {65535, 0, 0}, {65535, 28784, 28784}, "red saturated"},
        // S 0.8, L 127.5: m2 229.5, m1 25.5.
        {false, {65535, 0, 0}, {58853, 6425, 6425}, "red desaturated"},
        {false, {0, 0, 65535}, {6425, 6425, 58853}, "blue desaturated"},
        // S 0.197 - 0.2 is held at 0: the grey of L (63 + 94) / 2 = 78.5.
        {false, {16383, 19660, 24247}, {20046, 20046, 20046}, "dark filter bar"},
    };
    for (const Case& c : cases) {
        RGBColor out = {1, 2, 3};
        const RGBColor in = {c.in.r, c.in.g, c.in.b};
        RGBColor* answered = c.saturate ? SaturateColor(in, &out) : DesaturateColor(in, &out);
        EXPECT_EQ(answered, &out);
        ExpectColour(out, c.out, c.what);
    }
}

}  // namespace
