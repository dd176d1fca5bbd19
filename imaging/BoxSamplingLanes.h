// The four-lane (SSE2) forms of the box sampling steps: the sums of a small box four channels at
// a time, their division by the exact quotient, and the steps that take four quads of a row at
// once (corner loads and tests, bounding boxes, widening, the slots a usual box reads and their
// weights, and the factors of the divisions). Each sampler keeps its own row loop and lane widths.
// For files built for SSE2 only: a file built for AVX2 must not include this header, or the
// linker may keep its copies of these functions for every caller.
#pragma once
#include "imaging/BoxSampling.h"
#include "imaging/ExactQuotient.h"
#include "imaging/PixWorld.h"
#include "imaging/SamplerScratch.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

// ---- the sums of one box, four channels at a time

// (sum x w) >> 8 for sums below 2^23 and weights (double words) up to 256: (sum >> 8) w +
// ((sum & 255) w >> 8) in 16-bit multiplies.
inline __m128i WeighRowLanes(__m128i sum, __m128i w)
{
    const __m128i high = _mm_madd_epi16(_mm_srli_epi32(sum, 8), w);
    const __m128i low = _mm_srli_epi32(_mm_madd_epi16(_mm_and_si128(sum, _mm_set1_epi32(255)), w), 8);
    return _mm_add_epi32(high, low);
}

inline __m128i WeighRow(__m128i sum, int32_t weight)
{
    return WeighRowLanes(sum, _mm_set1_epi32(weight));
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

// Two neighbouring pixels' channels under the weights (w0, w1, ...), one multiply-add per channel.
inline __m128i SumPixelPair(__m128i pair, __m128i weights)
{
    const __m128i interleaved = _mm_unpacklo_epi8(pair, _mm_srli_si128(pair, 4));
    return _mm_madd_epi16(_mm_unpacklo_epi8(interleaved, _mm_setzero_si128()), weights);
}

// One source row's pixels k0 .. k1 under their column weights, four channels at a time.
inline __m128i SumCoveredRow(const uint32_t* row, const SpanCoverage& cw, __m128i wFirst, __m128i wLast)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i first = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(row[cw.k0])), zero);
    __m128i sum = _mm_unpacklo_epi16(_mm_mullo_epi16(first, wFirst), zero);
    if (cw.k1 == cw.k0)
        return sum;
    // Whole columns four and then two at a time, each weighing 256: the sums are whole numbers, so
    // the order they are added in does not matter. Four columns add as words, two pixels' channels
    // a lane pair; under 128 columns a word stays below 2^15.
    int32_t c = cw.k0 + 1;
    if (c + 3 < cw.k1) {
        __m128i words = zero;
        for (; c + 3 < cw.k1; c += 4) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c));
            words = _mm_add_epi16(words, _mm_add_epi16(_mm_unpacklo_epi8(four, zero), _mm_unpackhi_epi8(four, zero)));
        }
        const __m128i wide = _mm_add_epi32(_mm_unpacklo_epi16(words, zero), _mm_unpackhi_epi16(words, zero));
        sum = _mm_add_epi32(sum, _mm_slli_epi32(wide, 8));
    }
    for (; c + 1 < cw.k1; c += 2)
        sum = _mm_add_epi32(sum, SumPixelPair(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + c)),
                                              _mm_set1_epi32(256 | 256 << 16)));
    if (c < cw.k1) {
        const __m128i pixel = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(row[c])), zero);
        sum = _mm_add_epi32(sum, _mm_slli_epi32(_mm_unpacklo_epi16(pixel, zero), 8));
    }
    const __m128i last = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(row[cw.k1])), zero);
    return _mm_add_epi32(sum, _mm_unpacklo_epi16(_mm_mullo_epi16(last, wLast), zero));
}

// The average of a box [x, x + w) x [y, y + h) on the source under 128 source pixels each way: a
// row's sum stays below 2^23 and the total below 2^30.
inline uint32_t AverageSmallBox(const PixWorld* source, int32_t x, int32_t w, int32_t y, int32_t h)
{
    const SpanCoverage cw = CoverageOf(x, w);
    const SpanCoverage rw = CoverageOf(y, h);
    const ptrdiff_t step = source->RowStep();
    const uint8_t* rowBase = source->RowBase(rw.k0);
    const __m128i wFirst = _mm_set1_epi16(short(cw.first));
    const __m128i wLast = _mm_set1_epi16(short(cw.last));
    __m128i total = WeighRow(SumCoveredRow(reinterpret_cast<const uint32_t*>(rowBase), cw, wFirst, wLast), rw.first);
    if (rw.k1 != rw.k0) {
        for (int32_t r = rw.k0 + 1; r < rw.k1; ++r) {
            rowBase += step;
            total = _mm_add_epi32(total, SumCoveredRow(reinterpret_cast<const uint32_t*>(rowBase), cw, wFirst, wLast));
        }
        rowBase += step;
        const __m128i last = SumCoveredRow(reinterpret_cast<const uint32_t*>(rowBase), cw, wFirst, wLast);
        total = _mm_add_epi32(total, WeighRow(last, rw.last));
    }
    return NormalizeSums(total, NormalizingFactor(uint32_t(w) * uint32_t(h)));
}

// ---- four quads of a row at a time, a lane each

inline __m128i SelectLanes(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// v and h of four consecutive points, a lane each.
inline void LoadPointLanes(const MappedPoint* p, __m128i* v, __m128i* h)
{
    const __m128 lo = _mm_loadu_ps(reinterpret_cast<const float*>(p));
    const __m128 hi = _mm_loadu_ps(reinterpret_cast<const float*>(p + 2));
    *v = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
    *h = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
}

// The lesser and the greater of a and b, lane by lane, from one comparison: the lanes where a is
// greater trade places.
inline void OrderLanes(__m128i a, __m128i b, __m128i* lesser, __m128i* greater)
{
    const __m128i trade = _mm_and_si128(_mm_xor_si128(a, b), _mm_cmpgt_epi32(a, b));
    *lesser = _mm_xor_si128(a, trade);
    *greater = _mm_xor_si128(b, trade);
}

inline __m128i MinLanes(__m128i a, __m128i b)
{
    return _mm_xor_si128(a, _mm_and_si128(_mm_xor_si128(a, b), _mm_cmpgt_epi32(a, b)));
}

inline __m128i MaxLanes(__m128i a, __m128i b)
{
    return _mm_xor_si128(b, _mm_and_si128(_mm_xor_si128(a, b), _mm_cmpgt_epi32(a, b)));
}

// BalanceSpan, lane by lane (extents not negative, lo + ext + pad not passing 2^31).
inline void BalanceLanes(__m128i* lo, __m128i* ext, __m128i limit)
{
    const __m128i lo0 = *lo, ext0 = *ext;
    __m128i pad = _mm_sub_epi32(_mm_set1_epi32(256), ext0);
    pad = _mm_srai_epi32(_mm_and_si128(pad, _mm_cmpgt_epi32(pad, _mm_setzero_si128())), 1);
    const __m128i back = _mm_andnot_si128(_mm_cmplt_epi32(lo0, pad), pad);
    const __m128i forward = _mm_and_si128(_mm_cmplt_epi32(_mm_add_epi32(_mm_add_epi32(lo0, ext0), pad), limit), pad);
    *lo = _mm_sub_epi32(lo0, back);
    *ext = _mm_add_epi32(ext0, _mm_add_epi32(back, forward));
}

// top <= v < bottom and left <= h < right of four points: each one comparison of the distance
// from top (left) against the height (width), unsigned, both moved by 2^31 as SSE2 compares
// signed.
struct InsideLanes {
    InsideLanes(int32_t top, int32_t bottom, int32_t left, int32_t right)
        : rowShift(_mm_set1_epi32(int32_t(0x80000000u - uint32_t(top)))),
          rowLimit(_mm_set1_epi32(int32_t((uint32_t(bottom) - uint32_t(top)) ^ 0x80000000u))),
          columnShift(_mm_set1_epi32(int32_t(0x80000000u - uint32_t(left)))),
          columnLimit(_mm_set1_epi32(int32_t((uint32_t(right) - uint32_t(left)) ^ 0x80000000u)))
    {
    }

    __m128i Rows(__m128i v) const { return _mm_cmplt_epi32(_mm_add_epi32(v, rowShift), rowLimit); }
    __m128i Both(__m128i v, __m128i h) const
    {
        return _mm_and_si128(Rows(v), _mm_cmplt_epi32(_mm_add_epi32(h, columnShift), columnLimit));
    }

    __m128i rowShift, rowLimit, columnShift, columnLimit;
};

// The four tests as bytes 0 or 1 at `at`.
inline void StoreInsideFlags(uint8_t* at, __m128i inside)
{
    const __m128i words = _mm_packs_epi32(inside, inside);
    const int32_t bytes = _mm_cvtsi128_si32(_mm_and_si128(_mm_packs_epi16(words, words), _mm_set1_epi8(1)));
    std::memcpy(at, &bytes, 4);
}

// The corners of four quads, a lane each: upper left a, upper right b, lower left c, lower right d.
struct QuadCornerLanes {
    __m128i av, ah, bv, bh, cv, ch, dv, dh;
};

// The quads k .. k + 3 of two point rows (k counted from both pointers).
inline QuadCornerLanes LoadQuadCorners(const MappedPoint* upper, const MappedPoint* lower)
{
    QuadCornerLanes q;
    LoadPointLanes(upper, &q.av, &q.ah);
    LoadPointLanes(upper + 1, &q.bv, &q.bh);
    LoadPointLanes(lower, &q.cv, &q.ch);
    LoadPointLanes(lower + 1, &q.dv, &q.dh);
    return q;
}

// The bounding boxes of four quads, and the horizontal range of their lower edges. The extents
// wrap where corners lie more than 2^31 apart.
struct BoxLanes {
    __m128i left, width, top, height;
    __m128i lowerLeft, lowerRight;
};

inline BoxLanes BoundingLanes(const QuadCornerLanes& q)
{
    __m128i upperLeft, upperRight, topUpper, bottomUpper, topLower, bottomLower;
    BoxLanes box;
    OrderLanes(q.ah, q.bh, &upperLeft, &upperRight);
    OrderLanes(q.ch, q.dh, &box.lowerLeft, &box.lowerRight);
    OrderLanes(q.av, q.bv, &topUpper, &bottomUpper);
    OrderLanes(q.cv, q.dv, &topLower, &bottomLower);
    box.left = MinLanes(upperLeft, box.lowerLeft);
    box.top = MinLanes(topUpper, topLower);
    box.width = _mm_sub_epi32(MaxLanes(upperRight, box.lowerRight), box.left);
    box.height = _mm_sub_epi32(MaxLanes(bottomUpper, bottomLower), box.top);
    return box;
}

// The pixels four boxes [start, start + extent) read along one axis, `count` slots: the box's
// first pixel, then each slot one further while the box reaches past the slot before (a true
// comparison is -1), held at the box's last pixel after it. Slot j's four lanes into slots[j].
template <int count>
inline void StoreSlotIndices(__m128i start, __m128i extent, int32_t (*slots)[4])
{
    const __m128i last = _mm_srai_epi32(_mm_add_epi32(start, extent), 8);
    __m128i index = _mm_srai_epi32(start, 8);
    for (int j = 0; j < count; ++j) {
        _mm_store_si128(reinterpret_cast<__m128i*>(slots[j]), index);
        index = _mm_sub_epi32(index, _mm_cmpgt_epi32(last, index));
    }
}

// The cover of a box's first four pixels each way, from the first pixel's start: slot j weighs
// the part of [lo, hi) in [256 j, 256 j + 256). Columns in words 0..3 of w[j], rows in words
// 4..7; the boxes end below 1024 past their first pixel's start each way.
inline void SlotWeights(__m128i left, __m128i width, __m128i top, __m128i height, __m128i w[4])
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_set1_epi32(255);
    const __m128i loC = _mm_and_si128(left, low);
    const __m128i loR = _mm_and_si128(top, low);
    const __m128i lo = _mm_packs_epi32(loC, loR);
    const __m128i hi = _mm_packs_epi32(_mm_add_epi32(loC, width), _mm_add_epi32(loR, height));
    w[0] = _mm_sub_epi16(_mm_min_epi16(hi, _mm_set1_epi16(256)), lo);
    w[1] = _mm_max_epi16(_mm_sub_epi16(_mm_min_epi16(hi, _mm_set1_epi16(512)), _mm_set1_epi16(256)), zero);
    w[2] = _mm_max_epi16(_mm_sub_epi16(_mm_min_epi16(hi, _mm_set1_epi16(768)), _mm_set1_epi16(512)), zero);
    w[3] = _mm_max_epi16(_mm_sub_epi16(hi, _mm_set1_epi16(768)), zero);
}

// NormalizingFactor's divisors of four boxes' areas below 2^24 (the small form).
inline __m128i AreaDivisorLanes(__m128i width, __m128i height)
{
    const __m128i area = _mm_madd_epi16(width, height);
    const __m128i two = _mm_set1_epi32(2);
    const __m128i t = SelectLanes(_mm_cmplt_epi32(area, two), two, area);
    return _mm_srli_epi32(_mm_sub_epi32(_mm_slli_epi32(t, 8), t), 8);
}

// QuotientFactor(divisor, 256) lane by lane: lanes 0, 1 into factors[0], 2, 3 into factors[1].
inline void QuotientFactorLanes(__m128i divisor, __m128d factors[2])
{
    const __m128d scale = _mm_set1_pd(256.0);
    const __m128i up = _mm_set_epi32(0, 1, 0, 1);
    const __m128d f01 = _mm_div_pd(scale, _mm_cvtepi32_pd(divisor));
    const __m128d f23 = _mm_div_pd(scale, _mm_cvtepi32_pd(_mm_shuffle_epi32(divisor, 0xEE)));
    factors[0] = _mm_castsi128_pd(_mm_add_epi64(_mm_castpd_si128(f01), up));
    factors[1] = _mm_castsi128_pd(_mm_add_epi64(_mm_castpd_si128(f23), up));
}

// Two pixels of a row, bytes interleaved.
inline __m128i PixelPair(const uint32_t* row, int32_t c0, int32_t c1)
{
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(row[c0])), _mm_cvtsi32_si128(int(row[c1])));
}

// The four channel quotients of box k's sums by its factor from QuotientFactorLanes.
template <int k>
inline __m128i LaneQuotients(__m128i total, const __m128d factors[2])
{
    const __m128d pair = factors[k >> 1];
    const __m128d factor = (k & 1) ? _mm_unpackhi_pd(pair, pair) : _mm_unpacklo_pd(pair, pair);
    return _mm_unpacklo_epi64(FloorQuotients(total, factor), FloorQuotients(_mm_shuffle_epi32(total, 0xEE), factor));
}

// Four boxes' quotients as pixels, stored at once. The quotients are 0..256 or so: the saturating
// packs limit them to a byte.
inline void StoreFourPixels(uint32_t* out, __m128i q0, __m128i q1, __m128i q2, __m128i q3)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q3)));
}
