// The guard of a fuzz program's run: a crash, an abort or a hang (no input finished for 30
// seconds or ZFX_FUZZ_HANG_SECONDS, counted by fuzz::Progress) ends the process with the program's report line first.
// Exit codes: 3 for a crash or an abort, 4 for a hang.
#pragma once
#include "tests/support/FuzzLoop.h"
#include <windows.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Prints the program's one report line with the given crash and hang counts.
typedef void (*RunReport)(int crashes, int hangs);

namespace guard_detail {

inline RunReport& Report()
{
    static RunReport report = nullptr;
    return report;
}

// The input being read when the run ended, in hex, and its note.
inline void PrintCurrentInput()
{
    const Bytes* input = Current().bytes.load();
    if (input == nullptr)
        return;
    std::printf("input: %u bytes", unsigned(input->size()));
    if (Current().note[0] != 0)
        std::printf(" (%s)", Current().note);
    std::printf("\n   ");
    for (size_t i = 0; i < input->size(); ++i)
        std::printf("%s%02x", i % 32 == 0 && i != 0 ? "\n   " : " ", unsigned((*input)[i]));
    std::printf("\n");
}

inline LONG WINAPI OnCrash(EXCEPTION_POINTERS* info)
{
    Report()(1, 0);
    std::printf("crash: exception 0x%08lx at %p\n", info->ExceptionRecord->ExceptionCode,
                info->ExceptionRecord->ExceptionAddress);
    PrintCurrentInput();
    std::fflush(stdout);
    ExitProcess(3);
    return EXCEPTION_EXECUTE_HANDLER;
}

inline void OnAbort(int)
{
    Report()(1, 0);
    std::printf("crash: abort\n");
    PrintCurrentInput();
    std::fflush(stdout);
    ExitProcess(3);
}

// Seconds without a finished input that make a hang: 30, or ZFX_FUZZ_HANG_SECONDS (a machine that
// runs many loops side by side takes longer for its slowest honest inputs).
inline DWORD HangMilliseconds()
{
    char text[16] = {};
    const DWORD length = GetEnvironmentVariableA("ZFX_FUZZ_HANG_SECONDS", text, sizeof text);
    const unsigned long seconds = length > 0 && length < sizeof text ? std::strtoul(text, nullptr, 10) : 0;
    return seconds > 0 && seconds < 86400 ? DWORD(seconds * 1000) : 30000;
}

inline DWORD WINAPI Watchdog(void*)
{
    const DWORD limit = HangMilliseconds();
    uint64_t last = Progress().load();
    DWORD since = GetTickCount();
    for (;;) {
        Sleep(1000);
        const uint64_t now = Progress().load();
        if (now != last) {
            last = now;
            since = GetTickCount();
        } else if (GetTickCount() - since > limit) {
            Report()(0, 1);
            PrintCurrentInput();
            std::fflush(stdout);
            ExitProcess(4);
        }
    }
}

}  // namespace guard_detail

// Installs the crash and abort handlers (no system boxes) at once; the watchdog with
// StartWatchdog, once the slow set-up before the first input is done.
inline void GuardRun(RunReport report)
{
    guard_detail::Report() = report;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(guard_detail::OnCrash);
    std::signal(SIGABRT, guard_detail::OnAbort);
}

inline void StartWatchdog()
{
    CreateThread(nullptr, 0, guard_detail::Watchdog, nullptr, 0, nullptr);
}

}  // namespace fuzz
