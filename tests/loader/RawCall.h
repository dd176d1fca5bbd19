// Calls an export the way a host does. In 32-bit code it pushes three 32-bit slots and measures
// how far the call moved the stack: 0 when the callee popped them (callee-pops), -12 when it left
// them (caller-pops). x86-64 has one calling convention, in which the caller always cleans up:
// there the call is an ordinary one with three pointer-sized arguments and nothing is measured.
#pragma once
#include <windows.h>
#include <cstdint>

struct RawCallResult {
    int32_t result;
    int32_t stackMoved;  // measured in 32-bit code only
};

#if defined(_WIN64)

constexpr bool kRawCallMeasuresStack = false;

inline RawCallResult RawCall3(FARPROC proc, uintptr_t a0, uintptr_t a1, uintptr_t a2)
{
    auto entry = reinterpret_cast<int32_t (*)(uintptr_t, uintptr_t, uintptr_t)>(reinterpret_cast<void*>(proc));
    return {entry(a0, a1, a2), 0};
}

#else

constexpr bool kRawCallMeasuresStack = true;

inline RawCallResult RawCall3(FARPROC proc, uintptr_t a0, uintptr_t a1, uintptr_t a2)
{
    int32_t result = 0;
    int32_t moved = 0;
    uintptr_t second = a1;  // ecx is the callee's to change
    __asm__ __volatile__(
        "movl %%esp, %%esi\n\t"
        "pushl %[a2]\n\t"
        "pushl %[a1]\n\t"
        "pushl %[a0]\n\t"
        "call *%[proc]\n\t"
        "movl %%esp, %%edx\n\t"
        "subl %%esi, %%edx\n\t"
        "movl %%esi, %%esp\n\t"
        : "=a"(result), "=d"(moved), [a1] "+c"(second)
        : [proc] "b"(proc), [a0] "D"(a0), [a2] "m"(a2)
        : "esi", "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7");
    return {result, moved};
}

#endif
