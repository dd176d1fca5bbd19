// The 3D program's debug output: formatted text for a debugger, never shown to the user.
#pragma once
#include <windows.h>

#include <cstdarg>
#include <cstdio>

inline void DebugPrint(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    text[sizeof text - 1] = '\0';
    OutputDebugStringA(text);
}
