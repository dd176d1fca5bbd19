/*
 * Holds the AVX2 row shader for white light to a plain one-pixel-at-a-time formula, byte for byte,
 * over random rows, and checks which RowShading settings may go to it. ShadesWhiteInEights is the
 * gate: the first test asserts it before calling ShadeWhiteRowAvx2, the second tries settings on
 * both sides of it. Rows are compared whole, so a write outside the asked range fails just as a
 * wrong colour does.
 */
#include "mapping/CylinderShadeRow.h"

#include "port/ProcessorFeatures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// The white formula worked pixel by pixel in wrapping 32-bit arithmetic: each colour channel
// becomes min(255, (ch (a + d) + 256 s) >> 8), s counted only with the highlight; alpha kept.
uint32_t SlowWhite(uint32_t p, int32_t ambient, const LightCell& cell, bool highlight)
{
    uint32_t result = p & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t ch = (p >> shift) & 255u;
        // A negative sum wraps to a huge unsigned value and so ends at 255, not 0: ch 1, ambient
        // -40 and diffuse 0 give 0xFFFFFFD8, which shifts to 0xFFFFFF and is capped.
        uint32_t v = ch * (uint32_t(ambient) + uint32_t(cell.diffuse));
        if (highlight)
            v += uint32_t(cell.specular) << 8;
        v >>= 8;
        result |= (v > 255u ? 255u : v) << shift;
    }
    return result;
}

}  // namespace

TEST(CylinderShadeRow, EightLanesGiveTheWhiteFormulaOnEveryPixel)
{
    // Has to come before the row shader is called: AVX2 instructions fault on a processor without
    // them.
    if (!ProcessorHasAvx2())
        GTEST_SKIP() << "the processor has no AVX2";
    // Cells in the lanes' range, past it (from both ends of the 16-bit limit), negative and huge,
    // scattered so that groups go both ways; rows cut at odd places.
    std::mt19937 rng(20261217u);
    const int32_t ambients[] = {0, 77, 256, 300, -40};
    for (const bool highlight : {false, true})
        for (const int32_t ambient : ambients) {
            RowShading shading;
            shading.Set(ambient, true, highlight, 0xFFFFFFFFu, false);
            ASSERT_TRUE(ShadesWhiteInEights(shading));
            for (int trial = 0; trial < 40; ++trial) {
                const int32_t width = 1 + int32_t(rng() % 70);
                std::vector<uint32_t> row(size_t(width) + 2);
                std::vector<LightCell> cells(row.size());
                const int kind = trial % 4;
                for (size_t i = 0; i < row.size(); ++i) {
                    row[i] = rng();
                    const int32_t small = int32_t(rng() % 700);
                    // Puts ambient + diffuse at 32765 .. 32767, the top of signed 16 bits: for
                    // ambient 77 the diffuse is 32688 .. 32690.
                    const int32_t edge = 32767 - ambient - int32_t(rng() % 3);
                    const bool odd = kind == 3 || (kind == 2 && rng() % 16 == 0);
                    cells[i].diffuse = odd ? int32_t(rng()) : (kind == 1 ? edge : small);
                    cells[i].specular = odd ? int32_t(rng()) : int32_t(rng() % 257);
                }
                // The range may be empty (width 1 less 1), and its end is at most width + 2, the
                // row's size.
                const int32_t start = int32_t(rng() % 3), end = start + width - int32_t(rng() % 2);
                std::vector<uint32_t> wanted(row);
                for (int32_t x = start; x < end; ++x)
                    wanted[size_t(x)] = SlowWhite(row[size_t(x)], ambient, cells[size_t(x)], highlight);
                ShadeWhiteRowAvx2(shading, row.data(), cells.data(), start, end);
                ASSERT_EQ(row, wanted) << "highlight " << highlight << " ambient " << ambient << " trial " << trial;
            }
        }
}

TEST(CylinderShadeRow, OnlyTheWhiteFormulasGoInEights)
{
    RowShading shading;
    shading.Set(256, false, false, 0xFFFFFFFFu, false);
    EXPECT_FALSE(ShadesWhiteInEights(shading));
    shading.Set(256, true, false, 0xFF8040FFu, false);
    EXPECT_FALSE(ShadesWhiteInEights(shading));
    shading.Set(256, true, true, 0xFFFFFFFFu, true);
    EXPECT_FALSE(ShadesWhiteInEights(shading));
    // Specular alone is enough under white light; diffuse need not be on.
    shading.Set(256, false, true, 0xFFFFFFFFu, false);
    EXPECT_TRUE(ShadesWhiteInEights(shading));
}
