/*
 * Pins the row and pixel blending functions to exact packed values, so a change in rounding,
 * clamping, wrapping or alpha handling fails a comparison. A table of worked results anchors the
 * unweighted BlendRows; the masked, weighted and opacity variants are then checked partly against
 * more worked numbers and partly against BlendRows itself. The row functions overwrite their
 * destination, which is why the starting pixel is put back between independent calls. Weights and
 * opacities count 256 as one whole.
 */
#include <gtest/gtest.h>

#include <vector>

#include "imaging/BlendModes.h"
#include "imaging/RowKernels.h"

namespace {

// Nothing is masked, so each argument must stay within 0 to 255; 256 for blue would spill into the
// lowest bit of green.
constexpr uint32_t Px(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// One source and one destination pixel that differ in every channel.
const uint32_t kSrc = Px(0x80, 200, 100, 20);
// Red is higher in kSrc, green and blue are higher here, so a per-channel pick such as Lighten
// must take from both pixels and cannot pass by copying one.
const uint32_t kDst = Px(0x40, 50, 150, 250);

// One single-pixel blend and its exact result. Similar modes differ in their shifts: Screen fits s
// + d - (s * d >> 8), so red is 200 + 50 - 39 = 211, while Scl. Screen fits 255 - ((255 - s) *
// (255 - d) >> 7), so red is 255 - 88 = 167.
struct ModeCase {
    int32_t mode;
    uint32_t src;
    // Supplies the alpha of the result in the per-channel modes and in 19. Modes 17, 18 and 20
    // take the alpha of src, and the pixel-picking modes 6, 7 and 24 copy src whole when they
    // choose it.
    uint32_t dst;
    // HardLight switches on src at 128: below it the value is 2 * s * d >> 8, so 127 over 255
    // gives 64770 >> 8 = 253; from 128 up it is 255 - (2 * (255 - s) * (255 - d) >> 8), so 128
    // over 0 gives 255 - 253 = 2. SoftLight moves from Multiply towards Screen by src: 39 + (200 *
    // (211 - 39) >> 8) = 173.
    uint32_t expected;
    const char* what;
};

// Expected values worked from the mode formulas (HSL ones in single precision).
const ModeCase kModeCases[] = {
    {0, kSrc, kDst, kDst, "Normal leaves dst"},
    {1, kSrc, kDst, Px(0x40, 200, 150, 250), "Lighten"},
    {2, kSrc, kDst, Px(0x40, 50, 100, 20), "Darken"},
    {3, kSrc, kDst, Px(0x40, 39, 58, 19), "Multiply"},
    {3, Px(0, 255, 255, 0), Px(9, 255, 1, 0), Px(9, 254, 0, 0), "Multiply 255*255 = 254"},
    {4, kSrc, kDst, Px(0x40, 211, 192, 251), "Screen"},
    {4, Px(0, 0, 128, 255), Px(7, 0, 128, 0), Px(7, 0, 192, 255), "Screen 0/0 = 0, 128/128 = 192"},
    {5, kSrc, kDst, Px(0x40, 150, 50, 230), "Difference"},
    {6, kSrc, kDst, kDst, "Lighter keeps the brighter dst"},
    {6, kDst, kSrc, kDst, "Lighter copies src with its alpha"},
    {6, Px(1, 10, 20, 30), Px(2, 10, 20, 30), Px(2, 10, 20, 30), "Lighter tie keeps dst"},
    {7, kSrc, kDst, kSrc, "Darker copies src with its alpha"},
    {7, Px(1, 10, 20, 30), Px(2, 10, 20, 30), Px(2, 10, 20, 30), "Darker tie keeps dst"},
    {8, kSrc, kDst, Px(0x40, 156, 234, 78), "Scale Mult"},
    {9, kSrc, kDst, Px(0x40, 167, 128, 246), "Scl. Screen"},
    {9, Px(0, 128, 0, 0), Px(0, 128, 0, 0), Px(0, 129, 0, 0), "Scl. Screen 128/128 = 129"},
    {10, kSrc, kDst, Px(0x40, 255, 100, 255), "DifferenceX2"},
    {11, kSrc, kDst, Px(0x40, 255, 200, 255), "DifferenceX4"},
    {12, kSrc, kDst, Px(0x40, 250, 250, 255), "Add"},
    {13, kSrc, kDst, Px(0x40, 106, 50, 230), "Subtract"},
    {13, Px(0, 20, 0, 0), Px(0, 10, 0, 0), Px(0, 246, 0, 0), "Subtract wraps"},
    {14, kSrc, kDst, Px(0x40, 167, 117, 39), "HardLight"},
    {14, Px(0, 127, 128, 0), Px(0, 255, 0, 0), Px(0, 253, 2, 0), "HardLight either side of 128"},
    {15, kSrc, kDst, Px(0x40, 173, 110, 37), "SoftLight (arithmetic shift)"},
    {16, kSrc, kDst, Px(0x40, 102, 115, 241), "MultiplyScreenBlend"},
    {16, Px(0, 77, 200, 30), Px(0, 128, 0, 255), Px(0, 77, 0, 255), "MultiplyScreenBlend d = 128, 0, 255"},
    {17, kSrc, kDst, Px(0x80, 20, 110, 200), "DestinationHue"},
    {17, Px(0x33, 0, 0, 255), Px(0x44, 90, 90, 90), Px(0x33, 255, 0, 0), "DestinationHue of grey is red"},
    {17, Px(0x33, 100, 100, 100), kDst, Px(0x33, 100, 100, 100), "DestinationHue of grey src stays grey"},
    {18, kSrc, kDst, Px(0x80, 214, 98, 5), "DestinationSaturation"},
    {19, kSrc, kDst, Px(0x40, 5, 110, 214), "SourceLightness"},
    {20, kSrc, kDst, Px(0x80, 235, 140, 64), "DestinationLightness"},
    {21, kSrc, kDst, kDst, "LowerAlpha does nothing here"},
    {22, kSrc, kDst, kDst, "RaiseAlpha does nothing here"},
    {23, kSrc, kDst, Px(0x40, 200, 150, 20), "ChannelNearerGrey"},
    {24, kSrc, kDst, kSrc, "PixelFartherGrey"},
    {25, kSrc, kDst, Px(0x40, 150, 0, 0), "ReverseSubtract"},
    {25, Px(0, 20, 0, 0), Px(0, 10, 0, 0), Px(0, 10, 0, 0), "ReverseSubtract 20 - 10"},
    {26, kSrc, kDst, Px(0x40, 0, 50, 230), "ClampedSubtract"},
    {26, Px(0, 20, 0, 0), Px(0, 10, 0, 0), Px(0, 0, 0, 0), "ClampedSubtract clamps"},
    {27, kSrc, kDst, Px(0x40, 50, 100, 250), "ChannelFartherGrey"},
    {28, kSrc, kDst, kDst, "PixelNearerGrey"},
    {29, kSrc, kDst, kDst, "past the last mode"},
    {255, kSrc, kDst, kDst, "byte 255"},
    {0x103, kSrc, kDst, Px(0x40, 39, 58, 19), "only the low byte counts"},
};

}  // namespace

TEST(BlendRows, EveryModeGivesItsFormula)
{
    for (const ModeCase& c : kModeCases) {
        uint32_t dst = c.dst;
        BlendRows(&c.src, &dst, 1, c.mode);
        EXPECT_EQ(c.expected, dst) << "mode " << c.mode << ": " << c.what;
    }
}

TEST(BlendRows, RowOfMixedPixelsAndEmptyCounts)
{
    // Each pixel of the row is treated on its own.
    const uint32_t src[3] = {kSrc, Px(0, 255, 255, 255), Px(0, 0, 0, 0)};
    uint32_t dst[3] = {kDst, Px(1, 255, 255, 255), Px(2, 9, 9, 9)};
    BlendRows(src, dst, 3, 3);
    EXPECT_EQ(Px(0x40, 39, 58, 19), dst[0]);
    EXPECT_EQ(Px(1, 254, 254, 254), dst[1]);
    EXPECT_EQ(Px(2, 0, 0, 0), dst[2]);

    uint32_t untouched = kDst;
    BlendRows(&kSrc, &untouched, 0, 3);
    BlendRows(&kSrc, &untouched, -5, 3);
    EXPECT_EQ(kDst, untouched);
}

TEST(BlendRowsMasked, SkipsUnselectedPixelsAndUnknownModes)
{
    const uint32_t src[2] = {kSrc, kSrc};
    // Any non-zero byte selects a pixel, hence 7 and not just 1.
    const uint8_t mask[2] = {0, 7};
    for (int32_t mode = 0; mode <= 30; ++mode) {
        uint32_t dst[2] = {kDst, kDst};
        BlendRowsMasked(src, dst, 2, mode, mask);
        EXPECT_EQ(kDst, dst[0]) << mode;
        uint32_t expected = kDst;
        // The modes the masked core acts on. 25 and 26 are absent although BlendRows applies them,
        // so for those, and for numbers without a formula such as 0 or 30, a selected pixel must
        // stay as it was.
        const bool known = (mode >= 1 && mode <= 20) || mode == 23 || mode == 24 || mode == 27 || mode == 28;
        if (known)
            BlendRows(&kSrc, &expected, 1, mode);
        EXPECT_EQ(expected, dst[1]) << mode;
    }
}

TEST(BlendRowsWeighted, FadesTheResultTowardTheSource)
{
    // Multiply gives (39, 58, 19); weight 100 fades towards src with a flooring shift:
    // 200 + ((39 - 200) * 100 >> 8) = 200 - 63.
    int32_t w = 100;
    uint32_t dst = kDst;
    BlendRowsWeighted(&kSrc, &dst, 1, &w, 3);
    // The floor matters for small negative steps: blue is 20 + ((19 - 20) * 100 >> 8) = 20 - 1 =
    // 19, where rounding towards zero would leave 20.
    EXPECT_EQ(Px(0x40, 137, 83, 19), dst);

    // Modes it does not handle fade dst itself.
    for (int32_t mode : {0, 21, 22, 25, 26, 29}) {
        dst = kDst;
        BlendRowsWeighted(&kSrc, &dst, 1, &w, mode);
        EXPECT_EQ(Px(0x40, 141, 119, 109), dst) << mode;
    }
}

TEST(BlendRowsWeighted, WeightZeroGivesSourceColourAndFullWeightTheMode)
{
    for (int32_t mode = 0; mode <= 30; ++mode) {
        int32_t w = 0;
        uint32_t dst = kDst;
        BlendRowsWeighted(&kSrc, &dst, 1, &w, mode);
        // Alpha is masked off because weight 0 brings back the colour of src but not its alpha:
        // with Multiply the pixel keeps 0x40.
        EXPECT_EQ(kSrc & 0x00FFFFFFu, dst & 0x00FFFFFFu) << mode;

        w = 256;
        dst = kDst;
        uint32_t expected = kDst;
        const bool known = (mode >= 1 && mode <= 20) || mode == 23 || mode == 24 || mode == 27 || mode == 28;
        if (known)
            BlendRows(&kSrc, &expected, 1, mode);
        BlendRowsWeighted(&kSrc, &dst, 1, &w, mode);
        EXPECT_EQ(expected, dst) << mode;
    }
}

TEST(BlendRowsWeightedMasked, OnlySelectedPixelsAdvanceTogether)
{
    const uint32_t src[3] = {kSrc, kSrc, kSrc};
    uint32_t dst[3] = {kDst, kDst, kDst};
    const int32_t w[3] = {0, 0, 100};
    // A weight belongs to a position, not to the count of selected pixels. If the skipped middle
    // pixel did not use up its weight, the last one would get w[1] = 0 and become the source
    // colour instead of (137, 83, 19).
    const uint8_t mask[3] = {1, 0, 1};
    BlendRowsWeightedMasked(src, dst, 3, w, 3, mask);
    EXPECT_EQ(Px(0x40, 200, 100, 20), dst[0]);
    EXPECT_EQ(kDst, dst[1]);
    EXPECT_EQ(Px(0x40, 137, 83, 19), dst[2]);

    uint32_t plain[3] = {kDst, kDst, kDst};
    BlendRowsWeightedMasked(src, plain, 3, w, 0, mask);
    EXPECT_EQ(Px(0x40, 200, 100, 20), plain[0]);
    EXPECT_EQ(kDst, plain[1]);
    EXPECT_EQ(Px(0x40, 141, 119, 109), plain[2]);
}

TEST(BlendRowsOpacity, FadesByOneOpacity)
{
    uint32_t dst = kDst;
    BlendRowsOpacity(&kSrc, &dst, 1, 100, 3);
    EXPECT_EQ(Px(0x40, 137, 83, 19), dst);

    dst = kDst;
    BlendRowsOpacity(&kSrc, &dst, 1, 100, 0);
    EXPECT_EQ(Px(0x40, 141, 119, 109), dst);

    // Full opacity is the plain mode.
    dst = kDst;
    BlendRowsOpacity(&kSrc, &dst, 1, 256, 14);
    EXPECT_EQ(Px(0x40, 167, 117, 39), dst);
}

// Mode 26 parts from the weighted variant here: at full opacity it really subtracts, giving (0,
// 50, 230), where BlendRowsWeighted with weight 256 leaves dst unchanged.
TEST(BlendRowsOpacity, ClampedSubtractAtFullOpacityMatchesBlendRows)
{
    uint32_t viaOpacity = kDst, viaRows = kDst;
    BlendRowsOpacity(&kSrc, &viaOpacity, 1, 256, 26);
    BlendRows(&kSrc, &viaRows, 1, 26);
    EXPECT_EQ(viaRows, viaOpacity);
}

// Mode 25 is a case of its own: opacity sets a gain k = 3 * opacity, and each channel becomes (256
// + k) * s - k * d, clamped and shifted down by 8. This pushes src away from dst.
TEST(BlendRowsOpacity, ReverseSubtractIsTheSharpeningStep)
{
    // Opacity 0: the source in all four channels.
    uint32_t dst = kDst;
    BlendRowsOpacity(&kSrc, &dst, 1, 0, 25);
    EXPECT_EQ(kSrc, dst);

    // k = 192: v = 448 s - 192 d per channel, alpha included; clamped at 65280 and 0.
    dst = kDst;
    BlendRowsOpacity(&kSrc, &dst, 1, 64, 25);
    // Alpha is 448 * 128 - 192 * 64 = 45056 >> 8 = 176. Red passes 65280 and becomes 255, green is
    // 16000 >> 8 = 62, and blue goes negative and becomes 0.
    EXPECT_EQ(Px(176, 255, 62, 0), dst);

    // Still the sharpening step at full opacity (k = 768).
    dst = Px(100, 100, 100, 100);
    const uint32_t src = Px(101, 100, 99, 100);
    BlendRowsOpacity(&src, &dst, 1, 256, 25);
    // 1024 * 101 - 768 * 100 = 26624 >> 8 = 104; 1024 * 99 - 76800 = 24576 >> 8 = 96.
    EXPECT_EQ(Px(104, 100, 96, 100), dst);
}

// A mask changes what the subtracting modes do: below full opacity 25 and 26 only fade dst as mode
// 0 does, and at 256 mode 25 leaves dst alone, whereas BlendRowsOpacity sharpens with it.
TEST(BlendRowsOpacityMasked, FullOpacityDelegatesAndSubtractsFadeLikeNormal)
{
    const uint8_t on = 1, off = 0;
    uint32_t dst = kDst;
    BlendRowsOpacityMasked(&kSrc, &dst, 1, 256, 25, &on);
    EXPECT_EQ(kDst, dst);   // the masked core does not know 25

    for (int32_t mode : {0, 25, 26}) {
        dst = kDst;
        BlendRowsOpacityMasked(&kSrc, &dst, 1, 100, mode, &on);
        EXPECT_EQ(Px(0x40, 141, 119, 109), dst) << mode;
    }

    dst = kDst;
    BlendRowsOpacityMasked(&kSrc, &dst, 1, 100, 3, &on);
    EXPECT_EQ(Px(0x40, 137, 83, 19), dst);
    dst = kDst;
    BlendRowsOpacityMasked(&kSrc, &dst, 1, 100, 3, &off);
    EXPECT_EQ(kDst, dst);
}

// The row being edited is the source operand and the fixed colour the destination; the result of
// the mode is then mixed into the row by weight.
TEST(BlendColorRow, ClampsWeightsAndPlaysTheColourAsDestination)
{
    const uint32_t colour = Px(0x11, 10, 20, 30);
    uint32_t row[4] = {Px(0xC0, 200, 100, 50), Px(0xC0, 200, 100, 50), Px(0xC0, 200, 100, 50), Px(0xC0, 200, 100, 50)};
    int32_t w[4] = {300, 0, 128, 256};

    // "Subtract": colour - row pixel, wrapping; the row keeps its alpha.
    BlendColorRow(row, colour, 2, w, 13);
    // Red is 10 - 200 = -190, which wraps to 66. The weight 300 is cut to 256 and stored back, so
    // a caller's array can change.
    EXPECT_EQ(Px(0xC0, 66, 176, 236), row[0]);
    EXPECT_EQ(256, w[0]);
    EXPECT_EQ(Px(0xC0, 200, 100, 50), row[1]);
    EXPECT_EQ(0, w[1]);

    // "Normal", and modes above 22 act as it: old + ((colour - old) * w >> 8).
    BlendColorRow(row + 2, colour, 1, w + 2, 0);
    EXPECT_EQ(Px(0xC0, 105, 60, 40), row[2]);
    uint32_t other = Px(0xC0, 200, 100, 50);
    int32_t w128 = 128;
    BlendColorRow(&other, colour, 1, &w128, 25);
    EXPECT_EQ(Px(0xC0, 105, 60, 40), other);

    BlendColorRow(row + 3, colour, 1, w + 3, 0);
    EXPECT_EQ(Px(0xC0, 10, 20, 30), row[3]);
}

// Here the weight is an amount of alpha: 21 subtracts it and 22 adds it, held within 0 to 255, so
// 40 - 100 gives 0 and 200 + 100 gives 255. The colour channels stay as they were.
TEST(BlendColorRow, AlphaModesUseTheRawWeight)
{
    uint32_t row[3] = {Px(40, 1, 2, 3), Px(200, 1, 2, 3), Px(255, 1, 2, 3)};
    int32_t w[3] = {100, 100, 300};
    BlendColorRow(row, Px(0, 9, 9, 9), 1, w, 21);
    EXPECT_EQ(Px(0, 1, 2, 3), row[0]);
    BlendColorRow(row + 1, Px(0, 9, 9, 9), 1, w + 1, 22);
    EXPECT_EQ(Px(255, 1, 2, 3), row[1]);
    BlendColorRow(row + 2, Px(0, 9, 9, 9), 1, w + 2, 21);
    EXPECT_EQ(Px(0, 1, 2, 3), row[2]);
    // A weight cut to 256 would also take alpha 255 down to 0, so this check is what shows that
    // 300 was left in the array.
    EXPECT_EQ(300, w[2]);   // not clamped, not written back
}

// The mix starts from the row scaled by the opacity, but the mode formula reads the unscaled row:
// at weight 256 Subtract gives the same (66, 176, 236) as BlendColorRow, and at weight 0 only the
// halved row remains.
TEST(BlendColorRowWeighted, OpacityScalesTheRowWhereTheColourIsNotFull)
{
    const uint32_t colour = Px(0x11, 10, 20, 30);
    uint32_t row[4] = {Px(0xC0, 200, 100, 50), Px(0xC0, 200, 100, 50), Px(0xC0, 200, 100, 50), Px(0xC0, 200, 100, 50)};
    int32_t w[4] = {0, 256, 128, 999};
    BlendColorRowWeighted(row, colour, 2, w, 13, 128);
    EXPECT_EQ(Px(0xC0, 100, 50, 25), row[0]);
    EXPECT_EQ(Px(0xC0, 66, 176, 236), row[1]);

    // o = (100, 50, 25); o + ((colour - o) * 128 >> 8).
    BlendColorRowWeighted(row + 2, colour, 1, w + 2, 0, 128);
    EXPECT_EQ(Px(0xC0, 55, 35, 27), row[2]);

    BlendColorRowWeighted(row + 3, colour, 1, w + 3, 30, 128);
    EXPECT_EQ(Px(0xC0, 10, 20, 30), row[3]);
    EXPECT_EQ(256, w[3]);

    // Full opacity is BlendColorRow; the alpha modes ignore the opacity.
    uint32_t a = Px(0xC0, 200, 100, 50), b = a;
    int32_t wa = 77, wb = 77;
    BlendColorRowWeighted(&a, colour, 1, &wa, 4, 256);
    BlendColorRow(&b, colour, 1, &wb, 4);
    EXPECT_EQ(b, a);
    uint32_t alpha = Px(40, 200, 100, 50);
    int32_t wz = 0;
    BlendColorRowWeighted(&alpha, colour, 1, &wz, 22, 10);
    EXPECT_EQ(Px(40, 200, 100, 50), alpha);
}

TEST(ScaleRowRGB, ScalesColourAndKeepsAlpha)
{
    uint32_t row[1] = {Px(0x7F, 200, 101, 3)};
    ScaleRowRGB(row, 1, 256);
    EXPECT_EQ(Px(0x7F, 200, 101, 3), row[0]);
    // The fraction is dropped: 101 * 128 >> 8 = 50 and 3 * 128 >> 8 = 1. The calls build on one
    // row, which works because 256 left it unchanged.
    ScaleRowRGB(row, 1, 128);
    EXPECT_EQ(Px(0x7F, 100, 50, 1), row[0]);
    ScaleRowRGB(row, 1, 0);
    EXPECT_EQ(Px(0x7F, 0, 0, 0), row[0]);
}

TEST(ClampBlendMode, PassesOnlyModesUpTo22)
{
    // The number is cut to its low byte before the range test: 0x115 becomes 0x15 = 21 and passes,
    // while -1 becomes 255 and falls to 0.
    const int32_t cases[][2] = {{0, 0}, {20, 20}, {21, 21}, {22, 22}, {23, 0}, {28, 0}, {0x115, 21}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], ClampBlendMode(c[0])) << c[0];
}

TEST(PixelOps, FadeAndDifference)
{
    uint32_t d = kDst;
    FadePixel(&d, &kSrc, 256);
    EXPECT_EQ(kDst, d);
    FadePixel(&d, &kSrc, 100);
    EXPECT_EQ(Px(0x40, 141, 119, 109), d);

    uint32_t a = kSrc;
    DifferencePixel(&a, &kDst);
    EXPECT_EQ(Px(0x80, 150, 50, 230), a);
}

TEST(PixelOps, HueAndSaturation)
{
    EXPECT_EQ(330, PixelHue(Px(0, 200, 0, 100)));   // -30 degrees
    EXPECT_EQ(0, PixelHue(Px(0, 240, 0, 2)));       // -0.5 degrees truncates to 0
    EXPECT_EQ(210, PixelHue(kDst));
    EXPECT_EQ(0, PixelHue(Px(0, 90, 90, 90)));
    EXPECT_FLOAT_EQ(180.0f / 220.0f, PixelSaturation(kSrc));
    EXPECT_FLOAT_EQ(200.0f / 210.0f, PixelSaturation(kDst));   // lighter than half: D / (510 - max - min)
    EXPECT_EQ(0.0f, PixelSaturation(Px(0, 7, 7, 7)));

    HSLColor c;
    // Red is largest, so hue is 60 * (0 - 100) / 200 = -30; PixelHue reports the same colour as
    // 330. Lightness is (200 + 0) / 2, on a 0 to 255 scale.
    RGBToHSL(Px(0x5A, 200, 0, 100), &c);
    EXPECT_FLOAT_EQ(-30.0f, c.hue);   // not wrapped
    EXPECT_FLOAT_EQ(1.0f, c.saturation);
    EXPECT_FLOAT_EQ(100.0f, c.lightness);
    EXPECT_EQ(0x5A, c.alpha);
}

TEST(PixelOps, HSLRoundTripsPrimaryColours)
{
    for (uint32_t p : {Px(1, 255, 0, 0), Px(2, 0, 255, 0), Px(3, 0, 0, 255), Px(4, 255, 255, 0), Px(5, 0, 128, 128),
                       Px(6, 77, 77, 77)}) {
        HSLColor c;
        RGBToHSL(p, &c);
        uint32_t back = 0;
        HSLToRGB(&c, &back);
        EXPECT_EQ(p, back) << std::hex << p;
    }
    // Alpha is the low byte of the record's alpha.
    HSLColor grey = {0.0f, 0.0f, 12.9f, 0x1FF};
    uint32_t out;
    // With saturation 0 all three channels take the lightness, and 12.9 is cut to 12, not rounded
    // to 13.
    HSLToRGB(&grey, &out);
    EXPECT_EQ(Px(0xFF, 12, 12, 12), out);
}
