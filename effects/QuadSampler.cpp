#include "effects/QuadSampler.h"

#include "effects/ExactQuotient.h"
#include "imaging/NormalizeSample.h"
#include "imaging/PixWorld.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include <emmintrin.h>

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

// NormalizeSample's bytes for sums and totals below 2^30, the four channels at once. The
// quotients stay below 2^17 and the divisors below 2^24, well inside the exact product's bounds.
inline __m128d NormalizingFactor(uint32_t total)
{
    const uint32_t t = total < 2u ? 2u : total;
    const bool small = t < (1u << 24);
    const uint32_t divisor = small ? (t * 255u) >> 8 : (((t >> 8) * 255u) >> 8);
    return QuotientFactor(divisor, small ? 256.0 : 1.0);
}

// The bytes from the sums and NormalizingFactor of their box's area.
inline uint32_t NormalizeSums(__m128i sums, __m128d factor)
{
    const __m128i q01 = FloorQuotients(sums, factor);
    const __m128i q23 = FloorQuotients(_mm_shuffle_epi32(sums, 0xEE), factor);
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
    *dst = NormalizeSums(total, NormalizingFactor(uint32_t(box.width) * uint32_t(box.height)));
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
        const __m128i pair = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(row[c0])), _mm_cvtsi32_si128(int(row[c1])));
        const __m128i third = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(row[c2])), zero);
        return _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(pair, zero), w01),
                             _mm_madd_epi16(_mm_unpacklo_epi8(third, zero), w2));
    };
    auto weigh = [&](__m128i sum, __m128i weight) {
        const __m128i high = _mm_madd_epi16(_mm_srli_epi32(sum, 8), weight);
        const __m128i low = _mm_srli_epi32(_mm_madd_epi16(_mm_and_si128(sum, _mm_set1_epi32(255)), weight), 8);
        return _mm_add_epi32(high, low);
    };
    __m128i total = weigh(rowSum(base0), _mm_shuffle_epi32(rowWeights, 0x00));
    total = _mm_add_epi32(total, weigh(rowSum(base1), _mm_shuffle_epi32(rowWeights, 0x55)));
    total = _mm_add_epi32(total, weigh(rowSum(base2), _mm_shuffle_epi32(rowWeights, 0xAA)));
    *dst = NormalizeSums(total, factor);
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
    NormalizeWideSample(dst, total, uint64_t(uint32_t(box.width)) * uint64_t(uint32_t(box.height)));
}

inline void AccumulateBox(const SamplerScratch* s, const Box& box, uint32_t* dst)
{
    if (((box.left & 255) + box.width) < 768 && ((box.top & 255) + box.height) < 768)
        AccumulateThreeByThree(s, box, dst);
    else if (box.width < 32768 && box.height < 32768)
        AccumulateSmall(s, box, dst);
    else if (box.width <= 65536 && uint64_t(uint32_t(box.width)) * uint64_t(uint32_t(box.height)) < (uint64_t(1) << 32))
        AccumulateNarrow(s, box, dst);
    else
        AccumulateWide(s, box, dst);
}

// Without branches: a gentle warp's extents fall either side of 256 at random. A pad of 0 (an
// extent of a pixel or more) changes nothing, and growing backwards keeps lo + ext.
inline void Balance(int32_t* lo, int32_t* ext, int32_t limit)
{
    const int32_t lo0 = *lo;
    const int32_t ext0 = *ext;
    const int32_t pad = (256 - std::min(ext0, 256)) >> 1;
    const int32_t back = lo0 >= pad ? pad : 0;
    const int32_t forward = lo0 + ext0 + pad < limit ? pad : 0;
    *lo = lo0 - back;
    *ext = ext0 + back + forward;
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
        SampleEdgeQuad(s, out, a0, a1, b0, b1, &s->columnMin[x], &s->columnMax[x]);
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

void NormalizeWideSample(uint32_t* out, const uint64_t sums[4], uint64_t total)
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

void SampleQuadRow(SamplerScratch* scratch, const MappedPoint* rowA, const MappedPoint* rowB, uint32_t* dst,
                   int32_t, int32_t first, int32_t last)
{
    SampleFresh(scratch, rowA, rowB, dst, first, first, last, scratch->insideFlagsB);
    std::swap(scratch->insideFlagsA, scratch->insideFlagsB);
    scratch->previousFirst = first;
    scratch->previousLast = last;
}

void SampleQuadRowCached(SamplerScratch* scratch, const MappedPoint* rowA, const MappedPoint* rowB, uint32_t* dst,
                         int32_t, int32_t first, int32_t last)
{
    SamplerScratch* s = scratch;
    const int32_t from = std::max(first, s->previousFirst);
    const int32_t to = std::min(last, s->previousLast);
    if (from >= to) {
        SampleQuadRow(scratch, rowA, rowB, dst, 0, first, last);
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

void AccumulateQuadArea(SamplerScratch* scratch, int32_t left, int32_t width, int32_t top, int32_t height,
                        uint32_t* dst)
{
    AccumulateBox(scratch, Box{left, width, top, height}, dst);
}

void BalanceCoverage(const SamplerScratch* scratch, int32_t* left, int32_t* width, int32_t* top, int32_t* height)
{
    Balance(left, width, scratch->right);
    Balance(top, height, scratch->bottom);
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

void SampleQuadEdgeSpan(const SamplerScratch* scratch, uint32_t* out, int32_t left, int32_t width, int32_t top,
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
        SumRowSpan(scratch, sums, scratch->source->PixelRow(r), left, width);
        for (int k = 0; k < 4; ++k)
            total[k] += (sums[k] * uint64_t(w)) >> 8;
    }

    uint64_t channel[4];
    const uint64_t area = uint64_t(uint32_t(width)) * uint64_t(uint32_t(height));
    if (width < 65536 && height < 65536) {
        uint64_t colour[4] = {total[0], total[1], total[2], 0};
        uint32_t colourPixel, alphaPixel;
        NormalizeWideSample(&colourPixel, colour, coveredArea);
        const uint64_t alpha[4] = {0, 0, 0, total[3]};
        NormalizeWideSample(&alphaPixel, alpha, area);
        *out = (colourPixel & 0x00FFFFFFu) | (alphaPixel & 0xFF000000u);
        return;
    }
    const uint64_t divisor = (((coveredArea >> 8) * 255u) >> 8);
    if (divisor == 0) {
        // A wide box touching the source in a sliver: the sliver's own colour.
        const uint64_t colour[4] = {total[0], total[1], total[2], 0};
        uint32_t colourPixel;
        NormalizeWideSample(&colourPixel, colour, coveredArea);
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
