// The stand-in Premiere host run as a program: the host class the engine picks for its name and
// helper library, the loader's box when no engine can be found, "*.zfx" settings files, and the
// main job's path on small frames.
#include "tests/loader/EngineRegistryValue.h"
#include "tests/testhosts/StandInRun.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

const std::string kLoader = ScratchFolder::WindowsPath(ZFX_LOADER_PRM);
const std::string kEngine = ScratchFolder::WindowsPath(ZFX_ENGINE_DLL);
// What the host puts in the destination before each call.
const char kUnrendered[] = "00FF00FF";

// The centre pixels of the host's two sources at w x h, as the host paints them: the fourth of
// seven 75 % bars (green) in the top two thirds, and the gradient's red across, blue down, green
// their mean.
std::string BarsCentre(int, int)
{
    return "FF00BF00";
}

std::string GradientCentre(int w, int h)
{
    const int r = (w / 2) * 255 / (w - 1), b = (h / 2) * 255 / (h - 1);
    char text[16];
    std::snprintf(text, sizeof text, "FF%02X%02X%02X", r, (r + b) / 2, b);
    return text;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

int64_t FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return int64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

}  // namespace

// Which services the engine asks of the helper library tells which host class it built: only the
// hosts with extended services ask for the video size, each under its own export names.
TEST(StandInPremiereHost, TheEngineTellsHostsApartByLibraryAndExecutableName)
{
    struct Case {
        const char* exe;
        const char* helper;
        const char* servicesPrefix;  // "" for the classes without extended services
    };
    const Case cases[] = {
        {"Adobe Premiere 5.1.exe", ZFX_PREMINFO_PLAIN, ""},
        {"Media 100 Finish.exe", ZFX_PREMINFO_PLAIN, ""},
        {"VMPLUG32.exe", ZFX_PREMINFO_PLAIN, ""},
        {"StudioUX.exe", ZFX_PREMINFO_PLAIN, ""},
        {"Video Editor.exe", ZFX_PREMINFO_GENERIC, "FX_"},
        // The library's identity wins over the name.
        {"Adobe Premiere 5.1.exe", ZFX_PREMINFO_DVISION, "DV_"},
        {"Video Editor.exe", ZFX_PREMINFO_MONTAGE, "MT_"},
    };
    EngineRegistryValue engine("PRM", kEngine);
    ASSERT_TRUE(engine.Written());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.exe << " with " << c.helper);
        StandInRun run(c.exe, c.helper);
        ASSERT_TRUE(run.Ready());
        EXPECT_EQ(run.Run("--prm " + Quoted(kLoader) + " --size 48x32 --frames 10 --times 0,1"), 0);
        EXPECT_EQ(run.Report("setup"), "1");  // no editor: the host keeps its settings
        EXPECT_EQ(run.Report("query"), "0");
        EXPECT_EQ(run.Report("render.1"), "0");
        EXPECT_EQ(run.Report("render.2"), "0");
        EXPECT_NE(run.Report("centre.2"), kUnrendered);
        EXPECT_EQ(run.Report("boxes"), "0");
        const std::string log = run.Report("preminfo");
        EXPECT_NE(log.find("GetMainWnd"), std::string::npos) << log;
        for (const char* prefix : {"FX_", "MT_", "DV_"}) {
            const bool expected = std::string(prefix) == c.servicesPrefix;
            EXPECT_EQ(log.find(std::string(prefix) + "GetVideoSpecs") != std::string::npos, expected)
                << prefix << " in " << log;
        }
    }
}

// A Media 100 host that passes no extension block (a null pointer where the block's address
// belongs) renders like any other.
TEST(StandInPremiereHost, AMedia100HostWithOrWithoutItsBlockRenders)
{
    EngineRegistryValue engine("PRM", kEngine);
    for (const char* block : {"none", "plain", "signed"}) {
        SCOPED_TRACE(block);
        StandInRun run("Media 100 Finish.exe", ZFX_PREMINFO_PLAIN);
        EXPECT_EQ(run.Run("--prm " + Quoted(kLoader) + " --size 48x32 --times 0.5 --fields 2 --m100 " + block), 0);
        EXPECT_EQ(run.Report("render.1"), "0");
        EXPECT_NE(run.Report("centre.1"), kUnrendered);
    }
}

// The loader's own tests cover each export; here a whole host session without an engine: one
// box for the set-up call, then every call fails without another, and no frame is touched.
TEST(StandInPremiereHost, WithoutAnEngineTheHostGetsOneBoxAndFailures)
{
    EngineRegistryValue::RemoveAll();
    StandInRun run("Adobe Premiere 5.1.exe", ZFX_PREMINFO_PLAIN);
    ASSERT_FALSE(run.Folder().Copy(kLoader, "FX-Zelko.prm").empty());
    EXPECT_EQ(run.Run("--size 48x32 --times 0,0.5,1"), 1);
    EXPECT_EQ(run.Report("plugin"), "loaded");
    EXPECT_EQ(run.Report("setup"), "1");
    EXPECT_EQ(run.Report("query"), "1");
    for (const char* n : {"1", "2", "3"}) {
        EXPECT_EQ(run.Report(std::string("render.") + n), "1") << n;
        EXPECT_EQ(run.Report(std::string("centre.") + n), kUnrendered) << n;
    }
    EXPECT_EQ(run.Report("boxes"), "1");
    EXPECT_EQ(run.Report("box.caption"), "ZelkoFX Error");
    EXPECT_EQ(run.Report("box.1"), "Error: Unable to find ZelkoFX.dll.  Please reinstall ZelkoFX from the original CD.");
}

TEST(StandInPremiereHost, SettingsFilesAreCheckedBeforeTheyReachTheEngine)
{
    EngineRegistryValue engine("PRM", kEngine);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int exitCode;
        const char* settings;
        const char* render;
    };
    const Case cases[] = {
        {"empty file", {}, 2, "refused", ""},
        {"one byte", {0x00}, 2, "refused", ""},
        // A version the engine does not know is the engine's to refuse, with error 5.
        {"version 99", {0x00, 0x63}, 1, "2", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandInRun run("Adobe Premiere 5.1.exe", ZFX_PREMINFO_PLAIN);
        const std::string file = run.Folder().PathOf("effect.zfx");
        {
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        }
        EXPECT_EQ(run.Run("--prm " + Quoted(kLoader) + " --no-setup --size 48x32 --times 0 " + Quoted(file)),
                  c.exitCode);
        EXPECT_EQ(run.Report("settings"), c.settings);
        EXPECT_EQ(run.Report("render.1"), c.render);
    }
    StandInRun missing("Adobe Premiere 5.1.exe", ZFX_PREMINFO_PLAIN);
    EXPECT_EQ(missing.Run("--prm " + Quoted(kLoader) + " " + Quoted(missing.Folder().PathOf("none.zfx"))), 2);
    EXPECT_EQ(missing.Report("setup"), "");
}

// The main job's path: the built host beside its helper library, the engine named through the
// registry by the host itself, frames written as .bmp files.
TEST(StandInPremiereHost, TheMainJobRendersAndWritesEveryFrame)
{
    EngineRegistryValue::RemoveAll();
    StandInRun run("", nullptr);
    EngineRegistryValue cleanup("PRM", "");  // removes what the host writes when the test ends
    EXPECT_EQ(run.Run("--prm " + Quoted(kLoader) + " --engine " + Quoted(kEngine) +
                      " --size 72x48 --frames 40 --times 0,0.25,0.5,0.75,1 --name transition"),
              0);
    const int64_t bmpSize = 54 + int64_t((72 * 3 + 3) & ~3) * 48;
    for (int i = 1; i <= 5; ++i) {
        const std::string n = std::to_string(i);
        SCOPED_TRACE(n);
        EXPECT_EQ(run.Report("render." + n), "0");
        EXPECT_NE(run.Report("centre." + n), kUnrendered);
        const std::string path = run.Folder().PathOf("transition-0" + n + ".bmp");
        EXPECT_EQ(run.Report("frame." + n), path);
        EXPECT_EQ(FileSize(path), bmpSize);
    }
    EXPECT_EQ(run.Report("query.inputs"), "0 1");
    // The set-up call opened the engine's editor, which the host quit as a user would: not saved.
    EXPECT_EQ(run.Report("setup.editor"), "shown");
    EXPECT_EQ(run.Report("setup"), "1");
    // The default transition starts on the first source and ends on the second.
    EXPECT_EQ(run.Report("centre.1"), BarsCentre(72, 48));
    EXPECT_EQ(run.Report("centre.5"), GradientCentre(72, 48));
}

// Pictures of the editor: the screen first, then each window the editor showed, named after its
// title, all written before the editor is quit.
TEST(StandInPremiereHost, ASetupCallCanSavePicturesOfTheEditor)
{
    EngineRegistryValue engine("PRM", kEngine);
    StandInRun run("Adobe Premiere 5.1.exe", ZFX_PREMINFO_PLAIN);
    EXPECT_EQ(run.Run("--prm " + Quoted(kLoader) + " --setup pictures --size 48x32 --times 0.5 --name shot"), 0);
    EXPECT_EQ(run.Report("setup"), "1");
    EXPECT_EQ(run.Report("setup.editor"), "shown");
    EXPECT_EQ(run.Report("picture.1"), run.Folder().PathOf("shot-screen.bmp"));
    EXPECT_GT(FileSize(run.Folder().PathOf("shot-screen.bmp")), 54);
    std::vector<std::string> windows;
    for (int i = 2; !run.Report("picture." + std::to_string(i)).empty(); ++i)
        windows.push_back(run.Report("picture." + std::to_string(i)));
    // The timeline, control and preview windows.
    EXPECT_EQ(windows.size(), 3u);
    for (const std::string& path : windows) {
        EXPECT_EQ(path.rfind(run.Folder().PathOf("shot-"), 0), 0u) << path;
        EXPECT_GT(FileSize(path), 54) << path;
    }
}
