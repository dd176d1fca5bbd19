#include "dll/EngineDllMain.h"

#include "base/EditorSeam.h"
#include "port/MemoryHandles.h"

#include <gtest/gtest.h>

// Only a process attach sets the module up, installs the editor and answers TRUE; every other
// reason leaves the module handles alone and answers FALSE.
TEST(EngineDllMain, AnswersTrueOnlyForAProcessAttach)
{
    const HINSTANCE instance = GetModuleInstance();
    const HINSTANCE resources = GetResourceModule();
    const HINSTANCE self = GetModuleHandleA(nullptr);
    const HINSTANCE other = GetModuleHandleA("kernel32.dll");

    SetModuleInstance(other);
    SetResourceModule(other);
    SetEffectEditor(nullptr);
    EXPECT_EQ(EngineDllMain(self, DLL_PROCESS_ATTACH, nullptr), TRUE);
    EXPECT_EQ(GetModuleInstance(), self);
    EXPECT_EQ(GetResourceModule(), self);
    EXPECT_NE(GetEffectEditor(), nullptr);
    SetEffectEditor(nullptr);

    for (DWORD reason : {DWORD(DLL_THREAD_ATTACH), DWORD(DLL_THREAD_DETACH), DWORD(DLL_PROCESS_DETACH), DWORD(7)}) {
        SetModuleInstance(other);
        SetResourceModule(other);
        EXPECT_EQ(EngineDllMain(self, reason, nullptr), FALSE) << reason;
        EXPECT_EQ(GetEffectEditor(), nullptr) << reason;
        EXPECT_EQ(GetModuleInstance(), other) << reason;
        EXPECT_EQ(GetResourceModule(), other) << reason;
    }
    SetModuleInstance(instance);
    SetResourceModule(resources);
}
