// Calls an export the way a host does, pushing three 32-bit slots, and measures how far the call
// moved the stack: 0 when the callee popped them (callee-pops), -12 when it left them (caller-pops).
#pragma once
#include <windows.h>
#include <cstdint>

struct RawCallResult {
    int32_t result;
    int32_t stackMoved;
};

inline RawCallResult RawCall3(FARPROC proc, uint32_t a0, uint32_t a1, uint32_t a2)
{
    int32_t result = 0;
    int32_t moved = 0;
    uint32_t second = a1;  // ecx is the callee's to change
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
