// The run averaging of PolygonDistorterFootprints with AVX2: compiled with the wide instructions and
// called only after the run-time check finds them. Nothing here is shared inline with the SSE2
// files, so that no copy built for AVX2 can stand in for theirs.
#include "shapes/PolygonDistorterFootprintsAvx2.h"

#include <immintrin.h>

namespace {

static_assert(PolygonDistorterFootprints::kRun <= 64, "one bit a box in the boxes left");

// Per footprint of a group of eight, what the pair loop reads.
struct Group {
    int32_t offset[4][8];  // byte offset of each row's first column
    int32_t rows[8];       // rows read: those of non-zero weight, a prefix
    double factor[8];      // the quotients' scale over the divisor
};

inline __m256 Select(__m256 mask, __m256 a, __m256 b)
{
    return _mm256_or_ps(_mm256_and_ps(mask, a), _mm256_andnot_ps(mask, b));
}

// a + (b - a) t, as the scalar code rounds it.
inline __m256 Lerp(__m256 a, __m256 b, __m256 t)
{
    return _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), t));
}

// (x - from) / (to - from) kept to [0, 1], NaN to 0; 0 where the range is empty.
inline __m256 Fraction(__m256 x, __m256 from, __m256 to)
{
    const __m256 zero = _mm256_setzero_ps();
    const __m256 range = _mm256_sub_ps(to, from);
    const __m256 f = _mm256_div_ps(_mm256_sub_ps(x, from), range);
    const __m256 kept = _mm256_and_ps(_mm256_cmp_ps(f, zero, _CMP_GT_OS), _mm256_min_ps(f, _mm256_set1_ps(1.0f)));
    return _mm256_andnot_ps(_mm256_cmp_ps(range, zero, _CMP_EQ_OQ), kept);
}

// One end of the strip, as the SSE2 path finds it: along an edge where x lies beyond it at this
// end, else along the end from L to R.
inline void EndPoints(const PolygonDistorterFootprints::Edge& l, const PolygonDistorterFootprints::Edge& r,
                      bool top, __m256 x, __m256* v, __m256* h)
{
    const __m256 lHere = _mm256_set1_ps(top ? l.columnTop : l.columnBottom);
    const __m256 lThere = _mm256_set1_ps(top ? l.columnBottom : l.columnTop);
    const __m256 rHere = _mm256_set1_ps(top ? r.columnTop : r.columnBottom);
    const __m256 rThere = _mm256_set1_ps(top ? r.columnBottom : r.columnTop);
    const __m256 lvHere = _mm256_set1_ps(top ? l.sourceVTop : l.sourceVBottom);
    const __m256 lvThere = _mm256_set1_ps(top ? l.sourceVBottom : l.sourceVTop);
    const __m256 lhHere = _mm256_set1_ps(top ? l.sourceHTop : l.sourceHBottom);
    const __m256 lhThere = _mm256_set1_ps(top ? l.sourceHBottom : l.sourceHTop);
    const __m256 rvHere = _mm256_set1_ps(top ? r.sourceVTop : r.sourceVBottom);
    const __m256 rvThere = _mm256_set1_ps(top ? r.sourceVBottom : r.sourceVTop);
    const __m256 rhHere = _mm256_set1_ps(top ? r.sourceHTop : r.sourceHBottom);
    const __m256 rhThere = _mm256_set1_ps(top ? r.sourceHBottom : r.sourceHTop);

    const __m256 leftOf = _mm256_cmp_ps(x, lHere, _CMP_LT_OS);
    const __m256 rightOf = _mm256_andnot_ps(leftOf, _mm256_cmp_ps(x, rHere, _CMP_GT_OS));
    // Inside a strip every x lies between L and R.
    if (_mm256_movemask_ps(_mm256_or_ps(leftOf, rightOf)) == 0) {
        const __m256 f = Fraction(x, lHere, rHere);
        *v = Lerp(lvHere, rvHere, f);
        *h = Lerp(lhHere, rhHere, f);
        return;
    }
    const __m256 from = Select(leftOf, lHere, Select(rightOf, rHere, lHere));
    const __m256 to = Select(leftOf, lThere, Select(rightOf, rThere, rHere));
    const __m256 va = Select(leftOf, lvHere, Select(rightOf, rvHere, lvHere));
    const __m256 vb = Select(leftOf, lvThere, Select(rightOf, rvThere, rvHere));
    const __m256 ha = Select(leftOf, lhHere, Select(rightOf, rhHere, lhHere));
    const __m256 hb = Select(leftOf, lhThere, Select(rightOf, rhThere, rhHere));
    const __m256 f = Fraction(x, from, to);
    *v = Lerp(va, vb, f);
    *h = Lerp(ha, hb, f);
}

// Low 32 bits of FloatToFixed16 for eight floats widened to double.
inline __m256i Fixed16(__m256 x)
{
    const __m256d magic = _mm256_set1_pd(103079215104.0);
    const __m256i low = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m256i a = _mm256_permutevar8x32_epi32(
        _mm256_castpd_si256(_mm256_add_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(x)), magic)), low);
    const __m256i b = _mm256_permutevar8x32_epi32(
        _mm256_castpd_si256(_mm256_add_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)), magic)), low);
    return _mm256_inserti128_si256(a, _mm256_castsi256_si128(b), 1);
}

// Spans below one pixel widened about their middle, as the SSE2 path does.
inline void Widen(__m256i* start, __m256i* span, __m256i size)
{
    const __m256i one = _mm256_set1_epi32(65536);
    const __m256i narrow = _mm256_cmpgt_epi32(one, *span);
    const __m256i pad = _mm256_srai_epi32(_mm256_sub_epi32(one, *span), 1);
    const __m256i back = _mm256_andnot_si256(_mm256_cmpgt_epi32(pad, *start), narrow);
    *start = _mm256_sub_epi32(*start, _mm256_and_si256(back, pad));
    *span = _mm256_add_epi32(*span, _mm256_and_si256(back, pad));
    const __m256i on = _mm256_and_si256(
        narrow, _mm256_cmpgt_epi32(_mm256_sub_epi32(size, *span), _mm256_add_epi32(*start, pad)));
    *span = _mm256_add_epi32(*span, _mm256_and_si256(on, pad));
}

// clamp(x, 0, 256) in each lane.
inline __m256i Weight(__m256i x)
{
    return _mm256_min_epi32(_mm256_max_epi32(x, _mm256_setzero_si256()), _mm256_set1_epi32(256));
}

// The narrow quotients' scale over the divisor, for four footprints done here: a box of at most
// four columns and rows has spans below 2^18, so its area is below 2^20, the scale is 256 and the
// divisor is (area x 255) >> 8 with the area at least 2. Every step is exact in doubles: the spans'
// product is below 2^36, and the floors give the integer shifts.
inline __m256d Factors(__m128i hSpan, __m128i vSpan)
{
    const __m256d product = _mm256_mul_pd(_mm256_cvtepi32_pd(hSpan), _mm256_cvtepi32_pd(vSpan));
    const __m256d area = _mm256_max_pd(_mm256_floor_pd(_mm256_mul_pd(product, _mm256_set1_pd(1.0 / 65536.0))),
                                       _mm256_set1_pd(2.0));
    const __m256d divisor = _mm256_floor_pd(_mm256_mul_pd(area, _mm256_set1_pd(255.0 / 256.0)));
    return _mm256_div_pd(_mm256_set1_pd(256.0), divisor);
}

// (row x weight) >> 8 in each lane: a row's sum over four columns is below 2^18 and the weight at
// most 256, so the product fits 32 bits whole (the SSE2 path, without that multiply, splits the
// sum at bit 8 for the same number).
inline __m256i WeightedRows(__m256i row, __m256i weight)
{
    return _mm256_srli_epi32(_mm256_mullo_epi32(row, weight), 8);
}

// n x factor + 2^-32 truncated, for four channel sums: the narrow quotients without their clamp
// at 255. A box done here sums below 2^20 over an area below 2^20, so its factor is 256 over the
// divisor and each quotient is below 2^28: it converts exactly, and the saturating packs that
// follow stop it at 255 as the clamp would.
inline __m128i Quotients(__m128i sums, double factor)
{
    const __m256d q = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(sums), _mm256_set1_pd(factor)),
                                    _mm256_set1_pd(1.0 / 4294967296.0));
    return _mm256_cvttpd_epi32(q);
}

}  // namespace

uint64_t AverageNarrowFootprintsAvx2(const PixRow& rows, const PolygonDistorterFootprints::Boxes& boxes, int count,
                                     uint32_t* pixels)
{
    uint64_t left = 0;  // footprints left to the caller
    const int32_t width = rows.width;
    const ptrdiff_t step = rows.step;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i frac = _mm256_set1_epi32(255);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // A pixel's channels interleaved with its right neighbour's, in each half of a four-pixel load.
    const __m256i interleave = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2,
                                                6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    for (int g = 0; g < count; g += 8) {
        const __m256i inRun = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - g), lane);
        // Whole loads, which ran measurably faster than masked ones: a group starts on a multiple of
        // eight below kRun, so it stays inside the boxes, and lanes past count are kept out of `fits`.
        static_assert(PolygonDistorterFootprints::kRun % 8 == 0, "whole groups of eight in the boxes");
        const __m256i hStart = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(boxes.hStart + g));
        const __m256i hSpan = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(boxes.hSpan + g));
        const __m256i vStart = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(boxes.vStart + g));
        const __m256i vSpan = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(boxes.vSpan + g));
        const __m256i hEnd = _mm256_add_epi32(hStart, hSpan);
        const __m256i vEnd = _mm256_add_epi32(vStart, vSpan);
        const __m256i firstColumn = _mm256_srai_epi32(hStart, 16);
        const __m256i firstRow = _mm256_srai_epi32(vStart, 16);
        const __m256i columns = _mm256_sub_epi32(_mm256_srai_epi32(hEnd, 16), firstColumn);
        const __m256i rowsSpanned = _mm256_sub_epi32(_mm256_srai_epi32(vEnd, 16), firstRow);
        // Weights as the narrow path's: the overlap of [start, end) in 1/256 from the first
        // column's (row's) side with each whole column (row).
        const __m256i hFrom = _mm256_and_si256(_mm256_srai_epi32(hStart, 8), frac);
        const __m256i hToFrac = _mm256_and_si256(_mm256_srai_epi32(hEnd, 8), frac);
        const __m256i hTo = _mm256_add_epi32(_mm256_slli_epi32(columns, 8), hToFrac);
        const __m256i vFrom = _mm256_and_si256(_mm256_srai_epi32(vStart, 8), frac);
        const __m256i vToFrac = _mm256_and_si256(_mm256_srai_epi32(vEnd, 8), frac);
        const __m256i vTo = _mm256_add_epi32(_mm256_slli_epi32(rowsSpanned, 8), vToFrac);
        const __m256i c256 = _mm256_set1_epi32(256);
        const __m256i c512 = _mm256_set1_epi32(512);
        const __m256i c768 = _mm256_set1_epi32(768);
        const __m256i w0 = Weight(_mm256_sub_epi32(_mm256_min_epi32(hTo, c256), hFrom));
        const __m256i w1 = Weight(_mm256_sub_epi32(hTo, c256));
        const __m256i w2 = Weight(_mm256_sub_epi32(hTo, c512));
        const __m256i w3 = Weight(_mm256_sub_epi32(hTo, c768));
        const __m256i pair01 = _mm256_or_si256(w0, _mm256_slli_epi32(w1, 16));
        const __m256i pair23 = _mm256_or_si256(w2, _mm256_slli_epi32(w3, 16));
        const __m256i r0 = Weight(_mm256_sub_epi32(_mm256_min_epi32(vTo, c256), vFrom));
        const __m256i r1 = Weight(_mm256_sub_epi32(vTo, c256));
        const __m256i r2 = Weight(_mm256_sub_epi32(vTo, c512));
        const __m256i r3 = Weight(_mm256_sub_epi32(vTo, c768));
        // Done here: a footprint of at most four rows and columns, all four columns from the first
        // inside the row, and a first row of non-zero weight; the rest (empty, wide or at the
        // row's ends) go back to the caller.
        const __m256i three = _mm256_set1_epi32(3);
        const __m256i minus = _mm256_set1_epi32(-1);
        __m256i fits = _mm256_and_si256(_mm256_cmpgt_epi32(hSpan, zero), _mm256_cmpgt_epi32(vSpan, zero));
        fits = _mm256_and_si256(fits, _mm256_cmpgt_epi32(vStart, minus));
        fits = _mm256_and_si256(fits, _mm256_cmpgt_epi32(firstColumn, minus));
        fits = _mm256_and_si256(fits, _mm256_cmpgt_epi32(_mm256_set1_epi32(width - 3), firstColumn));
        fits = _mm256_and_si256(fits, _mm256_cmpgt_epi32(rowsSpanned, minus));
        fits = _mm256_andnot_si256(_mm256_cmpgt_epi32(rowsSpanned, three), fits);
        fits = _mm256_and_si256(fits, _mm256_cmpgt_epi32(columns, minus));
        fits = _mm256_andnot_si256(_mm256_cmpgt_epi32(columns, three), fits);
        fits = _mm256_and_si256(fits, _mm256_cmpgt_epi32(r0, zero));
        fits = _mm256_and_si256(fits, inRun);
        const int done = _mm256_movemask_ps(_mm256_castsi256_ps(fits));
        const int inGroup = _mm256_movemask_ps(_mm256_castsi256_ps(inRun));
        left |= uint64_t(uint32_t(inGroup & ~done)) << g;
        if (done == 0)
            continue;

        Group group;
        // Rows of non-zero weight: those spanned, and the last one too when it is entered.
        const __m256i one = _mm256_set1_epi32(1);
        const __m256i entered = _mm256_andnot_si256(_mm256_cmpeq_epi32(vToFrac, zero), one);
        const __m256i single = _mm256_cmpeq_epi32(rowsSpanned, zero);
        const __m256i used = _mm256_blendv_epi8(_mm256_add_epi32(rowsSpanned, entered), one, single);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(group.rows), used);
        // Each row's first column; past the rows used, the last of them again. Offsets fit 32
        // bits: rows and steps both fit 16.
        const __m256i steps = _mm256_set1_epi32(int32_t(step));
        const __m256i lastUsed = _mm256_sub_epi32(used, one);
        const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(firstRow, steps), _mm256_slli_epi32(firstColumn, 2));
        for (int r = 0; r < 4; ++r) {
            const __m256i at = _mm256_min_epi32(_mm256_set1_epi32(r), lastUsed);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(group.offset[r]),
                                _mm256_add_epi32(offset, _mm256_mullo_epi32(at, steps)));
        }
        _mm256_storeu_pd(group.factor, Factors(_mm256_castsi256_si128(hSpan), _mm256_castsi256_si128(vSpan)));
        _mm256_storeu_pd(group.factor + 4,
                         Factors(_mm256_extracti128_si256(hSpan, 1), _mm256_extracti128_si256(vSpan, 1)));

        for (int p = 0; p < 8; p += 2) {
            const int pairDone = (done >> p) & 3;
            if (pairDone == 0)
                continue;
            // A footprint not done here borrows its partner's place and is thrown away.
            const int a = (pairDone & 1) != 0 ? p : p + 1;
            const int b = (pairDone & 2) != 0 ? p + 1 : p;
            const __m256i pick = _mm256_setr_epi32(a, a, a, a, b, b, b, b);
            const __m256i weights01 = _mm256_permutevar8x32_epi32(pair01, pick);
            const __m256i weights23 = _mm256_permutevar8x32_epi32(pair23, pick);
            const int rowCount = group.rows[a] > group.rows[b] ? group.rows[a] : group.rows[b];
            // Past its own rows a footprint reads its last again, at weight 0.
            auto row = [&](int r, __m256i rowWeights) {
                const uint8_t* atA = rows.address + group.offset[r][a];
                const uint8_t* atB = rows.address + group.offset[r][b];
                const __m128i pixelsA = _mm_loadu_si128(reinterpret_cast<const __m128i*>(atA));
                const __m128i pixelsB = _mm_loadu_si128(reinterpret_cast<const __m128i*>(atB));
                const __m256i both = _mm256_shuffle_epi8(
                    _mm256_inserti128_si256(_mm256_castsi128_si256(pixelsA), pixelsB, 1), interleave);
                const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi8(both, zero), weights01),
                                                     _mm256_madd_epi16(_mm256_unpackhi_epi8(both, zero), weights23));
                return WeightedRows(sum, _mm256_permutevar8x32_epi32(rowWeights, pick));
            };
            __m256i sums = row(0, r0);
            if (rowCount > 1) {
                sums = _mm256_add_epi32(sums, row(1, r1));
                if (rowCount > 2) {
                    sums = _mm256_add_epi32(sums, row(2, r2));
                    if (rowCount > 3)
                        sums = _mm256_add_epi32(sums, row(3, r3));
                }
            }
            const __m128i quotientsA = Quotients(_mm256_castsi256_si128(sums), group.factor[a]);
            const __m128i quotientsB = Quotients(_mm256_extracti128_si256(sums, 1), group.factor[b]);
            const __m128i words = _mm_packs_epi32(quotientsA, quotientsB);
            const __m128i bytes = _mm_packus_epi16(words, words);
            if ((pairDone & 1) != 0)
                pixels[g + p] = uint32_t(_mm_cvtsi128_si32(bytes));
            if ((pairDone & 2) != 0)
                pixels[g + p + 1] = uint32_t(_mm_extract_epi32(bytes, 1));
        }
    }
    return left;
}

int SideSourcesAvx2(const PolygonDistorterFootprints::Edge& l, const PolygonDistorterFootprints::Edge& r,
                    const float* x, int count, float* topV, float* topH, float* bottomV, float* bottomH)
{
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 xs = _mm256_loadu_ps(x + i);
        __m256 v, h;
        EndPoints(l, r, true, xs, &v, &h);
        _mm256_storeu_ps(topV + i, v);
        _mm256_storeu_ps(topH + i, h);
        EndPoints(l, r, false, xs, &v, &h);
        _mm256_storeu_ps(bottomV + i, v);
        _mm256_storeu_ps(bottomH + i, h);
    }
    return i;
}

int FootprintsAvx2(const PolygonDistorterFootprints::Corners& c, int count, int32_t sourceWidth,
                   int32_t sourceHeight, PolygonDistorterFootprints::Boxes* boxes)
{
    const __m256 zero = _mm256_setzero_ps();
    const __m256 width = _mm256_set1_ps(float(sourceWidth));
    const __m256 height = _mm256_set1_ps(float(sourceHeight));
    const __m256i widthFixed = _mm256_set1_epi32(sourceWidth << 16);
    const __m256i heightFixed = _mm256_set1_epi32(sourceHeight << 16);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        // Kept inside the source, NaN on 0, with the SSE2 path's operand order; the corners one
        // after another, written out so the bounds stay in registers.
        auto kept = [zero](const float* p, __m256 size) {
            const __m256 a = _mm256_loadu_ps(p);
            return _mm256_and_ps(_mm256_cmp_ps(a, zero, _CMP_GE_OS), _mm256_min_ps(size, a));
        };
        __m256 hMin = kept(c.h[0] + i, width);
        __m256 hMax = hMin;
        for (int k = 1; k < 4; ++k) {
            const __m256 h = kept(c.h[k] + i, width);
            hMin = _mm256_min_ps(h, hMin);
            hMax = _mm256_max_ps(h, hMax);
        }
        __m256 vMin = kept(c.v[0] + i, height);
        __m256 vMax = vMin;
        for (int k = 1; k < 4; ++k) {
            const __m256 v = kept(c.v[k] + i, height);
            vMin = _mm256_min_ps(v, vMin);
            vMax = _mm256_max_ps(v, vMax);
        }
        const __m256 dh = _mm256_sub_ps(hMax, hMin);
        const __m256 dv = _mm256_sub_ps(vMax, vMin);
        __m256i hStart = Fixed16(hMin), hSpan = Fixed16(dh);
        __m256i vStart = Fixed16(vMin), vSpan = Fixed16(dv);
        Widen(&hStart, &hSpan, widthFixed);
        Widen(&vStart, &vSpan, heightFixed);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(boxes->hStart + i), hStart);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(boxes->hSpan + i), hSpan);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(boxes->vStart + i), vStart);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(boxes->vSpan + i), vSpan);
        _mm256_storeu_ps(boxes->v + i, vMin);
        _mm256_storeu_ps(boxes->dv + i, dv);
        _mm256_storeu_ps(boxes->h + i, hMin);
        _mm256_storeu_ps(boxes->dh + i, dh);
    }
    return i;
}
