// Framework tests read the windows, colour tables and view hierarchies linked into the test
// program: the module instance and resource module are the program itself, the window class is
// registered, and the view classes are in the registry.
#pragma once
#include "framework/LView.h"
#include "framework/LWindow.h"
#include "framework/UReanimator.h"
#include "port/ErrorBox.h"
#include "port/MemoryHandles.h"
#include "port/NativeWindows.h"
#include "tests/support/OwnResourcesTest.h"
#include <gtest/gtest.h>

class FrameworkTest : public OwnResourcesTest {
protected:
    void SetUp() override
    {
        OwnResourcesTest::SetUp();
        mSavedInstance = GetModuleInstance();
        SetModuleInstance(GetModuleHandleA(nullptr));
        RegisterWindowClass(kWindowClassName, nullptr);
        URegistrar::Register<LPane>();
        URegistrar::Register<LView>();
        URegistrar::Register<LWindow>();
    }
    void TearDown() override
    {
        SetModuleInstance(mSavedInstance);
        OwnResourcesTest::TearDown();
    }

private:
    HINSTANCE mSavedInstance = nullptr;
};
