// Colour filters end to end: effects written from readable descriptions, rendered by the stand-in
// Premiere host through the loader and the engine library.
#include "base/Stream.h"
#include "engine/EffectContext.h"
#include "hosts/EngineServices.h"
#include "testhosts/effects/EffectDescription.h"
#include "tests/loader/EngineRegistryValue.h"
#include "tests/support/BmpPixels.h"
#include "tests/support/TestHost.h"
#include "tests/testhosts/DescribedEffectFrames.h"
#include "tests/testhosts/StandInRun.h"
#include "engine/RunHostEffect.h"
#include "tests/support/PixWorldHelpers.h"

#include <gtest/gtest.h>
#include <fstream>

namespace {

const std::string kLoader = ScratchFolder::WindowsPath(ZFX_LOADER_PRM);
const std::string kEngine = ScratchFolder::WindowsPath(ZFX_ENGINE_DLL);
const std::string kDemoEffects = ScratchFolder::WindowsPath(ZFX_DEMO_EFFECTS);

using described_frames::Described;
using described_frames::ReadText;

class ColorFilterFrames : public ::testing::Test {
protected:
    // Renders the blob at the times (of 100 frames) into frames named stem-01.bmp ...
    std::vector<BmpPixels> Render(const std::vector<uint8_t>& blob, const std::string& times, const std::string& stem)
    {
        return described_frames::Render(run, kLoader, blob, times, stem, 96, 64);
    }

    EngineRegistryValue engine{"PRM", kEngine};
    StandInRun run{"Adobe Premiere 5.1.exe", ZFX_PREMINFO_PLAIN};
};

}  // namespace

TEST_F(ColorFilterFrames, ColorCorrectionSqueezesTheCardIntoVideoLevelsInsideItsKeys)
{
    ASSERT_TRUE(engine.Written());
    ASSERT_TRUE(run.Ready());
    const std::string demo = ReadText(kDemoEffects + "\\colour-correction.txt");
    ASSERT_FALSE(demo.empty());
    const std::vector<BmpPixels> filtered = Render(Described(demo), "0.1,0.5", "cc");
    // The same card without the filter track.
    const std::vector<BmpPixels> plain = Render(Described("shape\n"), "0.1,0.5", "plain");
    ASSERT_EQ(filtered.size(), 2u);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_TRUE(filtered[0].rgb == plain[0].rgb);  // frame 10: before the filter's keys
    bool outside = false;
    for (uint32_t p : plain[1].rgb)
        for (int shift : {0, 8, 16})
            outside = outside || ((p >> shift) & 255) < 16 || ((p >> shift) & 255) > 235;
    EXPECT_TRUE(outside) << "the unfiltered card already lies within video levels";
    for (uint32_t p : filtered[1].rgb)
        for (int shift : {0, 8, 16}) {
            const uint32_t v = (p >> shift) & 255;
            ASSERT_TRUE(v >= 16 && v <= 235) << std::hex << p;
        }
}

TEST_F(ColorFilterFrames, DamagedSettingsRenderTheSameDefinedFrameEveryTime)
{
    ASSERT_TRUE(engine.Written());
    ASSERT_TRUE(run.Ready());
    // A channel source code of 15, an Invert value of 13 and a hue of 1e30, as a damaged or hand-made
    // blob holds them.
    const std::vector<uint8_t> blob = Described("filter 16\n setting 10002 15\n"
                                                "filter 9\n setting 10002 13\n"
                                                "filter 15\n param 132 1e30\n"
                                                "shape\n");
    const std::vector<BmpPixels> first = Render(blob, "0.5", "damaged-a");
    const std::vector<BmpPixels> second = Render(blob, "0.5", "damaged-b");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(run.Report("render.1"), "0");
    EXPECT_FALSE(first[0].rgb.empty());
    EXPECT_TRUE(first[0].rgb == second[0].rgb);
    // Red comes from source code 15: nothing, so every pixel's red is 0.
    for (uint32_t p : first[0].rgb)
        ASSERT_EQ(p >> 16, 0u) << std::hex << p;
}

namespace {

// The described effect rendered in this process on a test host of that many processors, over a
// gradient as host input 1, at the given frame of 100.
std::vector<uint32_t> RenderHere(const std::vector<uint8_t>& blob, int processors, int32_t frame)
{
    TestHost host(processors);
    host.SetMultiprocessing(true);
    host.SetSettingsBytes(blob.data(), int32_t(blob.size()));
    host.SetFrameCountForTest(100);
    host.SetCurrentFrameForTest(frame);
    const Rect r = {0, 0, 48, 64};
    PixWorld input(&r), output(&r);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            input.PixelRow(y)[x] = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | uint32_t((x * y) & 255);
    host.sources[0] = &input;
    host.sources[1] = &input;
    host.output = &output;
    EXPECT_EQ(RunHostEffect(host), 0);
    EXPECT_EQ(processors > 1, host.GetWorkerPool() != nullptr);
    return pixworld_test::Pixels(output);
}

}  // namespace

TEST_F(ColorFilterFrames, ParticlesRenderThroughTheHostTheSameWithAndWithoutAPool)
{
    ASSERT_TRUE(engine.Written());
    ASSERT_TRUE(run.Ready());
    const std::string demo = ReadText(kDemoEffects + "\\particles.txt");
    ASSERT_FALSE(demo.empty());
    const std::vector<uint8_t> blob = Described(demo);
    const std::vector<BmpPixels> particles = Render(blob, "0.5", "particles");
    const std::vector<BmpPixels> plain = Render(Described("shape\n"), "0.5", "plain");
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_EQ(run.Report("render.1"), "0");
    EXPECT_FALSE(particles[0].rgb == plain[0].rgb);
    // Between the particles the cleared frame shows through as black.
    size_t black = 0;
    for (uint32_t p : particles[0].rgb)
        black += p == 0;
    EXPECT_GT(black, particles[0].rgb.size() / 20);

    const std::vector<uint32_t> alone = RenderHere(blob, 1, 50);
    EXPECT_EQ(RenderHere(blob, 4, 50), alone);
    EXPECT_NE(RenderHere(blob, 1, 10), alone);
}
