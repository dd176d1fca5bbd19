// Entry of every test program: a crash ends the process with a failure instead of a debugger dialog.
// The engine's shape tracks get their shapes from the full shape factory, as they do once the
// engine library is loaded, and plug-in filter slots get the real plug-in handler. Work goes to a
// pool whenever there is one, however small, so that the tests' small images cover the pool's
// paths; the tests of that choice set it back themselves.
#include "aehost/AEPluginHostInstall.h"
#include "imaging/WorkCost.h"
#include "mapping/MappingShapeFactory.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>

static LONG WINAPI ExitOnCrash(EXCEPTION_POINTERS* info)
{
    std::fprintf(stderr, "unhandled exception 0x%08lx at %p\n", info->ExceptionRecord->ExceptionCode,
                 info->ExceptionRecord->ExceptionAddress);
    std::fflush(stderr);
    ExitProcess(3);
    return EXCEPTION_EXECUTE_HANDLER;
}

int main(int argc, char** argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(ExitOnCrash);
    InstallMappingShapeFactory();
    InstallAEPluginHost();
    SetPoolGateForTest(kPoolGateAlwaysPool);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
