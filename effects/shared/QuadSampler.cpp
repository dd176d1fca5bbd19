#include "effects/shared/QuadSampler.h"

#include "effects/shared/QuadSamplerLanes.h"
#include "imaging/BoxSamplingLanes.h"
#include "imaging/NormalizeSample.h"
#include "imaging/PixWorld.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <utility>

#include <emmintrin.h>

namespace {

inline bool Inside(const SamplerScratch* s, MappedPoint p)
{
    // 0 <= v < bottom and 0 <= h < right in one unsigned comparison each.
    return uint32_t(p.v) < uint32_t(s->bottom) && uint32_t(p.h) < uint32_t(s->right);
}

struct Box {
    int32_t left, width, top, height;
};

inline Box BoundingBox(MappedPoint a0, MappedPoint a1, MappedPoint b0, MappedPoint b1)
{
    const int32_t top = std::min(std::min(a0.v, a1.v), std::min(b0.v, b1.v));
    const int32_t bottom = std::max(std::max(a0.v, a1.v), std::max(b0.v, b1.v));
    const int32_t left = std::min(std::min(a0.h, a1.h), std::min(b0.h, b1.h));
    const int32_t right = std::max(std::max(a0.h, a1.h), std::max(b0.h, b1.h));
    return Box{left, right - left, top, bottom - top};
}

// The edge ranges carried to the next quad (its left edge) and the next row (its upper edges).
inline void RecordEdges(SamplerScratch* s, MappedPoint a1, MappedPoint b0, MappedPoint b1, int32_t* columnMin,
                        int32_t* columnMax)
{
    s->edgeMax = std::max(a1.v, b1.v);
    s->edgeMin = std::min(a1.v, b1.v);
    *columnMin = std::min(b0.h, b1.h);
    *columnMax = std::max(b0.h, b1.h);
}

// Sums of a box that lies inside the source, in 32 bits: exact while it spans at most 257 source
// columns and its area (24.8 squared) stays below 2^32.
inline void AccumulateNarrow(const SamplerScratch* s, const Box& box, uint32_t* dst)
{
    const SpanCoverage cw = CoverageOf(box.left, box.width);
    const SpanCoverage rw = CoverageOf(box.top, box.height);
    const PixWorld* source = s->source;
    const ptrdiff_t step = source->RowStep();
    const uint8_t* rowBase = source->RowBase(rw.k0);
    uint32_t total[4] = {0, 0, 0, 0};
    for (int32_t r = rw.k0; r <= rw.k1; ++r, rowBase += step) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(rowBase);
        uint32_t b = 0, g = 0, red = 0, a = 0;
        for (int32_t c = cw.k0; c <= cw.k1; ++c) {
            const uint32_t w = uint32_t(WeightAt(cw, c));
            const uint32_t p = row[c];
            b += (p & 255u) * w;
            g += ((p >> 8) & 255u) * w;
            red += ((p >> 16) & 255u) * w;
            a += (p >> 24) * w;
        }
        if (r != rw.k0 && r != rw.k1) {
            total[0] += b;
            total[1] += g;
            total[2] += red;
            total[3] += a;
        } else {
            const uint32_t w = uint32_t(r == rw.k0 ? rw.first : rw.last);
            total[0] += (b * w) >> 8;
            total[1] += (g * w) >> 8;
            total[2] += (red * w) >> 8;
            total[3] += (a * w) >> 8;
        }
    }
    NormalizeSample(dst, total, uint32_t(box.width) * uint32_t(box.height));
}

// A box reaching over at most three source columns and three rows (the usual box of a warp), the
// same sums as AccumulateSmall without a branch on its shape: each of the three slots per axis
// weighs its pixel by the part of it the box covers, 0 past the box's last pixel (whose index the
// slot then reads instead, so nothing beyond the box is touched).
inline void AccumulateThreeByThree(const SamplerScratch* s, const Box& box, uint32_t* dst)
{
    const int32_t c0 = box.left >> 8;
    const int32_t r0 = box.top >> 8;
    const int32_t cLast = (box.left + box.width) >> 8;
    const int32_t rLast = (box.top + box.height) >> 8;
    // Slot j covers [256 j, 256 (j + 1)) from the first pixel's start; the box [lo, hi) there.
    // The division's latency hides behind the loads and sums.
    const __m128d factor = NormalizingFactor(uint32_t(box.width) * uint32_t(box.height));
    const int32_t cLo = box.left & 255;
    const int32_t rLo = box.top & 255;
    // Words (c, c, c, 0, r, r, r, 0) of the box's start and of its end.
    auto slots = [](int32_t c, int32_t r) { return _mm_set_epi32(r, r | r << 16, c, c | c << 16); };
    const __m128i lo = slots(cLo, rLo);
    const __m128i hi = _mm_add_epi16(lo, slots(box.width, box.height));
    const __m128i slotStart = _mm_setr_epi16(0, 256, 512, 0, 0, 256, 512, 0);
    const __m128i slotEnd = _mm_setr_epi16(256, 512, 768, 0, 256, 512, 768, 0);
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_max_epi16(
        _mm_sub_epi16(_mm_min_epi16(hi, slotEnd), _mm_max_epi16(lo, slotStart)), zero);
    // Column weights as word pairs (w0, w1) and (w2, w3 = 0); row weights as double words.
    const __m128i w01 = _mm_shuffle_epi32(w, 0x00);
    const __m128i w2 = _mm_shuffle_epi32(w, 0x55);
    const __m128i rowWeights = _mm_unpackhi_epi16(w, zero);

    const PixWorld* source = s->source;
    const ptrdiff_t step = source->RowStep();
    const uint8_t* base0 = source->RowBase(r0);
    const uint8_t* base1 = base0 + (r0 + 1 <= rLast ? step : 0);
    const uint8_t* base2 = base0 + (r0 + 2 <= rLast ? 2 * step : (r0 + 1 <= rLast ? step : 0));
    const int32_t c1 = std::min(c0 + 1, cLast);
    const int32_t c2 = std::min(c0 + 2, cLast);
    auto rowSum = [&](const uint8_t* base) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(base);
        const __m128i pair = PixelPair(row, c0, c1);
        const __m128i third = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(row[c2])), zero);
        return _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(pair, zero), w01),
                             _mm_madd_epi16(_mm_unpacklo_epi8(third, zero), w2));
    };
    __m128i total = WeighRowLanes(rowSum(base0), _mm_shuffle_epi32(rowWeights, 0x00));
    total = _mm_add_epi32(total, WeighRowLanes(rowSum(base1), _mm_shuffle_epi32(rowWeights, 0x55)));
    total = _mm_add_epi32(total, WeighRowLanes(rowSum(base2), _mm_shuffle_epi32(rowWeights, 0xAA)));
    *dst = NormalizeSums(total, factor);
}

// The same in 64 bits, for boxes of strong minification.
void AccumulateWide(const SamplerScratch* s, const Box& box, uint32_t* dst)
{
    const SpanCoverage cw = CoverageOf(box.left, box.width);
    const SpanCoverage rw = CoverageOf(box.top, box.height);
    const PixWorld* source = s->source;
    uint64_t total[4] = {0, 0, 0, 0};
    for (int32_t r = rw.k0; r <= rw.k1; ++r) {
        const uint32_t* row = source->PixelRow(r);
        uint64_t sums[4] = {0, 0, 0, 0};
        for (int32_t c = cw.k0; c <= cw.k1; ++c)
            AddWeightedPixel(sums, row[c], uint64_t(WeightAt(cw, c)));
        const bool whole = r != rw.k0 && r != rw.k1;
        const uint64_t w = uint64_t(r == rw.k0 ? rw.first : rw.last);
        for (int k = 0; k < 4; ++k)
            total[k] += whole ? sums[k] : (sums[k] * w) >> 8;
    }
    NormalizeWideSample(dst, total, uint64_t(uint32_t(box.width)) * uint64_t(uint32_t(box.height)));
}

inline void AccumulateBox(const SamplerScratch* s, const Box& box, uint32_t* dst)
{
    if (((box.left & 255) + box.width) < 768 && ((box.top & 255) + box.height) < 768)
        AccumulateThreeByThree(s, box, dst);
    else if (box.width < 32768 && box.height < 32768)
        *dst = AverageSmallBox(s->source, box.left, box.width, box.top, box.height);
    else if (box.width <= 65536 && uint64_t(uint32_t(box.width)) * uint64_t(uint32_t(box.height)) < (uint64_t(1) << 32))
        AccumulateNarrow(s, box, dst);
    else
        AccumulateWide(s, box, dst);
}

// One quad of a row whose four corner flags are known.
inline void SampleQuad(SamplerScratch* s, int32_t x, bool inA0, bool inA1, bool inB0, bool inB1, MappedPoint a0,
                       MappedPoint a1, MappedPoint b0, MappedPoint b1, uint32_t* out)
{
    if (inA0 && inA1 && inB0 && inB1) {
        RecordEdges(s, a1, b0, b1, &s->columnMin[x], &s->columnMax[x]);
        Box box = BoundingBox(a0, a1, b0, b1);
        BalanceSpan(&box.left, &box.width, s->right);
        BalanceSpan(&box.top, &box.height, s->bottom);
        AccumulateBox(s, box, out);
    } else if (!inA0 && !inA1 && !inB0 && !inB1) {
        *out = 0;
    } else {
        SampleEdgeQuad(s, out, a0, a1, b0, b1, &s->columnMin[x], &s->columnMax[x]);
    }
}

// Four quads at a time: their corner flags, bounding boxes, widening and, for the usual box
// inside the source and over at most four pixels across and three down, its weights, row and
// column indices and divisor, all in lanes; the sums then go pixel by pixel. Any other quad takes
// SampleQuad. A wave squeezes its boxes across, so four columns keep its groups in lanes.

// What the sums of four boxes of up to four columns and three rows need, one lane per box.
struct alignas(16) BoxPlan {
    int32_t c[4][4];                     // columns, the later ones pinned to the box's last
    int32_t r[3][4];                     // rows likewise
    __m128i columnPairs;                 // words (w0, w1) per lane
    __m128i columnLast;                  // words (w2, w3)
    __m128i rowWeights[3];               // the weight in both words of each lane
    __m128d factors[2];                  // NormalizingFactor of lanes 0, 1 and 2, 3
    int32_t rows;                        // 1 + the later row slots any lane weighs above 0; 0 for one
                                         // row that every lane weighs in full
    int32_t columns;                     // 2 + the later column slots any lane weighs above 0
};

// The plan from the widened boxes; lanes outside `usable` get a harmless divisor.
inline __attribute__((always_inline)) void PlanBoxes(__m128i left, __m128i width, __m128i top, __m128i height, __m128i usable, BoxPlan* plan)
{
    const __m128i zero = _mm_setzero_si128();
    // In a usable lane the box ends at or after its first pixel.
    StoreSlotIndices<4>(left, width, plan->c);
    StoreSlotIndices<3>(top, height, plan->r);

    // Columns below 1024 from their first pixel's start in usable lanes, rows below 768.
    __m128i w[4];
    SlotWeights(left, width, top, height, w);
    plan->columnPairs = _mm_unpacklo_epi16(w[0], w[1]);
    plan->columnLast = _mm_unpacklo_epi16(w[2], w[3]);
    plan->rowWeights[0] = _mm_unpackhi_epi16(w[0], w[0]);
    plan->rowWeights[1] = _mm_unpackhi_epi16(w[1], w[1]);
    plan->rowWeights[2] = _mm_unpackhi_epi16(w[2], w[2]);
    // A slot of weight 0 adds exactly 0, so slots all four boxes leave empty can be skipped.
    const int empty1 = _mm_movemask_epi8(_mm_cmpeq_epi16(w[1], zero));
    const int empty2 = _mm_movemask_epi8(_mm_cmpeq_epi16(w[2], zero));
    const int whole0 = _mm_movemask_epi8(_mm_cmpeq_epi16(w[0], _mm_set1_epi16(256)));
    plan->rows = (empty2 & 0xFF00) != 0xFF00 ? 3
                 : (empty1 & 0xFF00) != 0xFF00 ? 2
                 : (whole0 & 0xFF00) != 0xFF00 ? 1
                                                : 0;
    const int empty3 = _mm_movemask_epi8(_mm_cmpeq_epi16(w[3], zero));
    plan->columns = (empty3 & 0xFF) != 0xFF ? 4 : ((empty2 & 0xFF) != 0xFF ? 3 : 2);

    // NormalizingFactor of the area (below 2^24 here, so the small form); other lanes divide by 1.
    QuotientFactorLanes(SelectLanes(usable, AreaDivisorLanes(width, height), _mm_set1_epi32(1)), plan->factors);
}

// The quotients of lane k's box (its bytes before the saturating packs), as
// AccumulateThreeByThree or, past three columns, AccumulateSmall gives them, over its first `rows`
// row slots and `columns` column slots (the slots left out weigh 0). With `rows` 0 the first row
// slot alone weighs 256, which scales its sums by exactly 1: an unsheared wave's every box.
template <int k, int rows = 3, int columns = 4>
inline __attribute__((always_inline)) __m128i PlannedBoxQuotients(const BoxPlan& plan, const uint8_t* origin,
                                                                  ptrdiff_t step)
{
    const __m128i zero = _mm_setzero_si128();
    const int32_t c0 = plan.c[0][k], c1 = plan.c[1][k], c2 = plan.c[2][k], c3 = plan.c[3][k];
    const __m128i w01 = _mm_shuffle_epi32(plan.columnPairs, k * 0x55);
    const __m128i w23 = _mm_shuffle_epi32(plan.columnLast, k * 0x55);
    auto rowSum = [&](int32_t r) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(origin + ptrdiff_t(r) * step);
        const __m128i sum = _mm_madd_epi16(_mm_unpacklo_epi8(PixelPair(row, c0, c1), zero), w01);
        if (columns == 2)
            return sum;
        // Three columns: the third pixel's channels as double words, against (w2, w3 = 0).
        const __m128i last = columns == 3
                                 ? _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(row[c2])), zero), zero)
                                 : _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(row[c2])),
                                                                       _mm_cvtsi32_si128(int(row[c3]))),
                                                     zero);
        return _mm_add_epi32(sum, _mm_madd_epi16(last, w23));
    };
    // floor(sum x weight / 256) from 16-bit products, the weight in both words: a sum below 2^18
    // has a high word below 4, whose product the low multiply keeps whole, and the high multiply
    // adds the low word's carry; the full product stays below 2^26.
    auto weigh = [&](__m128i sum, int j) {
        const __m128i weight = _mm_shuffle_epi32(plan.rowWeights[j], k * 0x55);
        const __m128i low = _mm_mullo_epi16(sum, weight);
        const __m128i carry = _mm_slli_epi32(_mm_mulhi_epu16(sum, weight), 16);
        return _mm_srli_epi32(_mm_add_epi32(low, carry), 8);
    };
    __m128i total = rows == 0 ? rowSum(plan.r[0][k]) : weigh(rowSum(plan.r[0][k]), 0);
    if (rows > 1)
        total = _mm_add_epi32(total, weigh(rowSum(plan.r[1][k]), 1));
    if (rows > 2)
        total = _mm_add_epi32(total, weigh(rowSum(plan.r[2][k]), 2));
    return LaneQuotients<k>(total, plan.factors);
}

template <int k>
inline uint32_t SumPlannedBox(const BoxPlan& plan, const uint8_t* origin, ptrdiff_t step)
{
    const __m128i q = PlannedBoxQuotients<k>(plan, origin, step);
    // The quotients are 0..256 or so: saturating packs limit them to 255.
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(q, q), q)));
}

// The four pixels packed together and stored at once.
template <int rows, int columns>
inline __attribute__((always_inline)) void SumFourPlannedBoxes(const BoxPlan& plan, const uint8_t* origin,
                                                               ptrdiff_t step, uint32_t* out)
{
    StoreFourPixels(out, PlannedBoxQuotients<0, rows, columns>(plan, origin, step),
                    PlannedBoxQuotients<1, rows, columns>(plan, origin, step),
                    PlannedBoxQuotients<2, rows, columns>(plan, origin, step),
                    PlannedBoxQuotients<3, rows, columns>(plan, origin, step));
}

// Four usable boxes by the slots they weigh: a gentle warp's boxes mostly reach two pixels each
// way, an unscaled axis's one, a wave's squeezed ones four across.
void SumFourPlannedBoxes(const BoxPlan& plan, const uint8_t* origin, ptrdiff_t step, uint32_t* out)
{
    switch (plan.rows * 4 + plan.columns) {
    case 2:
        SumFourPlannedBoxes<0, 2>(plan, origin, step, out);
        break;
    case 3:
        SumFourPlannedBoxes<0, 3>(plan, origin, step, out);
        break;
    case 4:
        SumFourPlannedBoxes<0, 4>(plan, origin, step, out);
        break;
    case 6:
        SumFourPlannedBoxes<1, 2>(plan, origin, step, out);
        break;
    case 7:
        SumFourPlannedBoxes<1, 3>(plan, origin, step, out);
        break;
    case 8:
        SumFourPlannedBoxes<1, 4>(plan, origin, step, out);
        break;
    case 10:
        SumFourPlannedBoxes<2, 2>(plan, origin, step, out);
        break;
    case 11:
        SumFourPlannedBoxes<2, 3>(plan, origin, step, out);
        break;
    case 12:
        SumFourPlannedBoxes<2, 4>(plan, origin, step, out);
        break;
    case 14:
        SumFourPlannedBoxes<3, 2>(plan, origin, step, out);
        break;
    case 15:
        SumFourPlannedBoxes<3, 3>(plan, origin, step, out);
        break;
    default:
        SumFourPlannedBoxes<3, 4>(plan, origin, step, out);
        break;
    }
}

// The lane constants of one run.
struct RunLanes {
    explicit RunLanes(const SamplerScratch* s)
        : inside(0, s->bottom, 0, s->right), bottom(_mm_set1_epi32(s->bottom)), right(_mm_set1_epi32(s->right))
    {
    }

    InsideLanes inside;
    __m128i bottom, right;
};

// One group of four quads planned ahead of its sums: the corner masks, and where any lane is
// usable, the plan of its boxes.
struct GroupOfFour {
    BoxPlan plan;
    int usable, a0, a1, b0, b1;
};

// Quads x .. x + 3: their lower left points' inside flags, the edge ranges of those not wholly
// outside, and their masks and plan.
inline __attribute__((always_inline)) void PlanFour(SamplerScratch* s, const MappedPoint* a, const MappedPoint* b,
                                                    int32_t x, uint8_t* next, const RunLanes& k, GroupOfFour* group)
{
    const __m128i columnLimit = _mm_set1_epi32(1024);
    const __m128i rowLimit = _mm_set1_epi32(768);
    const __m128i low = _mm_set1_epi32(255);
    const QuadCornerLanes q = LoadQuadCorners(a + x, b + x);
    const __m128i inA0 = k.inside.Both(q.av, q.ah);
    const __m128i inA1 = k.inside.Both(q.bv, q.bh);
    const __m128i inB0 = k.inside.Both(q.cv, q.ch);
    const __m128i inB1 = k.inside.Both(q.dv, q.dh);
    const __m128i allIn = _mm_and_si128(_mm_and_si128(inA0, inA1), _mm_and_si128(inB0, inB1));
    const __m128i anyIn = _mm_or_si128(_mm_or_si128(inA0, inA1), _mm_or_si128(inB0, inB1));
    StoreInsideFlags(next + x, inB0);

    BoxLanes box = BoundingLanes(q);
    // The edge ranges of every quad not wholly outside, as SampleQuad records them.
    __m128i* minOut = reinterpret_cast<__m128i*>(s->columnMin + x);
    __m128i* maxOut = reinterpret_cast<__m128i*>(s->columnMax + x);
    _mm_storeu_si128(minOut, SelectLanes(anyIn, box.lowerLeft, _mm_loadu_si128(minOut)));
    _mm_storeu_si128(maxOut, SelectLanes(anyIn, box.lowerRight, _mm_loadu_si128(maxOut)));

    __m128i left = box.left, width = box.width, top = box.top, height = box.height;
    BalanceLanes(&left, &width, k.right);
    BalanceLanes(&top, &height, k.bottom);
    const __m128i fits =
        _mm_and_si128(_mm_cmplt_epi32(_mm_add_epi32(_mm_and_si128(left, low), width), columnLimit),
                      _mm_cmplt_epi32(_mm_add_epi32(_mm_and_si128(top, low), height), rowLimit));
    const __m128i usable = _mm_and_si128(allIn, fits);
    group->usable = _mm_movemask_ps(_mm_castsi128_ps(usable));
    group->a0 = _mm_movemask_ps(_mm_castsi128_ps(inA0));
    group->a1 = _mm_movemask_ps(_mm_castsi128_ps(inA1));
    group->b0 = _mm_movemask_ps(_mm_castsi128_ps(inB0));
    group->b1 = _mm_movemask_ps(_mm_castsi128_ps(inB1));
    if (group->usable != 0)
        PlanBoxes(left, width, top, height, usable, &group->plan);
}

// The pixels of quads x .. x + 3 from their planned group: the usable lanes by the plan, the
// others by SampleQuad.
inline __attribute__((always_inline)) void SumFour(SamplerScratch* s, const MappedPoint* a, const MappedPoint* b,
                                                   uint32_t* out, int32_t x, const GroupOfFour& group,
                                                   const uint8_t* origin, ptrdiff_t step)
{
    const int usableMask = group.usable;
    if (usableMask == 15) {
        SumFourPlannedBoxes(group.plan, origin, step, out + x);
        return;
    }
    auto quad = [&](int k) {
        SampleQuad(s, x + k, (group.a0 >> k) & 1, (group.a1 >> k) & 1, (group.b0 >> k) & 1, (group.b1 >> k) & 1,
                   a[x + k], a[x + k + 1], b[x + k], b[x + k + 1], &out[x + k]);
    };
    if (usableMask == 0) {
        for (int k = 0; k < 4; ++k)
            quad(k);
        return;
    }
    const BoxPlan& plan = group.plan;
    auto lane = [&](int k, uint32_t planned) {
        if ((usableMask >> k) & 1)
            out[x + k] = planned;
        else
            quad(k);
    };
    lane(0, (usableMask & 1) ? SumPlannedBox<0>(plan, origin, step) : 0);
    lane(1, (usableMask & 2) ? SumPlannedBox<1>(plan, origin, step) : 0);
    lane(2, (usableMask & 4) ? SumPlannedBox<2>(plan, origin, step) : 0);
    lane(3, (usableMask & 8) ? SumPlannedBox<3>(plan, origin, step) : 0);
}

// Quads from .. from + 4 groups - 1, four at a time. Each group's sums wait long on its plan's
// divisions and loads: planning the next group first lets them overlap. Only the sums and
// SampleQuad of a group write its pixels, and planning a later group touches none of its columns.
// Kept out of SampleRun so that the eight-lane form's frame stays small.
__attribute__((noinline)) void SampleFourLaneGroups(SamplerScratch* s, const MappedPoint* a, const MappedPoint* b,
                                                    uint32_t* out, int32_t from, int32_t groups, uint8_t* next,
                                                    const RunLanes& lanes, const uint8_t* origin, ptrdiff_t step)
{
    if (groups <= 0)
        return;
    GroupOfFour planned[2];
    PlanFour(s, a, b, from, next, lanes, &planned[0]);
    for (int32_t g = 0; g < groups; ++g) {
        if (g + 1 < groups)
            PlanFour(s, a, b, from + 4 * (g + 1), next, lanes, &planned[(g + 1) & 1]);
        SumFour(s, a, b, out, from + 4 * g, planned[g & 1], origin, step);
    }
}

// Columns [from, to) of a row, every corner flag tested afresh; next[from .. to] get the lower
// points' flags.
void SampleRun(SamplerScratch* s, const MappedPoint* rowA, const MappedPoint* rowB, uint32_t* dst, int32_t first,
               int32_t from, int32_t to, uint8_t* next)
{
    if (from >= to)
        return;
    const MappedPoint* a = rowA - first;
    const MappedPoint* b = rowB - first;
    uint32_t* out = dst - first;
    const RunLanes lanes(s);
    const uint8_t* origin = s->source->RowBase(0);
    const ptrdiff_t step = s->source->RowStep();
    int32_t x = from;
    // Eight lanes while every pixel's offset from row 0 fits the loads' 32 bits, over a source at
    // least four pixels wide (their loads read four pixels at a time).
    const int64_t span = int64_t(step < 0 ? -step : step) * int64_t(s->rowCount + 1);
    if (to - x >= 8 && span < INT32_MAX && s->right >= 1024 && QuadSamplerLanesInUse() >= 8) {
        const QuadLaneTerms terms{a, b, out, s->columnMin, s->columnMax, next, origin, int32_t(step), s->bottom,
                                  s->right};
        // The quads a group leaves take SampleQuad after the groups of their chunk.
        QuadLaneMasks masks[32];
        while (x + 8 <= to) {
            const int32_t groups = std::min<int32_t>(32, (to - x) >> 3);
            SampleQuadGroupsAvx2(terms, x, groups, masks);
            for (int32_t g = 0; g < groups; ++g, x += 8) {
                const QuadLaneMasks& m = masks[g];
                if (m.usable == 0xFF)
                    continue;
                for (int k = 0; k < 8; ++k)
                    if (((m.usable >> k) & 1) == 0)
                        SampleQuad(s, x + k, (m.a0 >> k) & 1, (m.a1 >> k) & 1, (m.b0 >> k) & 1, (m.b1 >> k) & 1,
                                   a[x + k], a[x + k + 1], b[x + k], b[x + k + 1], &out[x + k]);
            }
        }
    }
    const int32_t groups = (to - x) >> 2;
    SampleFourLaneGroups(s, a, b, out, x, groups, next, lanes, origin, step);
    x += 4 * groups;
    bool inA0 = Inside(s, a[x]);
    bool inB0 = Inside(s, b[x]);
    for (; x < to; ++x) {
        const bool inA1 = Inside(s, a[x + 1]);
        const bool inB1 = Inside(s, b[x + 1]);
        next[x] = inB0;
        SampleQuad(s, x, inA0, inA1, inB0, inB1, a[x], a[x + 1], b[x], b[x + 1], &out[x]);
        inA0 = inA1;
        inB0 = inB1;
    }
    next[to] = Inside(s, b[to]);

    // The edges SampleQuad records: the last quad of the row with a corner inside.
    for (int32_t k = to - 1; k >= from; --k) {
        if (Inside(s, a[k]) || Inside(s, a[k + 1]) || Inside(s, b[k]) || Inside(s, b[k + 1])) {
            s->edgeMax = std::max(a[k + 1].v, b[k + 1].v);
            s->edgeMin = std::min(a[k + 1].v, b[k + 1].v);
            break;
        }
    }
}

}  // namespace

void SampleQuadRow(SamplerScratch* scratch, const MappedPoint* rowA, const MappedPoint* rowB, uint32_t* dst,
                   int32_t, int32_t first, int32_t last)
{
    SampleRun(scratch, rowA, rowB, dst, first, first, last, scratch->insideFlagsB);
    std::swap(scratch->insideFlagsA, scratch->insideFlagsB);
    scratch->previousFirst = first;
    scratch->previousLast = last;
}

// The flags of the row above are the same flags tested afresh: four tests in lanes cost less than
// reading them back, so the cached form samples the row as a fresh one.
void SampleQuadRowCached(SamplerScratch* scratch, const MappedPoint* rowA, const MappedPoint* rowB, uint32_t* dst,
                         int32_t, int32_t first, int32_t last)
{
    SampleQuadRow(scratch, rowA, rowB, dst, 0, first, last);
}

void AccumulateQuadArea(SamplerScratch* scratch, int32_t left, int32_t width, int32_t top, int32_t height,
                        uint32_t* dst)
{
    AccumulateBox(scratch, Box{left, width, top, height}, dst);
}

void BalanceCoverage(const SamplerScratch* scratch, int32_t* left, int32_t* width, int32_t* top, int32_t* height)
{
    BalanceSpan(left, width, scratch->right);
    BalanceSpan(top, height, scratch->bottom);
}

void SampleEdgeQuad(SamplerScratch* scratch, uint32_t* out, MappedPoint a0, MappedPoint a1, MappedPoint b0,
                    MappedPoint b1, int32_t* columnMin, int32_t* columnMax)
{
    RecordEdges(scratch, a1, b0, b1, columnMin, columnMax);
    const Box box = BoundingBox(a0, a1, b0, b1);
    const int64_t clipLeft = std::max<int64_t>(box.left, scratch->left);
    const int64_t clipRight = std::min<int64_t>(int64_t(box.left) + box.width, scratch->right);
    const int64_t clipTop = std::max<int64_t>(box.top, scratch->top);
    const int64_t clipBottom = std::min<int64_t>(int64_t(box.top) + box.height, scratch->bottom);
    if (clipRight <= clipLeft || clipBottom <= clipTop) {
        *out = 0;
        return;
    }
    const uint64_t covered = uint64_t(clipRight - clipLeft) * uint64_t(clipBottom - clipTop);
    SampleQuadEdgeSpan(scratch, out, box.left, box.width, box.top, box.height, covered);
}

void SumRowSpan(const SamplerScratch* scratch, uint64_t sums[4], const uint32_t* row, int32_t left, int32_t width)
{
    const SpanCoverage cw = CoverageOf(left, width);
    const int32_t from = std::max(cw.k0, scratch->firstColumn);
    const int32_t to = std::min(cw.k1, scratch->lastColumn);
    sums[0] = sums[1] = sums[2] = sums[3] = 0;
    for (int32_t c = from; c <= to; ++c) {
        const int32_t w = WeightAt(cw, c);
        if (w > 0)
            AddWeightedPixel(sums, row[c], uint64_t(w));
    }
}

void SampleQuadEdgeSpan(const SamplerScratch* scratch, uint32_t* out, int32_t left, int32_t width, int32_t top,
                        int32_t height, uint64_t coveredArea)
{
    const SpanCoverage rw = CoverageOf(top, height);
    uint64_t total[4];
    SumWeightedRows(rw, std::max(rw.k0, scratch->firstRow), std::min(rw.k1, scratch->rowCount - 1), total,
                    [&](int32_t r, uint64_t sums[4]) {
                        SumRowSpan(scratch, sums, scratch->source->PixelRow(r), left, width);
                        return true;
                    });
    *out = NormalizeEdgeSums(total, width, height, coveredArea);
}
