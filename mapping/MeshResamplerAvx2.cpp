// Built with AVX2 enabled (see CMakeLists.txt): nothing here may run before MeshResampleLanes has
// found AVX2 on the processor. The four-quad step's operations, eight quads at a time; the sums of
// quad k ride in the low half of a register beside those of quad k + 4 in the high half.
#include "mapping/MeshResamplerLanes.h"

#include "imaging/BoxSamplingAvx2.h"
#include "mapping/MeshResampler.h"

#include <immintrin.h>

namespace {

inline __m256i Select(__m256i mask, __m256i yes, __m256i no)
{
    return _mm256_blendv_epi8(no, yes, mask);
}

inline __m256i InsideEight(const MeshRowBounds& b, __m256i v, __m256i h)
{
    if (b.insideTest == kMeshAllInside)
        return _mm256_set1_epi32(-1);
    const __m256i rows =
        _mm256_andnot_si256(BelowLanes8(v, _mm256_set1_epi32(b.top)), BelowLanes8(v, _mm256_set1_epi32(b.bottom)));
    if (b.insideTest == kMeshRowsInside)
        return rows;
    const __m256i columns =
        _mm256_andnot_si256(BelowLanes8(h, _mm256_set1_epi32(b.left)), BelowLanes8(h, _mm256_set1_epi32(b.right)));
    return _mm256_and_si256(rows, columns);
}

// Eight usual boxes: source columns and rows read (the later ones held at the box's last where it
// covers fewer), their weights and each box's quotient factor.
struct alignas(32) EightBoxes {
    int32_t c0[8], c1[8], c2[8], c3[8];
    int32_t r0[8], r1[8], r2[8], r3[8];
    __m256i columnPairs;   // words (w0, w1) a lane
    __m256i columnThird;   // words (w2, 0)
    __m256i columnLater;   // words (w2, w3)
    __m256i rowWeight[4];  // double words
    __m256d factor[2];     // boxes 0 .. 3 and 4 .. 7
    int rows;              // row slots any box weighs
    int columns;           // column slots any box weighs, 2 to 4
};

// Boxes inside the rectangle, under 1024 from their first pixel's start each way.
inline void PlanEight(__m256i x, __m256i w, __m256i y, __m256i h, EightBoxes* plan)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c0 = _mm256_srai_epi32(x, 8), cLast = _mm256_srai_epi32(_mm256_add_epi32(x, w), 8);
    const __m256i r0 = _mm256_srai_epi32(y, 8), rLast = _mm256_srai_epi32(_mm256_add_epi32(y, h), 8);
    const __m256i c1 = _mm256_sub_epi32(c0, _mm256_cmpgt_epi32(cLast, c0));
    const __m256i r1 = _mm256_sub_epi32(r0, _mm256_cmpgt_epi32(rLast, r0));
    _mm256_store_si256(reinterpret_cast<__m256i*>(plan->c0), c0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(plan->c1), c1);
    const __m256i c2 = _mm256_sub_epi32(c1, _mm256_cmpgt_epi32(cLast, c1));
    _mm256_store_si256(reinterpret_cast<__m256i*>(plan->c2), c2);
    _mm256_store_si256(reinterpret_cast<__m256i*>(plan->c3), _mm256_sub_epi32(c2, _mm256_cmpgt_epi32(cLast, c2)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(plan->r0), r0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(plan->r1), r1);
    const __m256i r2 = _mm256_sub_epi32(r1, _mm256_cmpgt_epi32(rLast, r1));
    _mm256_store_si256(reinterpret_cast<__m256i*>(plan->r2), r2);
    _mm256_store_si256(reinterpret_cast<__m256i*>(plan->r3), _mm256_sub_epi32(r2, _mm256_cmpgt_epi32(rLast, r2)));
    // Slot j weighs the part of [lo, hi) in [256 j, 256 j + 256).
    __m256i cw[4];
    SlotWeights8(x, w, cw);
    SlotWeights8(y, h, plan->rowWeight);
    plan->columnPairs = _mm256_or_si256(cw[0], _mm256_slli_epi32(cw[1], 16));
    plan->columnThird = cw[2];
    plan->columnLater = _mm256_or_si256(cw[2], _mm256_slli_epi32(cw[3], 16));
    const bool rows2 = _mm256_movemask_epi8(_mm256_cmpeq_epi32(plan->rowWeight[1], zero)) != -1;
    const bool rows3 = _mm256_movemask_epi8(_mm256_cmpeq_epi32(plan->rowWeight[2], zero)) != -1;
    const bool rows4 = _mm256_movemask_epi8(_mm256_cmpeq_epi32(plan->rowWeight[3], zero)) != -1;
    plan->rows = rows4 ? 4 : (rows3 ? 3 : (rows2 ? 2 : 1));
    const bool columns3 = _mm256_movemask_epi8(_mm256_cmpeq_epi32(cw[2], zero)) != -1;
    const bool columns4 = _mm256_movemask_epi8(_mm256_cmpeq_epi32(cw[3], zero)) != -1;
    plan->columns = columns4 ? 4 : (columns3 ? 3 : 2);
    // The exact quotient factor of each area (under 2^20).
    QuotientFactorLanes8(AreaDivisorLanes8(_mm256_madd_epi16(w, h)), plan->factor);
}

inline __m256i Halves(__m128i lo, __m128i hi)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// The quotients of boxes k (low half) and k + 4 (high half), before the saturating packs.
template <int k, int rows, int columns>
inline __attribute__((always_inline)) __m256i QuotientsPair(const EightBoxes& plan, const uint8_t* origin,
                                                            ptrdiff_t step)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i w01 = _mm256_shuffle_epi32(plan.columnPairs, k * 0x55);
    const __m256i w2 = _mm256_shuffle_epi32(columns == 4 ? plan.columnLater : plan.columnThird, k * 0x55);
    const auto weighed = [&](const int32_t* r, int slot) {
        const uint32_t* a = reinterpret_cast<const uint32_t*>(origin + ptrdiff_t(r[k]) * step);
        const uint32_t* b = reinterpret_cast<const uint32_t*>(origin + ptrdiff_t(r[k + 4]) * step);
        const __m128i pairA =
            _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(a[plan.c0[k]])), _mm_cvtsi32_si128(int(a[plan.c1[k]])));
        const __m128i pairB =
            _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(b[plan.c0[k + 4]])), _mm_cvtsi32_si128(int(b[plan.c1[k + 4]])));
        __m256i sum = _mm256_madd_epi16(_mm256_unpacklo_epi8(Halves(pairA, pairB), zero), w01);
        if (columns == 3) {
            const __m256i last = _mm256_unpacklo_epi8(
                Halves(_mm_cvtsi32_si128(int(a[plan.c2[k]])), _mm_cvtsi32_si128(int(b[plan.c2[k + 4]]))), zero);
            sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_unpacklo_epi8(last, zero), w2));
        } else if (columns == 4) {
            const __m128i laterA =
                _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(a[plan.c2[k]])), _mm_cvtsi32_si128(int(a[plan.c3[k]])));
            const __m128i laterB =
                _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(b[plan.c2[k + 4]])), _mm_cvtsi32_si128(int(b[plan.c3[k + 4]])));
            sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_unpacklo_epi8(Halves(laterA, laterB), zero), w2));
        }
        // The row's share, floored: the sums stay below 2^18 and the weights at most 256, so one
        // product in each lane is exact (the four-quad step splits it for want of a 32-bit multiply).
        const __m256i weight = _mm256_shuffle_epi32(plan.rowWeight[slot], k * 0x55);
        return _mm256_srli_epi32(_mm256_mullo_epi32(sum, weight), 8);
    };
    __m256i total = weighed(plan.r0, 0);
    if (rows > 1)
        total = _mm256_add_epi32(total, weighed(plan.r1, 1));
    if (rows > 2)
        total = _mm256_add_epi32(total, weighed(plan.r2, 2));
    if (rows > 3)
        total = _mm256_add_epi32(total, weighed(plan.r3, 3));
    const __m256d factorA = _mm256_permute4x64_pd(plan.factor[0], k * 0x55);
    const __m256d factorB = _mm256_permute4x64_pd(plan.factor[1], k * 0x55);
    const __m128i qA = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(total)), factorA));
    const __m128i qB =
        _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(total, 1)), factorB));
    return Halves(qA, qB);
}

template <int rows, int columns>
void StoreEight(const EightBoxes& plan, const uint8_t* origin, ptrdiff_t step, uint32_t* out)
{
    const __m256i q0 = QuotientsPair<0, rows, columns>(plan, origin, step);
    const __m256i q1 = QuotientsPair<1, rows, columns>(plan, origin, step);
    const __m256i q2 = QuotientsPair<2, rows, columns>(plan, origin, step);
    const __m256i q3 = QuotientsPair<3, rows, columns>(plan, origin, step);
    // Each half packs its own four boxes: 0 .. 3 below, 4 .. 7 above.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_packus_epi16(_mm256_packs_epi32(q0, q1), _mm256_packs_epi32(q2, q3)));
}

}  // namespace

void ResampleEightQuadsAvx2(const MeshRowBounds& b, const MappedPoint* upper, const MappedPoint* lower,
                            uint32_t* out, uint8_t* flags, MeshEightMasks* masks)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i right = _mm256_set1_epi32(b.right), bottom = _mm256_set1_epi32(b.bottom);
    __m256i av, ah, bv, bh, cv, ch, dv, dh;
    LoadPointLanes8(upper, &av, &ah);
    LoadPointLanes8(upper + 1, &bv, &bh);
    LoadPointLanes8(lower, &cv, &ch);
    LoadPointLanes8(lower + 1, &dv, &dh);
    const __m256i inA = InsideEight(b, av, ah), inB = InsideEight(b, bv, bh);
    const __m256i inC = InsideEight(b, cv, ch), inD = InsideEight(b, dv, dh);
    StoreInsideFlags8(flags, inC);
    masks->inA = _mm256_movemask_ps(_mm256_castsi256_ps(inA));
    masks->inB = _mm256_movemask_ps(_mm256_castsi256_ps(inB));
    masks->inC = _mm256_movemask_ps(_mm256_castsi256_ps(inC));
    masks->inD = _mm256_movemask_ps(_mm256_castsi256_ps(inD));
    __m256i x = _mm256_min_epi32(_mm256_min_epi32(ah, bh), _mm256_min_epi32(ch, dh));
    __m256i y = _mm256_min_epi32(_mm256_min_epi32(av, bv), _mm256_min_epi32(cv, dv));
    // The extents wrap where the corners are far apart; such boxes are not sane and go alone.
    __m256i w = _mm256_sub_epi32(_mm256_max_epi32(_mm256_max_epi32(ah, bh), _mm256_max_epi32(ch, dh)), x);
    __m256i h = _mm256_sub_epi32(_mm256_max_epi32(_mm256_max_epi32(av, bv), _mm256_max_epi32(cv, dv)), y);
    const __m256i sane = _mm256_cmpeq_epi32(_mm256_srli_epi32(_mm256_or_si256(w, h), 28), zero);
    const __m256i seam = _mm256_or_si256(_mm256_cmpgt_epi32(w, _mm256_set1_epi32(b.widest)),
                                         _mm256_cmpgt_epi32(h, _mm256_set1_epi32(b.tallest)));
    const __m256i unwrapped =
        _mm256_andnot_si256(seam, _mm256_and_si256(_mm256_and_si256(inA, inB), _mm256_and_si256(inC, inD)));
    BalanceLanes8(&x, &w, right);
    BalanceLanes8(&y, &h, bottom);
    // Inside the rectangle, starting before its right and bottom edges, over at most four source
    // pixels each way (the sums stay below 2^21).
    const __m256i low = _mm256_set1_epi32(255), reach = _mm256_set1_epi32(1024);
    __m256i usual = _mm256_and_si256(sane, unwrapped);
    usual = _mm256_andnot_si256(BelowLanes8(_mm256_or_si256(x, y), zero), usual);
    usual = _mm256_and_si256(usual, _mm256_and_si256(BelowLanes8(x, right), BelowLanes8(y, bottom)));
    const __m256i columnsFit = BelowLanes8(_mm256_add_epi32(_mm256_and_si256(x, low), w), reach);
    const __m256i rowsFit = BelowLanes8(_mm256_add_epi32(_mm256_and_si256(y, low), h), reach);
    usual = _mm256_and_si256(usual, _mm256_and_si256(columnsFit, rowsFit));
    usual = _mm256_andnot_si256(
        _mm256_or_si256(BelowLanes8(_mm256_srai_epi32(x, 8), _mm256_set1_epi32(b.firstColumn)),
                        BelowLanes8(_mm256_srai_epi32(y, 8), _mm256_set1_epi32(b.firstRow))),
        usual);
    const __m256i lastColumn = _mm256_srai_epi32(_mm256_add_epi32(x, w), 8);
    const __m256i lastRow = _mm256_srai_epi32(_mm256_add_epi32(y, h), 8);
    usual = _mm256_andnot_si256(_mm256_or_si256(_mm256_cmpgt_epi32(lastColumn, _mm256_set1_epi32(b.lastColumn)),
                                                _mm256_cmpgt_epi32(lastRow, _mm256_set1_epi32(b.lastRow))),
                                usual);
    masks->usual = _mm256_movemask_ps(_mm256_castsi256_ps(usual));
    if (masks->usual == 0)
        return;
    if (masks->usual != 255) {
        // The other quads read one pixel of the rectangle's corner instead, so that every read
        // stays on the image; the caller draws them again.
        const __m256i whole = _mm256_set1_epi32(256);
        x = Select(usual, x, _mm256_set1_epi32(b.firstColumn * 256));
        y = Select(usual, y, _mm256_set1_epi32(b.firstRow * 256));
        w = Select(usual, w, whole);
        h = Select(usual, h, whole);
    }
    EightBoxes plan;
    PlanEight(x, w, y, h, &plan);
    switch (plan.rows * 4 + plan.columns) {
    case 6: StoreEight<1, 2>(plan, b.origin, b.step, out); break;
    case 7: StoreEight<1, 3>(plan, b.origin, b.step, out); break;
    case 8: StoreEight<1, 4>(plan, b.origin, b.step, out); break;
    case 10: StoreEight<2, 2>(plan, b.origin, b.step, out); break;
    case 11: StoreEight<2, 3>(plan, b.origin, b.step, out); break;
    case 12: StoreEight<2, 4>(plan, b.origin, b.step, out); break;
    case 14: StoreEight<3, 2>(plan, b.origin, b.step, out); break;
    case 15: StoreEight<3, 3>(plan, b.origin, b.step, out); break;
    case 16: StoreEight<3, 4>(plan, b.origin, b.step, out); break;
    case 18: StoreEight<4, 2>(plan, b.origin, b.step, out); break;
    case 19: StoreEight<4, 3>(plan, b.origin, b.step, out); break;
    default: StoreEight<4, 4>(plan, b.origin, b.step, out); break;
    }
}
