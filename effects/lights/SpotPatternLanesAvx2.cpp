// Built for AVX2: SpotPatternLuminanceAvx2 runs only after SpotPatternLanesInUse has found it.
#include "effects/lights/SpotPatternLanes.h"

#include <immintrin.h>

namespace {

inline __m256i Splat(int32_t v)
{
    return _mm256_set1_epi32(v);
}

inline __m256i Select(__m256i mask, __m256i a, __m256i b)
{
    return _mm256_blendv_epi8(b, a, mask);
}

// items[q >> 8] and the step to the next times q's fraction, shifted arithmetically: the table
// lookup at q (>= 0, inside the table) in each lane.
inline __m256i Lookup(const int32_t* items, __m256i q)
{
    const __m256i i = _mm256_srai_epi32(q, 8);
    const __m256i at = _mm256_i32gather_epi32(reinterpret_cast<const int*>(items), i, 4);
    const __m256i next = _mm256_i32gather_epi32(reinterpret_cast<const int*>(items + 1), i, 4);
    const __m256i step = _mm256_mullo_epi32(_mm256_sub_epi32(next, at), _mm256_and_si256(q, Splat(255)));
    return _mm256_add_epi32(at, _mm256_srai_epi32(step, 8));
}

// a + b wrapped, with the lanes where the exact sum leaves 32 bits set in overflow.
inline __m256i AddWithOverflow(__m256i a, __m256i b, __m256i* overflow)
{
    const __m256i sum = _mm256_add_epi32(a, b);
    *overflow = _mm256_srai_epi32(_mm256_and_si256(_mm256_xor_si256(a, sum), _mm256_xor_si256(b, sum)), 31);
    return sum;
}

// int32 (((int64) a * b) >> 12): bits 12 .. 43 of each lane's signed product.
inline __m256i MultiplyShift12(__m256i a, __m256i b)
{
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(a, b), 12);
    const __m256i odd = _mm256_srli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32)), 12);
    return _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
}

// Lanes where the fixed multiply takes its integer form: -2^19 < v < 2^19.
inline __m256i Integral(__m256i v)
{
    return _mm256_and_si256(_mm256_cmpgt_epi32(v, Splat(-524288)), _mm256_cmpgt_epi32(Splat(524288), v));
}

// A weight in both 16-bit halves of its lane.
inline __m256i Doubled(__m256i w)
{
    return _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
}

}  // namespace

int32_t SpotPatternLuminanceAvx2(const SpotPatternLaneTerms& t, int32_t acrossRow, int32_t depthRow, int32_t alongRow,
                                 int32_t c, int32_t out[8])
{
    const __m256i zero = _mm256_setzero_si256();
    auto columnTerm = [c](const int32_t* table) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + c));
    };
    const __m256i across = _mm256_sub_epi32(Splat(acrossRow), columnTerm(t.acrossColumn));
    const __m256i depth = _mm256_add_epi32(columnTerm(t.depthColumn), Splat(depthRow));
    const __m256i along = _mm256_add_epi32(columnTerm(t.alongColumn), Splat(alongRow));
    const __m256i offset = Lookup(t.alongItems, _mm256_sub_epi32(along, Splat(t.alongOrigin)));
    __m256i overflow;
    const __m256i pr = AddWithOverflow(Splat(t.centreRow), _mm256_sub_epi32(zero, offset), &overflow);
    // A row that saturated is left to the one-pixel read; rows off the pattern are opaque black,
    // luminance 0, and read the row scale at a row inside instead.
    __m256i general = _mm256_or_si256(overflow, _mm256_cmpeq_epi32(offset, Splat(INT32_MIN)));
    const __m256i onRows = _mm256_andnot_si256(
        general, _mm256_and_si256(_mm256_cmpgt_epi32(pr, zero), _mm256_cmpgt_epi32(Splat(t.rowLimit), pr)));
    const __m256i row = Select(onRows, pr, Splat(1));
    const __m256i w = Lookup(t.depthItems, _mm256_sub_epi32(depth, Splat(t.depthOrigin)));
    const __m256i s = MultiplyShift12(across, _mm256_srai_epi32(w, 4));
    const __m256i u = Lookup(t.rowScaleItems, row);
    const __m256i pc = AddWithOverflow(Splat(t.centreColumn), MultiplyShift12(s, _mm256_srai_epi32(u, 4)), &overflow);
    // The 2 x 2 block wholly inside the view (the row is above 0 here).
    const __m256i r0 = _mm256_srai_epi32(row, 8);
    const __m256i c0 = _mm256_srai_epi32(pc, 8);
    const __m256i inside = _mm256_and_si256(
        _mm256_cmpgt_epi32(Splat(t.sampleHeight), _mm256_add_epi32(r0, Splat(1))),
        _mm256_and_si256(_mm256_cmpgt_epi32(c0, Splat(-1)),
                         _mm256_cmpgt_epi32(Splat(t.sampleWidth), _mm256_add_epi32(c0, Splat(1)))));
    const __m256i plain = _mm256_andnot_si256(overflow, _mm256_and_si256(inside, _mm256_and_si256(Integral(across), Integral(s))));
    general = _mm256_or_si256(general, _mm256_andnot_si256(plain, onRows));
    const __m256i read = _mm256_and_si256(onRows, plain);

    // The blend of the block, each channel's four weighted bytes summed in 16 bits (at most
    // 255 x 256) and shifted down, the even bytes and the odd ones apart.
    const __m256i index = _mm256_and_si256(read, _mm256_add_epi32(_mm256_mullo_epi32(r0, Splat(t.stride)), c0));
    const int* base = reinterpret_cast<const int*>(t.pixels);
    const __m256i p00 = _mm256_mask_i32gather_epi32(zero, base, index, read, 4);
    const __m256i p01 = _mm256_mask_i32gather_epi32(zero, base + 1, index, read, 4);
    const __m256i p10 = _mm256_mask_i32gather_epi32(zero, base + t.stride, index, read, 4);
    const __m256i p11 = _mm256_mask_i32gather_epi32(zero, base + t.stride + 1, index, read, 4);
    const __m256i fx = _mm256_and_si256(pc, Splat(255));
    const __m256i fy = _mm256_and_si256(row, Splat(255));
    const __m256i w11 = _mm256_srli_epi32(_mm256_mullo_epi16(fx, fy), 8);
    const __m256i w00 = Doubled(_mm256_add_epi32(_mm256_sub_epi32(_mm256_sub_epi32(Splat(256), fx), fy), w11));
    const __m256i w01 = Doubled(_mm256_sub_epi32(fx, w11));
    const __m256i w10 = Doubled(_mm256_sub_epi32(fy, w11));
    const __m256i w11d = Doubled(w11);
    const __m256i bytes = Splat(0x00FF00FF);
    auto weighted = [&](__m256i p, __m256i weight, int shift) {
        return _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(p, shift), bytes), weight);
    };
    auto blend = [&](int shift) {
        return _mm256_add_epi16(_mm256_add_epi16(weighted(p00, w00, shift), weighted(p01, w01, shift)),
                                _mm256_add_epi16(weighted(p10, w10, shift), weighted(p11, w11d, shift)));
    };
    // B and R in the even sums, G and A in the odd ones, each already times 256.
    const __m256i evenSums = _mm256_srli_epi16(blend(0), 8);
    const __m256i oddSums = _mm256_srli_epi16(blend(8), 8);

    // 150 G + 77 R + 29 B, scaled by an alpha below 255 as the one-pixel form does.
    __m256i l = _mm256_add_epi32(_mm256_madd_epi16(evenSums, Splat(29 | 77 << 16)), _mm256_madd_epi16(oddSums, Splat(150)));
    const __m256i alpha = _mm256_srli_epi32(oddSums, 16);
    const __m256i scaled = _mm256_srli_epi32(
        _mm256_mullo_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(l, alpha), 8), Splat(32897)), 15);
    l = Select(_mm256_cmpgt_epi32(Splat(255), alpha), scaled, l);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_and_si256(read, l));
    return _mm256_movemask_ps(_mm256_castsi256_ps(general));
}
