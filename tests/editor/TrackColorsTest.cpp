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

// The three keyframe rows' bars: body, light and dark edges from floats, and the selected body
// and dark edge from the helpers.
TEST(TrackColorsTest, RowPalettes)
{
    struct Palette {
        const char* what;
        float bar[3], light[3], dark[3];
        Colour barC, lightC, darkC, selectedBar, selectedDark;
    } palettes[] = {
        {"shape", {0.45f, 0.61f, 0.71f}, {0.71f, 0.81f, 0.87f}, {0.13f, 0.32f, 0.42f},
         {29490, 39976, 46529}, {46529, 53083, 57015}, {8519, 20971, 27524},
         {41634, 54741, 62965}, {12079, 19532, 23901}},
        {"filter", {0.47f, 0.75f, 0.78f}, {0.64f, 0.73f, 0.78f}, {0.25f, 0.30f, 0.37f},
         {30801, 49151, 51117}, {41942, 47840, 51117}, {16383, 19660, 24247},
         {46003, 62708, 64507}, {20046, 20046, 20046}},
        {"parameter", {0.57f, 0.61f, 0.77f}, {0.77f, 0.80f, 0.90f}, {0.32f, 0.38f, 0.54f},
         {37354, 39976, 50461}, {50461, 52428, 58981}, {20971, 24903, 35388},
         {52428, 54741, 63993}, {26214, 27242, 29812}},
    };
    for (const Palette& p : palettes) {
        RGBColor bar, light, dark, selected, selectedDark;
        SetRGBColorFromFloats(&bar, p.bar[0], p.bar[1], p.bar[2]);
        SetRGBColorFromFloats(&light, p.light[0], p.light[1], p.light[2]);
        SetRGBColorFromFloats(&dark, p.dark[0], p.dark[1], p.dark[2]);
        ExpectColour(bar, p.barC, p.what);
        ExpectColour(light, p.lightC, p.what);
        ExpectColour(dark, p.darkC, p.what);
        ExpectColour(*SaturateColor(bar, &selected), p.selectedBar, p.what);
        ExpectColour(*DesaturateColor(dark, &selectedDark), p.selectedDark, p.what);
    }
}

}  // namespace
