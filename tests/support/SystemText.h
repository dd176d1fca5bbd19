// The system's own message text for an error number, as FormatMessage gives it (empty when it has
// none).
#pragma once
#include <windows.h>

#include <string>

inline std::string SystemText(DWORD error)
{
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0x0400, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string s = text != nullptr ? text : "";
    LocalFree(text);
    return s;
}
