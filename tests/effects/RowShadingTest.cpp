#include "effects/lights/RowShading.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const uint32_t kWhite = 0xFFFFFFFFu;
const uint32_t kRed = 0xFFFF0000u;

uint32_t Grey(uint32_t alpha, uint32_t v)
{
    return alpha << 24 | v << 16 | v << 8 | v;
}

}  // namespace

TEST(RowShading, ModeFollowsSpecularDiffuseColourAndAmbient)
{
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
        EXPECT_EQ(shading.ambientWide, c.ambient << 8);
    }
}

TEST(RowShading, EachFormulaLightsTheColourChannelsAndKeepsAlpha)
{
    // Worked by hand; a grey pixel, so every channel gives the same number.
    const uint32_t half = 0xFF808080u;  // a coloured light of 128 in each channel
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
    ASSERT_EQ(shading.mode, RowShading::kColouredBoth);
    std::vector<uint32_t> row;
    std::vector<LightCell> cells;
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
            v = (v < 0 ? -v : v) >> 16;
            EXPECT_EQ((row[i] >> (8 * k)) & 255u, uint32_t(v > 255 ? 255 : v)) << i << " channel " << k;
        }
    }
}
