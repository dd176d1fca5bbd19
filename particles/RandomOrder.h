// A reproducible random permutation of the cells of a grid: the random drawing order of the
// particles. Read-only once built; every traversal keeps its own position (At), so draw jobs on
// several threads can walk it at once.
#pragma once
#include <cstdint>

class ReferenceRandom;

class RandomOrder {
public:
    // srand(seed) on this thread, then exactly width x height draws. Throws the engine's memory
    // exception when the entries cannot be had.
    RandomOrder(int32_t width, int32_t height, int32_t seed);
    ~RandomOrder();

    // The entry at the cursor, then one step; -1 past the end.
    int32_t Next();
    // Puts the cursor at position and answers Next.
    int32_t Seek(int32_t position);
    // The entry at a position without touching any cursor; -1 outside 0 .. count - 1.
    int32_t At(int32_t position) const
    {
        return (position >= 0 && position < count) ? entries[position] : -1;
    }
    // One shuffle step: entry i exchanged with a position drawn over the whole range.
    void SwapWithRandom(int32_t i);
    void SwapWithRandom(int32_t i, ReferenceRandom& random);

    RandomOrder(const RandomOrder&) = delete;
    RandomOrder& operator=(const RandomOrder&) = delete;

    int32_t* entries = nullptr;
    int32_t cursor = 0;
    int32_t count = 0;
    int32_t seed = 0;
    float lastIndex = 0.0f;
    float randMax = 32767.0f;
};
