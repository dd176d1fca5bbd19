/*
 * Clamps the colour bytes of 32-bit pixels in place, four pixels at a time with SSE2 and the rest
 * bytewise, so both loops must keep the same bounds.
 */
#include "imaging/VideoLevels.h"

#include <cstring>
#include <emmintrin.h>

void ClampToVideoLevels(RowPointer row, int32_t width)
{
    uint8_t* p = row.row;
    if (p == nullptr || width <= 0)
        return;
    // Alpha lanes get the bounds 0 and 255, which change nothing.
    const __m128i low = _mm_set1_epi32(0x00101010);
    const __m128i high = _mm_set1_epi32(int32_t(0xFFEBEBEBu));
    int32_t i = 0;
    for (; i + 4 <= width; i += 4, p += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        v = _mm_min_epu8(_mm_max_epu8(v, low), high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    }
    // At most three pixels remain, and p already points at the first of them.
    for (; i < width; ++i, p += 4) {
        for (int c = 0; c < 3; ++c) {
            if (p[c] < 16)
                p[c] = 16;
            else if (p[c] > 235)
                p[c] = 235;
        }
    }
}
