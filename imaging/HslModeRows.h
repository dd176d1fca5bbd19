// Whole rows of the HSL apply modes, on the widest lanes the processor offers: sixteen of
// AVX-512 or eight of AVX2 when the processor and the system have them, else four of SSE2 (the
// floor of every build). Every lane width gives the same bytes.
#pragma once
#include <cstdint>

// The two fades a kernel may put after the mode, each as FadePixel: first the mix, X = M +
// (((L - M) * mix) >> 8) of the mode's result M and the layer L, so that 0 keeps M and 256 or
// more keeps the layer; then the opacity, S + (((X - S) * opacity) >> 8) of the source S, 256 or
// more keeping X. Neither weight may be negative. The defaults leave the mode's result alone.
struct HslRowWeights {
    int32_t mix = 0;
    int32_t opacity = 256;
};

// out[i] = the result of mode 17, 18, 19 or 20 for src[i] over layer[i], faded by the weights,
// i from 0 to count - 1. out may be layer itself, else it overlaps neither row.
void HslModeRow(int32_t mode, const uint32_t* src, const uint32_t* layer, uint32_t* out, int32_t count,
                const HslRowWeights& weights);

// The wide forms, each built for its instruction set and called only where the processor has
// it; count is a multiple of the lane count.
void HslModeRowAvx2(int32_t mode, const uint32_t* src, const uint32_t* layer, uint32_t* out, int32_t count,
                    const HslRowWeights& weights);
void HslModeRowAvx512(int32_t mode, const uint32_t* src, const uint32_t* layer, uint32_t* out, int32_t count,
                      const HslRowWeights& weights);

// Test seam: HslModeRow uses at most this many lanes (4, 8 or 16) even where more are there.
void SetHslLaneLimitForTest(int32_t lanes);
// The lanes HslModeRow uses now: 16, 8 or 4.
int32_t HslLanesInUse();
