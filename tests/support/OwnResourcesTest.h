// A fixture whose tests read the string lists and dialogs linked into the test program itself; the
// resource module in force before is put back afterwards.
#pragma once
#include "port/MemoryHandles.h"

#include <gtest/gtest.h>
#include <windows.h>

class OwnResourcesTest : public testing::Test {
protected:
    void SetUp() override { mSavedModule = SetResourceModule(GetModuleHandleA(nullptr)); }
    void TearDown() override { SetResourceModule(mSavedModule); }

private:
    HINSTANCE mSavedModule = nullptr;
};
