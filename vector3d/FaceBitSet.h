// One bit per scene face; bit i lives in word i >> 5 at mask 0x80000000 >> (i & 31).
#pragma once
#include <cstdint>

class FaceBitSet {
public:
    FaceBitSet() {}
    ~FaceBitSet() { delete[] words; }

    FaceBitSet(const FaceBitSet&) = delete;
    FaceBitSet& operator=(const FaceBitSet&) = delete;

    // Adds n clear bits at the end.
    void AddBits(int32_t n);
    void Set(int32_t i) { words[i >> 5] |= 0x80000000u >> (i & 31); }
    bool Test(int32_t i) const { return i >= 0 && i < bitCount && (words[i >> 5] & (0x80000000u >> (i & 31))) != 0; }
    // No bits; the word array is kept.
    void Empty();

    int32_t bitCount = 0;
    uint32_t* words = nullptr;
    int32_t wordCapacity = 0;
    int32_t wordsInUse = 0;
};
