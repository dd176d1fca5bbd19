#include "shapes/PolygonDistorterFootprints.h"
#include "port/ProcessorFeatures.h"
#include "shapes/NarrowFootprintLanes.h"
#include "shapes/PolygonDistorterFootprintsAvx2.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace {

Avx2LaneChoice gLanes;

inline __m128 Select(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

inline __m128i SelectInt(__m128i mask, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// a + (b - a) t, as the scalar code rounds it.
inline __m128 Lerp(__m128 a, __m128 b, __m128 t)
{
    return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), t));
}

// (x - from) / (to - from) kept to [0, 1], NaN to 0; 0 where the range is empty.
inline __m128 Fraction(__m128 x, __m128 from, __m128 to)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 range = _mm_sub_ps(to, from);
    const __m128 f = _mm_div_ps(_mm_sub_ps(x, from), range);
    // f > 0 ? min(f, 1) : 0, and minps(f, 1) is f < 1 ? f : 1.
    const __m128 kept = _mm_and_ps(_mm_cmpgt_ps(f, zero), _mm_min_ps(f, _mm_set1_ps(1.0f)));
    return _mm_andnot_ps(_mm_cmpeq_ps(range, zero), kept);
}

// One end of the strip (its top when `top`): where x is left of L or right of R at this end, the
// point slides along that edge towards the other end; between them, along the end from L to R.
inline void EndPoints(const PolygonDistorterFootprints::Edge& l, const PolygonDistorterFootprints::Edge& r,
                      bool top, __m128 x, __m128* v, __m128* h)
{
    const __m128 lHere = _mm_set1_ps(top ? l.columnTop : l.columnBottom);
    const __m128 lThere = _mm_set1_ps(top ? l.columnBottom : l.columnTop);
    const __m128 rHere = _mm_set1_ps(top ? r.columnTop : r.columnBottom);
    const __m128 rThere = _mm_set1_ps(top ? r.columnBottom : r.columnTop);
    const __m128 lvHere = _mm_set1_ps(top ? l.sourceVTop : l.sourceVBottom);
    const __m128 lvThere = _mm_set1_ps(top ? l.sourceVBottom : l.sourceVTop);
    const __m128 lhHere = _mm_set1_ps(top ? l.sourceHTop : l.sourceHBottom);
    const __m128 lhThere = _mm_set1_ps(top ? l.sourceHBottom : l.sourceHTop);
    const __m128 rvHere = _mm_set1_ps(top ? r.sourceVTop : r.sourceVBottom);
    const __m128 rvThere = _mm_set1_ps(top ? r.sourceVBottom : r.sourceVTop);
    const __m128 rhHere = _mm_set1_ps(top ? r.sourceHTop : r.sourceHBottom);
    const __m128 rhThere = _mm_set1_ps(top ? r.sourceHBottom : r.sourceHTop);

    const __m128 leftOf = _mm_cmplt_ps(x, lHere);
    const __m128 rightOf = _mm_andnot_ps(leftOf, _mm_cmpgt_ps(x, rHere));
    // Between: from L to R along this end. Inside a strip every x lies there.
    __m128 from = lHere, to = rHere;
    __m128 va = lvHere, vb = rvHere, ha = lhHere, hb = rhHere;
    if (_mm_movemask_ps(_mm_or_ps(leftOf, rightOf)) == 0) {
        const __m128 f = Fraction(x, from, to);
        *v = Lerp(va, vb, f);
        *h = Lerp(ha, hb, f);
        return;
    }
    from = Select(leftOf, lHere, Select(rightOf, rHere, from));
    to = Select(leftOf, lThere, Select(rightOf, rThere, to));
    va = Select(leftOf, lvHere, Select(rightOf, rvHere, va));
    vb = Select(leftOf, lvThere, Select(rightOf, rvThere, vb));
    ha = Select(leftOf, lhHere, Select(rightOf, rhHere, ha));
    hb = Select(leftOf, lhThere, Select(rightOf, rhThere, hb));
    const __m128 f = Fraction(x, from, to);
    *v = Lerp(va, vb, f);
    *h = Lerp(ha, hb, f);
}

// Low 32 bits of FloatToFixed16 for two floats widened to double.
inline __m128i Fixed16Pair(__m128 twoFloats)
{
    const __m128d shifted = _mm_add_pd(_mm_cvtps_pd(twoFloats), _mm_set1_pd(103079215104.0));
    return _mm_shuffle_epi32(_mm_castpd_si128(shifted), 0x08);  // lanes 0 and 2 to the low half
}

inline __m128i Fixed16(__m128 x)
{
    return _mm_unpacklo_epi64(Fixed16Pair(x), Fixed16Pair(_mm_movehl_ps(x, x)));
}

// Widens spans below one pixel about their middle, as the scalar sampler does: pad = (1 - span)
// / 2 moves the start back when it fits, and the end on when it stays inside size. Starts lie in
// [0, size] and spans are non-negative, so start + pad and size - span do not wrap.
inline void Widen(__m128i* start, __m128i* span, __m128i size)
{
    const __m128i one = _mm_set1_epi32(65536);
    const __m128i narrow = _mm_cmplt_epi32(*span, one);
    const __m128i pad = _mm_srai_epi32(_mm_sub_epi32(one, *span), 1);
    const __m128i back = _mm_andnot_si128(_mm_cmpgt_epi32(pad, *start), narrow);
    *start = _mm_sub_epi32(*start, _mm_and_si128(back, pad));
    *span = _mm_add_epi32(*span, _mm_and_si128(back, pad));
    const __m128i on = _mm_and_si128(narrow, _mm_cmplt_epi32(_mm_add_epi32(*start, pad), _mm_sub_epi32(size, *span)));
    *span = _mm_add_epi32(*span, _mm_and_si128(on, pad));
}

using narrow_footprint::FewColumns;
using narrow_footprint::Frac;
using narrow_footprint::NarrowQuotients;
using narrow_footprint::ScaledQuotients;
using narrow_footprint::WeightedRow;

// The general way, for footprints too large for the lanes: kept out of the run loop.
__attribute__((noinline)) uint32_t WideAverage(const PixRow& rows, int32_t hStart, int32_t hSpan, int32_t vStart,
                                               int32_t vSpan)
{
    uint32_t pixel = 0;
    ResampleSpanFixed(&pixel, rows, hStart, hSpan, vStart, vSpan);
    return pixel;
}

}  // namespace

int32_t PolygonDistorterFootprints::LanesInUse()
{
    return gLanes.Lanes();
}

void PolygonDistorterFootprints::SetLaneLimitForTest(int32_t lanes)
{
    gLanes.Limit(lanes);
}

void PolygonDistorterFootprints::SideSources(const Edge& l, const Edge& r, const float* x, int count, float* topV,
                                             float* topH, float* bottomV, float* bottomH)
{
    const int done = LanesInUse() >= 8 ? SideSourcesAvx2(l, r, x, count, topV, topH, bottomV, bottomH) : 0;
    SideSourcesSse2(l, r, x + done, count - done, topV + done, topH + done, bottomV + done, bottomH + done);
}

void PolygonDistorterFootprints::SideSourcesSse2(const Edge& l, const Edge& r, const float* x, int count, float* topV,
                                                 float* topH, float* bottomV, float* bottomH)
{
    for (int i = 0; i < count; i += 4) {
        const __m128 xs = _mm_loadu_ps(x + i);
        __m128 v, h;
        EndPoints(l, r, true, xs, &v, &h);
        _mm_storeu_ps(topV + i, v);
        _mm_storeu_ps(topH + i, h);
        EndPoints(l, r, false, xs, &v, &h);
        _mm_storeu_ps(bottomV + i, v);
        _mm_storeu_ps(bottomH + i, h);
    }
}

void PolygonDistorterFootprints::Footprints(const Corners& c, int count, int32_t sourceWidth, int32_t sourceHeight,
                                            Boxes* boxes)
{
    const int done = LanesInUse() >= 8 ? FootprintsAvx2(c, count, sourceWidth, sourceHeight, boxes) : 0;
    FootprintsFrom(done, c, count, sourceWidth, sourceHeight, boxes);
}

void PolygonDistorterFootprints::FootprintsSse2(const Corners& c, int count, int32_t sourceWidth,
                                                int32_t sourceHeight, Boxes* boxes)
{
    FootprintsFrom(0, c, count, sourceWidth, sourceHeight, boxes);
}

void PolygonDistorterFootprints::FootprintsFrom(int first, const Corners& c, int count, int32_t sourceWidth,
                                                int32_t sourceHeight, Boxes* boxes)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 width = _mm_set1_ps(float(sourceWidth));
    const __m128 height = _mm_set1_ps(float(sourceHeight));
    const __m128i widthFixed = _mm_set1_epi32(sourceWidth << 16);
    const __m128i heightFixed = _mm_set1_epi32(sourceHeight << 16);
    for (int i = first; i < count; i += 4) {
        __m128 hMin = zero, hMax = zero, vMin = zero, vMax = zero;
        for (int k = 0; k < 4; ++k) {
            // Kept inside the source, NaN on 0: x >= 0 ? std::min(x, size) : 0, where std::min(a, b)
            // is minps(b, a) to the bit.
            const __m128 hk = _mm_loadu_ps(c.h[k] + i);
            const __m128 vk = _mm_loadu_ps(c.v[k] + i);
            const __m128 h = _mm_and_ps(_mm_cmpge_ps(hk, zero), _mm_min_ps(width, hk));
            const __m128 v = _mm_and_ps(_mm_cmpge_ps(vk, zero), _mm_min_ps(height, vk));
            if (k == 0) {
                hMin = hMax = h;
                vMin = vMax = v;
            } else {
                hMin = _mm_min_ps(h, hMin);
                hMax = _mm_max_ps(h, hMax);
                vMin = _mm_min_ps(v, vMin);
                vMax = _mm_max_ps(v, vMax);
            }
        }
        const __m128 dh = _mm_sub_ps(hMax, hMin);
        const __m128 dv = _mm_sub_ps(vMax, vMin);
        __m128i hStart = Fixed16(hMin), hSpan = Fixed16(dh);
        __m128i vStart = Fixed16(vMin), vSpan = Fixed16(dv);
        Widen(&hStart, &hSpan, widthFixed);
        Widen(&vStart, &vSpan, heightFixed);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(boxes->hStart + i), hStart);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(boxes->hSpan + i), hSpan);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(boxes->vStart + i), vStart);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(boxes->vSpan + i), vSpan);
        _mm_storeu_ps(boxes->v + i, vMin);
        _mm_storeu_ps(boxes->dv + i, dv);
        _mm_storeu_ps(boxes->h + i, hMin);
        _mm_storeu_ps(boxes->dh + i, dh);
    }
}

namespace {

// ResampleSpanFixed's result for a footprint inside the source, opaque black for an empty one.
inline uint32_t AverageOne(const PixRow& rows, int32_t hStart, int32_t hSpan, int32_t vStart, int32_t vSpan)
{
    if (hSpan == 0 || vSpan == 0)
        return 0xFF000000u;
    const int32_t hEnd = int32_t(uint32_t(hStart) + uint32_t(hSpan));
    const int32_t vEnd = int32_t(uint32_t(vStart) + uint32_t(vSpan));
    const int32_t firstRow = vStart >> 16;
    const int32_t lastRow = vEnd >> 16;
    const int32_t firstColumn = hStart >> 16;
    const int32_t lastColumn = hEnd >> 16;
    // Footprints of at most four rows and columns, nearly all of them; the rest, the general way.
    if (hSpan < 0 || vSpan < 0 || vStart < 0 || rows.width <= 0 || firstRow > lastRow || lastRow - firstRow >= 4 ||
        firstColumn > lastColumn || lastColumn - firstColumn >= 4)
        return WideAverage(rows, hStart, hSpan, vStart, vSpan);
    const FewColumns few(rows.width, hStart, hEnd);
    __m128i lanes = _mm_setzero_si128();
    const uint8_t* row = rows.address + ptrdiff_t(firstRow) * rows.step;
    if (firstRow == lastRow) {
        const uint32_t weight = Frac(vEnd) - Frac(vStart);
        if (weight != 0)
            lanes = WeightedRow(few.Sum(row), weight);
    } else {
        lanes = WeightedRow(few.Sum(row), 256 - Frac(vStart));
        for (int32_t r = firstRow + 1; r < lastRow; ++r) {
            row += rows.step;
            lanes = _mm_add_epi32(lanes, few.Sum(row));
        }
        const uint32_t weight = Frac(vEnd);
        if (weight != 0)
            lanes = _mm_add_epi32(lanes, WeightedRow(few.Sum(row + rows.step), weight));
    }
    return NarrowQuotients(lanes, hSpan, vSpan);
}

// A row's sum over a footprint's four columns from at, as FewColumns::Sum gives it, from one load:
// the pixels interleaved in pairs (0 with 1, 2 with 3) for the pairs of weights.
inline __m128i RowOfFour(const uint8_t* at, __m128i pair01, __m128i pair23)
{
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i apart = _mm_shuffle_epi32(pixels, 0xD8);  // 0 2 1 3
    const __m128i mixed = _mm_unpacklo_epi8(apart, _mm_unpackhi_epi64(apart, apart));
    const __m128i zero = _mm_setzero_si128();
    return _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(mixed, zero), pair01),
                         _mm_madd_epi16(_mm_unpackhi_epi8(mixed, zero), pair23));
}

// The same over two columns, the others weighing nothing.
inline __m128i RowOfTwo(const uint8_t* at, __m128i pair01)
{
    const __m128i pixels = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
    const __m128i mixed = _mm_unpacklo_epi8(pixels, _mm_srli_epi64(pixels, 32));
    return _mm_madd_epi16(_mm_unpacklo_epi8(mixed, _mm_setzero_si128()), pair01);
}

// AverageOne's row sums for a footprint whose columns from at all lie inside the row, over its
// first row and `spanned` more, the first and last weighted.
template <bool kFour>
inline __m128i InsideSums(const uint8_t* at, ptrdiff_t step, int32_t spanned, uint32_t firstWeight,
                          uint32_t lastWeight, __m128i pair01, __m128i pair23)
{
    auto row = [&](const uint8_t* p) { return kFour ? RowOfFour(p, pair01, pair23) : RowOfTwo(p, pair01); };
    __m128i lanes = WeightedRow(row(at), firstWeight);
    if (spanned == 0)
        return lanes;
    for (int32_t r = 1; r < spanned; ++r) {
        at += step;
        lanes = _mm_add_epi32(lanes, row(at));
    }
    if (lastWeight != 0)
        lanes = _mm_add_epi32(lanes, WeightedRow(row(at + step), lastWeight));
    return lanes;
}

// ScaledQuotients for a narrow footprint before its packs: its sums are below 2^20 and the scale
// at most 256, so each quotient fits 32 bits, and the packs' saturation stops it at 255 as the
// clamp would.
inline __m128i NarrowScaledQuotients(__m128i lanes, double scaleOverDivisor)
{
    const __m128d factor = _mm_set1_pd(scaleOverDivisor);
    const __m128d lift = _mm_set1_pd(1.0 / 4294967296.0);
    const __m128i low = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(lanes), factor), lift));
    const __m128i high =
        _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(lanes, 8)), factor), lift));
    return _mm_unpacklo_epi64(low, high);
}

// AverageOne for four boxes from `first`: the column weights, the quotients' scale and which
// boxes are narrow and inside their rows are found for the four at once.
inline void AverageFour(const PixRow& rows, const PolygonDistorterFootprints::Boxes& boxes, int first, int count,
                        uint32_t* pixels)
{
    // A group starts on a multiple of four below kRun, so its loads stay inside the boxes; lanes
    // past count are worked out and never used.
    static_assert(PolygonDistorterFootprints::kRun % 4 == 0, "whole groups of four in the boxes");
    const __m128i hStart = _mm_loadu_si128(reinterpret_cast<const __m128i*>(boxes.hStart + first));
    const __m128i hSpan = _mm_loadu_si128(reinterpret_cast<const __m128i*>(boxes.hSpan + first));
    const __m128i vStart = _mm_loadu_si128(reinterpret_cast<const __m128i*>(boxes.vStart + first));
    const __m128i vSpan = _mm_loadu_si128(reinterpret_cast<const __m128i*>(boxes.vSpan + first));
    const __m128i hEnd = _mm_add_epi32(hStart, hSpan);
    const __m128i vEnd = _mm_add_epi32(vStart, vSpan);
    const __m128i firstColumn = _mm_srai_epi32(hStart, 16);
    const __m128i columns = _mm_sub_epi32(_mm_srai_epi32(hEnd, 16), firstColumn);
    const __m128i spanned = _mm_sub_epi32(_mm_srai_epi32(vEnd, 16), _mm_srai_epi32(vStart, 16));
    // Narrow, non-empty, and all four columns from the first inside the row; the rest go the one way.
    const __m128i zero = _mm_setzero_si128();
    const __m128i minus = _mm_set1_epi32(-1);
    const __m128i four = _mm_set1_epi32(4);
    __m128i fits = _mm_and_si128(_mm_cmpgt_epi32(hSpan, zero), _mm_cmpgt_epi32(vSpan, zero));
    fits = _mm_and_si128(fits, _mm_cmpgt_epi32(vStart, minus));
    fits = _mm_and_si128(fits, _mm_cmpgt_epi32(firstColumn, minus));
    fits = _mm_and_si128(fits, _mm_cmplt_epi32(firstColumn, _mm_set1_epi32(rows.width - 3)));
    fits = _mm_and_si128(fits, _mm_and_si128(_mm_cmpgt_epi32(columns, minus), _mm_cmplt_epi32(columns, four)));
    fits = _mm_and_si128(fits, _mm_and_si128(_mm_cmpgt_epi32(spanned, minus), _mm_cmplt_epi32(spanned, four)));
    const int inside = _mm_movemask_ps(_mm_castsi128_ps(fits));

    // FewColumns' weights in 1/256, columns 0 and 1 (2 and 3) in the low (high) four words; each
    // end fits 16 bits in a narrow box.
    const __m128i frac = _mm_set1_epi32(255);
    const __m128i from32 = _mm_and_si128(_mm_srai_epi32(hStart, 8), frac);
    const __m128i to32 = _mm_add_epi32(_mm_slli_epi32(columns, 8), _mm_and_si128(_mm_srai_epi32(hEnd, 8), frac));
    const __m128i from = _mm_packs_epi32(from32, from32);
    const __m128i to = _mm_packs_epi32(to32, to32);
    auto weights = [&](__m128i left, __m128i right) {
        return _mm_max_epi16(_mm_sub_epi16(_mm_min_epi16(to, right), _mm_max_epi16(from, left)), zero);
    };
    const __m128i w01 = weights(_mm_setr_epi16(0, 0, 0, 0, 256, 256, 256, 256),
                                _mm_setr_epi16(256, 256, 256, 256, 512, 512, 512, 512));
    const __m128i w23 = weights(_mm_setr_epi16(512, 512, 512, 512, 768, 768, 768, 768),
                                _mm_setr_epi16(768, 768, 768, 768, 1024, 1024, 1024, 1024));
    alignas(16) int32_t pair01[4], pair23[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(pair01), _mm_unpacklo_epi16(w01, _mm_unpackhi_epi64(w01, w01)));
    _mm_store_si128(reinterpret_cast<__m128i*>(pair23), _mm_unpacklo_epi16(w23, _mm_unpackhi_epi64(w23, w23)));

    // NarrowQuotients' scale over the divisor: a narrow box's area is below 2^20, so the divisor
    // fits 32 bits and the scale is 256. Boxes left to the one way divide by 1.
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(hSpan, vSpan), 16);
    const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(hSpan, 32), _mm_srli_epi64(vSpan, 32)), 16);
    __m128i area = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
    const __m128i two = _mm_set1_epi32(2);
    area = SelectInt(_mm_cmplt_epi32(area, two), two, area);
    const __m128i divisor = SelectInt(fits, _mm_srli_epi32(_mm_sub_epi32(_mm_slli_epi32(area, 8), area), 8),
                                      _mm_set1_epi32(1));
    const __m128d scale = _mm_set1_pd(256.0);
    alignas(16) double factor[4];
    _mm_store_pd(factor, _mm_div_pd(scale, _mm_cvtepi32_pd(divisor)));
    _mm_store_pd(factor + 2, _mm_div_pd(scale, _mm_cvtepi32_pd(_mm_srli_si128(divisor, 8))));

    // Where each box's first row and column start, in bytes: both fit 16 bits in a box inside.
    const __m128i places = _mm_or_si128(_mm_and_si128(_mm_srai_epi32(vStart, 16), _mm_set1_epi32(0xFFFF)),
                                        _mm_slli_epi32(firstColumn, 16));
    alignas(16) int32_t offset[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(offset),
                    _mm_madd_epi16(places, _mm_set1_epi32(int32_t((4u << 16) | (uint32_t(rows.step) & 0xFFFFu)))));
    // The first row's weight and the last one's, as AverageOne gives them.
    const __m128i vFrom = _mm_and_si128(_mm_srai_epi32(vStart, 8), frac);
    const __m128i vToFrac = _mm_and_si128(_mm_srai_epi32(vEnd, 8), frac);
    const __m128i single = _mm_cmpeq_epi32(spanned, zero);
    alignas(16) int32_t firstWeight[4], lastWeight[4], rowsSpanned[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(firstWeight),
                    _mm_sub_epi32(SelectInt(single, vToFrac, _mm_set1_epi32(256)), vFrom));
    _mm_store_si128(reinterpret_cast<__m128i*>(lastWeight), vToFrac);
    _mm_store_si128(reinterpret_cast<__m128i*>(rowsSpanned), spanned);
    const int twoColumns = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(columns, two)));

    const ptrdiff_t step = rows.step;
    const int boxes4 = std::min(count - first, 4);
    __m128i quotients[4];
    for (int i = 0; i < boxes4; ++i) {
        if ((inside & (1 << i)) == 0)
            continue;
        const uint8_t* at = rows.address + offset[i];
        const __m128i weights01 = _mm_set1_epi32(pair01[i]);
        const __m128i lanes =
            (twoColumns & (1 << i)) != 0
                ? InsideSums<false>(at, step, rowsSpanned[i], uint32_t(firstWeight[i]), uint32_t(lastWeight[i]),
                                    weights01, weights01)
                : InsideSums<true>(at, step, rowsSpanned[i], uint32_t(firstWeight[i]), uint32_t(lastWeight[i]),
                                   weights01, _mm_set1_epi32(pair23[i]));
        quotients[i] = NarrowScaledQuotients(lanes, factor[i]);
    }
    // Whole groups inside go through one pair of packs.
    if (boxes4 == 4 && (inside & 15) == 15) {
        const __m128i words = _mm_packs_epi32(quotients[0], quotients[1]);
        const __m128i words23 = _mm_packs_epi32(quotients[2], quotients[3]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + first), _mm_packus_epi16(words, words23));
        return;
    }
    for (int i = 0; i < boxes4; ++i) {
        const int k = first + i;
        if ((inside & (1 << i)) == 0) {
            pixels[k] = AverageOne(rows, boxes.hStart[k], boxes.hSpan[k], boxes.vStart[k], boxes.vSpan[k]);
            continue;
        }
        const __m128i words = _mm_packs_epi32(quotients[i], quotients[i]);
        pixels[k] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    }
}

}  // namespace

void PolygonDistorterFootprints::Averages(const PixRow& rows, const Boxes& boxes, int count, uint32_t* pixels)
{
    if (LanesInUse() < 8) {
        AveragesSse2(rows, boxes, count, pixels);
        return;
    }
    for (uint64_t left = AverageNarrowFootprintsAvx2(rows, boxes, count, pixels); left != 0; left &= left - 1) {
        const int k = __builtin_ctzll(left);
        pixels[k] = AverageOne(rows, boxes.hStart[k], boxes.hSpan[k], boxes.vStart[k], boxes.vSpan[k]);
    }
}

void PolygonDistorterFootprints::AveragesSse2(const PixRow& rows, const Boxes& boxes, int count, uint32_t* pixels)
{
    for (int k = 0; k < count; k += 4)
        AverageFour(rows, boxes, k, count, pixels);
}
