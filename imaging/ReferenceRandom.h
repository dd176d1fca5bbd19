// The reference random generator: state = state * 1103515245 + 12345 (mod 2^32), each draw
// (state >> 16) & 0x7FFF. Saved effects render their noise from exactly this sequence, so it is
// the engine's own and never the C library's rand(), whose sequence differs between runtimes.
#pragma once
#include <cstdint>

class ReferenceRandom {
public:
    static constexpr int32_t kMax = 0x7FFF;

    explicit ReferenceRandom(uint32_t seed = 1) : state(seed) {}

    void Seed(uint32_t seed) { state = seed; }
    // 0 .. 32767.
    int32_t Next()
    {
        state = state * 1103515245u + 12345u;
        return int32_t((state >> 16) & 0x7FFFu);
    }

    uint32_t state;
};

// One generator per thread, so rows rendered on different threads never disturb each other.
ReferenceRandom& ThreadReferenceRandom();
inline void SeedReferenceRandom(int32_t seed) { ThreadReferenceRandom().Seed(uint32_t(seed)); }
inline int32_t NextReferenceRandom() { return ThreadReferenceRandom().Next(); }
