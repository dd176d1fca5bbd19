// A stand-in engine library for the loader's tests: every entry records its ordinal and its
// arguments and answers the result the test chose. Built twice: with all the loader's ordinals
// (TestEngine.def) and with none of them (EmptyEngine.def).
#include "tests/loader/engine/TestEngineLog.h"
#include <windows.h>
#include <cstdio>
#include <cstdlib>

namespace {

TestEngineLog gLog;

void Count(const char* name)
{
    char text[32] = {};
    GetEnvironmentVariableA(name, text, sizeof text);
    std::snprintf(text, sizeof text, "%ld", std::strtol(text, nullptr, 10) + 1);
    SetEnvironmentVariableA(name, text);
}

int32_t Record(int32_t ordinal, uintptr_t a0, uintptr_t a1, uintptr_t a2)
{
    ++gLog.calls;
    gLog.ordinal = ordinal;
    gLog.args[0] = a0;
    gLog.args[1] = a1;
    gLog.args[2] = a2;
    return gLog.result;
}

} // namespace

#define TEST_ENTRY(n) \
    extern "C" int32_t __cdecl TestEntry##n(uintptr_t a0, uintptr_t a1, uintptr_t a2) { return Record(n, a0, a1, a2); }

TEST_ENTRY(1)
TEST_ENTRY(2)
TEST_ENTRY(3)
TEST_ENTRY(4)
TEST_ENTRY(5)
TEST_ENTRY(6)
TEST_ENTRY(7)
TEST_ENTRY(8)
TEST_ENTRY(9)
TEST_ENTRY(32)
TEST_ENTRY(33)
TEST_ENTRY(36)
TEST_ENTRY(37)
TEST_ENTRY(38)
TEST_ENTRY(39)
TEST_ENTRY(40)
TEST_ENTRY(41)
TEST_ENTRY(42)
TEST_ENTRY(43)
TEST_ENTRY(64)
TEST_ENTRY(65)
TEST_ENTRY(66)

// Callee-pops, like the engine's own.
extern "C" int32_t __stdcall TestEntry34(uintptr_t a0, uintptr_t a1, uintptr_t a2)
{
    return Record(34, a0, a1, a2);
}

extern "C" TestEngineLog* __cdecl TestEngineLogEntry()
{
    return &gLog;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        Count(TEST_ENGINE_ATTACHES);
    else if (reason == DLL_PROCESS_DETACH)
        Count(TEST_ENGINE_DETACHES);
    return TRUE;
}
