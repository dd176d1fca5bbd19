// The sphere, the cylinder and the page turn end to end: the demo's saved effects rendered by the
// stand-in Premiere host through the loader and the engine library, against reference frames that
// were looked at when they were made.
#include "hosts/EngineServices.h"
#include "testhosts/effects/EffectDescription.h"
#include "tests/loader/EngineRegistryValue.h"
#include "tests/support/BmpPixels.h"
#include "tests/support/TestHost.h"
#include "tests/testhosts/DescribedEffectFrames.h"
#include "tests/testhosts/StandInRun.h"

#include <gtest/gtest.h>
#include <fstream>

namespace {

const std::string kLoader = ScratchFolder::WindowsPath(ZFX_LOADER_PRM);
const std::string kEngine = ScratchFolder::WindowsPath(ZFX_ENGINE_DLL);
const std::string kDemoEffects = ScratchFolder::WindowsPath(ZFX_DEMO_EFFECTS);
const std::string kFixtures = ScratchFolder::WindowsPath(ZFX_TESTHOSTS_FIXTURES);

// Each frame has the bytes of its reference frame stem-NN.bmp.
void ExpectReferenceFrames(const std::vector<BmpPixels>& frames, const std::string& stem)
{
    for (size_t i = 0; i < frames.size(); ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s-%02d.bmp", stem.c_str(), int(i + 1));
        const BmpPixels expected = ReadBmpPixels(kFixtures + "\\" + name);
        ASSERT_EQ(expected.width, 160) << "reference frame " << name;
        EXPECT_TRUE(frames[i].rgb == expected.rgb) << name << " differs from its reference frame";
    }
}

class CurvedShapeFrames : public ::testing::Test {
protected:
    // The demo effect `stem` at the times, 160 x 120.
    std::vector<BmpPixels> Render(const std::string& stem, const std::string& times, int count)
    {
        const std::string text = described_frames::ReadText(kDemoEffects + "\\" + stem + ".txt");
        EXPECT_FALSE(text.empty()) << stem;
        std::vector<BmpPixels> frames =
            described_frames::Render(run, kLoader, described_frames::Described(text), times, stem, 160, 120);
        EXPECT_EQ(int(frames.size()), count) << stem;
        return frames;
    }

    EngineRegistryValue engine{"PRM", kEngine};
    StandInRun run{"Adobe Premiere 5.1.exe", ZFX_PREMINFO_PLAIN};
};

}  // namespace

TEST_F(CurvedShapeFrames, SphereTurnsInTheMiddleOfAnEmptyFrame)
{
    ASSERT_TRUE(engine.Written());
    ASSERT_TRUE(run.Ready());
    const std::vector<BmpPixels> frames = Render("sphere", "0.1,0.9", 2);
    ASSERT_EQ(frames.size(), 2u);
    for (const BmpPixels& f : frames) {
        ASSERT_FALSE(f.rgb.empty());
        EXPECT_EQ(f.At(2, 2), 0u);      // beyond the sphere: the frame's black
        EXPECT_EQ(f.At(157, 117), 0u);
        EXPECT_NE(f.At(80, 60), 0u);    // the sphere
    }
    EXPECT_FALSE(frames[0].rgb == frames[1].rgb) << "the sphere turns";
    ExpectReferenceFrames(frames, "sphere");
}

TEST_F(CurvedShapeFrames, CylinderTurnsInTheMiddleOfAnEmptyFrame)
{
    ASSERT_TRUE(engine.Written());
    ASSERT_TRUE(run.Ready());
    const std::vector<BmpPixels> frames = Render("cylinder", "0.1,0.9", 2);
    ASSERT_EQ(frames.size(), 2u);
    for (const BmpPixels& f : frames) {
        ASSERT_FALSE(f.rgb.empty());
        EXPECT_EQ(f.At(1, 1), 0u);  // beyond the cylinder: the frame's black
        EXPECT_EQ(f.At(158, 118), 0u);
        EXPECT_NE(f.At(80, 60), 0u);  // the cylinder
    }
    EXPECT_FALSE(frames[0].rgb == frames[1].rgb) << "the cylinder turns";
    ExpectReferenceFrames(frames, "cylinder");
}

TEST_F(CurvedShapeFrames, PageTurnUncoversTheSecondInput)
{
    ASSERT_TRUE(engine.Written());
    ASSERT_TRUE(run.Ready());
    const std::vector<BmpPixels> frames = Render("page-turn", "0,0.5", 2);
    ASSERT_EQ(frames.size(), 2u);
    ASSERT_FALSE(frames[0].rgb.empty());
    ASSERT_FALSE(frames[1].rgb.empty());
    // At first the whole page lies flat; later its lower right corner is gone and input 2 shows.
    EXPECT_EQ(frames[0].At(10, 10), frames[1].At(10, 10));
    EXPECT_NE(frames[0].At(150, 110), frames[1].At(150, 110));
    ExpectReferenceFrames(frames, "page-turn");
}
