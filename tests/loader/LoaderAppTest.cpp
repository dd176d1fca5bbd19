// The loader's module object driven directly, so that the Windows 95 behaviour (free the engine
// after each Premiere-family call that loaded it) can be had on any system, and the exit step.
#include "loader/LoaderApp.h"
#include "tests/loader/EngineRegistryValue.h"
#include "tests/loader/ScratchFolder.h"
#include "tests/loader/TestEngineProbe.h"
#include "testhosts/MessageBoxWatcher.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

const std::string kTestEngine = ScratchFolder::WindowsPath(ZFX_TEST_ENGINE);

intptr_t CallTwo(FARPROC entry, const uintptr_t* a)
{
    return reinterpret_cast<int32_t(__cdecl*)(uintptr_t, uintptr_t)>(reinterpret_cast<void*>(entry))(a[0], a[1]);
}

intptr_t CallNone(FARPROC entry, const uintptr_t*)
{
    return reinterpret_cast<int32_t(__cdecl*)()>(reinterpret_cast<void*>(entry))();
}

intptr_t CallStd3(FARPROC entry, const uintptr_t* a)
{
    return reinterpret_cast<int32_t(__stdcall*)(uintptr_t, uintptr_t, uintptr_t)>(reinterpret_cast<void*>(entry))(
        a[0], a[1], a[2]);
}

const uintptr_t kArgs[3] = {0, 0, 0};

class LoaderAppTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineRegistryValue::RemoveAll();
        TestEngineProbe::ResetCounts();
        for (const char* family : {"PRM", "RZR", "MCX"}) {
            mValues.emplace_back(new EngineRegistryValue(family, kTestEngine));
            ASSERT_TRUE(mValues.back()->Written());
        }
    }
    void TearDown() override
    {
        // Whatever a test left loaded.
        while (HMODULE m = GetModuleHandleA(kTestEngine.c_str()))
            FreeLibrary(m);
        EngineRegistryValue::RemoveAll();
        EXPECT_EQ(mBoxes.Count(), 0);
    }

    MessageBoxWatcher mBoxes{"", IDOK};  // a box would otherwise wait for a user
    std::vector<std::unique_ptr<EngineRegistryValue>> mValues;
};

LoaderApp* gApp = nullptr;

// An engine call that first re-enters the loader through an MCXpress export, as a host may do
// from inside the engine's call.
intptr_t CallTwoAfterReentry(FARPROC entry, const uintptr_t* a)
{
    gApp->ForwardQuiet(kEntryPiGetSize, "MCX", 0, CallNone, kArgs);
    return CallTwo(entry, a);
}

} // namespace

TEST_F(LoaderAppTest, Windows95FamilyFreesAfterEachPremiereCallThatLoaded)
{
    LoaderApp app(true);
    app.InitInstance(GetModuleHandleA(nullptr));
    EXPECT_EQ(app.ForwardPremiere(kEntryXEffect, false, CallTwo, kArgs), 0);
    EXPECT_EQ(app.ForwardPremiere(kEntryXEffect, false, CallTwo, kArgs), 0);
    EXPECT_EQ(TestEngineProbe::Attaches(), 2);
    EXPECT_EQ(TestEngineProbe::Detaches(), 2);
    EXPECT_FALSE(app.Engine().IsLoaded());

    // A Razor call loads it and keeps it; the next Premiere call then neither loads nor frees.
    EXPECT_EQ(app.ForwardRazor(kEntryEntryPoint, true, CallStd3, kArgs), 0);
    EXPECT_EQ(TestEngineProbe::Attaches(), 3);
    EXPECT_EQ(app.ForwardPremiere(kEntryXEffect, false, CallTwo, kArgs), 0);
    EXPECT_EQ(TestEngineProbe::Attaches(), 3);
    EXPECT_EQ(TestEngineProbe::Detaches(), 2);
    EXPECT_TRUE(app.Engine().IsLoaded());

    app.ExitInstance(false);
    EXPECT_EQ(TestEngineProbe::Detaches(), 3);
    EXPECT_FALSE(TestEngineProbe::IsLoaded(kTestEngine));
}

// Freeing the engine clears every cached entry, not just the one of the call that freed it: an
// entry cached while a Premiere call was running would otherwise point into the unloaded module.
TEST_F(LoaderAppTest, FreeingTheEngineForgetsEveryEntry)
{
    LoaderApp app(true);
    app.InitInstance(GetModuleHandleA(nullptr));
    gApp = &app;
    EXPECT_EQ(app.ForwardPremiere(kEntryXEffect, false, CallTwoAfterReentry, kArgs), 0);
    gApp = nullptr;
    EXPECT_FALSE(app.Engine().IsLoaded());
    EXPECT_EQ(TestEngineProbe::Attaches(), 1);
    EXPECT_EQ(TestEngineProbe::Detaches(), 1);
    for (int e = 0; e < kLoaderEntryCount; ++e)
        EXPECT_EQ(app.CachedEntry(LoaderEntry(e)), nullptr) << e;

    // The next call loads the engine again and finds its entry afresh.
    EXPECT_EQ(app.ForwardQuiet(kEntryPiGetSize, "MCX", 0, CallNone, kArgs), 0);
    EXPECT_EQ(TestEngineProbe::Attaches(), 2);
    EXPECT_EQ(app.CachedEntry(kEntryPiGetSize),
              GetProcAddress(GetModuleHandleA(kTestEngine.c_str()), MAKEINTRESOURCEA(6)));
    app.ExitInstance(false);
}

TEST_F(LoaderAppTest, WindowsNtKeepsTheEngineUntilTheExitStep)
{
    LoaderApp app(false);
    app.InitInstance(GetModuleHandleA(nullptr));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(app.ForwardPremiere(kEntryXEffect, false, CallTwo, kArgs), 0);
    EXPECT_EQ(TestEngineProbe::Attaches(), 1);
    EXPECT_EQ(TestEngineProbe::Detaches(), 0);
    app.ExitInstance(false);
    EXPECT_EQ(TestEngineProbe::Detaches(), 1);
    EXPECT_FALSE(app.Engine().IsLoaded());
}

// At process exit the engine is only forgotten (the system detaches it); no entry survives.
TEST_F(LoaderAppTest, ExitStepAtProcessEndDoesNotFreeTheEngine)
{
    LoaderApp app(false);
    app.InitInstance(GetModuleHandleA(nullptr));
    EXPECT_EQ(app.ForwardPremiere(kEntryXEffect, false, CallTwo, kArgs), 0);
    app.ExitInstance(true);
    EXPECT_FALSE(app.Engine().IsLoaded());
    EXPECT_EQ(app.CachedEntry(kEntryXEffect), nullptr);
    EXPECT_EQ(TestEngineProbe::Detaches(), 0);
    EXPECT_TRUE(TestEngineProbe::IsLoaded(kTestEngine));
}

// The operating system decides the unload-after-call flag: Windows NT here.
TEST_F(LoaderAppTest, SystemPlatformSetsTheUnloadFlag)
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    ASSERT_TRUE(GetVersionExA(&version));
    EngineLibrary engine;
    EXPECT_EQ(engine.UnloadAfterCall(), version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS);
}

// A value that is not NUL-terminated text is read up to its end, never past it.
TEST_F(LoaderAppTest, RegistryValueWithoutTerminatorIsBounded)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, EngineRegistryValue::kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const BYTE bytes[] = {'A', 'B', 'C'};
    ASSERT_EQ(RegSetValueExA(key, "ULD", 0, REG_BINARY, bytes, sizeof bytes), ERROR_SUCCESS);
    RegCloseKey(key);
    EngineLibrary engine(false);
    engine.SetLoaderModule(GetModuleHandleA(nullptr));
    engine.ReadEngineDllPath("ULD");
    EXPECT_EQ(engine.EnginePath(), "ABC");
    // No value: the engine file beside the loader module, by full path.
    engine.ReadEngineDllPath("NONE");
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string folder(self);
    folder.resize(folder.find_last_of('\\') + 1);
    EXPECT_EQ(engine.EnginePath(), folder + "ZelkoFX.dll");
    EngineRegistryValue::Remove("ULD");
}
