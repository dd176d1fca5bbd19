// Today's quad area sampler kept whole as a slow reference: the product's fast sampler must give
// the same bytes on random warps of every scale, in and around the source.
#include "effects/shared/QuadSampler.h"
#include "effects/shared/QuadSamplerLanes.h"
#include "imaging/NormalizeSample.h"
#include "imaging/PixWorld.h"
#include "tests/effects/EffectTestSupport.h"
#include "tests/support/GuardedMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include <emmintrin.h>

namespace reference_sampler {

// Destination pixels first .. last - 1 of one row from the quads between two point rows. rowA,
// rowB and dst are positioned at column first. Records rowB's inside flags for the next row.
void SlowSampleQuadRow(SamplerScratch* scratch, const MappedPoint* rowA, const MappedPoint* rowB, uint32_t* dst,
                   int32_t row, int32_t first, int32_t last);
// The same bytes as SlowSampleQuadRow, allowed only when the last call on this scratch sampled the row
// above (its rowB is this rowA): reuses that call's inside flags where both calls overlap.
void SlowSampleQuadRowCached(SamplerScratch* scratch, const MappedPoint* rowA, const MappedPoint* rowB, uint32_t* dst,
                         int32_t row, int32_t first, int32_t last);

// The average of the box [left, left + width) x [top, top + height) (24.8), which lies inside the
// source and ends before its right and bottom borders.
void SlowAccumulateQuadArea(SamplerScratch* scratch, int32_t left, int32_t width, int32_t top, int32_t height,
                        uint32_t* dst);
// Widens a box narrower or shorter than one source pixel to about one pixel, growing backwards
// only where there is room before it and forwards only where there is room after it.
void SlowBalanceCoverage(const SamplerScratch* scratch, int32_t* left, int32_t* width, int32_t* top, int32_t* height);
// A quad with one to three corners inside: the covered part's colour, alpha over the whole box.
void SlowSampleEdgeQuad(SamplerScratch* scratch, uint32_t* out, MappedPoint a0, MappedPoint a1, MappedPoint b0,
                    MappedPoint b1, int32_t* columnMin, int32_t* columnMax);
// The box average clipped to the source: colour divided by the covered area, alpha by the whole
// box, so a box half outside is half transparent.
void SlowSampleQuadEdgeSpan(const SamplerScratch* scratch, uint32_t* out, int32_t left, int32_t width, int32_t top,
                        int32_t height, uint64_t coveredArea);
// Coverage-weighted B, G, R, A sums of one source row over [left, left + width), clipped to the
// source's columns.
void SlowSumRowSpan(const SamplerScratch* scratch, uint64_t sums[4], const uint32_t* row, int32_t left, int32_t width);
// NormalizeSample over sums and totals of any size: the same bytes wherever those fit 32 bits.
void SlowNormalizeWideSample(uint32_t* out, const uint64_t sums[4], uint64_t total);

namespace {

inline bool Inside(const SamplerScratch* s, MappedPoint p)
{
    // 0 <= v < bottom and 0 <= h < right in one unsigned comparison each.
    return uint32_t(p.v) < uint32_t(s->bottom) && uint32_t(p.h) < uint32_t(s->right);
}

// Coverage of the pixels k0 .. k1 of a span [p, p + e): the first and last pixels' weights (only
// `first` when k0 == k1), the middle ones weigh 256.
struct SpanWeights {
    int32_t k0, k1;
    int32_t first, last;
};

inline SpanWeights Weights(int32_t p, int32_t e)
{
    SpanWeights w;
    const int32_t end = p + e;
    w.k0 = p >> 8;
    w.k1 = end >> 8;
    if (w.k0 == w.k1) {
        w.first = (end & 255) - (p & 255);
        w.last = w.first;
    } else {
        w.first = 256 - (p & 255);
        w.last = end & 255;
    }
    return w;
}

inline int32_t WeightOf(const SpanWeights& w, int32_t k)
{
    return k == w.k0 ? w.first : (k == w.k1 ? w.last : 256);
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
    const SpanWeights cw = Weights(box.left, box.width);
    const SpanWeights rw = Weights(box.top, box.height);
    const PixWorld* source = s->source;
    const ptrdiff_t step = source->RowStep();
    const uint8_t* rowBase = source->RowBase(rw.k0);
    uint32_t total[4] = {0, 0, 0, 0};
    for (int32_t r = rw.k0; r <= rw.k1; ++r, rowBase += step) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(rowBase);
        uint32_t b = 0, g = 0, red = 0, a = 0;
        for (int32_t c = cw.k0; c <= cw.k1; ++c) {
            const uint32_t w = uint32_t(WeightOf(cw, c));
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

// The box's pixels of one row under their column weights, four channels at a time.
inline __m128i SumRow(const uint32_t* row, const SpanWeights& cw, __m128i wFirst, __m128i wLast)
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

// (sum x w) >> 8 for sums below 2^23: (sum >> 8) w + ((sum & 255) w >> 8) in 16-bit multiplies.
inline __m128i WeighRow(__m128i sum, int32_t weight)
{
    const __m128i w = _mm_set1_epi32(weight);
    const __m128i high = _mm_madd_epi16(_mm_srli_epi32(sum, 8), w);
    const __m128i low = _mm_srli_epi32(_mm_madd_epi16(_mm_and_si128(sum, _mm_set1_epi32(255)), w), 8);
    return _mm_add_epi32(high, low);
}

// floor(n / d) of two channels, made exact by the remainder (every value below 2^53 is exact).
inline __m128d Quotients(__m128d n, __m128d d, __m128d inverse)
{
    const __m128d one = _mm_set1_pd(1.0);
    __m128d q = _mm_cvtepi32_pd(_mm_cvttpd_epi32(_mm_mul_pd(n, inverse)));
    const __m128d product = _mm_mul_pd(q, d);
    q = _mm_sub_pd(q, _mm_and_pd(_mm_cmplt_pd(n, product), one));
    q = _mm_add_pd(q, _mm_and_pd(_mm_cmpge_pd(_mm_sub_pd(n, product), d), one));
    return q;
}

// NormalizeSample's bytes for sums and totals below 2^30, the four channels at once.
inline uint32_t NormalizeSums(__m128i sums, uint32_t total)
{
    const uint32_t t = total < 2u ? 2u : total;
    const bool small = t < (1u << 24);
    const double divisor = double(int32_t(small ? (t * 255u) >> 8 : (((t >> 8) * 255u) >> 8)));
    const __m128d d = _mm_set1_pd(divisor);
    const __m128d inverse = _mm_set1_pd(1.0 / divisor);
    const __m128d scale = _mm_set1_pd(small ? 256.0 : 1.0);
    const __m128d n01 = _mm_mul_pd(_mm_cvtepi32_pd(sums), scale);
    const __m128d n23 = _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(sums, 0xEE)), scale);
    const __m128i q01 = _mm_cvttpd_epi32(Quotients(n01, d, inverse));
    const __m128i q23 = _mm_cvttpd_epi32(Quotients(n23, d, inverse));
    const __m128i q = _mm_unpacklo_epi64(q01, q23);
    // The quotients are 0..256 or so: saturating packs limit them to 255.
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(q, q), q)));
}

// The sums four channels at a time, for boxes under 128 source pixels each way (the usual case):
// a row's sum stays below 2^23 and the total below 2^30.
inline void AccumulateSmall(const SamplerScratch* s, const Box& box, uint32_t* dst)
{
    const SpanWeights cw = Weights(box.left, box.width);
    const SpanWeights rw = Weights(box.top, box.height);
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
        const __m128i last = SumRow(reinterpret_cast<const uint32_t*>(rowBase), cw, wFirst, wLast);
        total = _mm_add_epi32(total, WeighRow(last, rw.last));
    }
    *dst = NormalizeSums(total, uint32_t(box.width) * uint32_t(box.height));
}

// The same in 64 bits, for boxes of strong minification.
void AccumulateWide(const SamplerScratch* s, const Box& box, uint32_t* dst)
{
    const SpanWeights cw = Weights(box.left, box.width);
    const SpanWeights rw = Weights(box.top, box.height);
    const PixWorld* source = s->source;
    uint64_t total[4] = {0, 0, 0, 0};
    for (int32_t r = rw.k0; r <= rw.k1; ++r) {
        const uint32_t* row = source->PixelRow(r);
        uint64_t sums[4] = {0, 0, 0, 0};
        for (int32_t c = cw.k0; c <= cw.k1; ++c) {
            const uint64_t w = uint64_t(WeightOf(cw, c));
            const uint32_t p = row[c];
            for (int k = 0; k < 4; ++k)
                sums[k] += uint64_t((p >> (8 * k)) & 255u) * w;
        }
        const bool whole = r != rw.k0 && r != rw.k1;
        const uint64_t w = uint64_t(r == rw.k0 ? rw.first : rw.last);
        for (int k = 0; k < 4; ++k)
            total[k] += whole ? sums[k] : (sums[k] * w) >> 8;
    }
    SlowNormalizeWideSample(dst, total, uint64_t(uint32_t(box.width)) * uint64_t(uint32_t(box.height)));
}

inline void AccumulateBox(const SamplerScratch* s, const Box& box, uint32_t* dst)
{
    if (box.width < 32768 && box.height < 32768)
        AccumulateSmall(s, box, dst);
    else if (box.width <= 65536 && uint64_t(uint32_t(box.width)) * uint64_t(uint32_t(box.height)) < (uint64_t(1) << 32))
        AccumulateNarrow(s, box, dst);
    else
        AccumulateWide(s, box, dst);
}

inline void Balance(int32_t* lo, int32_t* ext, int32_t limit)
{
    if (*ext >= 256)
        return;
    const int32_t pad = (256 - *ext) >> 1;
    if (*lo >= pad) {
        *lo -= pad;
        *ext += pad;
    }
    if (*lo + *ext + pad < limit)
        *ext += pad;
}

// One quad of a row whose four corner flags are known.
inline void SampleQuad(SamplerScratch* s, int32_t x, bool inA0, bool inA1, bool inB0, bool inB1, MappedPoint a0,
                       MappedPoint a1, MappedPoint b0, MappedPoint b1, uint32_t* out)
{
    if (inA0 && inA1 && inB0 && inB1) {
        RecordEdges(s, a1, b0, b1, &s->columnMin[x], &s->columnMax[x]);
        Box box = BoundingBox(a0, a1, b0, b1);
        Balance(&box.left, &box.width, s->right);
        Balance(&box.top, &box.height, s->bottom);
        AccumulateBox(s, box, out);
    } else if (!inA0 && !inA1 && !inB0 && !inB1) {
        *out = 0;
    } else {
        SlowSampleEdgeQuad(s, out, a0, a1, b0, b1, &s->columnMin[x], &s->columnMax[x]);
    }
}

// Columns [from, to) with every corner flag tested afresh.
void SampleFresh(SamplerScratch* s, const MappedPoint* rowA, const MappedPoint* rowB, uint32_t* dst, int32_t first,
                 int32_t from, int32_t to, uint8_t* next)
{
    if (from >= to)
        return;
    const MappedPoint* a = rowA - first;
    const MappedPoint* b = rowB - first;
    uint32_t* out = dst - first;
    bool inA0 = Inside(s, a[from]);
    bool inB0 = Inside(s, b[from]);
    for (int32_t x = from; x < to; ++x) {
        const bool inA1 = Inside(s, a[x + 1]);
        const bool inB1 = Inside(s, b[x + 1]);
        next[x] = inB0;
        SampleQuad(s, x, inA0, inA1, inB0, inB1, a[x], a[x + 1], b[x], b[x + 1], &out[x]);
        inA0 = inA1;
        inB0 = inB1;
    }
    next[to] = inB0;
}

}  // namespace

void SlowNormalizeWideSample(uint32_t* out, const uint64_t sums[4], uint64_t total)
{
    const uint64_t t = total < 2u ? 2u : total;
    uint32_t pixel = 0;
    for (int k = 0; k < 4; ++k) {
        uint64_t channel;
        if (t < (uint64_t(1) << 24))
            channel = (sums[k] * 256u) / ((t * 255u) >> 8);
        else
            channel = sums[k] / ((((t >> 8) * 255u) >> 8));
        if (channel > 255u)
            channel = 255u;
        pixel |= uint32_t(channel) << (8 * k);
    }
    *out = pixel;
}

void SlowSampleQuadRow(SamplerScratch* scratch, const MappedPoint* rowA, const MappedPoint* rowB, uint32_t* dst,
                   int32_t, int32_t first, int32_t last)
{
    SampleFresh(scratch, rowA, rowB, dst, first, first, last, scratch->insideFlagsB);
    std::swap(scratch->insideFlagsA, scratch->insideFlagsB);
    scratch->previousFirst = first;
    scratch->previousLast = last;
}

void SlowSampleQuadRowCached(SamplerScratch* scratch, const MappedPoint* rowA, const MappedPoint* rowB, uint32_t* dst,
                         int32_t, int32_t first, int32_t last)
{
    SamplerScratch* s = scratch;
    const int32_t from = std::max(first, s->previousFirst);
    const int32_t to = std::min(last, s->previousLast);
    if (from >= to) {
        SlowSampleQuadRow(scratch, rowA, rowB, dst, 0, first, last);
        return;
    }
    uint8_t* next = s->insideFlagsB;
    const uint8_t* current = s->insideFlagsA;
    SampleFresh(s, rowA, rowB, dst, first, first, from, next);

    // Columns the row above covered: its lower flags are this row's upper flags.
    const MappedPoint* a = rowA - first;
    const MappedPoint* b = rowB - first;
    uint32_t* out = dst - first;
    bool inB0 = Inside(s, b[from]);
    for (int32_t x = from; x < to; ++x) {
        const bool inB1 = Inside(s, b[x + 1]);
        next[x] = inB0;
        SampleQuad(s, x, current[x] != 0, current[x + 1] != 0, inB0, inB1, a[x], a[x + 1], b[x], b[x + 1], &out[x]);
        inB0 = inB1;
    }
    next[to] = inB0;

    SampleFresh(s, rowA, rowB, dst, first, to, last, next);
    std::swap(s->insideFlagsA, s->insideFlagsB);
    s->previousFirst = first;
    s->previousLast = last;
}

void SlowAccumulateQuadArea(SamplerScratch* scratch, int32_t left, int32_t width, int32_t top, int32_t height,
                        uint32_t* dst)
{
    AccumulateBox(scratch, Box{left, width, top, height}, dst);
}

void SlowBalanceCoverage(const SamplerScratch* scratch, int32_t* left, int32_t* width, int32_t* top, int32_t* height)
{
    Balance(left, width, scratch->right);
    Balance(top, height, scratch->bottom);
}

void SlowSampleEdgeQuad(SamplerScratch* scratch, uint32_t* out, MappedPoint a0, MappedPoint a1, MappedPoint b0,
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
    SlowSampleQuadEdgeSpan(scratch, out, box.left, box.width, box.top, box.height, covered);
}

void SlowSumRowSpan(const SamplerScratch* scratch, uint64_t sums[4], const uint32_t* row, int32_t left, int32_t width)
{
    const SpanWeights cw = Weights(left, width);
    const int32_t from = std::max(cw.k0, scratch->firstColumn);
    const int32_t to = std::min(cw.k1, scratch->lastColumn);
    sums[0] = sums[1] = sums[2] = sums[3] = 0;
    for (int32_t c = from; c <= to; ++c) {
        const int32_t w = WeightOf(cw, c);
        if (w <= 0)
            continue;
        const uint32_t p = row[c];
        for (int k = 0; k < 4; ++k)
            sums[k] += uint64_t((p >> (8 * k)) & 255u) * uint64_t(w);
    }
}

void SlowSampleQuadEdgeSpan(const SamplerScratch* scratch, uint32_t* out, int32_t left, int32_t width, int32_t top,
                        int32_t height, uint64_t coveredArea)
{
    const SpanWeights rw = Weights(top, height);
    const int32_t from = std::max(rw.k0, scratch->firstRow);
    const int32_t to = std::min(rw.k1, scratch->rowCount - 1);
    uint64_t total[4] = {0, 0, 0, 0};
    for (int32_t r = from; r <= to; ++r) {
        const int32_t w = WeightOf(rw, r);
        if (w <= 0)
            continue;
        uint64_t sums[4];
        SlowSumRowSpan(scratch, sums, scratch->source->PixelRow(r), left, width);
        for (int k = 0; k < 4; ++k)
            total[k] += (sums[k] * uint64_t(w)) >> 8;
    }

    uint64_t channel[4];
    const uint64_t area = uint64_t(uint32_t(width)) * uint64_t(uint32_t(height));
    if (width < 65536 && height < 65536) {
        uint64_t colour[4] = {total[0], total[1], total[2], 0};
        uint32_t colourPixel, alphaPixel;
        SlowNormalizeWideSample(&colourPixel, colour, coveredArea);
        const uint64_t alpha[4] = {0, 0, 0, total[3]};
        SlowNormalizeWideSample(&alphaPixel, alpha, area);
        *out = (colourPixel & 0x00FFFFFFu) | (alphaPixel & 0xFF000000u);
        return;
    }
    const uint64_t divisor = (((coveredArea >> 8) * 255u) >> 8);
    if (divisor == 0) {
        // A wide box touching the source in a sliver: the sliver's own colour.
        const uint64_t colour[4] = {total[0], total[1], total[2], 0};
        uint32_t colourPixel;
        SlowNormalizeWideSample(&colourPixel, colour, coveredArea);
        for (int k = 0; k < 3; ++k)
            channel[k] = (colourPixel >> (8 * k)) & 255u;
    } else {
        for (int k = 0; k < 3; ++k)
            channel[k] = total[k] / divisor;
    }
    const double alpha = double(total[3]) / (double(height) * double(width) * 0.0038909912109375);
    channel[3] = alpha >= 255.0 ? 255u : uint64_t(alpha);
    uint32_t pixel = 0;
    for (int k = 0; k < 4; ++k)
        pixel |= uint32_t(channel[k] > 255u ? 255u : channel[k]) << (8 * k);
    *out = pixel;
}

}  // namespace reference_sampler

namespace {

struct Scratch {
    explicit Scratch(PixWorld& source, int columns)
    {
        s.SetUp(&source, &source, source.Width());
        s.insideFlagsA = new uint8_t[size_t(columns) + 1];
        s.insideFlagsB = new uint8_t[size_t(columns) + 1];
        s.columnMin = new int32_t[size_t(columns) + 1]();
        s.columnMax = new int32_t[size_t(columns) + 1]();
        s.ok = 1;
    }
    SamplerScratch s;
};

struct Warp {
    const char* name;
    int sourceWidth, sourceHeight;
    int columns, rows;         // quads of the destination
    int32_t stepV, stepH;      // 24.8 source distance between grid points
    int32_t shear;             // 24.8 added to v per column
    int32_t jitter;            // 24.8, each way
    int32_t originV, originH;  // 24.8 source point of the grid's corner
    int farEvery;              // every so many points is thrown anywhere in the 32-bit range (0: none)
};

}  // namespace

TEST(QuadSamplerReference, FastSamplerGivesTheReferenceBytesOnRandomWarps)
{
    const Warp warps[] = {
        {"identity", 37, 23, 37, 23, 256, 256, 0, 0, 0, 0, 0},
        // Boxes inside reaching two or three pixels each way at random, lane by lane.
        {"gently jittered", 64, 48, 60, 44, 256, 256, 0, 60, 300, 300, 0},
        {"stretched a little", 80, 60, 60, 44, 300, 280, 0, 30, 100, 100, 0},
        // Squeezed across as a wave squeezes them: two to five columns at random, lane by lane.
        {"squeezed across", 200, 60, 60, 44, 256, 600, 0, 150, 300, 300, 0},
        {"magnified", 41, 29, 60, 40, 64, 96, 0, 40, 300, 200, 0},
        {"jittered around the borders", 41, 29, 41, 29, 256, 256, 0, 700, -500, -400, 0},
        {"sheared and minified", 120, 90, 40, 30, 700, 650, 90, 300, -300, 200, 0},
        {"minified beyond the borders", 90, 70, 30, 25, 900, 1000, -40, 500, -2000, -3000, 0},
        {"minified twentyfold", 400, 300, 18, 14, 5120, 5400, 30, 400, -600, -500, 0},
        {"strongly minified", 300, 300, 5, 5, 70000, 66000, 0, 900, 0, -1500, 0},
        {"wide and short", 300, 120, 4, 12, 40000, 600, 0, 200, 0, 0, 0},
        // Neighbours so far apart that their differences wrap.
        {"far corners among gentle ones", 64, 48, 60, 44, 256, 256, 0, 60, 300, 300, 5},
        // Narrow sources: the boxes at the right border read the source's last four pixels, and a
        // source narrower than four pixels takes the four-lane form alone.
        {"two pixels wide", 2, 30, 16, 20, 80, 30, 0, 20, 10, 10, 0},
        {"three pixels wide", 3, 30, 16, 20, 100, 20, 0, 150, 300, 300, 0},
        {"one pixel wide", 1, 20, 16, 15, 60, 14, 0, 10, 10, 10, 0},
        {"four pixels wide", 4, 30, 16, 20, 100, 60, 0, 150, 300, 100, 0},
        {"five pixels wide", 5, 30, 24, 20, 110, 45, 0, 200, 200, 50, 0},
        // Whole rows, squeezed across by steps that start each box at a new fraction: every box
        // one row deep at full weight, two to four columns wide.
        {"whole rows squeezed across", 160, 40, 60, 30, 256, 600, 0, 0, 512, 37, 0},
        {"whole rows stretched a little", 90, 40, 60, 30, 256, 330, 0, 0, 256, 90, 0},
    };
    // Eight lanes where the processor has them, and the four-lane form alone.
    struct LaneLimit {
        ~LaneLimit() { SetQuadSamplerLaneLimitForTest(8); }
    } restore;
    for (int32_t lanes : {8, 4}) {
        SetQuadSamplerLaneLimitForTest(lanes);
        SCOPED_TRACE(lanes);
        uint32_t seed = 5;
        for (const Warp& w : warps) {
            SCOPED_TRACE(w.name);
            auto source = effect_test::RandomWorld(w.sourceWidth, w.sourceHeight, seed++);
            // Saturated runs and a transparent patch: sums at their largest and smallest.
            for (int x = 0; x < w.sourceWidth / 2; ++x)
                source->PixelRow(w.sourceHeight / 3)[x] = 0xFFFFFFFFu;
            for (int x = 0; x < w.sourceWidth / 3; ++x)
                source->PixelRow(w.sourceHeight / 2)[x] = 0;
            ReferenceRandom random(seed++);
            auto jitter = [&] {
                return w.jitter == 0 ? 0 : int32_t(random.Next() % uint32_t(2 * w.jitter + 1)) - w.jitter;
            };
            std::vector<std::vector<MappedPoint>> grid(size_t(w.rows) + 1,
                                                       std::vector<MappedPoint>(size_t(w.columns) + 1));
            for (int y = 0; y <= w.rows; ++y)
                for (int x = 0; x <= w.columns; ++x)
                    grid[size_t(y)][size_t(x)] = {w.originV + y * w.stepV + x * w.shear + jitter(),
                                                  w.originH + x * w.stepH + jitter()};
            if (w.farEvery != 0) {
                // Next gives 15 bits: three of them cover the whole 32-bit range, both signs.
                auto anywhere = [&] {
                    return int32_t(uint32_t(random.Next()) << 17 ^ uint32_t(random.Next()) << 2 ^
                                   uint32_t(random.Next()));
                };
                for (auto& row : grid)
                    for (MappedPoint& p : row)
                        if (random.Next() % w.farEvery == 0)
                            p = {anywhere(), anywhere()};
            }
            Scratch fast(*source, w.columns), slow(*source, w.columns);
            std::vector<uint32_t> a(size_t(w.columns)), b(size_t(w.columns));
            for (int y = 0; y < w.rows; ++y) {
                // Spans that move, so cached rows cover a part of the row above.
                const int first = (y * 3) % 5 % std::max(1, w.columns / 2);
                const int last = w.columns - (y * 5) % 4 % std::max(1, w.columns / 2);
                const MappedPoint* upper = &grid[size_t(y)][size_t(first)];
                const MappedPoint* lower = &grid[size_t(y) + 1][size_t(first)];
                if (y % 7 == 0) {
                    SampleQuadRow(&fast.s, upper, lower, a.data(), y, first, last);
                    reference_sampler::SlowSampleQuadRow(&slow.s, upper, lower, b.data(), y, first, last);
                } else {
                    SampleQuadRowCached(&fast.s, upper, lower, a.data(), y, first, last);
                    reference_sampler::SlowSampleQuadRowCached(&slow.s, upper, lower, b.data(), y, first, last);
                }
                for (int x = 0; x < last - first; ++x)
                    ASSERT_EQ(b[size_t(x)], a[size_t(x)]) << "row " << y << " column " << first + x;
                // The edge ranges the row leaves behind for the quads not wholly outside.
                for (int x = first; x < last; ++x) {
                    ASSERT_EQ(slow.s.columnMin[x], fast.s.columnMin[x]) << "row " << y << " column " << x;
                    ASSERT_EQ(slow.s.columnMax[x], fast.s.columnMax[x]) << "row " << y << " column " << x;
                }
            }
        }
    }
}

// The lanes read each box row as four pixels from its first column, held back at the source's
// right border: over a source whose last row in memory ends at a no-access page, boxes reaching
// the last column of every row read nothing past it and still give the reference bytes.
TEST(QuadSamplerReference, BoxesAtTheRightBorderReadNothingPastTheRow)
{
    struct LaneLimit {
        ~LaneLimit() { SetQuadSamplerLaneLimitForTest(8); }
    } restore;
    const int columns = 16, rows = 12;
    uint32_t seed = 71;
    for (int32_t lanes : {8, 4})
        for (bool bottomUp : {true, false})
            for (int width : {4, 5, 7, 9}) {
                SCOPED_TRACE(testing::Message() << lanes << " lanes, " << width << " wide"
                                                << (bottomUp ? ", bottom-up" : ""));
                SetQuadSamplerLaneLimitForTest(lanes);
                const int height = 6;
                GuardedWorld guarded(width, height, bottomUp);
                PixWorld& source = guarded.World();
                ReferenceRandom random(seed++);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        source.PixelRow(y)[x] = uint32_t(random.Next()) << 17 ^ uint32_t(random.Next()) << 2 ^
                                                uint32_t(random.Next());
                // Quads one to three pixels wide whose right corners run up to just inside the
                // last column, in every row.
                std::vector<std::vector<MappedPoint>> grid(size_t(rows) + 1,
                                                           std::vector<MappedPoint>(size_t(columns) + 1));
                for (int y = 0; y <= rows; ++y)
                    for (int x = 0; x <= columns; ++x) {
                        const int32_t reach = int32_t(random.Next() % 700u);
                        const int32_t h = std::max(0, (width << 8) - 1 - (columns - x) * 40 - reach);
                        grid[size_t(y)][size_t(x)] = {std::min((height << 8) - 1, y * 120 + int32_t(random.Next() % 90u)),
                                                      h};
                    }
                Scratch fast(source, columns), slow(source, columns);
                std::vector<uint32_t> a(static_cast<size_t>(columns)), b(static_cast<size_t>(columns));
                for (int y = 0; y < rows; ++y) {
                    SampleQuadRow(&fast.s, grid[size_t(y)].data(), grid[size_t(y) + 1].data(), a.data(), y, 0,
                                  columns);
                    reference_sampler::SlowSampleQuadRow(&slow.s, grid[size_t(y)].data(),
                                                         grid[size_t(y) + 1].data(), b.data(), y, 0, columns);
                    for (int x = 0; x < columns; ++x)
                        ASSERT_EQ(b[size_t(x)], a[size_t(x)]) << "row " << y << " column " << x;
                }
            }
}
