// What the processor offers the run-time kernel choices: each answer is read once.
#pragma once
#include <atomic>
#include <cstdint>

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

// A kernel's choice between its eight-lane AVX2 form and its four-lane SSE2 form: eight where the
// processor has AVX2, unless a test or benchmark holds the kernel to four.
class Avx2LaneChoice {
public:
    int32_t Lanes() const { return mLimit.load(std::memory_order_relaxed) >= 8 && ProcessorHasAvx2() ? 8 : 4; }
    // At most that many lanes (4 or 8).
    void Limit(int32_t lanes) { mLimit.store(lanes, std::memory_order_relaxed); }

private:
    std::atomic<int32_t> mLimit{8};
};
