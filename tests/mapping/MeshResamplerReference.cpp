// The mesh resampler as it stood before its row kernel was reworked for speed: the slow copy the
// fast one must match byte for byte.
#include "tests/mapping/MeshResamplerReference.h"

#include "effects/shared/FixedPoint.h"
#include "mapping/MeshResampler.h"
#include "effects/shared/QuadSampler.h"
#include "imaging/PixWorld.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include <emmintrin.h>

namespace mesh_reference {

// The wrapped helpers, under names of their own.
void SlowAccumulateWrappedSpan(const SamplerScratch* scratch, const uint32_t* row, int32_t x, int32_t w, uint64_t sums[4]);
void SlowAccumulateQuadAreaWrapX(const SamplerScratch* scratch, int32_t x, int32_t w, int32_t y, int32_t h, uint32_t* out);
void SlowAccumulateQuadAreaWrapXY(const SamplerScratch* scratch, int32_t x, int32_t w, int32_t y, int32_t h, uint32_t* out);
void SlowSampleWrappedEdgeSpan(const SamplerScratch* scratch, uint32_t* out, int32_t x, int32_t w, int32_t y, int32_t h,
                           uint64_t area);


// Boxes beyond a million source pixels come only from vertices that are not positions at all.
const int64_t kLargestBox = int64_t(1) << 28;

// The pixels k0 .. k1 that a span [p, p + e) covers and the first and last one's weights.
struct Coverage {
    int32_t k0, k1;
    int32_t first, last;
};

inline Coverage CoverageOf(int32_t p, int32_t e)
{
    Coverage c;
    const int32_t end = p + e;
    c.k0 = p >> 8;
    c.k1 = end >> 8;
    if (c.k0 == c.k1) {
        c.first = (end & 255) - (p & 255);
        c.last = c.first;
    } else {
        c.first = 256 - (p & 255);
        c.last = end & 255;
    }
    return c;
}

inline int32_t WeightAt(const Coverage& c, int32_t k)
{
    return k == c.k0 ? c.first : (k == c.k1 ? c.last : 256);
}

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

// Widens an extent below a pixel as the distortion sampler does.
inline void Balance(int32_t* lo, int32_t* ext, int32_t limit)
{
    const int32_t lo0 = *lo;
    const int32_t ext0 = *ext;
    const int32_t pad = (256 - std::min(ext0, 256)) >> 1;
    const int32_t back = lo0 >= pad ? pad : 0;
    // In 64 bits, as the product now does: in 32 the end of a box just under 2^31 wrapped round.
    const int32_t forward = int64_t(lo0) + ext0 + pad < limit ? pad : 0;
    *lo = lo0 - back;
    *ext = ext0 + back + forward;
}

// (sum x w) >> 8 for sums below 2^23, in 16-bit multiplies.
inline __m128i WeighRow(__m128i sum, int32_t weight)
{
    const __m128i w = _mm_set1_epi32(weight);
    const __m128i high = _mm_madd_epi16(_mm_srli_epi32(sum, 8), w);
    const __m128i low = _mm_srli_epi32(_mm_madd_epi16(_mm_and_si128(sum, _mm_set1_epi32(255)), w), 8);
    return _mm_add_epi32(high, low);
}

// The normalised pixel of four channel sums below 2^30 over a total below 2^30. Each channel is
// floor(n / d) by a true division: n and d are whole numbers, n below 2^32, so n / d lies at least
// 1 / d from any whole number it is not equal to, far more than the division's rounding, and the
// truncated quotient is the floor.
inline uint32_t NormalizeSums(__m128i sums, uint32_t total)
{
    const uint32_t t = total < 2u ? 2u : total;
    const bool small = t < (1u << 24);
    const double divisor = double(int32_t(small ? (t * 255u) >> 8 : (((t >> 8) * 255u) >> 8)));
    const __m128d d = _mm_set1_pd(divisor);
    const __m128d scale = _mm_set1_pd(small ? 256.0 : 1.0);
    const __m128d n01 = _mm_mul_pd(_mm_cvtepi32_pd(sums), scale);
    const __m128d n23 = _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(sums, 0xEE)), scale);
    const __m128i q01 = _mm_cvttpd_epi32(_mm_div_pd(n01, d));
    const __m128i q23 = _mm_cvttpd_epi32(_mm_div_pd(n23, d));
    const __m128i q = _mm_unpacklo_epi64(q01, q23);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(q, q), q)));
}

// One source row's pixels k0 .. k1 under their column weights, four channels at a time.
inline __m128i SumRow(const uint32_t* row, const Coverage& cw, __m128i wFirst, __m128i wLast)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i first = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(row[cw.k0])), zero);
    __m128i sum = _mm_unpacklo_epi16(_mm_mullo_epi16(first, wFirst), zero);
    if (cw.k1 == cw.k0)
        return sum;
    for (int32_t c = cw.k0 + 1; c < cw.k1; ++c) {
        const __m128i pixel = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(row[c])), zero);
        sum = _mm_add_epi32(sum, _mm_slli_epi32(_mm_unpacklo_epi16(pixel, zero), 8));
    }
    const __m128i last = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(row[cw.k1])), zero);
    return _mm_add_epi32(sum, _mm_unpacklo_epi16(_mm_mullo_epi16(last, wLast), zero));
}

// Boxes under 128 source pixels each way.
inline uint32_t SumSmallBox(const SamplerScratch* s, int32_t x, int32_t w, int32_t y, int32_t h)
{
    const Coverage cw = CoverageOf(x, w);
    const Coverage rw = CoverageOf(y, h);
    const PixWorld* source = s->source;
    const ptrdiff_t step = source->RowStep();
    const uint8_t* rowBase = source->RowBase(rw.k0);
    const __m128i wFirst = _mm_set1_epi16(short(cw.first));
    const __m128i wLast = _mm_set1_epi16(short(cw.last));
    __m128i total = WeighRow(SumRow(reinterpret_cast<const uint32_t*>(rowBase), cw, wFirst, wLast), rw.first);
    if (rw.k1 != rw.k0) {
        for (int32_t r = rw.k0 + 1; r < rw.k1; ++r) {
            rowBase += step;
            total = _mm_add_epi32(total, SumRow(reinterpret_cast<const uint32_t*>(rowBase), cw, wFirst, wLast));
        }
        rowBase += step;
        total = _mm_add_epi32(total, WeighRow(SumRow(reinterpret_cast<const uint32_t*>(rowBase), cw, wFirst, wLast),
                                              rw.last));
    }
    return NormalizeSums(total, uint32_t(w) * uint32_t(h));
}

// Two neighbouring pixels' channels under the weights (w0, w1, ...), one multiply-add per channel.
inline __m128i SumPair(__m128i pair, __m128i weights)
{
    const __m128i interleaved = _mm_unpacklo_epi8(pair, _mm_srli_si128(pair, 4));
    return _mm_madd_epi16(_mm_unpacklo_epi8(interleaved, _mm_setzero_si128()), weights);
}

// At most two source columns and two rows. Both are always summed, without a branch on how many
// the box covers: a single column weighs its neighbour 0, and a single row is summed twice, the
// second time at weight 0. The neighbour column is read only where the source row has one.
inline uint32_t SumTwoByTwo(const SamplerScratch* s, int32_t x, int32_t w, int32_t y, int32_t h)
{
    const Coverage cw = CoverageOf(x, w);
    const Coverage rw = CoverageOf(y, h);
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
    const __m128i upper = WeighRow(SumPair(load(rowBase), weights), rw.first);
    const __m128i lower = WeighRow(SumPair(load(lowerBase), weights), lowerWeight);
    return NormalizeSums(_mm_add_epi32(upper, lower), uint32_t(w) * uint32_t(h));
}

// The average of a box inside the rectangle: small boxes here, the rest by the distortion sampler.
inline void AverageInsideBox(SamplerScratch* s, int32_t x, int32_t w, int32_t y, int32_t h, uint32_t* out)
{
    if (((x & 255) + w) < 512 && ((y & 255) + h) < 512)
        *out = SumTwoByTwo(s, x, w, y, h);
    else if (w < 32768 && h < 32768)
        *out = SumSmallBox(s, x, w, y, h);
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
    total[0] = total[1] = total[2] = total[3] = 0;
    const Coverage rows = CoverageOf(y, h);
    const int32_t from = wrapRows ? rows.k0 : std::max(rows.k0, s->firstRow);
    const int32_t to = wrapRows ? rows.k1 : std::min(rows.k1, s->rowCount - 1);
    for (int32_t r = from; r <= to; ++r) {
        const int32_t weight = WeightAt(rows, r);
        if (weight <= 0)
            continue;
        const int32_t sr = SourceRow(s, r, wrapRows);
        if (sr < 0)
            continue;
        uint64_t sums[4];
        SlowAccumulateWrappedSpan(s, s->source->PixelRow(sr), x, w, sums);
        for (int k = 0; k < 4; ++k)
            total[k] += (sums[k] * uint64_t(weight)) >> 8;
    }
}

// Colour over the covered area, alpha over the whole box, as the quad sampler's edge average.
uint32_t NormalizeEdge(const uint64_t total[4], int32_t w, int32_t h, uint64_t area)
{
    if (w < 65536 && h < 65536) {
        const uint64_t colour[4] = {total[0], total[1], total[2], 0};
        const uint64_t alpha[4] = {0, 0, 0, total[3]};
        uint32_t colourPixel, alphaPixel;
        NormalizeWideSample(&colourPixel, colour, area);
        NormalizeWideSample(&alphaPixel, alpha, uint64_t(uint32_t(w)) * uint64_t(uint32_t(h)));
        return (colourPixel & 0x00FFFFFFu) | (alphaPixel & 0xFF000000u);
    }
    uint32_t pixel = 0;
    const uint64_t divisor = (((area >> 8) * 255u) >> 8);
    uint32_t sliver = 0;
    if (divisor == 0) {
        // A wide box touching the image in a sliver: the sliver's own colour.
        const uint64_t colour[4] = {total[0], total[1], total[2], 0};
        NormalizeWideSample(&sliver, colour, area);
    }
    for (int k = 0; k < 3; ++k) {
        const uint64_t c = divisor == 0 ? ((sliver >> (8 * k)) & 255u) : total[k] / divisor;
        pixel |= uint32_t(c > 255u ? 255u : c) << (8 * k);
    }
    const double a = double(total[3]) / (double(h) * double(w) * 0.0038909912109375);
    pixel |= uint32_t(a >= 255.0 ? 255.0 : (a > 0.0 ? a : 0.0)) << 24;
    return pixel;
}

// A box with every corner on the image, no wrap: widened to a pixel, then averaged. A box that
// reaches past the rectangle (possible where every corner counts as inside) is averaged over the
// part on it.
// The box comes as four numbers, not as the record: a record with a flag byte passed by value is
// stored piecewise and read back whole, which stalls every pixel.
inline void SampleWhole(SamplerScratch* s, int32_t x0, int32_t w, int32_t y0, int32_t h, uint32_t* out)
{
    Box b{x0, w, y0, h, true};
    Balance(&b.x0, &b.w, s->right);
    Balance(&b.y0, &b.h, s->bottom);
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
    SlowSampleWrappedEdgeSpan(s, out, b.x0, b.w, b.y0, b.h, uint64_t(uint32_t(b.w)) * uint64_t(ch));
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
                SlowAccumulateQuadAreaWrapXY(s, b.x0, b.w, b.y0, b.h, out);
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
            SlowAccumulateQuadAreaWrapX(s, b.x0, b.w, b.y0, b.h, out);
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
    SlowAccumulateQuadAreaWrapXY(s, b.x0 - padX, b.w + 2 * padX, b.y0 - padY, b.h + 2 * padY, out);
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

template <uint8_t kTest>
void ResampleRowWith(SamplerScratch* s, const MappedPoint* upper, const MappedPoint* lower, uint32_t* out,
                     int32_t first, int32_t end)
{
    uint8_t* next = s->insideFlagsB;
    const uint8_t wrap = s->wrapHandling;
    const bool wraps = wrap == kMeshWrapColumns || wrap == kMeshWrapBoth;
    bool inA = Inside<kTest>(s, upper[0]);
    bool inC = Inside<kTest>(s, lower[0]);
    for (int32_t j = first; j < end; ++j) {
        const int32_t k = j - first;
        const bool inB = Inside<kTest>(s, upper[k + 1]);
        const bool inD = Inside<kTest>(s, lower[k + 1]);
        next[j] = inC ? 1 : 0;
        MappedPoint c[4] = {upper[k], upper[k + 1], lower[k], lower[k + 1]};
        if (inA && inB && inC && inD && !wraps) {
            // The usual quad: every corner on the image, no seam.
            const Box b = BoxOf(c);
            if (b.sane)
                SampleWhole(s, b.x0, b.w, b.y0, b.h, out + k);
            else
                out[k] = 0;
        } else {
            SampleMeshQuad(s, c, int(inA) + int(inB) + int(inC) + int(inD), out + k);
        }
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


void SlowAccumulateWrappedSpan(const SamplerScratch* s, const uint32_t* row, int32_t x, int32_t w, uint64_t sums[4])
{
    sums[0] = sums[1] = sums[2] = sums[3] = 0;
    if (s->width <= 0 || w < 0)
        return;
    if (w > s->width24)
        w = s->width24;
    const Coverage c = CoverageOf(x, w);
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

void SlowAccumulateQuadAreaWrapX(const SamplerScratch* s, int32_t x, int32_t w, int32_t y, int32_t h, uint32_t* out)
{
    // A box wider than the rectangle covers each column once.
    w = std::min(w, s->width24);
    uint64_t total[4];
    SumBoxRows(s, x, w, y, h, false, total);
    NormalizeWideSample(out, total, uint64_t(uint32_t(w)) * uint64_t(uint32_t(h)));
}

void SlowAccumulateQuadAreaWrapXY(const SamplerScratch* s, int32_t x, int32_t w, int32_t y, int32_t h, uint32_t* out)
{
    // A box wider or taller than the rectangle covers each column or row once.
    w = std::min(w, s->width24);
    h = std::min(h, s->height24);
    uint64_t total[4];
    SumBoxRows(s, x, w, y, h, true, total);
    NormalizeWideSample(out, total, uint64_t(uint32_t(w)) * uint64_t(uint32_t(h)));
}

void SlowSampleWrappedEdgeSpan(const SamplerScratch* s, uint32_t* out, int32_t x, int32_t w, int32_t y, int32_t h,
                           uint64_t area)
{
    uint64_t total[4];
    SumBoxRows(s, x, w, y, h, false, total);
    *out = NormalizeEdge(total, w, h, area);
}

void ReferenceResampleRow(SamplerScratch* s, const MappedPoint* upper, const MappedPoint* lower, uint32_t* out,
                          int32_t first, int32_t end)
{
    ResampleRow(s, upper, lower, out, first, end);
}

}  // namespace mesh_reference
