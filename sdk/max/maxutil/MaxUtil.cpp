// The utility library: the debug output.
#include "sdk/max/MaxDebug.h"

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {
// Formats printf-style messages into a fixed buffer, cutting them at 1023 characters, and hands
// each to the debugger and then to the optional sink.
std::atomic<DebugPrintSink> gSink{nullptr};
}

void DebugPrint(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    text[sizeof text - 1] = '\0';
    OutputDebugStringA(text);
    // Loaded once, so the pointer tested is the pointer called.
    const DebugPrintSink sink = gSink.load();
    if (sink != nullptr)
        sink(text);
}

void SetDebugPrintSink(DebugPrintSink sink)
{
    gSink.store(sink);
}
