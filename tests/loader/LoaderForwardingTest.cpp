// The loader plug-in forwarding to an engine that the registry names: every export reaches the
// engine entry of its own ordinal with the caller's arguments, the engine's result comes back
// unchanged, and the engine is loaded once and freed when the loader goes.
#include "tests/loader/EngineRegistryValue.h"
#include "tests/loader/LoadedLoader.h"
#include "tests/loader/LoaderExportTable.h"
#include "tests/loader/ScratchFolder.h"
#include "tests/loader/TestEngineProbe.h"
#include "testhosts/MessageBoxWatcher.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

const std::string kLoaderPath = ScratchFolder::WindowsPath(ZFX_LOADER_PRM);
const std::string kTestEngine = ScratchFolder::WindowsPath(ZFX_TEST_ENGINE);
const std::string kEmptyEngine = ScratchFolder::WindowsPath(ZFX_EMPTY_ENGINE);
// The bits above 32 of an x86-64 pointer (none in 32-bit code).
const uintptr_t kHigh = uintptr_t(UINT64_C(0x5A5A5A5A00000000));

class LoaderForwarding : public testing::Test {
protected:
    void SetUp() override
    {
        EngineRegistryValue::RemoveAll();
        TestEngineProbe::ResetCounts();
        // A copy alone in its folder: nothing beside it that the fallback could find.
        mLoaderCopy = mFolder.Copy(kLoaderPath, "FX-Zelko.prm");
        ASSERT_FALSE(mLoaderCopy.empty());
    }
    void TearDown() override { EngineRegistryValue::RemoveAll(); }

    ScratchFolder mFolder;
    std::string mLoaderCopy;
};

} // namespace

TEST_F(LoaderForwarding, EveryExportReachesItsOrdinalWithArgumentsAndResultUnchanged)
{
    MessageBoxWatcher boxes("", IDOK);
    EngineRegistryValue prm("PRM", kTestEngine), rzr("RZR", kTestEngine), uld("ULD", kTestEngine),
        mcx("MCX", kTestEngine);
    ASSERT_TRUE(prm.Written() && rzr.Written() && uld.Written() && mcx.Written());
    {
        LoadedLoader loader(mLoaderCopy);
        ASSERT_NE(loader.Module(), nullptr);
        // The first call loads the engine; its log exists from then on.
        EXPECT_EQ(loader.Call("PI_GetSize").result, 0);
        TestEngineLog* log = TestEngineProbe::Log(kTestEngine);
        ASSERT_NE(log, nullptr);
        int32_t calls = 1;
        for (const LoaderExportCase& e : kLoaderExports) {
            SCOPED_TRACE(e.name);
            // High bits above a 16-bit selector are the caller's garbage; the engine gets the
            // selector sign-extended. Slots carry whole pointers: on x86-64 the bits above 32 too.
            const uintptr_t a0 = e.premiereSelector ? kHigh | 0x1234F001u : kHigh | (0xA0000000u + e.ordinal);
            const uintptr_t a1 = kHigh | (0xB0000000u + e.ordinal);
            const uintptr_t a2 = kHigh | (0xC0000000u + e.ordinal);
            const int32_t expected = int32_t(0x80000000u | (uint32_t(e.ordinal) << 8));
            log->result = expected;
            RawCallResult r = loader.Call(e.name, a0, a1, a2);
            ++calls;
            EXPECT_EQ(r.result, expected);
            EXPECT_EQ(log->calls, calls);
            EXPECT_EQ(log->ordinal, e.ordinal);
            const uintptr_t sent[3] = {e.premiereSelector ? uintptr_t(intptr_t(int16_t(0xF001))) : a0, a1, a2};
            for (int i = 0; i < e.argCount; ++i)
                EXPECT_EQ(log->args[i], sent[i]) << "argument " << i;
        }
        EXPECT_EQ(TestEngineProbe::Attaches(), 1);
        EXPECT_EQ(TestEngineProbe::Detaches(), 0);
        EXPECT_TRUE(TestEngineProbe::IsLoaded(kTestEngine));
    }
    // Unloading the loader frees the engine.
    EXPECT_EQ(TestEngineProbe::Detaches(), 1);
    EXPECT_FALSE(TestEngineProbe::IsLoaded(kTestEngine));
    EXPECT_EQ(boxes.Count(), 0);
}

// Hosts call with the 32-bit conventions: ENTRYPOINT pops its three arguments, every other export
// leaves them to the caller, whether the engine is there or not.
TEST_F(LoaderForwarding, EachExportPopsItsArgumentsAsItsHostExpects)
{
    if (!kRawCallMeasuresStack)
        GTEST_SKIP() << "callee-pops and caller-pops are conventions of 32-bit code only";
    MessageBoxWatcher boxes("", IDOK);  // the missing engine's box
    for (bool withEngine : {false, true}) {
        SCOPED_TRACE(withEngine ? "engine loaded" : "no engine");
        std::vector<std::unique_ptr<EngineRegistryValue>> values;
        for (const char* family : {"PRM", "RZR", "ULD", "MCX"})
            if (withEngine)
                values.emplace_back(new EngineRegistryValue(family, kTestEngine));
        LoadedLoader loader(mLoaderCopy);
        ASSERT_NE(loader.Module(), nullptr);
        for (const LoaderExportCase& e : kLoaderExports)
            EXPECT_EQ(loader.Call(e.name, 1, 2, 3).stackMoved, e.calleePops ? 0 : -12) << e.name;
    }
}

// Each family finds the engine through its own value only.
TEST_F(LoaderForwarding, EachFamilyReadsItsOwnRegistryValue)
{
    MessageBoxWatcher boxes("", IDOK);
    struct Family {
        const char* value;
        const char* probe;  // an export of the family that shows no box
        int32_t notLoaded;
    };
    const Family families[] = {
        {"PRM", "xEffectQuery", 1}, {"RZR", "AVFILE_OpenEffect", -1}, {"ULD", "vxDLLGetDefault", 0}, {"MCX", "PI_GetSize", 0}};
    for (const Family& own : families) {
        SCOPED_TRACE(own.value);
        TestEngineProbe::ResetCounts();
        EngineRegistryValue value(own.value, kTestEngine);
        LoadedLoader loader(mLoaderCopy);
        for (const Family& other : families) {
            if (&other != &own) {
                EXPECT_EQ(loader.Call(other.probe).result, other.notLoaded) << other.probe;
            }
        }
        EXPECT_EQ(TestEngineProbe::Attaches(), 0);
        EXPECT_EQ(loader.Call(own.probe).result, 0);
        TestEngineLog* log = TestEngineProbe::Log(kTestEngine);
        ASSERT_NE(log, nullptr);
        EXPECT_EQ(log->calls, 1);
    }
    EXPECT_EQ(boxes.Count(), 0);
}

// An engine without the entries: each export answers its own code, nothing is shown, and the
// engine stays loaded (also after the Premiere-family calls).
TEST_F(LoaderForwarding, EngineLackingTheOrdinalGivesTheFamilyCode)
{
    MessageBoxWatcher boxes("", IDOK);
    EngineRegistryValue prm("PRM", kEmptyEngine), rzr("RZR", kEmptyEngine), uld("ULD", kEmptyEngine),
        mcx("MCX", kEmptyEngine);
    {
        LoadedLoader loader(mLoaderCopy);
        for (const LoaderExportCase& e : kLoaderExports)
            EXPECT_EQ(loader.Call(e.name, 1, 2, 3).result, e.lacking) << e.name;
        EXPECT_EQ(TestEngineProbe::Attaches(), 1);
        EXPECT_TRUE(TestEngineProbe::IsLoaded(kEmptyEngine));
    }
    EXPECT_EQ(TestEngineProbe::Detaches(), 1);
    EXPECT_EQ(boxes.Count(), 0);
}
