// Pixel kernels of the pixel noise: source row in, destination row out, width pixels. Values are
// the row's noise numbers (16-bit: -32768 .. 32767); an amount a scales a centred value v by (a * v) >> 14 (arithmetic
// shift), which lies in -a .. a. The masked forms change pixels whose mask byte is non-zero and
// copy the others from the source.
#pragma once
#include <cstdint>

// R, G, B each plus (amount * value) >> 14 with the channel's own values; alpha copied. clip
// limits each result to 0..255, otherwise it keeps its low 8 bits (wraps).
void AddColorNoise(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* valuesRed,
                   const int32_t* valuesGreen, const int32_t* valuesBlue, int32_t amountRed, int32_t amountGreen,
                   int32_t amountBlue, bool clip);
void AddColorNoiseMasked(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* valuesRed,
                         const int32_t* valuesGreen, const int32_t* valuesBlue, int32_t amountRed,
                         int32_t amountGreen, int32_t amountBlue, bool clip, const uint8_t* mask);
// One value per pixel for all three channels.
void AddLinkedNoise(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* values, int32_t amountRed,
                    int32_t amountGreen, int32_t amountBlue, bool clip);
void AddLinkedNoiseMasked(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* values,
                          int32_t amountRed, int32_t amountGreen, int32_t amountBlue, bool clip,
                          const uint8_t* mask);
// Alpha plus (v * amount) >> 14 (action 0 negates v first) plus offset, limited to 0..255;
// R, G, B copied.
void AddAlphaNoise(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* values, int32_t amount,
                   int32_t offset, uint8_t action);
void AddAlphaNoiseMasked(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* values,
                         int32_t amount, int32_t offset, uint8_t action, const uint8_t* mask);
// The ink's B, G, R with the source pixel's alpha.
void FillInkRow(const uint32_t* src, uint32_t* dst, int32_t width, uint32_t ink);
void FillInkRowMasked(const uint32_t* src, uint32_t* dst, int32_t width, uint32_t ink, const uint8_t* mask);
