// The quad sampler's eight-lane form, for processors with AVX2: eight quads of a row at a time by
// the same steps as the four-lane form. The file holding the lanes is built for AVX2, so it reads
// plain data only.
#pragma once
#include <cstddef>
#include <cstdint>

struct MappedPoint;

// What eight quads of a row read and write, positioned so that column x is a[x], b[x], out[x].
struct QuadLaneTerms {
    const MappedPoint* a;  // the upper points
    const MappedPoint* b;  // the lower points
    uint32_t* out;
    int32_t* columnMin;
    int32_t* columnMax;
    uint8_t* next;          // the lower points' inside flags
    const uint8_t* origin;  // the source's row 0
    int32_t step;           // its row step in bytes, small enough that every pixel's offset fits 32 bits
    int32_t bottom, right;  // 24.8; the source at least four pixels wide
};

// Bit k of each for lane k (column x + k).
struct QuadLaneMasks {
    int32_t usable;  // the box lies inside and was sampled
    int32_t a0, a1, b0, b1;
};

// Quads from .. from + 8 groups - 1, eight at a time: their lower left points' inside flags, the
// edge ranges of the quads not wholly outside and the pixels of the usable ones; masks[g] for
// group g. The other lanes' pixels are left for the caller.
void SampleQuadGroupsAvx2(const QuadLaneTerms& terms, int32_t from, int32_t groups, QuadLaneMasks* masks);

// The lanes of the sampler now: 8 where the processor and the system have AVX2, else 4.
int32_t QuadSamplerLanesInUse();
// Test seam: at most this many lanes (4 or 8).
void SetQuadSamplerLaneLimitForTest(int32_t lanes);
