// What the processor offers the run-time kernel choices: each answer is read once.
#pragma once

// The processor has AVX2 and the system saves its registers (the check reads both).
inline bool ProcessorHasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

// The processor has AVX-512 F and BW and the system saves their registers.
inline bool ProcessorHasAvx512()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    }();
    return has;
}
