// How many processors this process may run on: the count the system reports, lowered to the
// process's affinity mask (a host or a user can pin a program to fewer). Header only, so the
// small plug-in files that link no porting library can use it too.
#pragma once
#include <windows.h>

inline int AffinityLimitedProcessorCount(int reported)
{
    int count = reported;
    // Looked up, not imported: the oldest systems the hosts run on may lack it.
    typedef BOOL(WINAPI * AffinityCall)(HANDLE, DWORD_PTR*, DWORD_PTR*);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    AffinityCall affinity = kernel != nullptr ? reinterpret_cast<AffinityCall>(reinterpret_cast<void*>(
                                                    GetProcAddress(kernel, "GetProcessAffinityMask")))
                                              : nullptr;
    DWORD_PTR processMask = 0, systemMask = 0;
    if (affinity != nullptr && affinity(GetCurrentProcess(), &processMask, &systemMask) && processMask != 0) {
        int bits = 0;
        for (; processMask != 0; processMask &= processMask - 1)
            ++bits;
        if (count <= 0 || bits < count)
            count = bits;
    }
    return count > 0 ? count : 1;
}
