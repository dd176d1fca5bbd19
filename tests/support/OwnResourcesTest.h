// A fixture whose tests read the string lists, dialogs and bitmaps linked into the test program
// itself; the resource module in force before is put back afterwards.
#pragma once
#include "port/MemoryHandles.h"

#include <gtest/gtest.h>
#include <windows.h>

// The same for one scope: the test program is the resource module while the object lives (bitmaps,
// unlike strings, are not found through a null module).
class OwnResourceModule {
public:
    OwnResourceModule() : mSavedModule(GetResourceModule()) { SetResourceModule(GetModuleHandleA(nullptr)); }
    ~OwnResourceModule() { SetResourceModule(mSavedModule); }
    OwnResourceModule(const OwnResourceModule&) = delete;
    OwnResourceModule& operator=(const OwnResourceModule&) = delete;

private:
    HINSTANCE mSavedModule;
};

class OwnResourcesTest : public testing::Test {
protected:
    void SetUp() override
    {
        mSavedModule = GetResourceModule();
        SetResourceModule(GetModuleHandleA(nullptr));
    }
    void TearDown() override { SetResourceModule(mSavedModule); }

private:
    HINSTANCE mSavedModule = nullptr;
};
