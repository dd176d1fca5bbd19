/*
 * Checks the lighting of pixel rows against hand-worked numbers, a 64-bit recomputation and a
 * one-pixel copy over random cells. Each test calls Set first, which settles the mode and the
 * widened ambient; where pixels are compared, ApplyShadingToRow then takes a row, a parallel array
 * of light cells and a half-open column range. Shading happens in place, so a test that needs the
 * input again copies it beforehand. The random rows come from a fixed seed, so a failure repeats.
 */
#include "effects/lights/RowShading.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

const uint32_t kWhite = 0xFFFFFFFFu;
const uint32_t kRed = 0xFFFF0000u;

// v must stay within 0 to 255, or it spills into the channel above.
uint32_t Grey(uint32_t alpha, uint32_t v)
{
    return alpha << 24 | v << 16 | v << 8 | v;
}

// The white light's two formulas one pixel at a time, unsigned 32-bit arithmetic as they are
// written: the slow copy the lanes are held to.
uint32_t SlowWhite(uint32_t pixel, const LightCell& l, uint32_t a, bool highlight)
{
    uint32_t out = pixel & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t ch = (pixel >> shift) & 255u;
        // A negative sum wraps to a huge unsigned number and so saturates instead of going black:
        // ch 1, a 0 and diffuse -1 give 0xFFFFFFFF >> 8, far over 255, hence 255.
        const uint32_t v = (ch * (a + uint32_t(l.diffuse)) + (highlight ? uint32_t(l.specular) << 8 : 0u)) >> 8;
        out |= (v > 255u ? 255u : v) << shift;
    }
    return out;
}

}  // namespace

TEST(RowShading, ModeFollowsSpecularDiffuseColourAndAmbient)
{
    // Subtraction forces mode 6 even without diffuse. With diffuse alone, a white light gives 1,
    // and a coloured one gives 3, or 2 once the ambient is 0.
    const struct {
        bool diffuse, specular;
        uint32_t colour;
        bool subtract;
        int32_t ambient;
        uint8_t mode;
    } cases[] = {
        {false, true, kWhite, false, 256, 5},  // specular 40, white light
        {false, true, kRed, false, 256, 4},    // a red light instead
        {false, true, kWhite, true, 256, 6},   // specular mode 1 subtracts
        {true, true, kRed, false, 256, 6},
        {true, true, kWhite, false, 256, 5},
        {false, false, kRed, false, 256, 0},
        {true, false, kWhite, false, 256, 1},
        {true, false, kRed, false, 256, 3},
        {true, false, kRed, false, 0, 2},
    };
    for (const auto& c : cases) {
        RowShading shading;
        shading.Set(c.ambient, c.diffuse, c.specular, c.colour, c.subtract);
        EXPECT_EQ(shading.mode, c.mode) << c.diffuse << c.specular << " " << std::hex << c.colour;
        // The widened ambient has the scale of a colour times a diffuse term: 256 becomes 65536,
        // so one >> 16 serves both.
        EXPECT_EQ(shading.ambientWide, c.ambient << 8);
    }
}

TEST(RowShading, EachFormulaLightsTheColourChannelsAndKeepsAlpha)
{
    // Worked by hand; a grey pixel, so every channel gives the same number.
    const uint32_t half = 0xFF808080u;  // a coloured light of 128 in each channel
    // The saturating row runs 250 x 300 = 75000, >> 8 = 292, cut to 255.
    const struct {
        bool diffuse, specular;
        uint32_t colour;
        bool subtract;
        int32_t ambient;
        uint32_t channel;
        int32_t d, s;
        uint32_t expected;
    } cases[] = {
        {false, false, kWhite, false, 256, 77, 0, 0, 77},  // mode 0: full ambient leaves it
        {false, false, kWhite, false, 0, 77, 0, 0, 0},     // no ambient: black
        {true, false, kWhite, false, 200, 200, 100, 0, 234},  // mode 1: (200 x 300) >> 8
        {true, false, kWhite, false, 200, 250, 100, 0, 255},  // ... saturates
        {true, false, half, false, 0, 200, 256, 0, 100},      // mode 2: (128 x 200 x 256) >> 16
        {true, false, half, false, 128, 100, 128, 0, 75},     // mode 3: ((128 x 128 + 32768) x 100) >> 16
        {false, true, half, false, 256, 100, 0, 50, 125},     // mode 4: (128 x 12800 + 100 x 65536) >> 16
        {false, true, kWhite, false, 256, 100, 0, 50, 150},   // mode 5: grey 100 plus the highlight
        {true, true, half, false, 0, 100, 256, 50, 75},       // mode 6: (3276800 + 1638400) >> 16
        {false, true, half, true, 0, 10, 0, 100, 50},         // mode 6 subtracting: |0 - 3276800| >> 16
    };
    for (const auto& c : cases) {
        RowShading shading;
        shading.Set(c.ambient, c.diffuse, c.specular, c.colour, c.subtract);
        // Only the middle pixel lies in the range 1 to 2; its neighbours catch a write on either
        // side. Alpha 0x7F shows that alpha is neither lit nor reset.
        uint32_t row[3] = {Grey(0x7F, c.channel), Grey(0x7F, c.channel), 0x12345678u};
        const LightCell cells[3] = {{c.d, c.s}, {c.d, c.s}, {999, 999}};
        shading.ApplyShadingToRow(row, cells, 1, 2);
        EXPECT_EQ(row[0], Grey(0x7F, c.channel)) << "before start";
        EXPECT_EQ(row[1], Grey(0x7F, c.expected)) << "mode " << int(shading.mode) << " channel " << c.channel;
        EXPECT_EQ(row[2], 0x12345678u) << "at end";
    }
}

TEST(RowShading, SubtractedHighlightIsNeverNegative)
{
    RowShading shading;
    shading.Set(0, true, true, 0xFF40C0FFu, true);
    // The formula below holds for this mode alone, so another mode stops the test here.
    ASSERT_EQ(shading.mode, RowShading::kColouredBoth);
    std::vector<uint32_t> row;
    std::vector<LightCell> cells;
    // 18 greys by 5 highlights make 90 pixels. Diffuse stays at a third of the grey, so strong
    // highlights outweigh it and the difference turns negative.
    for (uint32_t v = 0; v < 256; v += 15)
        for (int32_t s = 0; s <= 256; s += 64) {
            row.push_back(Grey(255, v));
            cells.push_back(LightCell{int32_t(v) / 3, s});
        }
    const std::vector<uint32_t> before = row;
    shading.ApplyShadingToRow(row.data(), cells.data(), 0, int32_t(row.size()));
    for (size_t i = 0; i < row.size(); ++i) {
        const uint32_t ch = before[i] & 255u;
        const int64_t d = cells[i].diffuse, s = cells[i].specular;
        for (int k = 0; k < 3; ++k) {
            const int64_t c = (0xFF40C0FFu >> (8 * k)) & 255;
            // |(c d) ch - c s 256| >> 16, worked in 64 bits.
            int64_t v = c * d * ch - c * s * 256;
            // The sign goes before the shift, since shifting -1 first would leave 1 instead of 0.
            // Light channel 64, grey 255, diffuse 85 and specular 256 give 1387200 - 4194304 =
            // -2807104, which comes out as 42.
            v = (v < 0 ? -v : v) >> 16;
            EXPECT_EQ((row[i] >> (8 * k)) & 255u, uint32_t(v > 255 ? 255 : v)) << i << " channel " << k;
        }
    }
}

TEST(RowShading, WhiteLightRowsMatchTheOnePixelFormulaOverRandomCells)
{
    std::mt19937 rng(811);
    // Includes ambients at and past both ends of the signed 16-bit range.
    const int32_t ambients[] = {256, 0, 100, 300, 32767, 32768, -20, -32768, 40000};
    for (int round = 0; round < 3000; ++round) {
        const bool highlight = round % 2 == 0;
        const int32_t ambient = ambients[rng() % (sizeof ambients / sizeof ambients[0])];
        RowShading shading;
        shading.Set(ambient, true, highlight, kWhite, false);
        ASSERT_EQ(shading.mode, highlight ? RowShading::kWhiteHighlight : RowShading::kWhiteDiffuse);
        const int32_t width = int32_t(rng() % 40) + 1;
        // One pixel more than the width, so that the final loop also sees a write just past the
        // row.
        std::vector<uint32_t> row(size_t(width) + 1);
        std::vector<LightCell> cells(size_t(width) + 1);
        // Mostly the usual terms; now and then one far out, negative, or at the edge of the lanes'
        // range, so that a group mixes lanes and the one-pixel formula.
        auto term = [&]() -> int32_t {
            switch (rng() % 8) {
            case 0: return int32_t(rng());
            // Diffuse plus ambient lands on 32767, 32768 or 32769, either side of the 16-bit
            // limit.
            case 1: return 32767 - ambient + int32_t(rng() % 3);
            case 2: return -int32_t(rng() % 300);
            case 3: return 32767 - int32_t(rng() % 2);
            default: return int32_t(rng() % 400);
            }
        };
        for (int32_t i = 0; i <= width; ++i) {
            row[size_t(i)] = uint32_t(rng());
            // Every fifth round keeps to small positive terms, so whole groups without an outlier
            // are covered too.
            cells[size_t(i)] = LightCell{round % 5 == 0 ? int32_t(rng() % 300) : term(),
                                         round % 5 == 0 ? int32_t(rng() % 300) : term()};
        }
        const int32_t start = int32_t(rng() % uint32_t(width));
        // The end may equal the start, which must leave the row untouched. With width 10 and start
        // 7 it falls between 7 and 10.
        const int32_t end = start + int32_t(rng() % uint32_t(width - start + 1));
        // Starting from a copy of the input makes pixels outside the range expect no change.
        std::vector<uint32_t> expected(row);
        for (int32_t x = start; x < end; ++x)
            expected[size_t(x)] = SlowWhite(row[size_t(x)], cells[size_t(x)], uint32_t(ambient), highlight);
        shading.ApplyShadingToRow(row.data(), cells.data(), start, end);
        for (int32_t x = 0; x <= width; ++x)
            ASSERT_EQ(expected[size_t(x)], row[size_t(x)])
                << "round " << round << ", pixel " << x << " of " << start << " .. " << end << ", ambient " << ambient
                << ", cell " << cells[size_t(x)].diffuse << " " << cells[size_t(x)].specular;
    }
}
