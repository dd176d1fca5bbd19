// The distortion filters end to end: the demo's saved effect with Wave, Ripple and Bulge tracks,
// rendered by the stand-in Premiere host through the loader and the engine library, once with the
// worker pool switched off in the preferences and once with it on.
#include "base/UserPrefs.h"
#include "hosts/EngineServices.h"
#include "testhosts/effects/EffectDescription.h"
#include "tests/loader/EngineRegistryValue.h"
#include "tests/support/BmpPixels.h"
#include "tests/support/TestHost.h"
#include "tests/testhosts/DescribedEffectFrames.h"
#include "tests/testhosts/StandInRun.h"
#include "tests/testhosts/StoredPreferences.h"

#include <gtest/gtest.h>
#include <fstream>

namespace {

const std::string kLoader = ScratchFolder::WindowsPath(ZFX_LOADER_PRM);
const std::string kEngine = ScratchFolder::WindowsPath(ZFX_ENGINE_DLL);
const std::string kDemoEffects = ScratchFolder::WindowsPath(ZFX_DEMO_EFFECTS);

using described_frames::Described;
using described_frames::ReadText;

// The engine's preferences with multiprocessing on or off.
UserPrefs WithMultiprocessing(bool on)
{
    UserPrefs prefs;
    prefs.multiProcessor = on ? 1 : 0;
    return prefs;
}

class DistortionFrames : public ::testing::Test {
protected:
    std::vector<BmpPixels> Render(const std::vector<uint8_t>& blob, const std::string& times, const std::string& stem)
    {
        return described_frames::Render(run, kLoader, blob, times, stem, 160, 120);
    }

    EngineRegistryValue engine{"PRM", kEngine};
    StandInRun run{"Adobe Premiere 5.1.exe", ZFX_PREMINFO_PLAIN};
};

}  // namespace

TEST_F(DistortionFrames, PoolOffAndPoolOnRenderTheSameFrames)
{
    ASSERT_TRUE(engine.Written());
    ASSERT_TRUE(run.Ready());
    const std::string demo = ReadText(kDemoEffects + "\\distortion.txt");
    ASSERT_FALSE(demo.empty());
    const std::vector<uint8_t> blob = Described(demo);
    const std::string times = "0.15,0.5,0.85";  // wave, ripple, bulge
    std::vector<BmpPixels> single, pooled;
    {
        StoredPreferences off(WithMultiprocessing(false));
        ASSERT_TRUE(off.written);
        single = Render(blob, times, "single");
    }
    {
        StoredPreferences on(WithMultiprocessing(true));
        ASSERT_TRUE(on.written);
        pooled = Render(blob, times, "pooled");
    }
    const std::vector<BmpPixels> plain = Render(Described("shape\n"), times, "plain");
    ASSERT_EQ(single.size(), 3u);
    ASSERT_EQ(pooled.size(), 3u);
    ASSERT_EQ(plain.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_FALSE(single[i].rgb.empty()) << i;
        EXPECT_TRUE(single[i].rgb == pooled[i].rgb) << "frame " << i;
        EXPECT_FALSE(single[i].rgb == plain[i].rgb) << "frame " << i << " shows no distortion";
    }
}
