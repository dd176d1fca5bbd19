#include "imaging/FilterMatteEdge.h"
#include "imaging/JobBatch.h"
#include "imaging/KeptPixels.h"
#include "imaging/PixWorld.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

// Where a line's alphas are not 0: first and last index, first > last when all are.
struct Occupied {
    int64_t first;
    int64_t last;
};

// Whether a window of alphas all 0 comes out 0: the rounding bias alone rounds down to 0 except
// for very wide windows.
bool EmptyWindowIsZero(int64_t r)
{
    const uint64_t e = uint64_t(2 * r + 1);
    return ((255 * (65536 - (65536 / e) * e)) >> 16) == 0;
}

bool EmptyWindowIsZeroFractional(int64_t n, int64_t a)
{
    const uint64_t W = uint64_t(256 * (2 * n - 1) + 2 * a);
    const uint64_t full = uint64_t(1) << 23;
    return ((255 * (full - std::min(full, (full / W) * W))) >> 23) == 0;
}

// The filter's radii split into whole pixels and a 1/256 remainder, per direction.
struct Kernel {
    int32_t rH, aH, rV, aV;
    bool emptyStaysEmpty;  // an empty column window comes out 0
};

// One line's kernel constants: the reciprocal and bias of a full window, and which positions have
// one. Whole radius (a = 0): window r either side, reciprocal shift 16. Fractional: n = r + 1, taps
// at distance n weigh a, shift 23.
struct LineKernel {
    int64_t r, n, a;
    uint32_t q, bias;
    int shift;
    int64_t interiorFirst, interiorLast;
};

LineKernel MakeLineKernel(int32_t radius, int32_t fraction, int64_t length, bool column)
{
    LineKernel k;
    k.a = fraction;
    if (fraction == 0) {
        k.r = std::max<int32_t>(radius, 0);
        k.n = k.r;
        const uint64_t e = uint64_t(2 * k.r + 1);
        k.q = uint32_t(65536 / e);
        k.bias = uint32_t(255 * (65536 - uint64_t(k.q) * e));
        k.shift = 16;
        k.interiorFirst = k.r + 1;
        // Along columns the last full window is divided exactly too.
        k.interiorLast = column ? length - k.r - 2 : length - k.r - 1;
    } else {
        k.n = std::max<int32_t>(radius + 1, 1);
        k.r = k.n - 1;
        const uint64_t W = uint64_t(256 * (2 * k.n - 1) + 2 * k.a);
        const uint64_t full = uint64_t(1) << 23;
        k.q = uint32_t(full / W);
        k.bias = uint32_t(255 * (full - std::min(full, uint64_t(k.q) * W)));
        k.shift = 23;
        k.interiorFirst = k.n + 1;
        k.interiorLast = length - k.n - 1;
    }
    return k;
}

// A full window's value from its window sum (whole) or 256 x sum plus the weighted far taps
// (fractional): below 2^32 for every line that has a full window, and the result at most 255.
inline uint32_t InteriorValue(const LineKernel& k, uint32_t sum)
{
    return uint32_t((uint64_t(sum) * k.q + k.bias) >> k.shift);
}

// Position i of a line of `length` alphas, as the exact division at the ends works it out over
// the part of the window inside the line: `sum` the alphas of that part, `at` reads the far taps.
template <class At>
uint32_t EndValue(const LineKernel& k, int64_t i, int64_t length, uint64_t sum, At at)
{
    const int64_t lo = std::max<int64_t>(0, i - k.r);
    const int64_t hi = std::min<int64_t>(length - 1, i + k.r);
    uint64_t weight = uint64_t(hi - lo + 1);
    if (k.a != 0) {
        sum *= 256;
        weight *= 256;
        if (i - k.n >= 0) {
            sum += uint64_t(k.a) * at(i - k.n);
            weight += uint64_t(k.a);
        }
        if (i + k.n <= length - 1) {
            sum += uint64_t(k.a) * at(i + k.n);
            weight += uint64_t(k.a);
        }
    }
    return uint32_t(std::min<uint64_t>(255, sum / weight));
}

inline __m128i AlphaLanes(const uint32_t* p)
{
    return _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 24);
}

// 256 x the window sums plus a x the far taps' sum: a below 256 and the taps below 512, so the
// product takes the high half of the 16-bit multiply too.
inline __m128i WithFarTaps(__m128i sum, __m128i a, __m128i taps)
{
    const __m128i product = _mm_or_si128(_mm_mullo_epi16(a, taps), _mm_slli_epi32(_mm_mulhi_epu16(a, taps), 16));
    return _mm_add_epi32(_mm_slli_epi32(sum, 8), product);
}

// Four full windows' values from their sums, each lane as InteriorValue works it out.
inline __m128i InteriorLanes(__m128i sum, __m128i q, __m128i bias, __m128i shift)
{
    const __m128i even = _mm_srl_epi64(_mm_add_epi64(_mm_mul_epu32(sum, q), bias), shift);
    const __m128i odd = _mm_srl_epi64(_mm_add_epi64(_mm_mul_epu32(_mm_srli_epi64(sum, 32), q), bias), shift);
    return _mm_or_si128(_mm_and_si128(even, _mm_set_epi32(0, -1, 0, -1)), _mm_slli_epi64(odd, 32));
}

// Four pixels with their alpha replaced by the lanes' values (each at most 255).
inline void PutAlphaLanes(uint32_t* p, __m128i values)
{
    __m128i* at = reinterpret_cast<__m128i*>(p);
    _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(at), _mm_set1_epi32(0x00FFFFFF)),
                                      _mm_slli_epi32(values, 24)));
}

inline void PutAlpha(uint32_t* p, uint32_t value)
{
    *p = (*p & 0x00FFFFFFu) | (value << 24);
}

// The row pass's stores into the scratch, whose colour nothing reads: the alpha alone, with no
// read of what the pixel held.
inline void StoreAlphaLanes(uint32_t* p, __m128i values)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_slli_epi32(values, 24));
}

inline void StoreAlpha(uint32_t* p, uint32_t value)
{
    *p = value << 24;
}

// The part [*begin, *end) of a row that windows reaching `reach` whole pixels either way carry
// alpha into from its set alphas [firstSet, lastSet] (none set: an empty part); the rest of the
// row is stored 0.
void ClearBeyondReach(uint32_t* out, ptrdiff_t length, ptrdiff_t firstSet, ptrdiff_t lastSet, ptrdiff_t reach,
                      ptrdiff_t* begin, ptrdiff_t* end)
{
    if (firstSet > lastSet) {
        *begin = 0;
        *end = 0;
    } else {
        *begin = std::max<ptrdiff_t>(0, firstSet - reach);
        *end = std::min<ptrdiff_t>(length, lastSet + reach + 1);
    }
    for (ptrdiff_t i = 0; i < *begin; ++i)
        StoreAlpha(out + i, 0);
    for (ptrdiff_t i = *end; i < length; ++i)
        StoreAlpha(out + i, 0);
}

// The row pass for a radius under one pixel (whole part 0, a fraction a): a window is the alpha
// itself, 256 times, and its two neighbours a times, so it is read straight from the row with no
// running sums. The same values and the same answer as FilterRowFast.
Occupied FilterRowNarrow(const uint32_t* in, uint32_t* out, int64_t length, const LineKernel& k, bool zeroStaysZero)
{
    const ptrdiff_t count = ptrdiff_t(length);
    ptrdiff_t begin = 0, end = count;
    if (zeroStaysZero) {
        ptrdiff_t firstSet = count, lastSet = -1;
        ptrdiff_t j = 0;
        for (; j + 4 <= count; j += 4) {
            const __m128i clear = _mm_cmpeq_epi32(AlphaLanes(in + j), _mm_setzero_si128());
            const int set = ~_mm_movemask_ps(_mm_castsi128_ps(clear)) & 15;
            if (set != 0) {
                firstSet = std::min(firstSet, j + __builtin_ctz(unsigned(set)));
                lastSet = j + 31 - __builtin_clz(unsigned(set));
            }
        }
        for (; j < count; ++j) {
            if ((in[j] >> 24) != 0) {
                firstSet = std::min(firstSet, j);
                lastSet = j;
            }
        }
        ClearBeyondReach(out, count, firstSet, lastSet, 1, &begin, &end);
    }
    auto at = [in](int64_t j) { return uint64_t(in[j] >> 24); };
    const ptrdiff_t first = std::max<ptrdiff_t>(begin, ptrdiff_t(k.interiorFirst));
    const ptrdiff_t last = std::min<ptrdiff_t>(end - 1, ptrdiff_t(k.interiorLast));
    ptrdiff_t i = begin;
    for (; i < std::min(first, end); ++i)
        StoreAlpha(out + i, EndValue(k, i, length, at(i), at));
    if (first <= last) {
        const __m128i q = _mm_set1_epi32(int32_t(k.q));
        const __m128i bias = _mm_set1_epi64x(int64_t(k.bias));
        const __m128i shift = _mm_cvtsi32_si128(k.shift);
        const __m128i a = _mm_set1_epi32(int32_t(k.a));
        for (; i + 3 <= last; i += 4) {
            const __m128i taps = _mm_add_epi32(AlphaLanes(in + i - 1), AlphaLanes(in + i + 1));
            const __m128i sum = WithFarTaps(AlphaLanes(in + i), a, taps);
            StoreAlphaLanes(out + i, InteriorLanes(sum, q, bias, shift));
        }
        for (; i <= last; ++i) {
            const uint32_t taps = (in[i - 1] >> 24) + (in[i + 1] >> 24);
            StoreAlpha(out + i, InteriorValue(k, 256 * (in[i] >> 24) + uint32_t(k.a) * taps));
        }
    }
    for (; i < end; ++i)
        StoreAlpha(out + i, EndValue(k, i, length, at(i), at));
    return Occupied{begin, end - 1};
}

// One row of the row pass: running sums in 32 bits, full windows four at a time; the ends divide
// exactly over the part of the window inside the row. Answers the positions that may have come out other than 0.
Occupied FilterRowFast(const uint32_t* in, uint32_t* out, int64_t length, const LineKernel& k, bool zeroStaysZero,
                       std::vector<uint32_t>& prefix)
{
    prefix.resize(size_t(length) + 1);
    uint32_t* P = prefix.data();
    P[0] = 0;
    // A row's indices fit the address space: the 32-bit build keeps them in single registers.
    const ptrdiff_t count = ptrdiff_t(length);
    ptrdiff_t firstSet = count, lastSet = -1;
    // Four alphas a step: their running sums in the lanes, and which of them are set.
    ptrdiff_t j = 0;
    if (count >= 4) {
        __m128i carry = _mm_setzero_si128();
        for (; j + 4 <= count; j += 4) {
            const __m128i alpha = AlphaLanes(in + j);
            __m128i sums = _mm_add_epi32(alpha, _mm_slli_si128(alpha, 4));
            sums = _mm_add_epi32(_mm_add_epi32(sums, _mm_slli_si128(sums, 8)), carry);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(P + j + 1), sums);
            carry = _mm_shuffle_epi32(sums, 0xFF);
            const int set = ~_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(alpha, _mm_setzero_si128()))) & 15;
            if (set != 0) {
                firstSet = std::min(firstSet, j + __builtin_ctz(unsigned(set)));
                lastSet = j + 31 - __builtin_clz(unsigned(set));
            }
        }
    }
    for (; j < count; ++j) {
        const uint32_t alpha = in[j] >> 24;
        P[j + 1] = P[j] + alpha;
        if (alpha != 0) {
            firstSet = std::min(firstSet, j);
            lastSet = j;
        }
    }
    int64_t begin = 0, end = length;
    if (zeroStaysZero) {
        ptrdiff_t b, e;
        ClearBeyondReach(out, count, firstSet, lastSet, ptrdiff_t(k.a == 0 ? k.r : k.n), &b, &e);
        begin = b;
        end = e;
    }
    auto at = [in](int64_t j) { return uint64_t(in[j] >> 24); };
    const int64_t first = std::max(begin, k.interiorFirst);
    const int64_t last = std::min(end - 1, k.interiorLast);
    int64_t i = begin;
    auto endValue = [&](int64_t i) {
        const uint64_t sum = P[std::min<int64_t>(length - 1, i + k.r) + 1] - P[std::max<int64_t>(0, i - k.r)];
        StoreAlpha(out + i, EndValue(k, i, length, sum, at));
    };
    for (; i < std::min(first, end); ++i)
        endValue(i);
    if (first <= last) {
        const __m128i q = _mm_set1_epi32(int32_t(k.q));
        const __m128i bias = _mm_set1_epi64x(int64_t(k.bias));
        const __m128i shift = _mm_cvtsi32_si128(k.shift);
        const __m128i a = _mm_set1_epi32(int32_t(k.a));
        // Full windows lie inside the row, so their indices fit as the row's do.
        const ptrdiff_t r = ptrdiff_t(k.r), farTap = ptrdiff_t(k.n), lastFull = ptrdiff_t(last);
        ptrdiff_t j = ptrdiff_t(i);
        for (; j + 3 <= lastFull; j += 4) {
            __m128i sum = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + j + r + 1)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + j - r)));
            if (k.a != 0) {
                sum = WithFarTaps(sum, a, _mm_add_epi32(AlphaLanes(in + j - farTap), AlphaLanes(in + j + farTap)));
            }
            StoreAlphaLanes(out + j, InteriorLanes(sum, q, bias, shift));
        }
        for (; j <= lastFull; ++j) {
            uint32_t sum = P[j + r + 1] - P[j - r];
            if (k.a != 0)
                sum = 256 * sum + uint32_t(k.a) * ((in[j - farTap] >> 24) + (in[j + farTap] >> 24));
            StoreAlpha(out + j, InteriorValue(k, sum));
        }
        i = j;
    }
    for (; i < end; ++i)
        endValue(i);
    return Occupied{begin, end - 1};
}

// The row pass over rows [first, last): the world's alpha into the scratch's. Answers the columns
// of the scratch that may hold alpha.
Occupied FilterRows(PixWorld& world, PixWorld& scratch, const Kernel& k, int first, int last,
                    std::vector<uint32_t>& prefix)
{
    const int width = world.Width();
    const LineKernel line = MakeLineKernel(k.rH, k.aH, width, false);
    const bool zeroStaysZero = k.aH == 0 ? EmptyWindowIsZero(line.r) : EmptyWindowIsZeroFractional(line.n, line.a);
    Occupied columns = {width, -1};
    const bool narrow = line.a != 0 && line.n == 1;
    for (int y = first; y < last; ++y) {
        const uint32_t* in = world.PixelRow(y);
        uint32_t* out = scratch.PixelRow(y);
        const Occupied o = narrow ? FilterRowNarrow(in, out, width, line, zeroStaysZero)
                                  : FilterRowFast(in, out, width, line, zeroStaysZero, prefix);
        if (o.first <= o.last) {
            columns.first = std::min(columns.first, o.first);
            columns.last = std::max(columns.last, o.last);
        }
    }
    return columns;
}

// Columns [first, last) of the column pass over rows [top, bottom), each column worked out as a
// row is: a running window sum per column, kept while the rows are walked top to bottom, so that
// every row is read along its length. The sums are exact, so a band that starts its own from the
// window of its first row gives the bytes the whole column's walk gives.
void FilterColumnRange(PixWorld& world, const PixWorld& scratch, const LineKernel& k, int first, int last, int top,
                       int bottom)
{
    const int64_t height = world.Height();
    const int kChunk = 256;
    alignas(16) uint32_t sums[kChunk];
    const __m128i q = _mm_set1_epi32(int32_t(k.q));
    const __m128i bias = _mm_set1_epi64x(int64_t(k.bias));
    const __m128i shift = _mm_cvtsi32_si128(k.shift);
    const __m128i a = _mm_set1_epi32(int32_t(k.a));
    for (int from = first; from < last; from += kChunk) {
        const int count = std::min(kChunk, last - from);
        const int groups = count / 4;
        // The window of the band's first row: rows top - r to top + r inside the column.
        std::fill(sums, sums + count, 0u);
        for (int64_t y = std::max<int64_t>(0, top - k.r); y <= std::min(height - 1, top + k.r); ++y) {
            const uint32_t* s = scratch.PixelRow(int(y)) + from;
            for (int x = 0; x < count; ++x)
                sums[x] += s[x] >> 24;
        }
        for (int64_t i = top; i < bottom; ++i) {
            uint32_t* out = world.PixelRow(int(i)) + from;
            if (i >= k.interiorFirst && i <= k.interiorLast) {
                const uint32_t* above = k.a != 0 ? scratch.PixelRow(int(i - k.n)) + from : nullptr;
                const uint32_t* below = k.a != 0 ? scratch.PixelRow(int(i + k.n)) + from : nullptr;
                int x = 0;
                for (int g = 0; g < groups; ++g, x += 4) {
                    __m128i sum = _mm_load_si128(reinterpret_cast<const __m128i*>(sums + x));
                    if (k.a != 0) {
                        sum = WithFarTaps(sum, a, _mm_add_epi32(AlphaLanes(above + x), AlphaLanes(below + x)));
                    }
                    PutAlphaLanes(out + x, InteriorLanes(sum, q, bias, shift));
                }
                for (; x < count; ++x) {
                    uint32_t sum = sums[x];
                    if (k.a != 0)
                        sum = 256 * sum + uint32_t(k.a) * ((above[x] >> 24) + (below[x] >> 24));
                    PutAlpha(out + x, InteriorValue(k, sum));
                }
            } else {
                // The running sums hold the part of each window inside the column.
                for (int x = 0; x < count; ++x) {
                    auto at = [&](int64_t j) { return uint64_t(scratch.PixelRow(int(j))[from + x] >> 24); };
                    PutAlpha(out + x, EndValue(k, i, height, sums[x], at));
                }
            }
            // The window moves down a row: row i + r + 1 comes in, row i - r goes out.
            const int64_t in = i + k.r + 1;
            const int64_t gone = i - k.r;
            const uint32_t* add = in < height ? scratch.PixelRow(int(in)) + from : nullptr;
            const uint32_t* sub = gone >= 0 ? scratch.PixelRow(int(gone)) + from : nullptr;
            if (add == nullptr && sub == nullptr)
                continue;
            int x = 0;
            for (int g = 0; g < groups; ++g, x += 4) {
                __m128i* at = reinterpret_cast<__m128i*>(sums + x);
                __m128i sum = _mm_load_si128(at);
                if (add != nullptr)
                    sum = _mm_add_epi32(sum, AlphaLanes(add + x));
                if (sub != nullptr)
                    sum = _mm_sub_epi32(sum, AlphaLanes(sub + x));
                _mm_store_si128(at, sum);
            }
            for (; x < count; ++x)
                sums[x] += (add != nullptr ? add[x] >> 24 : 0u) - (sub != nullptr ? sub[x] >> 24 : 0u);
        }
    }
}

// FilterColumnRange for a radius under one pixel: each row's window is the row itself and the
// rows either side, read straight from the scratch with no running sums.
void FilterColumnRangeNarrow(PixWorld& world, const PixWorld& scratch, const LineKernel& k, int first, int last,
                             int top, int bottom)
{
    const int64_t height = world.Height();
    const __m128i q = _mm_set1_epi32(int32_t(k.q));
    const __m128i bias = _mm_set1_epi64x(int64_t(k.bias));
    const __m128i shift = _mm_cvtsi32_si128(k.shift);
    const __m128i a = _mm_set1_epi32(int32_t(k.a));
    for (int64_t i = top; i < bottom; ++i) {
        uint32_t* out = world.PixelRow(int(i));
        const uint32_t* centre = scratch.PixelRow(int(i));
        if (i >= k.interiorFirst && i <= k.interiorLast) {
            const uint32_t* above = scratch.PixelRow(int(i - 1));
            const uint32_t* below = scratch.PixelRow(int(i + 1));
            int x = first;
            for (; x + 4 <= last; x += 4) {
                const __m128i taps = _mm_add_epi32(AlphaLanes(above + x), AlphaLanes(below + x));
                PutAlphaLanes(out + x, InteriorLanes(WithFarTaps(AlphaLanes(centre + x), a, taps), q, bias, shift));
            }
            for (; x < last; ++x) {
                const uint32_t taps = (above[x] >> 24) + (below[x] >> 24);
                PutAlpha(out + x, InteriorValue(k, 256 * (centre[x] >> 24) + uint32_t(k.a) * taps));
            }
        } else {
            for (int x = first; x < last; ++x) {
                auto at = [&](int64_t j) { return uint64_t(scratch.PixelRow(int(j))[x] >> 24); };
                PutAlpha(out + x, EndValue(k, i, height, centre[x] >> 24, at));
            }
        }
    }
}

// The column pass over rows [top, bottom) of every column: the scratch's alpha back into the
// world's.
void FilterColumns(PixWorld& world, PixWorld& scratch, const Kernel& k, const Occupied& columns, int top, int bottom)
{
    const int height = world.Height();
    const int first = 0, last = world.Width();
    const LineKernel line = MakeLineKernel(k.rV, k.aV, height, true);
    int from = first, to = last;
    // Columns of the scratch that hold no alpha come out 0 whole, when an empty window does.
    if (k.emptyStaysEmpty) {
        from = int(std::max<int64_t>(first, columns.first));
        to = int(std::min<int64_t>(last, columns.last + 1));
        if (from >= to)
            from = to = last;
        for (int y = top; y < bottom; ++y) {
            uint32_t* out = world.PixelRow(y);
            for (int x = first; x < from; ++x)
                PutAlpha(out + x, 0);
            for (int x = to; x < last; ++x)
                PutAlpha(out + x, 0);
        }
    }
    if (from < to && line.a != 0 && line.n == 1)
        FilterColumnRangeNarrow(world, scratch, line, from, to, top, bottom);
    else if (from < to)
        FilterColumnRange(world, scratch, line, from, to, top, bottom);
}

// A share of one pass on the pool: rows [first, last) of the row pass, or of every column in the
// column pass. A row share's running sums are sized before the batch runs, so that the share
// allocates nothing on the pool's thread.
struct PassShare {
    PixWorld* world = nullptr;
    PixWorld* scratch = nullptr;
    const Kernel* kernel = nullptr;
    bool rows = true;
    int first = 0;
    int last = 0;
    Occupied columns = {0, -1};  // the row pass's answer; the column pass's input
    std::vector<uint32_t> prefix;
    const std::function<void(int, int)>* rowsDone = nullptr;  // the column pass's rows, once final

    void Run()
    {
        if (rows) {
            columns = FilterRows(*world, *scratch, *kernel, first, last, prefix);
            return;
        }
        FilterColumns(*world, *scratch, *kernel, columns, first, last);
        if (rowsDone != nullptr)
            (*rowsDone)(first, last);
    }
};

// Lines [0, lines) of one pass cut into pieces like `pass`, four a share, taken by the batch's
// pool and this thread as they come, row shares with running sums for rows of `length`; answers
// them when all are done.
std::vector<PassShare> RunShares(JobBatch& batch, int shares, int lines, int length, const PassShare& pass)
{
    const int threads = shares;
    shares = std::min(4 * shares, lines);
    std::vector<PassShare> jobs(static_cast<size_t>(shares), pass);
    for (int s = 0; s < shares; ++s) {
        PassShare& j = jobs[size_t(s)];
        j.first = int(int64_t(lines) * s / shares);
        j.last = int(int64_t(lines) * (s + 1) / shares);
        if (j.rows)
            j.prefix.reserve(size_t(length) + 1);
    }
    batch.RunChunks(threads, shares, [&jobs](int32_t, int32_t s) { jobs[size_t(s)].Run(); });
    return jobs;
}

WorkCost gRowPassCost;
WorkCost gColumnPassCost;
WorkCost gColumnPassAndRowsDoneCost;  // the column pass with its caller's work on each run of rows

// Both passes, with a scratch of the world's size; on the pool when it pays, with the same bytes:
// each row and each column is worked out alone, whichever thread does it.
void FilterWith(PixWorld& world, PixWorld& scratch, int32_t radiusH, int32_t radiusV, WorkerPool* pool,
                const std::function<void(int, int)>* rowsDone = nullptr)
{
    // Radii are never negative; a negative one would make an empty window.
    radiusH = std::max<int32_t>(radiusH, 0);
    radiusV = std::max<int32_t>(radiusV, 0);
    const int width = world.Width();
    const int height = world.Height();
    Kernel k;
    k.rH = radiusH >> 8;
    k.aH = radiusH - 256 * k.rH;
    k.rV = radiusV >> 8;
    k.aV = radiusV - 256 * k.rV;
    k.emptyStaysEmpty = k.aV == 0 ? EmptyWindowIsZero(k.rV) : EmptyWindowIsZeroFractional(k.rV + 1, k.aV);
    const int64_t pixels = int64_t(width) * height;

    std::vector<uint32_t> prefix;
    Occupied columns = {width, -1};
    {
        JobBatch batch(pool, gRowPassCost, pixels);
        const int shares = std::min(batch.Shares(), height);
        if (shares <= 1) {
            batch.DoHere([&] { columns = FilterRows(world, scratch, k, 0, height, prefix); });
        } else {
            PassShare rows;
            rows.world = &world;
            rows.scratch = &scratch;
            rows.kernel = &k;
            for (const PassShare& j : RunShares(batch, shares, height, width, rows))
                if (j.columns.first <= j.columns.last) {
                    columns.first = std::min(columns.first, j.columns.first);
                    columns.last = std::max(columns.last, j.columns.last);
                }
        }
    }

    // The column pass is cut into bands of rows, each walking its rows along their length: pieces
    // of columns each walked every row across the lines of the others, and gained nothing shared.
    JobBatch batch(pool, rowsDone != nullptr ? gColumnPassAndRowsDoneCost : gColumnPassCost, pixels);
    const int shares = std::min(batch.Shares(), height);
    if (shares <= 1) {
        batch.DoHere([&] {
            FilterColumns(world, scratch, k, columns, 0, height);
            if (rowsDone != nullptr)
                (*rowsDone)(0, height);
        });
        return;
    }
    PassShare cols;
    cols.world = &world;
    cols.scratch = &scratch;
    cols.kernel = &k;
    cols.rows = false;
    cols.columns = columns;
    cols.rowsDone = rowsDone;
    RunShares(batch, shares, height, width, cols);
}

}  // namespace

void FilterMatteEdge(PixWorld& world, int32_t radiusH, int32_t radiusV, bool fieldRendering)
{
    if (!world.HasPixels() || world.Width() <= 0 || world.Height() <= 0)
        return;
    // Every scratch alpha is written by the row pass before the column pass reads it, so a kept
    // block's old contents do not matter.
    KeptPixWorld scratch;
    if (!TakeKeptPixels(scratch, world.bounds))
        scratch.AllocatePixels(&world.bounds);
    if (scratch.HasPixels())
        FilterWith(world, scratch, radiusH, radiusV, nullptr);
}

bool FilterMatteEdgePart(PixWorld& world, const Rect& part, int32_t radiusH, int32_t radiusV, WorkerPool* pool,
                         const std::function<void(int, int)>* rowsDone)
{
    if (!world.HasPixels() || part.top < 0 || part.left < 0 || part.bottom > world.Height() ||
        part.right > world.Width() || part.top >= part.bottom || part.left >= part.right)
        return false;
    // The scratch is the whole world's size, so that the same kept block serves every part.
    KeptPixWorld scratch;
    if (!TakeKeptPixels(scratch, world.bounds))
        scratch.AllocatePixels(&world.bounds);
    if (!scratch.HasPixels())
        return false;
    PixWorld worldPart, scratchPart;
    worldPart.ViewPartOf(world, part);
    scratchPart.ViewPartOf(scratch, part);
    FilterWith(worldPart, scratchPart, radiusH, radiusV, pool, rowsDone);
    return true;
}

int32_t MatteEdgeReach(int32_t radius)
{
    radius = std::max<int32_t>(radius, 0);
    const int32_t r = radius >> 8;
    const int32_t a = radius - 256 * r;
    if (a == 0)
        return EmptyWindowIsZero(r) ? r : -1;
    return EmptyWindowIsZeroFractional(r + 1, a) ? r + 1 : -1;
}

void FilterMatteEdgeOf(PixWorld* matte, int radiusH, int radiusV, bool fieldRendering)
{
    if (matte != nullptr)
        FilterMatteEdge(*matte, radiusH, radiusV, fieldRendering);
}
