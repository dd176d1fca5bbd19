#include "mapping/MeshResampler.h"

#include "effects/shared/EffectAllocation.h"
#include "effects/shared/FixedPoint.h"
#include "effects/shared/QuadSampler.h"
#include "imaging/BoxSamplingLanes.h"
#include "imaging/PixWorld.h"
#include "mapping/MeshResamplerLanes.h"
#include "port/ProcessorFeatures.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <utility>

#include <emmintrin.h>

namespace {

// Boxes beyond a million source pixels come only from vertices that are not positions at all.
const int64_t kLargestBox = int64_t(1) << 28;

struct Box {
    int32_t x0, w, y0, h;
    bool sane;
};

inline Box BoxOf(const MappedPoint c[4])
{
    int32_t top = c[0].v, bottom = c[0].v, left = c[0].h, right = c[0].h;
    for (int i = 1; i < 4; ++i) {
        top = std::min(top, c[i].v);
        bottom = std::max(bottom, c[i].v);
        left = std::min(left, c[i].h);
        right = std::max(right, c[i].h);
    }
    const int64_t w = int64_t(right) - left, h = int64_t(bottom) - top;
    Box b{left, int32_t(w), top, int32_t(h), w < kLargestBox && h < kLargestBox};
    return b;
}

inline bool CornerInside(const SamplerScratch* s, const MappedPoint& p)
{
    switch (s->insideTest) {
    case kMeshAllInside:
        return true;
    case kMeshRowsInside:
        return p.v >= s->top && p.v < s->bottom;
    default:
        return p.v >= s->top && p.v < s->bottom && p.h >= s->left && p.h < s->right;
    }
}

// ---------------------------------------------------------------------------------------------
// The box average of a box inside the rectangle, inlined for the usual small boxes: the same sums
// and the same division as the distortion sampler's, without a call per pixel.

// At most two source columns and two rows. Both are always summed, without a branch on how many
// the box covers: a single column weighs its neighbour 0, and a single row is summed twice, the
// second time at weight 0. The neighbour column is read only where the source row has one.
inline uint32_t SumTwoByTwo(const SamplerScratch* s, int32_t x, int32_t w, int32_t y, int32_t h)
{
    const SpanCoverage cw = CoverageOf(x, w);
    const SpanCoverage rw = CoverageOf(y, h);
    const PixWorld* source = s->source;
    const uint8_t* rowBase = source->RowBase(rw.k0);
    const int32_t second = cw.k1 == cw.k0 ? 0 : cw.last;
    const __m128i weights = _mm_set1_epi32(int32_t(uint32_t(uint16_t(cw.first)) | uint32_t(second) << 16));
    const bool pair = cw.k0 + 1 < source->Width();
    const auto load = [&cw, pair](const uint8_t* base) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(base) + cw.k0;
        return pair ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row)) : _mm_cvtsi32_si128(int(row[0]));
    };
    const bool twoRows = rw.k1 != rw.k0;
    const uint8_t* lowerBase = twoRows ? rowBase + source->RowStep() : rowBase;
    const int32_t lowerWeight = twoRows ? rw.last : 0;
    const __m128i upper = WeighRow(SumPixelPair(load(rowBase), weights), rw.first);
    const __m128i lower = WeighRow(SumPixelPair(load(lowerBase), weights), lowerWeight);
    return NormalizeSums(_mm_add_epi32(upper, lower), NormalizingFactor(uint32_t(w) * uint32_t(h)));
}

// The average of a box inside the rectangle: small boxes here, the rest by the distortion sampler.
inline void AverageInsideBox(SamplerScratch* s, int32_t x, int32_t w, int32_t y, int32_t h, uint32_t* out)
{
    if (((x & 255) + w) < 512 && ((y & 255) + h) < 512)
        *out = SumTwoByTwo(s, x, w, y, h);
    else if (w < 32768 && h < 32768)
        *out = AverageSmallBox(s->source, x, w, y, h);
    else
        AccumulateQuadArea(s, x, w, y, h, out);
}

// Corners on the left half of the rectangle move one width right: a box across the seam becomes
// the short way round.
inline void UnwrapColumns(const SamplerScratch* s, MappedPoint c[4])
{
    for (int i = 0; i < 4; ++i)
        if (c[i].h < s->centreX24)
            c[i].h += s->width24;
}

inline void UnwrapRows(const SamplerScratch* s, MappedPoint c[4])
{
    for (int i = 0; i < 4; ++i)
        if (c[i].v < s->centreY24)
            c[i].v += s->height24;
}

// A row index of the rectangle, or -1 when the row lies outside it and rows do not wrap.
inline int32_t SourceRow(const SamplerScratch* s, int32_t r, bool wrapRows)
{
    if (wrapRows)
        return s->height > 0 ? s->firstRow + WrapModulo(r - s->firstRow, s->height) : -1;
    return (r >= s->firstRow && r < s->rowCount) ? r : -1;
}

// Weighted row sums over rows [y, y + h), each row's sum scaled by its weight.
void SumBoxRows(const SamplerScratch* s, int32_t x, int32_t w, int32_t y, int32_t h, bool wrapRows,
                uint64_t total[4])
{
    const SpanCoverage rows = CoverageOf(y, h);
    const int32_t from = wrapRows ? rows.k0 : std::max(rows.k0, s->firstRow);
    const int32_t to = wrapRows ? rows.k1 : std::min(rows.k1, s->rowCount - 1);
    SumWeightedRows(rows, from, to, total, [&](int32_t r, uint64_t sums[4]) {
        const int32_t sr = SourceRow(s, r, wrapRows);
        if (sr < 0)
            return false;
        AccumulateWrappedSpan(s, s->source->PixelRow(sr), x, w, sums);
        return true;
    });
}

// A box with every corner on the image, no wrap: widened to a pixel, then averaged. A box that
// reaches past the rectangle (possible where every corner counts as inside) is averaged over the
// part on it.
// The box comes as four numbers, not as the record: a record with a flag byte passed by value is
// stored piecewise and read back whole, which stalls every pixel. Kept out of line: the row loop
// takes its usual boxes four at a time and calls it only for the rest.
__attribute__((noinline)) void SampleWhole(SamplerScratch* s, int32_t x0, int32_t w, int32_t y0, int32_t h,
                                           uint32_t* out)
{
    Box b{x0, w, y0, h, true};
    BalanceSpan(&b.x0, &b.w, s->right);
    BalanceSpan(&b.y0, &b.h, s->bottom);
    const bool within = b.x0 >= 0 && b.y0 >= 0 && (b.x0 >> 8) >= s->firstColumn && (b.y0 >> 8) >= s->firstRow &&
                        ((b.x0 + b.w) >> 8) <= s->lastColumn && ((b.y0 + b.h) >> 8) <= s->rowCount - 1;
    if (within) {
        AverageInsideBox(s, b.x0, b.w, b.y0, b.h, out);
        return;
    }
    const int64_t cw = std::min<int64_t>(int64_t(b.x0) + b.w, s->right) - std::max<int64_t>(s->left, b.x0);
    const int64_t ch = std::min<int64_t>(int64_t(b.y0) + b.h, s->bottom) - std::max<int64_t>(s->top, b.y0);
    if (cw <= 0 || ch <= 0) {
        *out = 0;
        return;
    }
    SampleQuadEdgeSpan(s, out, b.x0, b.w, b.y0, b.h, uint64_t(cw) * uint64_t(ch));
}

// One to three corners on the image, no wrap.
void SamplePartialQuad(const SamplerScratch* s, MappedPoint c[4], Box b, uint32_t* out)
{
    if (b.w > s->width24) {
        for (int i = 0; i < 4; ++i)
            if (c[i].h >= s->foldLimit24)
                c[i].h -= 2 * s->width24;
        b = BoxOf(c);
    }
    const int64_t cw = std::min<int64_t>(int64_t(b.x0) + b.w, s->right) - std::max<int64_t>(s->left, b.x0);
    const int64_t ch = std::min<int64_t>(int64_t(b.y0) + b.h, s->bottom) - std::max<int64_t>(s->top, b.y0);
    if (!b.sane || cw <= 0 || ch <= 0) {
        *out = 0;
        return;
    }
    SampleQuadEdgeSpan(s, out, b.x0, b.w, b.y0, b.h, uint64_t(cw) * uint64_t(ch));
}

// One to three corners on the image, columns wrapping: clipped by rows only.
void SampleWrappedPartialQuad(const SamplerScratch* s, MappedPoint c[4], Box b, uint32_t* out)
{
    if (b.w > s->halfWidth24) {
        UnwrapColumns(s, c);
        b = BoxOf(c);
    }
    const int64_t ch = std::min<int64_t>(int64_t(b.y0) + b.h, s->bottom) - std::max<int64_t>(s->top, b.y0);
    if (!b.sane || ch <= 0 || b.w <= 0) {
        *out = 0;
        return;
    }
    SampleWrappedEdgeSpan(s, out, b.x0, b.w, b.y0, b.h, uint64_t(uint32_t(b.w)) * uint64_t(ch));
}

// Every corner on the image: the box average, across the seams where they wrap.
void SampleInsideQuad(SamplerScratch* s, MappedPoint c[4], Box b, uint32_t* out)
{
    const uint8_t wrap = s->wrapHandling;
    if (wrap == kMeshWrapColumns || wrap == kMeshWrapBoth) {
        bool rowsWrapped = false, columnsWrapped = false;
        if (wrap == kMeshWrapBoth && b.h > s->halfHeight24) {
            UnwrapRows(s, c);
            rowsWrapped = true;
        }
        if (b.w > s->halfWidth24) {
            UnwrapColumns(s, c);
            columnsWrapped = true;
        }
        if (rowsWrapped || columnsWrapped) {
            b = BoxOf(c);
            if (rowsWrapped) {
                AccumulateQuadAreaWrapXY(s, b.x0, b.w, b.y0, b.h, out);
                return;
            }
            if (wrap == kMeshWrapColumns && b.h < 256) {
                // Only rows are widened to a pixel across the seam, as BalanceCoverage does them.
                const int32_t pad = (256 - b.h) >> 1;
                if (b.y0 >= pad) {
                    b.y0 -= pad;
                    b.h += pad;
                }
                if (b.y0 + b.h + pad < s->bottom)
                    b.h += pad;
            }
            AccumulateQuadAreaWrapX(s, b.x0, b.w, b.y0, b.h, out);
            return;
        }
    }
    SampleWhole(s, b.x0, b.w, b.y0, b.h, out);
}

// Tile mode: the source repeats down the rows as it does round the columns, so a quad with
// corners off the rectangle is sampled too. Whole source heights bring the box's top onto the
// rectangle, where the tile it lies on shows the same pixels.
void SampleTiledQuad(SamplerScratch* s, MappedPoint c[4], Box b, uint32_t* out)
{
    const int64_t from = int64_t(b.y0) - s->top;
    int64_t onTile = from % s->height24;
    if (onTile < 0)
        onTile += s->height24;
    // A sane box is under 2^28 tall: its moved corners stay well within 32 bits.
    const int64_t shift = onTile - from;
    for (int i = 0; i < 4; ++i)
        c[i].v = int32_t(c[i].v + shift);
    b.y0 = int32_t(b.y0 + shift);
    if (b.y0 + b.h <= s->bottom) {
        SampleInsideQuad(s, c, b, out);
        return;
    }
    // Across the seam below the last row: the rows wrap to the first. A box under a pixel is
    // widened to one, as inside the rectangle.
    if (b.w > s->halfWidth24) {
        UnwrapColumns(s, c);
        b = BoxOf(c);
    }
    const int32_t padX = (256 - std::min(b.w, 256)) >> 1, padY = (256 - std::min(b.h, 256)) >> 1;
    AccumulateQuadAreaWrapXY(s, b.x0 - padX, b.w + 2 * padX, b.y0 - padY, b.h + 2 * padY, out);
}

// One destination pixel from its quad's corners (upper left, upper right, lower left, lower
// right) and how many of them are on the image. The first row of a job and the rows after it
// take exactly the same path.
void SampleMeshQuad(SamplerScratch* s, MappedPoint c[4], int inside, uint32_t* out)
{
    const uint8_t wrap = s->wrapHandling;
    const bool tiles = wrap == kMeshWrapBoth;
    if (inside == 0 && !tiles) {
        *out = 0;
        return;
    }
    Box b = BoxOf(c);
    if (!b.sane) {
        *out = 0;
        return;
    }
    if (inside < 4) {
        if (tiles)
            SampleTiledQuad(s, c, b, out);
        else if (wrap == kMeshWrapColumns)
            SampleWrappedPartialQuad(s, c, b, out);
        else
            SamplePartialQuad(s, c, b, out);
        return;
    }
    SampleInsideQuad(s, c, b, out);
}

// ---------------------------------------------------------------------------------------------
// Four quads of a row at a time: corner tests, boxes, widening and the usual-box test in lanes,
// then each usual box's sums over at most four source columns and rows. Any other quad goes the
// one-at-a-time way below.

// The corner test fixed for the whole row, of four points.
template <uint8_t kTest>
struct CornerTest {
    explicit CornerTest(const SamplerScratch* s) : lanes(s->top, s->bottom, s->left, s->right) {}

    __m128i operator()(__m128i v, __m128i h) const
    {
        if (kTest == kMeshAllInside)
            return _mm_set1_epi32(-1);
        if (kTest == kMeshRowsInside)
            return lanes.Rows(v);
        return lanes.Both(v, h);
    }

    InsideLanes lanes;
};

// Four usual boxes: the source columns and rows each reads (the later ones held at the box's last
// where it covers fewer), their weights, and the quotient factor of each box's area.
struct alignas(16) UsualBoxes {
    int32_t c[4][4];
    int32_t r[4][4];
    __m128i columnPairs;   // words (w0, w1) a lane
    __m128i columnThird;   // words (w2, 0)
    __m128i columnLater;   // words (w2, w3)
    __m128i rowWeight[4];  // double words
    __m128d factor[2];     // lanes 0, 1 and 2, 3
    int rows;              // row slots any lane weighs, 1 to 4
    int columns;           // column slots any lane weighs, 2 to 4
};

// Boxes [x, x + w) x [y, y + h) widened, inside the rectangle, under 1024 from their first pixel's
// start each way. Always inlined: a call would pass the four vectors through memory.
inline __attribute__((always_inline)) void PlanUsualBoxes(__m128i x, __m128i w, __m128i y, __m128i h,
                                                          UsualBoxes* plan)
{
    const __m128i zero = _mm_setzero_si128();
    StoreSlotIndices<4>(x, w, plan->c);
    StoreSlotIndices<4>(y, h, plan->r);
    // CoverageOf's first, middle and last weights; columns in words 0..3, rows in 4..7.
    __m128i wt[4];
    SlotWeights(x, w, y, h, wt);
    plan->columnPairs = _mm_unpacklo_epi16(wt[0], wt[1]);
    plan->columnThird = _mm_unpacklo_epi16(wt[2], zero);
    plan->columnLater = _mm_unpacklo_epi16(wt[2], wt[3]);
    for (int j = 0; j < 4; ++j)
        plan->rowWeight[j] = _mm_unpackhi_epi16(wt[j], zero);
    const int empty1 = _mm_movemask_epi8(_mm_cmpeq_epi16(wt[1], zero));
    const int empty2 = _mm_movemask_epi8(_mm_cmpeq_epi16(wt[2], zero));
    const int empty3 = _mm_movemask_epi8(_mm_cmpeq_epi16(wt[3], zero));
    plan->rows = (empty3 & 0xFF00) != 0xFF00 ? 4 : ((empty2 & 0xFF00) != 0xFF00 ? 3 : ((empty1 & 0xFF00) != 0xFF00 ? 2 : 1));
    plan->columns = (empty3 & 0xFF) != 0xFF ? 4 : ((empty2 & 0xFF) != 0xFF ? 3 : 2);
    // NormalizeSums' factor of the area, under 2^20 here.
    QuotientFactorLanes(AreaDivisorLanes(w, h), plan->factor);
}

// Lane k's four quotients (before the saturating packs), over its first `rows` row slots and
// `columns` column slots; the slots left out weigh 0 in every lane.
template <int k, int rows, int columns>
inline __attribute__((always_inline)) __m128i UsualQuotients(const UsualBoxes& plan, const uint8_t* origin,
                                                             ptrdiff_t step)
{
    const __m128i zero = _mm_setzero_si128();
    const int32_t c0 = plan.c[0][k], c1 = plan.c[1][k], c2 = plan.c[2][k], c3 = plan.c[3][k];
    const __m128i w01 = _mm_shuffle_epi32(plan.columnPairs, k * 0x55);
    const __m128i w23 = _mm_shuffle_epi32(columns == 4 ? plan.columnLater : plan.columnThird, k * 0x55);
    const auto weighed = [&](int32_t r, int slot) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(origin + ptrdiff_t(r) * step);
        __m128i sum = _mm_madd_epi16(_mm_unpacklo_epi8(PixelPair(row, c0, c1), zero), w01);
        if (columns == 3) {
            const __m128i last = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(row[c2])), zero);
            sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi8(last, zero), w23));
        } else if (columns == 4) {
            sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi8(PixelPair(row, c2, c3), zero), w23));
        }
        // The row's share, floored (the sums stay below 2^18).
        return WeighRowLanes(sum, _mm_shuffle_epi32(plan.rowWeight[slot], k * 0x55));
    };
    __m128i total = weighed(plan.r[0][k], 0);
    if (rows > 1)
        total = _mm_add_epi32(total, weighed(plan.r[1][k], 1));
    if (rows > 2)
        total = _mm_add_epi32(total, weighed(plan.r[2][k], 2));
    if (rows > 3)
        total = _mm_add_epi32(total, weighed(plan.r[3][k], 3));
    return LaneQuotients<k>(total, plan.factor);
}

template <int rows, int columns>
void StoreUsualBoxes(const UsualBoxes& plan, const uint8_t* origin, ptrdiff_t step, uint32_t* out)
{
    StoreFourPixels(out, UsualQuotients<0, rows, columns>(plan, origin, step),
                    UsualQuotients<1, rows, columns>(plan, origin, step),
                    UsualQuotients<2, rows, columns>(plan, origin, step),
                    UsualQuotients<3, rows, columns>(plan, origin, step));
}

// Four usual boxes' pixels, by the slots they weigh.
void StoreUsualBoxes(const UsualBoxes& plan, const uint8_t* origin, ptrdiff_t step, uint32_t* out)
{
    switch (plan.rows * 4 + plan.columns) {
    case 6: StoreUsualBoxes<1, 2>(plan, origin, step, out); break;
    case 7: StoreUsualBoxes<1, 3>(plan, origin, step, out); break;
    case 8: StoreUsualBoxes<1, 4>(plan, origin, step, out); break;
    case 10: StoreUsualBoxes<2, 2>(plan, origin, step, out); break;
    case 11: StoreUsualBoxes<2, 3>(plan, origin, step, out); break;
    case 12: StoreUsualBoxes<2, 4>(plan, origin, step, out); break;
    case 14: StoreUsualBoxes<3, 2>(plan, origin, step, out); break;
    case 15: StoreUsualBoxes<3, 3>(plan, origin, step, out); break;
    case 16: StoreUsualBoxes<3, 4>(plan, origin, step, out); break;
    case 18: StoreUsualBoxes<4, 2>(plan, origin, step, out); break;
    case 19: StoreUsualBoxes<4, 3>(plan, origin, step, out); break;
    default: StoreUsualBoxes<4, 4>(plan, origin, step, out); break;
    }
}

// The corner test fixed for the whole row.
template <uint8_t kTest>
inline bool Inside(const SamplerScratch* s, const MappedPoint& p)
{
    if (kTest == kMeshAllInside)
        return true;
    if (kTest == kMeshRowsInside)
        return p.v >= s->top && p.v < s->bottom;
    return p.v >= s->top && p.v < s->bottom && p.h >= s->left && p.h < s->right;
}

// One quad by the one-at-a-time path; the corner flags are known.
inline void SampleOneQuad(SamplerScratch* s, const MappedPoint* upper, const MappedPoint* lower, int32_t k, bool inA,
                          bool inB, bool inC, bool inD, int32_t widest, int32_t tallest, uint32_t* out)
{
    MappedPoint c[4] = {upper[k], upper[k + 1], lower[k], lower[k + 1]};
    if (inA && inB && inC && inD) {
        // Every corner on the image.
        const Box b = BoxOf(c);
        if (!b.sane)
            *out = 0;
        else if (b.w > widest || b.h > tallest)
            SampleInsideQuad(s, c, b, out);
        else
            SampleWhole(s, b.x0, b.w, b.y0, b.h, out);
    } else {
        SampleMeshQuad(s, c, int(inA) + int(inB) + int(inC) + int(inD), out);
    }
}

// The quads of a group left out of its lanes (bits of `rest`), with their corners' tests a bit a
// quad: clear where no corner is on the image (unless tiles repeat the source there), else one at
// a time.
inline void SampleOtherQuads(SamplerScratch* s, const MappedPoint* upper, const MappedPoint* lower, int32_t k,
                             int rest, int inA, int inB, int inC, int inD, bool tiles, int32_t widest,
                             int32_t tallest, uint32_t* out)
{
    const int none = tiles ? 0 : ~(inA | inB | inC | inD);
    for (; rest != 0; rest &= rest - 1) {
        const int n = __builtin_ctz(unsigned(rest));
        if ((none >> n) & 1)
            out[k + n] = 0;
        else
            SampleOneQuad(s, upper, lower, k + n, (inA >> n) & 1, (inB >> n) & 1, (inC >> n) & 1, (inD >> n) & 1,
                          widest, tallest, out + k + n);
    }
}

template <uint8_t kTest>
void ResampleRowWith(SamplerScratch* s, const MappedPoint* upper, const MappedPoint* lower, uint32_t* out,
                     int32_t first, int32_t end)
{
    uint8_t* next = s->insideFlagsB;
    const uint8_t wrap = s->wrapHandling;
    const bool wraps = wrap == kMeshWrapColumns || wrap == kMeshWrapBoth;
    // Boxes up to these sizes cross no seam: SampleInsideQuad gives them to SampleWhole.
    const int32_t widest = wraps ? s->halfWidth24 : INT32_MAX;
    const int32_t tallest = wrap == kMeshWrapBoth ? s->halfHeight24 : INT32_MAX;
    const bool tiles = wrap == kMeshWrapBoth;
    const uint8_t* origin = s->source->RowBase(0);
    const ptrdiff_t step = s->source->RowStep();
    const __m128i right = _mm_set1_epi32(s->right), bottom = _mm_set1_epi32(s->bottom);
    const __m128i firstColumn = _mm_set1_epi32(s->firstColumn), firstRow = _mm_set1_epi32(s->firstRow);
    const __m128i lastColumn = _mm_set1_epi32(s->lastColumn), lastRow = _mm_set1_epi32(s->rowCount - 1);
    const __m128i widestLanes = _mm_set1_epi32(widest), tallestLanes = _mm_set1_epi32(tallest);
    const __m128i low = _mm_set1_epi32(255), reach = _mm_set1_epi32(1024), zero = _mm_setzero_si128();
    const CornerTest<kTest> inside(s);
    UsualBoxes plan;
    int32_t j = first;
    if (MeshResampleLanes() == 8) {
        const MeshRowBounds bounds{origin,        step,     s->top,      s->bottom,         s->left,
                                   s->right,      s->firstColumn, s->firstRow, s->lastColumn, s->rowCount - 1,
                                   widest,        tallest,  kTest};
        MeshEightMasks m;
        for (; j + 8 <= end; j += 8) {
            const int32_t k = j - first;
            ResampleEightQuadsAvx2(bounds, upper + k, lower + k, out + k, next + j, &m);
            SampleOtherQuads(s, upper, lower, k, ~m.usual & 255, m.inA, m.inB, m.inC, m.inD, tiles, widest, tallest,
                             out);
        }
    }
    for (; j + 4 <= end; j += 4) {
        const int32_t k = j - first;
        const QuadCornerLanes q = LoadQuadCorners(upper + k, lower + k);
        const __m128i inA = inside(q.av, q.ah), inB = inside(q.bv, q.bh);
        const __m128i inC = inside(q.cv, q.ch), inD = inside(q.dv, q.dh);
        StoreInsideFlags(next + j, inC);
        const BoxLanes box = BoundingLanes(q);
        __m128i x = box.left, y = box.top;
        // The extents wrap where the corners are far apart; such boxes are not sane and go alone.
        __m128i w = box.width, h = box.height;
        const __m128i sane = _mm_cmpeq_epi32(_mm_srli_epi32(_mm_or_si128(w, h), 28), zero);
        const __m128i unwrapped = _mm_andnot_si128(_mm_or_si128(_mm_cmpgt_epi32(w, widestLanes),
                                                                 _mm_cmpgt_epi32(h, tallestLanes)),
                                                   _mm_and_si128(_mm_and_si128(inA, inB), _mm_and_si128(inC, inD)));
        BalanceLanes(&x, &w, right);
        BalanceLanes(&y, &h, bottom);
        // SampleWhole's box inside the rectangle, starting before its right and bottom edges (so
        // no end below passes 2^31), over at most four source pixels each way.
        __m128i usual = _mm_and_si128(sane, unwrapped);
        usual = _mm_andnot_si128(_mm_cmplt_epi32(_mm_or_si128(x, y), zero), usual);
        usual = _mm_and_si128(usual, _mm_and_si128(_mm_cmplt_epi32(x, right), _mm_cmplt_epi32(y, bottom)));
        usual = _mm_and_si128(usual, _mm_and_si128(_mm_cmplt_epi32(_mm_add_epi32(_mm_and_si128(x, low), w), reach),
                                                   _mm_cmplt_epi32(_mm_add_epi32(_mm_and_si128(y, low), h), reach)));
        usual = _mm_andnot_si128(_mm_or_si128(_mm_cmplt_epi32(_mm_srai_epi32(x, 8), firstColumn),
                                              _mm_cmplt_epi32(_mm_srai_epi32(y, 8), firstRow)),
                                 usual);
        usual = _mm_andnot_si128(_mm_or_si128(_mm_cmpgt_epi32(_mm_srai_epi32(_mm_add_epi32(x, w), 8), lastColumn),
                                              _mm_cmpgt_epi32(_mm_srai_epi32(_mm_add_epi32(y, h), 8), lastRow)),
                                 usual);
        const int usualMask = _mm_movemask_ps(_mm_castsi128_ps(usual));
        if (usualMask != 0) {
            if (usualMask != 15) {
                // The other quads read one pixel of the rectangle's corner instead, so that every
                // read stays on the image; they are drawn again below.
                const __m128i whole = _mm_set1_epi32(256);
                x = SelectLanes(usual, x, _mm_set1_epi32(s->firstColumn * 256));
                y = SelectLanes(usual, y, _mm_set1_epi32(s->firstRow * 256));
                w = SelectLanes(usual, w, whole);
                h = SelectLanes(usual, h, whole);
            }
            PlanUsualBoxes(x, w, y, h, &plan);
            StoreUsualBoxes(plan, origin, step, out + k);
            if (usualMask == 15)
                continue;
        }
        SampleOtherQuads(s, upper, lower, k, ~usualMask & 15, _mm_movemask_ps(_mm_castsi128_ps(inA)),
                         _mm_movemask_ps(_mm_castsi128_ps(inB)), _mm_movemask_ps(_mm_castsi128_ps(inC)),
                         _mm_movemask_ps(_mm_castsi128_ps(inD)), tiles, widest, tallest, out);
    }
    bool inA = Inside<kTest>(s, upper[j - first]);
    bool inC = Inside<kTest>(s, lower[j - first]);
    for (; j < end; ++j) {
        const int32_t k = j - first;
        const bool inB = Inside<kTest>(s, upper[k + 1]);
        const bool inD = Inside<kTest>(s, lower[k + 1]);
        next[j] = inC ? 1 : 0;
        SampleOneQuad(s, upper, lower, k, inA, inB, inC, inD, widest, tallest, out + k);
        inA = inB;
        inC = inD;
    }
    next[end] = inC ? 1 : 0;
}

void ResampleRow(SamplerScratch* s, const MappedPoint* upper, const MappedPoint* lower, uint32_t* out, int32_t first,
                 int32_t end)
{
    if (first < end) {
        switch (s->insideTest) {
        case kMeshAllInside: ResampleRowWith<kMeshAllInside>(s, upper, lower, out, first, end); break;
        case kMeshRowsInside: ResampleRowWith<kMeshRowsInside>(s, upper, lower, out, first, end); break;
        default: ResampleRowWith<kMeshRowsAndColumnsInside>(s, upper, lower, out, first, end); break;
        }
    }
    std::swap(s->insideFlagsA, s->insideFlagsB);
    s->previousFirst = first;
    s->previousLast = end;
}

}  // namespace

namespace {

Avx2LaneChoice gLanes;

}  // namespace

int32_t MeshResampleLanes()
{
    return gLanes.Lanes();
}

void SetMeshResampleLaneLimitForTest(int32_t lanes)
{
    gLanes.Limit(lanes);
}

void InitMeshResampler(SamplerScratch* s, PixWorld* source, int32_t firstColumn, int32_t firstRow,
                       int32_t endColumn, int32_t endRow, int32_t rowWidth, PixWorld* destination)
{
    // The rectangle is kept to the source: every read below is inside it.
    firstColumn = std::max<int32_t>(firstColumn, 0);
    firstRow = std::max<int32_t>(firstRow, 0);
    endColumn = std::min<int32_t>(endColumn, source->Width());
    endRow = std::min<int32_t>(endRow, source->Height());
    s->firstColumn = firstColumn;
    s->firstRow = firstRow;
    s->endColumn = endColumn;
    s->rowCount = endRow;
    s->left = firstColumn << 8;
    s->top = firstRow << 8;
    s->right = endColumn << 8;
    s->bottom = endRow << 8;
    s->height24 = s->bottom - s->top;
    s->width24 = s->right - s->left;
    s->sourceWidth24 = int32_t(float(source->Width()) * 256.0f);
    s->source = source;
    s->destination = destination;
    s->width = endColumn - firstColumn;
    s->lastColumn = endColumn - 1;
    s->halfWidth24 = (s->width << 8) / 2;
    s->centreX24 = ((firstColumn + endColumn) << 8) / 2;
    s->foldLimit24 = s->centreX24 + s->sourceWidth24;
    s->height = endRow - firstRow;
    s->halfHeight24 = (s->height << 8) / 2;
    s->centreY24 = ((firstRow + endRow) << 8) / 2;
    s->rowWidth = rowWidth;
    s->previousFirst = 0;
    s->previousLast = 0;
    s->FreeBuffers();
    s->insideFlagsA = NewEffectArray<uint8_t>(int64_t(rowWidth) + 1);
    s->insideFlagsB = NewEffectArray<uint8_t>(int64_t(rowWidth) + 1);
    s->ok = (s->insideFlagsA != nullptr && s->insideFlagsB != nullptr && s->width > 0 && s->height > 0) ? 1 : 0;
}

void ResampleMesh(SamplerScratch* s, const MappedPoint* upper, const MappedPoint* lower, uint32_t* out, int32_t,
                  int32_t first, int32_t end, int32_t)
{
    ResampleRow(s, upper, lower, out, first, end);
}

void ResampleMeshClipped(SamplerScratch* s, const MappedPoint* upper, const MappedPoint* lower, uint32_t* out,
                         int32_t, int32_t first, int32_t end, int32_t)
{
    // The corner tests are cheap beside the boxes: made afresh, they cannot disagree with the
    // first row's.
    ResampleRow(s, upper, lower, out, first, end);
}

void AccumulateWrappedSpan(const SamplerScratch* s, const uint32_t* row, int32_t x, int32_t w, uint64_t sums[4])
{
    sums[0] = sums[1] = sums[2] = sums[3] = 0;
    if (s->width <= 0 || w < 0)
        return;
    if (w > s->width24)
        w = s->width24;
    const SpanCoverage c = CoverageOf(x, w);
    int32_t column = s->firstColumn + WrapModulo(c.k0 - s->firstColumn, s->width);
    for (int32_t k = c.k0; k <= c.k1; ++k) {
        const int32_t weight = WeightAt(c, k);
        if (weight > 0) {
            const uint32_t p = row[column];
            sums[0] += uint64_t(p & 255u) * uint32_t(weight);
            sums[1] += uint64_t((p >> 8) & 255u) * uint32_t(weight);
            sums[2] += uint64_t((p >> 16) & 255u) * uint32_t(weight);
            sums[3] += uint64_t(p >> 24) * uint32_t(weight);
        }
        if (++column >= s->endColumn)
            column -= s->width;
    }
}

void AccumulateQuadAreaWrapX(const SamplerScratch* s, int32_t x, int32_t w, int32_t y, int32_t h, uint32_t* out)
{
    // A box wider than the rectangle covers each column once.
    w = std::min(w, s->width24);
    uint64_t total[4];
    SumBoxRows(s, x, w, y, h, false, total);
    NormalizeWideSample(out, total, uint64_t(uint32_t(w)) * uint64_t(uint32_t(h)));
}

void AccumulateQuadAreaWrapXY(const SamplerScratch* s, int32_t x, int32_t w, int32_t y, int32_t h, uint32_t* out)
{
    // A box wider or taller than the rectangle covers each column or row once.
    w = std::min(w, s->width24);
    h = std::min(h, s->height24);
    uint64_t total[4];
    SumBoxRows(s, x, w, y, h, true, total);
    NormalizeWideSample(out, total, uint64_t(uint32_t(w)) * uint64_t(uint32_t(h)));
}

void SampleWrappedEdgeSpan(const SamplerScratch* s, uint32_t* out, int32_t x, int32_t w, int32_t y, int32_t h,
                           uint64_t area)
{
    uint64_t total[4];
    SumBoxRows(s, x, w, y, h, false, total);
    *out = NormalizeEdgeSums(total, w, h, area);
}
