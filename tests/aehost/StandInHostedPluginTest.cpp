// A hosted plug-in end to end: a saved effect with filter number 42, rendered by the stand-in
// Premiere host through the loader and the engine library, with and without the plug-in
// registered there.
#include "testhosts/effects/EffectDescription.h"
#include "tests/aehost/AEHostTestSupport.h"
#include "tests/loader/EngineRegistryValue.h"
#include "tests/support/BmpPixels.h"
#include "tests/testhosts/StandInRun.h"

#include <fstream>

namespace {

const std::string kLoader = ScratchFolder::WindowsPath(ZFX_LOADER_PRM);
const std::string kEngine = ScratchFolder::WindowsPath(ZFX_ENGINE_DLL);

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

}  // namespace

class StandInHostedPluginTest : public AEHostFixture {
protected:
    BmpPixels Render(const std::vector<uint8_t>& blob, const std::string& stem, const std::string& options)
    {
        const std::string file = run.Folder().PathOf(stem + ".zfx");
        {
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(blob.data()), std::streamsize(blob.size()));
        }
        EXPECT_EQ(run.Run("--prm " + Quoted(kLoader) + " --engine " + Quoted(kEngine) +
                          " --no-setup --size 64x32 --frames 100 --times 0.5 --name " + stem + " " + options + " " +
                          Quoted(file)),
                  0);
        return ReadBmpPixels(run.Folder().PathOf(stem + "-01.bmp"));
    }

    EngineRegistryValue engine{"PRM", kEngine};
    StandInRun run{"Adobe Premiere 5.1.exe", ZFX_PREMINFO_PLAIN};
};

TEST_F(StandInHostedPluginTest, Filter42RendersInvertedWhereThePluginIsRegisteredAndUnchangedElsewhere)
{
    ASSERT_TRUE(engine.Written());
    ASSERT_TRUE(run.Ready());
    // Saved here with the plug-in registered, so that the record names it by its match name.
    ASSERT_TRUE(Register(42, "ZF Invert", "Fake Invert"));
    std::vector<uint8_t> withPlugin, plain;
    std::string error;
    ASSERT_TRUE(WriteDescribedEffect("filter 42\nshape\n", host, withPlugin, error)) << error;
    ASSERT_TRUE(WriteDescribedEffect("shape\n", host, plain, error)) << error;

    const BmpPixels bars = Render(plain, "plain", "");
    const BmpPixels inverted =
        Render(withPlugin, "hosted", "--hosted-plugin " + Quoted("42,ZF Invert," + FakePluginPath()));
    EXPECT_EQ(run.Report("hosted.42"), "registered");
    const BmpPixels unbound = Render(withPlugin, "unbound", "");
    ASSERT_EQ(bars.width, 64);
    ASSERT_EQ(inverted.rgb.size(), bars.rgb.size());
    for (size_t i = 0; i < bars.rgb.size(); ++i)
        ASSERT_EQ(inverted.rgb[i], ~bars.rgb[i] & 0xFFFFFFu) << i;
    EXPECT_TRUE(unbound.rgb == bars.rgb);
}

// A host that has run a hosted plug-in and then ends: with the engine still loaded, after freeing
// it, or after the engine's shutdown entry. The plug-in waits for a thread of its own at its
// global set-down, which can never end under the loader lock: only the shutdown entry may set it
// down, and no ending may hang.
TEST_F(StandInHostedPluginTest, AHostEndsWithoutHangingAndOnlyTheShutdownEntrySetsThePluginDown)
{
    ASSERT_TRUE(engine.Written());
    ASSERT_TRUE(run.Ready());
    ASSERT_TRUE(Register(42, "ZF Invert", "Fake Invert"));
    std::vector<uint8_t> blob;
    std::string error;
    ASSERT_TRUE(WriteDescribedEffect("filter 42\nshape\n", host, blob, error)) << error;
    const std::string file = run.Folder().PathOf("ending.zfx");
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(blob.data()), std::streamsize(blob.size()));
    }
    const struct {
        const char* end;
        const char* freed;
        const char* setdown;
    } cases[] = {{"keep", "", ""}, {"free", "freed", ""}, {"shutdown", "freed", "ran"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        EXPECT_EQ(run.Run("--prm " + Quoted(kLoader) + " --engine " + Quoted(kEngine) +
                              " --no-setup --size 16x8 --frames 10 --times 0.5 --name ending --hosted-plugin " +
                              Quoted("42,ZF Invert," + FakePluginPath()) + " --setdown-thread --end " + c.end + " " +
                              Quoted(file),
                          30000),
                  0);
        EXPECT_EQ(run.Report("hosted.42"), "registered");
        EXPECT_FALSE(run.Report("frame.1").empty());
        EXPECT_EQ(run.Report("engine"), c.freed);
        EXPECT_EQ(run.Report("hosted.setdown"), c.setdown);
    }
}
