// The spot light's pattern luminance four pixels at a time in SSE2, for a light whose pattern row
// is known per column and whose depth scale is the row's: the across coordinate's fixed multiply,
// the row scale read, the bilinear blend and the luminance of the one-pixel read in lanes. Lanes
// outside the common range (a fixed multiply in its floating-point form, a column that leaves 32
// bits, a block not wholly inside the pattern) are left to the one-pixel read.
#pragma once
#include "effects/lights/SpotLightLanes.h"

#include <emmintrin.h>

#include <cstdint>

namespace spot_pattern_lanes {

inline __m128i Splat(int32_t v)
{
    return _mm_set1_epi32(v);
}

// The low 32 bits of each lane's product.
inline __m128i MultiplyLow(__m128i a, __m128i b)
{
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
}

// int32 (((int64) a * b) >> kShift) in each lane, for 0 < kShift < 32: the unsigned product's bits
// kShift .. kShift + 31, less the signed product's correction of its upper half, b for a negative a
// and a for a negative b.
template <int kShift>
inline __m128i MultiplyShift(__m128i a, __m128i b)
{
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(a, b), kShift);
    const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32)), kShift);
    const __m128i unsignedBits = _mm_or_si128(_mm_and_si128(even, _mm_set_epi32(0, -1, 0, -1)), _mm_slli_epi64(odd, 32));
    const __m128i correction =
        _mm_add_epi32(_mm_and_si128(_mm_srai_epi32(a, 31), b), _mm_and_si128(_mm_srai_epi32(b, 31), a));
    return _mm_sub_epi32(unsignedBits, _mm_slli_epi32(correction, 32 - kShift));
}

// Lanes where the fixed multiply takes its integer form: -2^19 < v < 2^19.
inline __m128i Integral(__m128i v)
{
    return _mm_and_si128(_mm_cmpgt_epi32(v, Splat(-524288)), _mm_cmpgt_epi32(Splat(524288), v));
}

// A weight in both 16-bit halves of its lane.
inline __m128i Doubled(__m128i w)
{
    return _mm_or_si128(w, _mm_slli_epi32(w, 16));
}

// Two 64-bit reads of two 32-bit values each: the first values of the four lanes in *first and the
// second ones in *second.
inline void Unpair(__m128i pairs01, __m128i pairs23, __m128i* first, __m128i* second)
{
    const __m128 a = _mm_castsi128_ps(pairs01), b = _mm_castsi128_ps(pairs23);
    *first = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    *second = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}

inline __m128i ReadPair(const int32_t* at)
{
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
}

}  // namespace spot_pattern_lanes

// PatternLuminance of the pattern at columns c .. c + 4 kGroups - 1 of a row, rowOfColumn the 24.8
// pattern row of each column, acrossAtRow the row's across term and depthScale its depth scale, into
// out (0 for a row off the pattern, its opaque black); a set bit n of the result: column c + n left
// to the one-pixel read. The terms' bilinear view must be set. The groups of four go through each
// step in turn, so that one group's table and pixel reads overlap the other's.
template <int kGroups>
inline __attribute__((always_inline)) int32_t SpotPatternLuminanceByColumnSse2(
    const SpotPatternLaneTerms& t, const int32_t* rowOfColumn, int32_t acrossAtRow, int32_t depthScale, int32_t c,
    int32_t* out)
{
    using namespace spot_pattern_lanes;
    const __m128i zero = _mm_setzero_si128();
    __m128i onRows[kGroups], row[kGroups], across[kGroups], s[kGroups];
    alignas(16) int32_t index[4 * kGroups];
    for (int g = 0; g < kGroups; ++g) {
        const __m128i pr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowOfColumn + c + 4 * g));
        onRows[g] = _mm_and_si128(_mm_cmpgt_epi32(pr, zero), _mm_cmpgt_epi32(Splat(t.rowLimit), pr));
        // Rows off the pattern read the row scale at a row inside instead.
        row[g] = _mm_or_si128(_mm_and_si128(onRows[g], pr), _mm_andnot_si128(onRows[g], Splat(1)));
        across[g] = _mm_sub_epi32(Splat(acrossAtRow),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.acrossColumn + c + 4 * g)));
        s[g] = MultiplyShift<12>(across[g], Splat(depthScale >> 4));
        _mm_store_si128(reinterpret_cast<__m128i*>(index + 4 * g), _mm_srai_epi32(row[g], 8));
    }

    // The row scale at each lane's row: items[i] and items[i + 1] read as one pair.
    __m128i pc[kGroups], r0[kGroups], c0[kGroups], read[kGroups], general[kGroups];
    for (int g = 0; g < kGroups; ++g) {
        const int32_t* i = index + 4 * g;
        __m128i at, next;
        Unpair(_mm_unpacklo_epi64(ReadPair(t.rowScaleItems + i[0]), ReadPair(t.rowScaleItems + i[1])),
               _mm_unpacklo_epi64(ReadPair(t.rowScaleItems + i[2]), ReadPair(t.rowScaleItems + i[3])), &at, &next);
        const __m128i step = MultiplyLow(_mm_sub_epi32(next, at), _mm_and_si128(row[g], Splat(255)));
        const __m128i u = _mm_add_epi32(at, _mm_srai_epi32(step, 8));

        const __m128i offset = MultiplyShift<12>(s[g], _mm_srai_epi32(u, 4));
        const __m128i centre = Splat(t.centreColumn);
        pc[g] = _mm_add_epi32(centre, offset);
        const __m128i overflow =
            _mm_srai_epi32(_mm_and_si128(_mm_xor_si128(centre, pc[g]), _mm_xor_si128(offset, pc[g])), 31);
        // The 2 x 2 block wholly inside the view (the row is above 0 here).
        r0[g] = _mm_srai_epi32(row[g], 8);
        c0[g] = _mm_srai_epi32(pc[g], 8);
        const __m128i inside = _mm_and_si128(
            _mm_cmpgt_epi32(Splat(t.sampleHeight), _mm_add_epi32(r0[g], Splat(1))),
            _mm_and_si128(_mm_cmpgt_epi32(c0[g], Splat(-1)),
                          _mm_cmpgt_epi32(Splat(t.sampleWidth), _mm_add_epi32(c0[g], Splat(1)))));
        const __m128i plain =
            _mm_andnot_si128(overflow, _mm_and_si128(inside, _mm_and_si128(Integral(across[g]), Integral(s[g]))));
        general[g] = _mm_andnot_si128(plain, onRows[g]);
        read[g] = _mm_and_si128(onRows[g], plain);
    }
    for (int g = 0; g < kGroups; ++g)
        _mm_store_si128(reinterpret_cast<__m128i*>(index + 4 * g),
                        _mm_and_si128(read[g], _mm_add_epi32(MultiplyLow(r0[g], Splat(t.stride)), c0[g])));

    // The blend of the block, each channel's four weighted bytes summed in 16 bits (at most
    // 255 x 256) and shifted down, the even bytes and the odd ones apart.
    const int32_t* upper = reinterpret_cast<const int32_t*>(t.pixels);
    const int32_t* lower = upper + t.stride;
    int32_t left = 0;
    for (int g = 0; g < kGroups; ++g) {
        const int32_t* i = index + 4 * g;
        __m128i p00, p01, p10, p11;
        Unpair(_mm_unpacklo_epi64(ReadPair(upper + i[0]), ReadPair(upper + i[1])),
               _mm_unpacklo_epi64(ReadPair(upper + i[2]), ReadPair(upper + i[3])), &p00, &p01);
        Unpair(_mm_unpacklo_epi64(ReadPair(lower + i[0]), ReadPair(lower + i[1])),
               _mm_unpacklo_epi64(ReadPair(lower + i[2]), ReadPair(lower + i[3])), &p10, &p11);
        const __m128i fx = _mm_and_si128(pc[g], Splat(255));
        const __m128i fy = _mm_and_si128(row[g], Splat(255));
        const __m128i w11 = _mm_srli_epi32(_mm_mullo_epi16(fx, fy), 8);
        const __m128i w00 = Doubled(_mm_add_epi32(_mm_sub_epi32(_mm_sub_epi32(Splat(256), fx), fy), w11));
        const __m128i w01 = Doubled(_mm_sub_epi32(fx, w11));
        const __m128i w10 = Doubled(_mm_sub_epi32(fy, w11));
        const __m128i w11d = Doubled(w11);
        const __m128i bytes = Splat(0x00FF00FF);
        auto weighted = [&](__m128i p, __m128i weight, int shift) {
            return _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(p, shift), bytes), weight);
        };
        auto blend = [&](int shift) {
            return _mm_add_epi16(_mm_add_epi16(weighted(p00, w00, shift), weighted(p01, w01, shift)),
                                 _mm_add_epi16(weighted(p10, w10, shift), weighted(p11, w11d, shift)));
        };
        // B and R in the even sums, G and A in the odd ones, each already times 256.
        const __m128i evenSums = _mm_srli_epi16(blend(0), 8);
        const __m128i oddSums = _mm_srli_epi16(blend(8), 8);

        // 150 G + 77 R + 29 B, scaled by an alpha below 255 as the one-pixel form does (every step
        // stays below 2^32).
        __m128i l =
            _mm_add_epi32(_mm_madd_epi16(evenSums, Splat(29 | 77 << 16)), _mm_madd_epi16(oddSums, Splat(150)));
        const __m128i alpha = _mm_srli_epi32(oddSums, 16);
        const __m128i scaled =
            _mm_srli_epi32(MultiplyLow(_mm_srli_epi32(MultiplyLow(l, alpha), 8), Splat(32897)), 15);
        const __m128i translucent = _mm_cmpgt_epi32(Splat(255), alpha);
        l = _mm_or_si128(_mm_and_si128(translucent, scaled), _mm_andnot_si128(translucent, l));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * g), _mm_and_si128(read[g], l));
        left |= _mm_movemask_ps(_mm_castsi128_ps(general[g])) << (4 * g);
    }
    return left;
}
