// What the test engine libraries remember of the calls the loader forwards to them. The test
// finds it through the engines' export "TestEngineLog" (ordinal 100, by name).
#pragma once
#include <cstdint>

struct TestEngineLog {
    int32_t calls;      // entries called since the engine was loaded
    int32_t ordinal;    // the entry called last
    uintptr_t args[3];  // its first three argument slots (pointer-sized)
    int32_t result;     // what every entry answers; set by the test
};

typedef TestEngineLog* (*TestEngineLogProc)();

// Process-wide counters, kept in the environment so that they outlive the engine module.
#define TEST_ENGINE_ATTACHES "ZFX_TEST_ENGINE_ATTACHES"
#define TEST_ENGINE_DETACHES "ZFX_TEST_ENGINE_DETACHES"
