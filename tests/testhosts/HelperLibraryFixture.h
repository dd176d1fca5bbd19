// Stands this test program in for a host program whose folder holds a stand-in preminfo.dll: the
// host detection sees the executable path of a scratch folder, loads the chosen variant from it
// and can be kept from finding named exports.
#pragma once
#include "hosts/HostDetection.h"
#include "testhosts/preminfo/StandInPreminfo.h"
#include "tests/loader/ScratchFolder.h"

#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <string>

class HelperLibraryFixture : public testing::Test {
protected:
    void UseHelper(const char* builtPath, const std::set<std::string>& hidden = {})
    {
        ASSERT_FALSE(mFolder.Copy(ScratchFolder::WindowsPath(builtPath), "preminfo.dll").empty());
        sExecutable = mFolder.PathOf("Host.exe");
        sHidden = hidden;
        static const HostProcessSeam seam = {
            []() { return sExecutable; },
            [](const char* path) { return sModule = LoadLibraryA(path); },
            [](HMODULE module, const char* name) {
                return sHidden.count(name) != 0 ? FARPROC(nullptr) : GetProcAddress(module, name);
            },
            [](HMODULE module) { return FreeLibrary(module); },
        };
        SetHostProcessSeam(&seam);
        ASSERT_TRUE(LoadHostHelperLibrary(kHostLibraryString));
    }

    void TearDown() override
    {
        SetHostProcessSeam(nullptr);  // frees the kept library before the folder goes
        sModule = nullptr;
    }

    template <typename Proc>
    static Proc Helper(const char* name)
    {
        return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(sModule, name)));
    }

    static void Configure(const StandInServices& services)
    {
        Helper<StandInConfigureProc>(STANDIN_EXPORT_CONFIGURE)(&services);
    }

    static std::string HelperLog()
    {
        char log[4096] = {};
        Helper<StandInReadLogProc>(STANDIN_EXPORT_READ_LOG)(log, int32_t(sizeof log));
        return log;
    }

    static StandInServices DefaultServices()
    {
        StandInServices s = {};
        s.videoWidth = 64;
        s.videoHeight = 48;
        s.videoRate = 29.97f;
        std::strcpy(s.timeCode, "01:00:00:00");
        return s;
    }

    ScratchFolder mFolder;
    static inline std::string sExecutable;
    static inline std::set<std::string> sHidden;
    static inline HMODULE sModule = nullptr;
};
