// Looks into the stand-in engines from the test: their load and unload counts (kept in the
// environment, so they survive the module) and the log of the module loaded from a path.
#pragma once
#include "tests/loader/engine/TestEngineLog.h"
#include <windows.h>
#include <cstdlib>
#include <string>

class TestEngineProbe {
public:
    static void ResetCounts()
    {
        SetEnvironmentVariableA(TEST_ENGINE_ATTACHES, nullptr);
        SetEnvironmentVariableA(TEST_ENGINE_DETACHES, nullptr);
    }
    static int Attaches() { return Count(TEST_ENGINE_ATTACHES); }
    static int Detaches() { return Count(TEST_ENGINE_DETACHES); }

    static bool IsLoaded(const std::string& path) { return GetModuleHandleA(path.c_str()) != nullptr; }

    // The log of the engine loaded from `path`; null when none is loaded.
    static TestEngineLog* Log(const std::string& path)
    {
        HMODULE module = GetModuleHandleA(path.c_str());
        if (module == nullptr)
            return nullptr;
        auto proc = reinterpret_cast<TestEngineLogProc>(
            reinterpret_cast<void*>(GetProcAddress(module, "TestEngineLog")));
        return proc == nullptr ? nullptr : proc();
    }

private:
    static int Count(const char* name)
    {
        char text[32] = {};
        GetEnvironmentVariableA(name, text, sizeof text);
        return int(std::strtol(text, nullptr, 10));
    }
};
