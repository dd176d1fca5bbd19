// The loader plug-in without an engine: each export's result, the one "ZelkoFX Error" box per
// process and which calls may show it; and, without a registry value, the engine found beside
// the loader by full path and never one elsewhere on the search path.
#include "tests/loader/EngineRegistryValue.h"
#include "tests/loader/LoadedLoader.h"
#include "tests/loader/LoaderExportTable.h"
#include "tests/loader/ScratchFolder.h"
#include "tests/loader/TestEngineProbe.h"
#include "testhosts/MessageBoxWatcher.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

const std::string kLoaderPath = ScratchFolder::WindowsPath(ZFX_LOADER_PRM);
const std::string kTestEngine = ScratchFolder::WindowsPath(ZFX_TEST_ENGINE);
const char kCaption[] = "ZelkoFX Error";

class LoaderMissingEngine : public testing::Test {
protected:
    void SetUp() override
    {
        EngineRegistryValue::RemoveAll();
        TestEngineProbe::ResetCounts();
        mLoaderCopy = mFolder.Copy(kLoaderPath, "FX-Zelko.prm");
        ASSERT_FALSE(mLoaderCopy.empty());
    }

    ScratchFolder mFolder;
    std::string mLoaderCopy;
};

struct Step {
    const char* name;
    uint32_t a0;
    int32_t result;
    int boxesAfter;
};

struct Sequence {
    const char* what;
    std::vector<Step> steps;
};

} // namespace

TEST_F(LoaderMissingEngine, EveryExportGivesItsCodeAndOneBoxAtMost)
{
    MessageBoxWatcher boxes(kCaption, IDOK);
    {
        LoadedLoader loader(mLoaderCopy);
        ASSERT_NE(loader.Module(), nullptr);
        for (const LoaderExportCase& e : kLoaderExports) {
            // Selector 1 (set-up) for the Premiere family, so that xEffect may show the box.
            EXPECT_EQ(loader.Call(e.name, 1, 2, 3).result, e.notLoaded) << e.name;
        }
    }
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.LastCaption(), kCaption);
    EXPECT_EQ(boxes.LastText(), "Error: Unable to find ZelkoFX.dll. \nPlease reinstall ZelkoFX from the original CD.");
    EXPECT_EQ(TestEngineProbe::Attaches(), 0);
}

// Which call shows the box: xEffect in set-up (selector 1), xMotionist for selector 0,
// ENTRYPOINT and AVFILE_QueryInterfaceEffect, and only the first of them in the process.
TEST_F(LoaderMissingEngine, OnlyTheBoxShowingCallsShowItAndOnlyOnce)
{
    const Sequence sequences[] = {
        {"premiere set-up after renders",
         {{"xEffect", 0, 1, 0},
          {"xEffectQuery", 0, 1, 0},
          {"xMotionist", 1, 1, 0},
          {"xEffect", 1, 1, 1},
          {"xEffect", 1, 1, 1},
          {"xMotionist", 0, 1, 1},
          {"ENTRYPOINT", 1, -1, 1}}},
        // Only the low 16 bits are the selector.
        {"selector in the low word", {{"xEffect", 0x00010000, 1, 0}, {"xEffect", 0xFFFF0001, 1, 1}}},
        {"motionist render", {{"xMotionist", 0, 1, 1}, {"AVFILE_QueryInterfaceEffect", 0, -1, 1}}},
        {"razor first",
         {{"AVFILE_OpenEffect", 0, -1, 0},
          {"vxDLLApplyEffect", 0, 0, 0},
          {"PI_ShowDialog", 0, 0, 0},
          {"ENTRYPOINT", 0, -1, 1},
          {"xEffect", 1, 1, 1}}},
        {"razor 4 query", {{"AVFILE_QueryInterfaceEffect", 0, -1, 1}, {"xMotionist", 0, 1, 1}}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.what);
        MessageBoxWatcher boxes(kCaption, IDOK);
        LoadedLoader loader(mLoaderCopy);  // a fresh module: no box shown yet
        ASSERT_NE(loader.Module(), nullptr);
        for (const Step& step : sequence.steps) {
            EXPECT_EQ(loader.Call(step.name, step.a0).result, step.result) << step.name;
            EXPECT_EQ(boxes.Count(), step.boxesAfter) << step.name;
        }
    }
}

TEST_F(LoaderMissingEngine, WithoutRegistryValueTheEngineBesideTheLoaderIsUsed)
{
    MessageBoxWatcher boxes(kCaption, IDOK);
    std::string beside = mFolder.Copy(kTestEngine, "ZelkoFX.dll");
    ASSERT_FALSE(beside.empty());
    {
        LoadedLoader loader(mLoaderCopy);
        EXPECT_EQ(loader.Call("xEffectQuery", 0x1234).result, 0);
        TestEngineLog* log = TestEngineProbe::Log(beside);
        ASSERT_NE(log, nullptr);
        EXPECT_EQ(log->ordinal, 36);
        EXPECT_EQ(log->args[0], 0x1234u);
        EXPECT_EQ(TestEngineProbe::Attaches(), 1);
    }
    EXPECT_FALSE(TestEngineProbe::IsLoaded(beside));
    EXPECT_EQ(boxes.Count(), 0);
}

// A ZelkoFX.dll planted in the current folder and the DLL folder is never taken for the engine.
TEST_F(LoaderMissingEngine, APlantedEngineOnTheSearchPathIsNotLoaded)
{
    ScratchFolder elsewhere;
    std::string planted = elsewhere.Copy(kTestEngine, "ZelkoFX.dll");
    ASSERT_FALSE(planted.empty());
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.Path().c_str()));
    SetDllDirectoryA(elsewhere.Path().c_str());
    {
        MessageBoxWatcher boxes(kCaption, IDOK);
        LoadedLoader loader(mLoaderCopy);
        EXPECT_EQ(loader.Call("xEffect", 1).result, 1);
        EXPECT_EQ(loader.Call("vxDLLGetEffInfo").result, 0);
        EXPECT_EQ(boxes.Count(), 1);
        EXPECT_FALSE(TestEngineProbe::IsLoaded(planted));
        EXPECT_EQ(TestEngineProbe::Attaches(), 0);
    }
    SetDllDirectoryA(nullptr);
    SetCurrentDirectoryA(previous);
}
