// The wave render and its support, with displacements worked by hand.
#include "effects/wave/FixedWaveSupport.h"
#include "effects/wave/WaveParams.h"
#include "effects/wave/WaveProcess.h"
#include "effects/shared/WaveTable.h"
#include "imaging/SineTable.h"
#include "tests/effects/EffectTestSupport.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The filter's defaults on an image of the given size.
WaveParams DefaultWave(int width, int height)
{
    WaveParams p;
    p.waveWidth = 0.0625f * width;
    p.height = 0.03125f * width;
    p.transHeight = 0;
    p.pinMode = 1;
    p.intensity = 1;
    p.peakX = 0;
    p.peakY = 0.5f * height;
    p.decayX = float(width);
    p.decayY = 0.5f * height;
    p.decay = 1.0f;
    return p;
}

}  // namespace

TEST(Wave, NoHeightAndNoLightCopiesTheSource)
{
    TestHost host;
    auto source = effect_test::RandomWorld(33, 21, 1);
    auto target = pixworld_test::FilledWorld(33, 21, 0x55555555u);
    WaveParams p = DefaultWave(33, 21);
    p.height = p.transHeight = 0;
    p.level = 0;
    p.waveWidth = 0;  // also a width below one pixel is harmless
    RenderWaveFilter(&host, source.get(), target.get(), &p, 2, 0);
    EXPECT_TRUE(pixworld_test::SamePixels(*source, *target));
}

TEST(Wave, SquareWaveAcrossTheRowsShiftsEveryColumnByItsHeight)
{
    // Angle 0, a square wave wider than the image: the transverse table is -2 pixels everywhere, so
    // destination row y reads source row y - 2 and the two top rows fall outside the source.
    for (uint8_t quality : {uint8_t(1), uint8_t(2)}) {
        TestHost host;
        auto source = effect_test::RandomWorld(24, 16, 7);
        auto target = pixworld_test::FilledWorld(24, 16, 0x55555555u);
        WaveParams p = DefaultWave(24, 16);
        p.waveform = kWaveSquare;
        p.waveWidth = 1000;
        p.height = 0;
        p.transHeight = 2;
        p.pinMode = 0;
        RenderWaveFilter(&host, source.get(), target.get(), &p, quality, 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(y < 2 ? 0u : source->PixelRow(y - 2)[x], target->PixelRow(y)[x])
                    << "quality " << int(quality) << " row " << y << " column " << x;
    }
}

TEST(Wave, TablesFollowTheWaveAndTheDecay)
{
    TestHost host;
    BuildSineTable(gSineTable, false);
    WaveTable table;
    BuildWaveTables(table, kWaveSine, true);
    WaveParams p = DefaultWave(100, 50);
    p.waveWidth = 90;  // 2 degrees of phase per pixel
    p.height = 4;
    p.angle = 90;  // down the image: columns share their distance
    p.pinMode = 0;
    FixedWaveSupport support(&host, p, table, 100, 50);
    ASSERT_TRUE(support.ok);
    EXPECT_EQ(int32_t(std::sqrt(100.0 * 100 + 50.0 * 50) + 2.0), support.longY.count);
    // At 45 pixels the phase is 90 degrees: the full height, all of it along the rows.
    EXPECT_EQ(4 * 256, support.longY.items[45]);
    EXPECT_EQ(0, support.longX.items[45]);
    for (int x = 0; x <= 100; ++x)
        ASSERT_EQ(0, support.columnDistance[x]);
    std::vector<MappedPoint> row(101);
    support.MapRow(45, row.data(), nullptr);
    EXPECT_EQ(MappedPoint({45 * 256 + 4 * 256, 7 * 256}).v, row[7].v);
    EXPECT_EQ(7 * 256, row[7].h);

    // Decay 0 from the peak at x = 0 to the decay point at x = 100: half the amplitude at x = 50.
    WaveParams d = p;
    d.decay = 0.0f;
    FixedWaveSupport decaying(&host, d, table, 100, 50);
    ASSERT_TRUE(decaying.ok);
    decaying.MapRow(45, row.data(), nullptr);
    EXPECT_EQ(45 * 256 + ((4 * 256 * 128) >> 8), row[50].v);
    EXPECT_EQ(45 * 256 + 4 * 256, row[0].v);
    EXPECT_EQ(45 * 256, row[100].v);
}

TEST(Wave, DefaultWaveGivesTheSameBytesInlineAndPooled)
{
    for (uint8_t quality : {uint8_t(1), uint8_t(2)}) {
        auto source = effect_test::CardWorld(64, 48);
        auto inlineTarget = effect_test::CopyOf(*source);
        auto pooledTarget = effect_test::CopyOf(*source);
        WaveParams a = DefaultWave(64, 48), b = DefaultWave(64, 48);
        a.level = b.level = 200;  // the light too, with its polar shading
        a.colour = b.colour = 0xFFFF8040u;
        TestHost single;
        TestHost multi(4);
        ASSERT_NE(multi.GetWorkerPool(), nullptr);
        RenderWaveFilter(&single, source.get(), inlineTarget.get(), &a, quality, 0);
        RenderWaveFilter(&multi, source.get(), pooledTarget.get(), &b, quality, 0);
        EXPECT_TRUE(pixworld_test::SamePixels(*inlineTarget, *pooledTarget)) << int(quality);
        EXPECT_FALSE(pixworld_test::SamePixels(*source, *inlineTarget));
    }
}

TEST(Wave, AbortAtRowSixtyFourLeavesTheRestAsTheSource)
{
    TestHost host;
    host.SetAbortAfter(1);
    auto source = effect_test::CardWorld(40, 100);
    auto target = effect_test::CopyOf(*source);
    WaveParams p = DefaultWave(40, 100);
    RenderWaveFilter(&host, source.get(), target.get(), &p, 2, 0);
    EXPECT_EQ(2, host.abortPolls.load());
    bool changed = false;
    for (int y = 0; y < 64; ++y)
        changed = changed || !effect_test::SameRow(*source, *target, y);
    EXPECT_TRUE(changed);
    for (int y = 64; y < 100; ++y)
        ASSERT_TRUE(effect_test::SameRow(*source, *target, y)) << y;
}

TEST(Wave, IntensityAndAWidthBelowOnePixel)
{
    TestHost host;
    auto source = effect_test::CardWorld(20, 10);
    auto target = effect_test::CopyOf(*source);
    const struct {
        uint8_t intensity;
        float height, width;
    } cases[] = {{0, 0.3f, 0.5f}, {1, 3.0f, 1.0f}, {2, 30.0f, 2.5f}, {3, 300.0f, 50.0f}, {9, 3.0f, 1.0f}};
    for (const auto& c : cases) {
        WaveParams p = DefaultWave(20, 10);
        p.height = 3.0f;
        p.transHeight = 1.0f;
        p.waveWidth = 0.5f;
        p.intensity = c.intensity;
        RenderWaveFilter(&host, source.get(), target.get(), &p, 2, 0);
        EXPECT_FLOAT_EQ(c.height, p.height) << int(c.intensity);
        EXPECT_FLOAT_EQ(c.height / 3.0f, p.transHeight) << int(c.intensity);
        EXPECT_FLOAT_EQ(std::max(c.width, 1.0f), p.waveWidth) << int(c.intensity);
    }
}

TEST(Wave, FieldRenderingHalvesTheVerticalDisplacement)
{
    TestHost host;
    host.fieldRendering = true;
    BuildSineTable(gSineTable, false);
    WaveTable table;
    BuildWaveTables(table, kWaveSquare, true);
    WaveParams p = DefaultWave(30, 20);
    p.waveWidth = 1000;
    p.height = 0;
    p.transHeight = 4;
    p.pinMode = 0;
    FixedWaveSupport support(&host, p, table, 30, 20);
    ASSERT_TRUE(support.ok);
    EXPECT_EQ(int32_t(std::sqrt(30.0 * 30 + 40.0 * 40) + 2.0), support.longY.count);
    std::vector<MappedPoint> row(31);
    support.MapRow(6, row.data(), nullptr);
    // Frame line 12 moved up 4 lines is frame line 8: field line 4.
    EXPECT_EQ(4 * 256, row[3].v);
}
