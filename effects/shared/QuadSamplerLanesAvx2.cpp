// Built for AVX2: the functions here run only after QuadSamplerLanesInUse has found it.
#include "effects/shared/QuadSamplerLanes.h"

#include "imaging/SamplerScratch.h"

#include <climits>
#include <cstring>

#include <immintrin.h>

namespace {

inline __m256i Splat(int32_t v)
{
    return _mm256_set1_epi32(v);
}

// Lanes of v and of h of eight consecutive points, in column order.
inline void LoadPoints(const MappedPoint* p, __m256i* v, __m256i* h)
{
    const __m256 lo = _mm256_loadu_ps(reinterpret_cast<const float*>(p));
    const __m256 hi = _mm256_loadu_ps(reinterpret_cast<const float*>(p + 4));
    // Within each half the shuffles give points (0, 1, 4, 5 | 2, 3, 6, 7); the permute restores order.
    *v = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0))), 0xD8);
    *h = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))), 0xD8);
}

inline __m256i LessThan(__m256i a, __m256i b)
{
    return _mm256_cmpgt_epi32(b, a);
}

// Balance of the four-lane form, eight lanes.
inline void BalanceLanes(__m256i* lo, __m256i* ext, __m256i limit)
{
    const __m256i lo0 = *lo;
    const __m256i ext0 = *ext;
    const __m256i shortfall = _mm256_max_epi32(_mm256_sub_epi32(Splat(256), ext0), _mm256_setzero_si256());
    const __m256i pad = _mm256_srai_epi32(shortfall, 1);
    const __m256i back = _mm256_andnot_si256(LessThan(lo0, pad), pad);
    const __m256i forward = _mm256_and_si256(LessThan(_mm256_add_epi32(_mm256_add_epi32(lo0, ext0), pad), limit), pad);
    *lo = _mm256_sub_epi32(lo0, back);
    *ext = _mm256_add_epi32(ext0, _mm256_add_epi32(back, forward));
}

// The boxes' slots: byte offsets of their pixels from the source's row 0 (later row slots pinned
// to the box's last row, so nothing beyond the box is read) and the part of each pixel covered.
// Each row of a box is read by one 16-byte load of four pixels from its first column: a load that
// would pass the source's last column starts earlier and its lanes' byte picks move up by as
// many pixels (the box then ends within the four, and the picks past it weigh 0).
struct Slots {
    __m256i column;          // byte offsets within a row of each load's first pixel
    __m256i row[3];          // byte offsets of the rows
    __m256i pairWeight[2];   // words (cover of pixel 0, of 1) and (of 2, of 3) of each box
    __m256i rowWeight[3];
    __m256i pickShift;       // words (4 d, 4 d) where the load starts d pixels before the box
};

// The B, G, R, A sums of the box of lane m (low half) and of lane m + 4 (high half) over their
// first `rows` row slots and `pairs` column pairs, each row's sum weighed by its row's cover as
// the four-lane form does: (sum x w) >> 8.
template <int m, int rows, int pairs, bool held>
inline __attribute__((always_inline)) __m256i SumLanePair(const Slots& slots, const int32_t (*offsets)[8],
                                                          const uint8_t* origin)
{
    // Bytes (B, G, R, A) of two pixels as words (B, B', G, G', R, R', A, A'): one multiply-add
    // against the pair's two weights gives the four channels' sums.
    __m256i pick01 = _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1, 0, -1, 4, -1, 1, -1,
                                      5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
    __m256i pick23 = _mm256_setr_epi8(8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1, 8, -1, 12, -1,
                                      9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1);
    if (held) {
        // Picks past the load's 16 bytes wrap within it: they weigh 0.
        const __m256i shift = _mm256_shuffle_epi32(slots.pickShift, m * 0x55);
        pick01 = _mm256_add_epi8(pick01, shift);
        pick23 = _mm256_add_epi8(pick23, shift);
    }
    const __m256i w01 = _mm256_shuffle_epi32(slots.pairWeight[0], m * 0x55);
    const __m256i w23 = _mm256_shuffle_epi32(slots.pairWeight[1], m * 0x55);
    __m256i total = _mm256_setzero_si256();
#pragma GCC unroll 3
    for (int j = 0; j < rows; ++j) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(origin + offsets[j][m]));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(origin + offsets[j][m + 4]));
        const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        __m256i sum = _mm256_madd_epi16(_mm256_shuffle_epi8(both, pick01), w01);
        if (pairs == 2)
            sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_shuffle_epi8(both, pick23), w23));
        const __m256i w = _mm256_shuffle_epi32(slots.rowWeight[j], m * 0x55);
        total = _mm256_add_epi32(total, _mm256_srli_epi32(_mm256_mullo_epi32(sum, w), 8));
    }
    return total;
}

// total[m] holds lane m's sums in its low half and lane m + 4's in its high half.
template <int rows, int pairs, bool held>
inline __attribute__((always_inline)) void SumQuads(const Slots& slots, const uint8_t* origin, __m256i total[4])
{
    alignas(32) int32_t offsets[rows][8];
    for (int j = 0; j < rows; ++j)
        _mm256_store_si256(reinterpret_cast<__m256i*>(offsets[j]), _mm256_add_epi32(slots.row[j], slots.column));
    total[0] = SumLanePair<0, rows, pairs, held>(slots, offsets, origin);
    total[1] = SumLanePair<1, rows, pairs, held>(slots, offsets, origin);
    total[2] = SumLanePair<2, rows, pairs, held>(slots, offsets, origin);
    total[3] = SumLanePair<3, rows, pairs, held>(slots, offsets, origin);
}

// floor(n x factor) of the channels of lanes m (low half) and m + 4 (high half), given their
// factors, as double words.
inline __m256i FloorQuotients(__m256i n, const double* factors, int m)
{
    const __m128i low = _mm256_cvttpd_epi32(
        _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(n)), _mm256_broadcast_sd(factors + m)));
    const __m128i high = _mm256_cvttpd_epi32(
        _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(n, 1)), _mm256_broadcast_sd(factors + m + 4)));
    return _mm256_set_m128i(high, low);
}

// What the sums of a group need, planned ahead of them.
struct GroupPlan {
    Slots slots;
    alignas(32) double factors[8];  // of the divisions, lane by lane
    int32_t form;                    // of the sums; -1 where no lane is usable
};

// The group's flags, edge ranges and masks, and the plan of its usable lanes' sums.
inline __attribute__((always_inline)) QuadLaneMasks PlanGroup(const QuadLaneTerms& terms, int32_t x,
                                                              GroupPlan* plan)
{
    const __m256i sign = Splat(INT32_MIN);
    const __m256i bottom = Splat(terms.bottom);
    const __m256i right = Splat(terms.right);
    const __m256i bottomFlipped = _mm256_xor_si256(bottom, sign);
    const __m256i rightFlipped = _mm256_xor_si256(right, sign);
    const __m256i low = Splat(255);
    auto inside = [&](__m256i v, __m256i h) {
        return _mm256_and_si256(LessThan(_mm256_xor_si256(v, sign), bottomFlipped),
                                LessThan(_mm256_xor_si256(h, sign), rightFlipped));
    };
    __m256i a0v, a0h, a1v, a1h, b0v, b0h, b1v, b1h;
    LoadPoints(terms.a + x, &a0v, &a0h);
    LoadPoints(terms.a + x + 1, &a1v, &a1h);
    LoadPoints(terms.b + x, &b0v, &b0h);
    LoadPoints(terms.b + x + 1, &b1v, &b1h);
    const __m256i inA0 = inside(a0v, a0h);
    const __m256i inA1 = inside(a1v, a1h);
    const __m256i inB0 = inside(b0v, b0h);
    const __m256i inB1 = inside(b1v, b1h);
    const __m256i allIn = _mm256_and_si256(_mm256_and_si256(inA0, inA1), _mm256_and_si256(inB0, inB1));
    const __m256i anyIn = _mm256_or_si256(_mm256_or_si256(inA0, inA1), _mm256_or_si256(inB0, inB1));
    const __m128i flagWords = _mm_packs_epi32(_mm256_castsi256_si128(inB0), _mm256_extracti128_si256(inB0, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(terms.next + x),
                     _mm_and_si128(_mm_packs_epi16(flagWords, flagWords), _mm_set1_epi8(1)));

    // The edge ranges of every quad not wholly outside, as the one-quad form records them.
    const __m256i leftB = _mm256_min_epi32(b0h, b1h);
    const __m256i rightB = _mm256_max_epi32(b0h, b1h);
    // Read, blended and written whole: masked stores are slow on some processors.
    __m256i* minOut = reinterpret_cast<__m256i*>(terms.columnMin + x);
    __m256i* maxOut = reinterpret_cast<__m256i*>(terms.columnMax + x);
    _mm256_storeu_si256(minOut, _mm256_blendv_epi8(_mm256_loadu_si256(minOut), leftB, anyIn));
    _mm256_storeu_si256(maxOut, _mm256_blendv_epi8(_mm256_loadu_si256(maxOut), rightB, anyIn));

    QuadLaneMasks masks;
    masks.a0 = _mm256_movemask_ps(_mm256_castsi256_ps(inA0));
    masks.a1 = _mm256_movemask_ps(_mm256_castsi256_ps(inA1));
    masks.b0 = _mm256_movemask_ps(_mm256_castsi256_ps(inB0));
    masks.b1 = _mm256_movemask_ps(_mm256_castsi256_ps(inB1));

    __m256i top = _mm256_min_epi32(_mm256_min_epi32(a0v, a1v), _mm256_min_epi32(b0v, b1v));
    __m256i height = _mm256_sub_epi32(_mm256_max_epi32(_mm256_max_epi32(a0v, a1v), _mm256_max_epi32(b0v, b1v)), top);
    __m256i left = _mm256_min_epi32(_mm256_min_epi32(a0h, a1h), leftB);
    __m256i width = _mm256_sub_epi32(_mm256_max_epi32(_mm256_max_epi32(a0h, a1h), rightB), left);
    BalanceLanes(&left, &width, right);
    BalanceLanes(&top, &height, bottom);
    const __m256i fits =
        _mm256_and_si256(LessThan(_mm256_add_epi32(_mm256_and_si256(left, low), width), Splat(1024)),
                         LessThan(_mm256_add_epi32(_mm256_and_si256(top, low), height), Splat(768)));
    const __m256i usable = _mm256_and_si256(allIn, fits);
    masks.usable = _mm256_movemask_ps(_mm256_castsi256_ps(usable));
    plan->form = -1;
    if (masks.usable == 0)
        return masks;
    // Other lanes weigh the empty box at the source's first pixel.
    left = _mm256_and_si256(left, usable);
    width = _mm256_and_si256(width, usable);
    top = _mm256_and_si256(top, usable);
    height = _mm256_and_si256(height, usable);

    Slots& slots = plan->slots;
    const __m256i c0 = _mm256_srai_epi32(left, 8);
    const __m256i r0 = _mm256_srai_epi32(top, 8);
    const __m256i rLast = _mm256_srai_epi32(_mm256_add_epi32(top, height), 8);
    const __m256i r1 = _mm256_min_epi32(_mm256_add_epi32(r0, Splat(1)), rLast);
    const __m256i r2 = _mm256_min_epi32(_mm256_add_epi32(r0, Splat(2)), rLast);
    const __m256i step = Splat(terms.step);
    slots.row[0] = _mm256_mullo_epi32(r0, step);
    slots.row[1] = _mm256_mullo_epi32(r1, step);
    slots.row[2] = _mm256_mullo_epi32(r2, step);

    // Slot j covers [256 j, 256 (j + 1)) from the first pixel's start; the box [lo, hi) there.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i loC = _mm256_and_si256(left, low);
    const __m256i loR = _mm256_and_si256(top, low);
    const __m256i hiC = _mm256_add_epi32(loC, width);
    const __m256i hiR = _mm256_add_epi32(loR, height);
    auto cover = [&](__m256i hi, int32_t slot) {
        return _mm256_max_epi32(_mm256_sub_epi32(_mm256_min_epi32(hi, Splat(256 * (slot + 1))), Splat(256 * slot)),
                                zero);
    };
    const __m256i w0 = _mm256_sub_epi32(_mm256_min_epi32(hiC, Splat(256)), loC);
    const __m256i w2 = cover(hiC, 2);
    slots.rowWeight[0] = _mm256_sub_epi32(_mm256_min_epi32(hiR, Splat(256)), loR);
    slots.rowWeight[1] = cover(hiR, 1);
    slots.rowWeight[2] = cover(hiR, 2);

    // Loads from column c0, held to start by the source's last four pixels.
    const __m256i start = _mm256_min_epi32(c0, Splat((terms.right >> 8) - 4));
    slots.column = _mm256_slli_epi32(start, 2);
    const __m256i heldBytes = _mm256_slli_epi32(_mm256_sub_epi32(c0, start), 2);
    slots.pickShift = _mm256_or_si256(heldBytes, _mm256_slli_epi32(heldBytes, 16));
    slots.pairWeight[0] = _mm256_or_si256(w0, _mm256_slli_epi32(cover(hiC, 1), 16));
    slots.pairWeight[1] =
        _mm256_or_si256(w2, _mm256_slli_epi32(_mm256_max_epi32(_mm256_sub_epi32(hiC, Splat(768)), zero), 16));

    // The divisions' latency hides behind the sums. The area is below 2^24 here.
    const __m256i area = _mm256_mullo_epi32(width, height);
    const __m256i t = _mm256_max_epi32(area, Splat(2));
    const __m256i scaled = _mm256_srli_epi32(_mm256_sub_epi32(_mm256_slli_epi32(t, 8), t), 8);
    const __m256i divisor = _mm256_blendv_epi8(Splat(1), scaled, usable);
    const __m256d scale = _mm256_set1_pd(256.0);
    const __m256i up = _mm256_set1_epi64x(1);
    double* factors = plan->factors;
    _mm256_store_pd(factors, _mm256_castsi256_pd(_mm256_add_epi64(
                                 _mm256_castpd_si256(_mm256_div_pd(scale, _mm256_cvtepi32_pd(_mm256_castsi256_si128(divisor)))), up)));
    _mm256_store_pd(factors + 4, _mm256_castsi256_pd(_mm256_add_epi64(
                                     _mm256_castpd_si256(_mm256_div_pd(scale, _mm256_cvtepi32_pd(_mm256_extracti128_si256(divisor, 1)))), up)));

    // A slot of weight 0 in every lane adds exactly 0 and is skipped.
    const int rows = !_mm256_testz_si256(slots.rowWeight[2], slots.rowWeight[2])   ? 3
                     : !_mm256_testz_si256(slots.rowWeight[1], slots.rowWeight[1]) ? 2
                                                                                   : 1;
    const int pairs = !_mm256_testz_si256(slots.pairWeight[1], slots.pairWeight[1]) ? 2 : 1;
    // Held loads are rare (boxes at the source's right border): one form takes them all.
    plan->form = !_mm256_testz_si256(slots.pickShift, slots.pickShift) ? 6 : (rows - 1) * 2 + (pairs - 1);
    return masks;
}

// The pixels of the planned group: every lane is stored, the caller writes the unusable ones'
// pixels after.
inline __attribute__((always_inline)) void SumGroup(const QuadLaneTerms& terms, int32_t x, const GroupPlan& plan)
{
    const Slots& slots = plan.slots;
    __m256i total[4];
    switch (plan.form) {
    case 0:
        SumQuads<1, 1, false>(slots, terms.origin, total);
        break;
    case 1:
        SumQuads<1, 2, false>(slots, terms.origin, total);
        break;
    case 2:
        SumQuads<2, 1, false>(slots, terms.origin, total);
        break;
    case 3:
        SumQuads<2, 2, false>(slots, terms.origin, total);
        break;
    case 4:
        SumQuads<3, 1, false>(slots, terms.origin, total);
        break;
    case 5:
        SumQuads<3, 2, false>(slots, terms.origin, total);
        break;
    case 6:
        SumQuads<3, 2, true>(slots, terms.origin, total);
        break;
    default:
        return;
    }
    // The quotients are 0..256 or so: the saturating packs limit them to a byte. Lanes 0..3 land
    // in the low half, 4..7 in the high.
    const double* factors = plan.factors;
    const __m256i q01 = _mm256_packs_epi32(FloorQuotients(total[0], factors, 0), FloorQuotients(total[1], factors, 1));
    const __m256i q23 = _mm256_packs_epi32(FloorQuotients(total[2], factors, 2), FloorQuotients(total[3], factors, 3));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(terms.out + x), _mm256_packus_epi16(q01, q23));
}

}  // namespace

void SampleQuadGroupsAvx2(const QuadLaneTerms& terms, int32_t from, int32_t groups, QuadLaneMasks* masks)
{
    if (groups <= 0)
        return;
    // Each group's sums wait long on its plan's loads and divisions: planning the next group
    // first lets them overlap.
    GroupPlan plans[2];
    masks[0] = PlanGroup(terms, from, &plans[0]);
    for (int32_t g = 0; g < groups; ++g) {
        if (g + 1 < groups)
            masks[g + 1] = PlanGroup(terms, from + 8 * (g + 1), &plans[(g + 1) & 1]);
        SumGroup(terms, from + 8 * g, plans[g & 1]);
    }
}
