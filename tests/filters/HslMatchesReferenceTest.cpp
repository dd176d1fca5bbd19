// The HSL round trips of Hue/Sat/Lightness and of Invert against the slow one-pixel copy kept in
// ReferenceHslConversions: every colour, random rows of every length's tail, shifts the lanes take
// and shifts that go the one-pixel way, on each lane width the processor has.
#include "filters/color/HSLRender.h"
#include "filters/color/HslAdjustLanes.h"
#include "filters/color/InvertFilter.h"
#include "imaging/ReferenceRandom.h"
#include "tests/filters/ReferenceHslConversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

uint32_t RandomPixel(ReferenceRandom& r)
{
    return uint32_t(r.Next()) << 17 ^ uint32_t(r.Next()) << 2 ^ uint32_t(r.Next());
}

// The lane widths to hold to the reference: SSE2 everywhere, AVX2 where it is there.
std::vector<int32_t> Widths()
{
    std::vector<int32_t> widths{2};
    SetHslAdjustLaneLimit(4);
    if (HslAdjustLanesInUse() == 4)
        widths.push_back(4);
    return widths;
}

struct LaneLimitReset {
    ~LaneLimitReset() { SetHslAdjustLaneLimit(4); }
};

struct Shift {
    float hue, saturation, lightness;
};

// Within the lanes' range, at its ends, and beyond it or not numbers (the one-pixel way).
const Shift kShifts[] = {
    {0.0f, 0.0f, 0.0f},        {40.0f, 0.2f, 25.5f},      {-170.0f, -0.37f, -51.0f}, {290.0f, 1.0f, 255.0f},
    {-90.5f, -1.0f, -255.0f},  {179.9f, 0.55f, 100.3f},   {300.0f, 0.1f, 2.55f},     {-400.0f, 0.3f, -12.0f},
    {1e30f, 0.0f, 0.0f},       {INFINITY, 0.2f, 0.0f},    {10.0f, NAN, 5.0f},        {10.0f, 0.5f, NAN},
    {NAN, 0.0f, 0.0f},         {20.0f, INFINITY, -INFINITY},
};

}  // namespace

TEST(HslMatchesReference, EveryColourGivesTheReferenceBytes)
{
    LaneLimitReset reset;
    std::vector<uint32_t> in(1u << 16), out(1u << 16);
    for (int32_t width : Widths()) {
        SetHslAdjustLaneLimit(width);
        struct Kind {
            HslAdjustment kind;
            uint8_t invertMode;  // 0 for the shift
        };
        const HslAdjustShifts shifts{40.0f, -0.25f, 30.6f};
        for (const Kind k : {Kind{HslAdjustment::kShift, 0}, Kind{HslAdjustment::kInvertHue, 10},
                             Kind{HslAdjustment::kInvertSaturation, 11}, Kind{HslAdjustment::kInvertLightness, 12}}) {
            for (uint32_t red = 0; red < 256; ++red) {
                for (uint32_t i = 0; i < in.size(); ++i)
                    in[i] = (i * 0x01000000u * 37u) ^ red << 16 ^ i;  // alpha varies along with green and blue
                HslAdjustRow(k.kind, shifts, in.data(), out.data(), int32_t(in.size()));
                for (uint32_t i = 0; i < in.size(); ++i) {
                    const uint32_t expected = k.invertMode == 0
                                                  ? reference::HslShiftPixel(in[i], shifts.hue, shifts.saturation,
                                                                             shifts.lightness)
                                                  : reference::HslInvertPixel(in[i], k.invertMode);
                    ASSERT_EQ(out[i], expected) << std::hex << "pixel " << in[i] << " kind " << int(k.kind)
                                                << std::dec << " lanes " << width;
                }
            }
        }
    }
}

TEST(HslMatchesReference, RowsOfEveryTailAndShiftGiveTheReferenceBytes)
{
    LaneLimitReset reset;
    ReferenceRandom r(4321);
    for (int32_t width : Widths()) {
        SetHslAdjustLaneLimit(width);
        for (const Shift& shift : kShifts) {
            for (int32_t count = 1; count <= 13; ++count) {
                HSLRowAdjuster adjuster(count, shift.hue, shift.saturation, shift.lightness);
                ASSERT_TRUE(adjuster.ok);
                std::vector<uint32_t> row(size_t(count) + 1);
                for (uint32_t& p : row)
                    p = RandomPixel(r);
                const uint32_t beyond = row[size_t(count)];
                std::vector<uint32_t> expected(row.begin(), row.end() - 1);
                for (uint32_t& p : expected)
                    p = reference::HslShiftPixel(p, shift.hue, shift.saturation, shift.lightness);
                adjuster.AdjustRow(row.data(), row.data());  // in place, as the render does
                for (int32_t x = 0; x < count; ++x)
                    ASSERT_EQ(row[size_t(x)], expected[size_t(x)])
                        << "hue " << shift.hue << " saturation " << shift.saturation << " lightness "
                        << shift.lightness << " x " << x << " of " << count << " lanes " << width;
                EXPECT_EQ(row[size_t(count)], beyond) << "the pixel after the row is left";
            }
        }
        for (uint8_t mode : {10, 11, 12}) {
            for (int32_t count = 1; count <= 13; ++count) {
                RowInverter inverter(count, mode);
                ASSERT_TRUE(inverter.ready);
                std::vector<uint32_t> row(static_cast<size_t>(count));
                std::vector<uint32_t> out(static_cast<size_t>(count) + 1, 0x12345678u);
                for (uint32_t& p : row)
                    p = RandomPixel(r);
                inverter.InvertRow(row.data(), out.data());
                for (int32_t x = 0; x < count; ++x)
                    ASSERT_EQ(out[size_t(x)], reference::HslInvertPixel(row[size_t(x)], mode))
                        << "mode " << int(mode) << " x " << x << " of " << count << " lanes " << width;
                EXPECT_EQ(out[size_t(count)], 0x12345678u) << "the pixel after the row is left";
            }
        }
    }
}
