// Built for AVX2: the functions here run only after QuadSamplerLanesInUse has found it.
#include "effects/shared/QuadSamplerLanes.h"

#include "imaging/BoxSamplingAvx2.h"
#include "imaging/SamplerScratch.h"

#include <climits>
#include <cstring>

#include <immintrin.h>

namespace {

inline __m256i Splat(int32_t v)
{
    return _mm256_set1_epi32(v);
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
        return _mm256_and_si256(BelowLanes8(_mm256_xor_si256(v, sign), bottomFlipped),
                                BelowLanes8(_mm256_xor_si256(h, sign), rightFlipped));
    };
    __m256i a0v, a0h, a1v, a1h, b0v, b0h, b1v, b1h;
    LoadPointLanes8(terms.a + x, &a0v, &a0h);
    LoadPointLanes8(terms.a + x + 1, &a1v, &a1h);
    LoadPointLanes8(terms.b + x, &b0v, &b0h);
    LoadPointLanes8(terms.b + x + 1, &b1v, &b1h);
    const __m256i inA0 = inside(a0v, a0h);
    const __m256i inA1 = inside(a1v, a1h);
    const __m256i inB0 = inside(b0v, b0h);
    const __m256i inB1 = inside(b1v, b1h);
    const __m256i allIn = _mm256_and_si256(_mm256_and_si256(inA0, inA1), _mm256_and_si256(inB0, inB1));
    const __m256i anyIn = _mm256_or_si256(_mm256_or_si256(inA0, inA1), _mm256_or_si256(inB0, inB1));
    StoreInsideFlags8(terms.next + x, inB0);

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
    BalanceLanes8(&left, &width, right);
    BalanceLanes8(&top, &height, bottom);
    const __m256i fits =
        _mm256_and_si256(BelowLanes8(_mm256_add_epi32(_mm256_and_si256(left, low), width), Splat(1024)),
                         BelowLanes8(_mm256_add_epi32(_mm256_and_si256(top, low), height), Splat(768)));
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

    __m256i cw[4], rw[4];
    SlotWeights8(left, width, cw);
    SlotWeights8(top, height, rw);
    slots.rowWeight[0] = rw[0];
    slots.rowWeight[1] = rw[1];
    slots.rowWeight[2] = rw[2];

    // Loads from column c0, held to start by the source's last four pixels.
    const __m256i start = _mm256_min_epi32(c0, Splat((terms.right >> 8) - 4));
    slots.column = _mm256_slli_epi32(start, 2);
    const __m256i heldBytes = _mm256_slli_epi32(_mm256_sub_epi32(c0, start), 2);
    slots.pickShift = _mm256_or_si256(heldBytes, _mm256_slli_epi32(heldBytes, 16));
    slots.pairWeight[0] = _mm256_or_si256(cw[0], _mm256_slli_epi32(cw[1], 16));
    slots.pairWeight[1] = _mm256_or_si256(cw[2], _mm256_slli_epi32(cw[3], 16));

    // The divisions' latency hides behind the sums. The area is below 2^24 here.
    const __m256i divisor =
        _mm256_blendv_epi8(Splat(1), AreaDivisorLanes8(_mm256_mullo_epi32(width, height)), usable);
    __m256d factors[2];
    QuotientFactorLanes8(divisor, factors);
    _mm256_store_pd(plan->factors, factors[0]);
    _mm256_store_pd(plan->factors + 4, factors[1]);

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
