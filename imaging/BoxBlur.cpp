/*
 * Blurs images line by line with running sums, so the work per pixel does not grow with the
 * radius. The whole-image entry points check sizes, clamp the parameters, build a BoxPlan and hand
 * it to the box-sum passes. If the plan's table cannot be allocated or a pass returns false, they
 * run WholeLine or WeightedLine over the lines instead. Both routes use the same radius cut,
 * reciprocals and interior bounds, so these have to change together. The single-column calls go
 * straight to the line functions.
 */
#include "imaging/BoxBlur.h"

#include "imaging/BoxSumPass.h"
#include "imaging/FixedPointLanes.h"
#include "imaging/PixWorld.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

// The step is in bytes, so one type walks a row (step 4) as well as a column (step of one row).
struct Line {
    const uint8_t* first;
    ptrdiff_t step;
    uint32_t operator[](int32_t i) const { return *reinterpret_cast<const uint32_t*>(first + i * step); }
};

struct OutLine {
    uint8_t* first;
    ptrdiff_t step;
    uint32_t& operator[](int32_t i) const { return *reinterpret_cast<uint32_t*>(first + i * step); }
};

// A weight of -1 takes a pixel out of the sum again.
inline void Add(int32_t* s, uint32_t p, int32_t w)
{
    s[0] += w * int32_t(p & 255);
    s[1] += w * int32_t((p >> 8) & 255);
    s[2] += w * int32_t((p >> 16) & 255);
    s[3] += w * int32_t(p >> 24);
}

// Needs d above zero and equal to the total weight in s. Each sum is then at most 255 * d, so each
// quotient fits its byte without a mask.
inline uint32_t Divide(const int32_t* s, int32_t d)
{
    return uint32_t(s[0] / d) | uint32_t(s[1] / d) << 8 | uint32_t(s[2] / d) << 16 | uint32_t(s[3] / d) << 24;
}

inline bool Fits(const PixWorld* source, const PixWorld* destination)
{
    return source != nullptr && destination != nullptr && source->HasPixels() && destination->HasPixels() &&
           destination->Width() >= source->Width() && destination->Height() >= source->Height();
}

// Whole-pixel pass over one line of n pixels; the interior ends at interiorEnd (exclusive).
void WholeLine(Line in, OutLine out, int32_t n, int32_t r, bool vertical)
{
    if (n <= 0)
        return;
    // Cuts the radius so that the first window stays inside the line: n = 5 with r = 9 gives 2,
    // and n = 1 gives 0.
    r = std::min(r, n / 2);
    const int32_t taps = 2 * r + 1;
    const int32_t k = 65536 / taps;
    // Makes up for the truncated reciprocal. For r = 2, k is 13107 and bias 255; five taps of 255
    // sum to 1275, and 1275 * 13107 + 255 is exactly 255 * 65536.
    const int32_t bias = (65536 - k * taps) * 255;
    // The vertical pass leaves output n - r - 1 to the exact division although its window is
    // complete. BoxPlan uses the same bound.
    const int32_t interiorEnd = vertical ? n - r - 1 : n - r;
    int32_t s[4] = {0, 0, 0, 0};
    int32_t count = 0;
    // Gathers the window of output 0, which is pixels 0 to r.
    for (int32_t j = 0; j <= std::min(r, n - 1); ++j, ++count)
        Add(s, in[j], 1);
    int32_t i = 0;
    // Moves the window from output at - 1 to at, so it has to run once per output, in order. The
    // pixel that leaves is read after the output at its index was written, so the input and output
    // lines must not overlap.
    auto slide = [&](int32_t at) {
        if (at + r < n) {
            Add(s, in[at + r], 1);
            ++count;
        }
        if (at - r - 1 >= 0) {
            Add(s, in[at - r - 1], -1);
            --count;
        }
    };
    // Output r belongs here too, because the interior loop subtracts in[i - r - 1], which exists
    // only from r + 1 on.
    for (; i < n && i <= r; ++i) {
        if (i > 0)
            slide(i);
        out[i] = Divide(s, count);
    }
    if (i < interiorEnd) {
        __m128i sum = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i vk = _mm_set1_epi32(k), vbias = _mm_set1_epi32(bias);
        for (; i < interiorEnd; ++i) {
            sum = _mm_sub_epi32(_mm_add_epi32(sum, PixelLanes(in[i + r])), PixelLanes(in[i - r - 1]));
            out[i] = ScaleLanesToPixel<16>(sum, vk, vbias);
        }
        // The closing loop goes on sliding from this sum. The count needs no update, since each
        // interior step adds one pixel and drops one.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(s), sum);
    }
    for (; i < n; ++i) {
        slide(i);
        out[i] = Divide(s, count);
    }
}

// Fractional pass over one line: taps within R - 1 weigh 256, the two at distance R weigh f.
void WeightedLine(Line in, OutLine out, int32_t n, int32_t R, int32_t f)
{
    if (n <= 0)
        return;
    R = std::min(R, n / 2);
    // As callers pass R of at least 1, only a line of one pixel gets here.
    if (R < 1) {
        // One pixel: its own average.
        out[0] = in[0];
        return;
    }
    const int32_t total = (2 * R - 1) * 256 + 2 * f;
    const int32_t k = 8388608 / total;
    // Same correction as in WholeLine, on 23 bits. R = 2 and f = 64 give total 896, k 9362 and
    // bias 65280, so a window of 255s reaches exactly 255 * 8388608, which still fits a signed
    // 32-bit lane.
    const int32_t bias = (8388608 - k * total) * 255;
    // Inner sum of the window's full taps and its pixel count, for output i.
    int32_t inner[4] = {0, 0, 0, 0};
    int32_t innerCount = 0;
    for (int32_t j = 0; j <= std::min(R - 1, n - 1); ++j, ++innerCount)
        Add(inner, in[j], 1);
    int32_t i = 0;
    // Adds the outer taps that lie inside the line to the inner sum and divides by the weight
    // actually gathered. The inner box holds at least the pixel itself, so the weight is never
    // zero.
    auto border = [&](int32_t at) {
        int32_t s[4] = {inner[0] * 256, inner[1] * 256, inner[2] * 256, inner[3] * 256};
        int32_t weight = innerCount * 256;
        if (at - R >= 0) {
            Add(s, in[at - R], f);
            weight += f;
        }
        if (at + R < n) {
            Add(s, in[at + R], f);
            weight += f;
        }
        out[at] = Divide(s, weight);
    };
    // Keeps the inner box at distances up to R - 1; the pixel at distance R behind the output
    // leaves it and becomes an outer tap.
    auto slide = [&](int32_t at) {
        if (at + R - 1 < n) {
            Add(inner, in[at + R - 1], 1);
            ++innerCount;
        }
        if (at - R >= 0) {
            Add(inner, in[at - R], -1);
            --innerCount;
        }
    };
    for (; i < n && i <= R; ++i) {
        if (i > 0)
            slide(i);
        border(i);
    }
    if (i < n - R) {
        __m128i sum = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inner));
        const __m128i vk = _mm_set1_epi32(k), vbias = _mm_set1_epi32(bias), vf = _mm_set1_epi32(f);
        for (; i < n - R; ++i) {
            sum = _mm_sub_epi32(_mm_add_epi32(sum, PixelLanes(in[i + R - 1])), PixelLanes(in[i - R]));
            // in[i - R] was just taken out of the inner sum and counts here with weight f instead.
            const __m128i outer = _mm_add_epi32(PixelLanes(in[i - R]), PixelLanes(in[i + R]));
            // 256 x inner + f x outer; f < 256 keeps the product in 16 bits per lane.
            const __m128i s = _mm_add_epi32(_mm_slli_epi32(sum, 8), _mm_madd_epi16(outer, vf));
            out[i] = ScaleLanesToPixel<23>(s, vk, vbias);
        }
        // The closing loop needs the inner sum back in memory for slide and border; innerCount is
        // still right, as the interior keeps the box full.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(inner), sum);
    }
    for (; i < n; ++i) {
        slide(i);
        border(i);
    }
}

// A pass's boxes and the normalisation of every output position, for the box-sum passes: the
// interior divides by multiplying with the reciprocal, every border output exactly by the weight
// of its window inside the line.
class BoxPlan {
public:
    // Whole pixels: one box of weight 1. The vertical pass counts output n - r - 1 as a border.
    BoxPlan(int32_t n, int32_t r, bool vertical) : mScales(new (std::nothrow) OutputScale[size_t(std::max(n, 1))])
    {
        r = std::min(r, n / 2);
        // The offsets are those of the pixels that slide in WholeLine adds and removes.
        mSteps[0] = BoxStep{1, r, -r - 1};
        mCount = 1;
        // Without the table Ready() is false and the caller falls back to the line functions.
        if (mScales == nullptr)
            return;
        const int32_t taps = 2 * r + 1;
        const int32_t k = 65536 / taps;
        const int32_t bias = (65536 - k * taps) * 255;
        const int32_t interiorEnd = vertical ? n - r - 1 : n - r;
        for (int32_t i = 0; i < n; ++i) {
            // Pixels of the window inside the line: for n = 10 and r = 2, output 0 has 3 and
            // output 5 has 5.
            const int32_t count = std::min(n - 1, i + r) - std::max(0, i - r) + 1;
            mScales[size_t(i)] = i > r && i < interiorEnd ? NarrowScale(uint32_t(k), uint32_t(bias), 16)
                                                           : DivisionScale(uint32_t(count));
        }
    }

    // Fractional: the taps within R - 1 weigh 256 and the two at distance R weigh f, as a box of
    // weight f over distance R and one of 256 - f over distance R - 1. R is cut to n / 2 >= 1.
    BoxPlan(int32_t n, int32_t R, int32_t f) : mScales(new (std::nothrow) OutputScale[size_t(std::max(n, 1))])
    {
        R = std::min(R, n / 2);
        mSteps[0] = BoxStep{f, R, -R - 1};
        // The boxes overlap on the inner taps, where f and 256 - f add up to 256; the two
        // outermost taps get f alone.
        mSteps[1] = BoxStep{256 - f, R - 1, -R};
        mCount = 2;
        if (mScales == nullptr)
            return;
        const int32_t total = (2 * R - 1) * 256 + 2 * f;
        const int32_t k = 8388608 / total;
        const int32_t bias = (8388608 - k * total) * 255;
        for (int32_t i = 0; i < n; ++i) {
            if (i > R && i < n - R) {
                mScales[size_t(i)] = NarrowScale(uint32_t(k), uint32_t(bias), 23);
                continue;
            }
            const int32_t inner = std::min(n - 1, i + R - 1) - std::max(0, i - R + 1) + 1;
            const int32_t outer = (i - R >= 0 ? 1 : 0) + (i + R < n ? 1 : 0);
            // For n = 10, R = 2 and f = 64, output 0 has two inner taps and one outer, so it
            // divides by 576.
            mScales[size_t(i)] = DivisionScale(uint32_t(inner * 256 + outer * f));
        }
    }

    bool Ready() const { return mScales != nullptr; }

    // False means the caller must produce the whole result itself.
    bool Rows(const PixWorld* source, PixWorld* destination, int32_t n) const
    {
        return Ready() && BoxSumsAlongRows(Lines(*source), Lines(*destination), n, 0, source->Height(), mSteps,
                                           mCount, mScales.get(), 0, n);
    }

    bool Columns(const PixWorld* source, PixWorld* destination, int32_t n) const
    {
        return Ready() && BoxSumsAlongColumns(Lines(*source), Lines(*destination), n, 0, source->Width(), mSteps,
                                              mCount, mScales.get(), 0, n);
    }

private:
    static BoxSumImage Lines(const PixWorld& world) { return BoxSumImage{world.RowBase(0), world.RowStep()}; }

    // Only the first mCount entries are set; a whole-pixel plan leaves the second one unfilled.
    BoxStep mSteps[2];
    int32_t mCount = 0;
    std::unique_ptr<OutputScale[]> mScales;
};

}  // namespace

void BoxBlurRows(PixWorld* destination, const PixWorld* source, int32_t radius)
{
    if (!Fits(source, destination))
        return;
    const int32_t n = source->Width();
    radius = std::max(radius, 0);
    if (n > 0 && BoxPlan(n, radius, false).Rows(source, destination, n))
        return;
    for (int32_t y = 0; y < source->Height(); ++y)
        WholeLine({source->RowBase(y), 4}, {destination->RowBase(y), 4}, n, radius, false);
}

void BoxBlurRowsWeighted(PixWorld* destination, const PixWorld* source, int32_t R, int32_t f)
{
    if (!Fits(source, destination))
        return;
    const int32_t n = source->Width();
    R = std::max(R, 1);
    f = std::min(std::max(f, 0), 255);
    // A line of one pixel would cut R to 0 and give the second box a negative radius, so it goes
    // to WeightedLine, which copies the pixel.
    if (n >= 2 && BoxPlan(n, R, f).Rows(source, destination, n))
        return;
    for (int32_t y = 0; y < source->Height(); ++y)
        WeightedLine({source->RowBase(y), 4}, {destination->RowBase(y), 4}, n, R, f);
}

void BoxBlurColumn(const PixWorld* source, PixWorld* destination, int32_t radius, int32_t column)
{
    if (!Fits(source, destination) || column < 0 || column >= source->Width())
        return;
    // The column starts 4 * column bytes into row 0, and each image brings its own row step.
    WholeLine({source->RowBase(0) + 4 * column, source->RowStep()},
              {destination->RowBase(0) + 4 * column, destination->RowStep()}, source->Height(), std::max(radius, 0),
              true);
}

void BoxBlurColumnWeighted(const PixWorld* source, PixWorld* destination, int32_t R, int32_t f, int32_t column)
{
    if (!Fits(source, destination) || column < 0 || column >= source->Width())
        return;
    WeightedLine({source->RowBase(0) + 4 * column, source->RowStep()},
                 {destination->RowBase(0) + 4 * column, destination->RowStep()}, source->Height(), std::max(R, 1),
                 std::min(std::max(f, 0), 255));
}

void BoxBlurColumns(const PixWorld* source, PixWorld* destination, int32_t radius)
{
    if (!Fits(source, destination) || source->Height() <= 0)
        return;
    const int32_t n = source->Height();
    radius = std::max(radius, 0);
    // The vertical flag must match the one BoxBlurColumn passes to WholeLine, or the fallback
    // would treat output n - radius - 1 differently.
    if (BoxPlan(n, radius, true).Columns(source, destination, n))
        return;
    for (int32_t x = 0; x < source->Width(); ++x)
        BoxBlurColumn(source, destination, radius, x);
}

void BoxBlurColumnsWeighted(const PixWorld* source, PixWorld* destination, int32_t R, int32_t f)
{
    if (!Fits(source, destination) || source->Height() <= 0)
        return;
    const int32_t n = source->Height();
    R = std::max(R, 1);
    f = std::min(std::max(f, 0), 255);
    if (n >= 2 && BoxPlan(n, R, f).Columns(source, destination, n))
        return;
    for (int32_t x = 0; x < source->Width(); ++x)
        BoxBlurColumnWeighted(source, destination, R, f, x);
}
