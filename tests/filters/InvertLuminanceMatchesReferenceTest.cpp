// Invert's luminance mode in vector lanes against the one-pixel code as it stood: every colour,
// and rows of every tail length.
#include "filters/color/InvertFilter.h"
#include "imaging/ReferenceRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Works out Invert's luminance mode independently, one pixel at a time, and requires RowInverter
// to give identical bytes. Full-width rows take it through all colours; short random rows then
// exercise the pixels left over after whole lanes. The comparison is exact, so the reference's
// constants, precision and truncation are all part of the expected result.
uint8_t ReferenceClampTruncated(double v)
{
    // Converting a double outside the int32 range is undefined, so such values go straight to 255
    // or 0. The rest lose their fraction before clamping: 102.75 becomes 102.
    const double t = v > -2147483648.0 && v < 2147483648.0 ? double(int32_t(v)) : (v > 0 ? 255.0 : 0.0);
    return uint8_t(t <= 0.0 ? 0 : (t >= 255.0 ? 255 : int32_t(t)));
}

// Luminance through YIQ, single-precision constants, double arithmetic, one pixel at a time.
uint32_t ReferenceInvertLuminance(uint32_t p)
{
    const double r = (p >> 16) & 255u, g = (p >> 8) & 255u, b = p & 255u;
    // The constants are rounded to float before widening; plain double literals differ slightly
    // and could tip a truncated result to the next byte.
    const double y = double(0.299f) * r + double(0.587f) * g + double(0.114f) * b;
    const double i = double(0.596f) * r - double(0.275f) * g - double(0.321f) * b;
    const double q = double(0.212f) * r - double(0.528f) * g + double(0.311f) * b;
    // Only luminance is inverted; i and q keep the colour. Pure red has y of about 76.2, inverted
    // to 178.8, and comes out as 255, 102, 101 after clamping.
    const double inverted = 255.0 - y;
    const double red = inverted + double(0.955f) * i + double(0.618f) * q;
    const double green = inverted - double(0.271f) * i - double(0.644f) * q;
    const double blue = inverted - double(1.11f) * i + double(1.70f) * q;
    return uint32_t(ReferenceClampTruncated(blue)) | uint32_t(ReferenceClampTruncated(green)) << 8 |
           uint32_t(ReferenceClampTruncated(red)) << 16 | (p & 0xFF000000u);
}

const uint8_t kInvertLuminanceMode = 9;

}  // namespace

TEST(InvertLuminanceMatchesReference, EveryColourAndEveryTailGiveTheReferenceBytes)
{
    // One row holds every green and blue pair, so 256 rows, one per red level, cover all colours.
    const int32_t width = 1 << 16;
    RowInverter inverter(width, kInvertLuminanceMode);
    ASSERT_TRUE(inverter.ready);
    std::vector<uint32_t> in(static_cast<size_t>(width)), out(static_cast<size_t>(width));
    for (uint32_t red = 0; red < 256; ++red) {
        for (uint32_t i = 0; i < in.size(); ++i)
            in[i] = (i * 0x01000000u * 37u) ^ red << 16 ^ i;  // alpha varies along with green and blue
        inverter.InvertRow(in.data(), out.data());
        for (uint32_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(out[i], ReferenceInvertLuminance(in[i])) << std::hex << "pixel " << in[i];
    }
    ReferenceRandom r(99);
    for (int32_t count = 1; count <= 9; ++count) {
        RowInverter small(count, kInvertLuminanceMode);
        ASSERT_TRUE(small.ready);
        // The extra last element keeps its marker value unless the inverter writes past count.
        std::vector<uint32_t> row(static_cast<size_t>(count)), result(static_cast<size_t>(count) + 1, 0x12345678u);
        for (uint32_t& p : row)
            p = uint32_t(r.Next()) << 17 ^ uint32_t(r.Next()) << 2 ^ uint32_t(r.Next());
        small.InvertRow(row.data(), result.data());
        for (int32_t x = 0; x < count; ++x)
            ASSERT_EQ(result[size_t(x)], ReferenceInvertLuminance(row[size_t(x)])) << "x " << x << " of " << count;
        EXPECT_EQ(result[size_t(count)], 0x12345678u) << "the pixel after the row is left";
    }
}
