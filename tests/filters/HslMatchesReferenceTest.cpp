// The HSL round trips of Hue/Sat/Lightness and of Invert against the slow one-pixel copy kept in
// ReferenceHslConversions: every colour, a cube of colours under shifts at the ends of what the
// lanes take and at random, random rows of every length's tail, and shifts that go the one-pixel
// way, on each lane width the processor has.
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
                const HslAdjustTable table(k.kind, shifts);
                ASSERT_TRUE(table.Ready());
                table.Row(in.data(), out.data(), int32_t(in.size()));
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

// Levels every seventh step and at the ends and the middle of the range.
std::vector<uint32_t> CubeLevels()
{
    std::vector<uint32_t> levels;
    for (uint32_t v = 0; v < 256; ++v)
        if (v % 7 == 0 || v <= 2 || (v >= 126 && v <= 129) || v >= 253)
            levels.push_back(v);
    return levels;
}

TEST(HslMatchesReference, ShiftsAtTheLanesEndsGiveTheReferenceBytesOverACube)
{
    LaneLimitReset reset;
    const std::vector<uint32_t> levels = CubeLevels();
    std::vector<uint32_t> in;
    for (uint32_t r : levels)
        for (uint32_t g : levels)
            for (uint32_t b : levels)
                in.push_back(uint32_t(in.size() * 97u) << 24 | r << 16 | g << 8 | b);
    std::vector<uint32_t> out(in.size());
    // The hue range's ends, a hair inside them, zeros of both signs, tiny shifts that leave a
    // saturation just above 0, and saturations and lightnesses driven past their ends.
    std::vector<Shift> shifts = {
        {-170.0f, 0.0f, 0.0f},       {290.0f, 0.0f, 0.0f},          {-169.99998f, 0.3f, 10.0f},
        {289.99997f, -0.3f, -10.0f}, {-0.0f, -0.0f, -0.0f},         {1e-7f, 1e-9f, 1e-6f},
        {-1e-7f, -0.0019f, 0.7f},    {60.0f, -0.0039215689f, 0.5f}, {120.0f, 0.99f, -127.5f},
        {-120.0f, -0.999f, 127.5f},  {180.0f, 2.0f, 300.0f},        {-60.0f, -2.0f, -300.0f},
        {33.3f, 0.0001f, -0.001f},   {239.99998f, 0.5f, 0.0f},
        // Where a channel's hues start to need a turn added or taken.
        {59.999996f, 0.1f, 1.0f},    {60.000004f, -0.1f, -1.0f},    {-59.999996f, 0.2f, 3.0f},
        {-60.000004f, 0.0f, 0.0f},   {179.99998f, 0.0f, 0.0f},      {180.00002f, 0.25f, -7.0f},
    };
    ReferenceRandom r(77);
    auto draw = [&r](int32_t n) { return float((r.Next() * 32768 + r.Next()) % n); };
    for (int i = 0; i < 12; ++i)
        shifts.push_back(Shift{draw(46001) * 0.01f - 170.0f, draw(2401) * 0.001f - 1.2f, draw(6001) * 0.1f - 300.0f});
    for (int32_t width : Widths()) {
        SetHslAdjustLaneLimit(width);
        for (const Shift& shift : shifts) {
            const HslAdjustShifts s{shift.hue, shift.saturation, shift.lightness};
            ASSERT_TRUE(HslAdjustLanesFit(HslAdjustment::kShift, s));
            const HslAdjustTable table(HslAdjustment::kShift, s);
            ASSERT_TRUE(table.Ready());
            table.Row(in.data(), out.data(), int32_t(in.size()));
            for (size_t i = 0; i < in.size(); ++i)
                ASSERT_EQ(out[i], reference::HslShiftPixel(in[i], s.hue, s.saturation, s.lightness))
                    << std::hex << "pixel " << in[i] << std::dec << " hue " << s.hue << " saturation "
                    << s.saturation << " lightness " << s.lightness << " lanes " << width;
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
