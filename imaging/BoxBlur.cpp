#include "imaging/BoxBlur.h"

#include "imaging/FixedPointLanes.h"
#include "imaging/PixWorld.h"

#include <algorithm>
#include <vector>

namespace {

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

inline void Add(int32_t* s, uint32_t p, int32_t w)
{
    s[0] += w * int32_t(p & 255);
    s[1] += w * int32_t((p >> 8) & 255);
    s[2] += w * int32_t((p >> 16) & 255);
    s[3] += w * int32_t(p >> 24);
}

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
    r = std::min(r, n / 2);
    const int32_t taps = 2 * r + 1;
    const int32_t k = 65536 / taps;
    const int32_t bias = (65536 - k * taps) * 255;
    const int32_t interiorEnd = vertical ? n - r - 1 : n - r;
    int32_t s[4] = {0, 0, 0, 0};
    int32_t count = 0;
    for (int32_t j = 0; j <= std::min(r, n - 1); ++j, ++count)
        Add(s, in[j], 1);
    int32_t i = 0;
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
    if (R < 1) {
        // One pixel: its own average.
        out[0] = in[0];
        return;
    }
    const int32_t total = (2 * R - 1) * 256 + 2 * f;
    const int32_t k = 8388608 / total;
    const int32_t bias = (8388608 - k * total) * 255;
    // Inner sum of the window's full taps and its pixel count, for output i.
    int32_t inner[4] = {0, 0, 0, 0};
    int32_t innerCount = 0;
    for (int32_t j = 0; j <= std::min(R - 1, n - 1); ++j, ++innerCount)
        Add(inner, in[j], 1);
    int32_t i = 0;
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
            const __m128i outer = _mm_add_epi32(PixelLanes(in[i - R]), PixelLanes(in[i + R]));
            // 256 x inner + f x outer; f < 256 keeps the product in 16 bits per lane.
            const __m128i s = _mm_add_epi32(_mm_slli_epi32(sum, 8), _mm_madd_epi16(outer, vf));
            out[i] = ScaleLanesToPixel<23>(s, vk, vbias);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(inner), sum);
    }
    for (; i < n; ++i) {
        slide(i);
        border(i);
    }
}

}  // namespace

void BoxBlurRows(PixWorld* destination, const PixWorld* source, int32_t radius)
{
    if (!Fits(source, destination))
        return;
    for (int32_t y = 0; y < source->Height(); ++y)
        WholeLine({source->RowBase(y), 4}, {destination->RowBase(y), 4}, source->Width(), std::max(radius, 0), false);
}

void BoxBlurRowsWeighted(PixWorld* destination, const PixWorld* source, int32_t R, int32_t f)
{
    if (!Fits(source, destination))
        return;
    for (int32_t y = 0; y < source->Height(); ++y)
        WeightedLine({source->RowBase(y), 4}, {destination->RowBase(y), 4}, source->Width(), std::max(R, 1),
                     std::min(std::max(f, 0), 255));
}

void BoxBlurColumn(const PixWorld* source, PixWorld* destination, int32_t radius, int32_t column)
{
    if (!Fits(source, destination) || column < 0 || column >= source->Width())
        return;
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

namespace {

// The vertical passes over all columns at once, row by row: the same sums as column by column,
// kept per column, so the image is read along its rows.
class ColumnSweep {
public:
    ColumnSweep(const PixWorld* source, PixWorld* destination)
        : mSource(source), mDestination(destination), mWidth(source->Width()), mHeight(source->Height()),
          mSums(size_t(mWidth) * 4, 0)
    {
    }

    void AddRow(std::vector<int32_t>& sums, int32_t y, int32_t sign)
    {
        const uint32_t* row = mSource->PixelRow(y);
        int32_t* s = sums.data();
        for (int32_t x = 0; x < mWidth; ++x, s += 4) {
            __m128i* at = reinterpret_cast<__m128i*>(s);
            const __m128i lanes = PixelLanes(row[x]);
            _mm_storeu_si128(at, sign > 0 ? _mm_add_epi32(_mm_loadu_si128(at), lanes)
                                          : _mm_sub_epi32(_mm_loadu_si128(at), lanes));
        }
    }

    void WriteDivided(int32_t y, const std::vector<int32_t>& sums, int32_t count)
    {
        uint32_t* out = mDestination->PixelRow(y);
        for (int32_t x = 0; x < mWidth; ++x)
            out[x] = Divide(&sums[size_t(x) * 4], count);
    }

    template <int Shift>
    void WriteScaled(int32_t y, const std::vector<int32_t>& sums, int32_t k, int32_t bias)
    {
        uint32_t* out = mDestination->PixelRow(y);
        const __m128i vk = _mm_set1_epi32(k), vbias = _mm_set1_epi32(bias);
        const int32_t* s = sums.data();
        for (int32_t x = 0; x < mWidth; ++x, s += 4)
            out[x] = ScaleLanesToPixel<Shift>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), vk, vbias);
    }

    void Whole(int32_t r)
    {
        const int32_t n = mHeight;
        r = std::min(r, n / 2);
        const int32_t taps = 2 * r + 1;
        const int32_t k = 65536 / taps;
        const int32_t bias = (65536 - k * taps) * 255;
        int32_t count = 0;
        for (int32_t j = 0; j <= std::min(r, n - 1); ++j, ++count)
            AddRow(mSums, j, 1);
        for (int32_t i = 0; i < n; ++i) {
            if (i > 0) {
                if (i + r < n) {
                    AddRow(mSums, i + r, 1);
                    ++count;
                }
                if (i - r - 1 >= 0) {
                    AddRow(mSums, i - r - 1, -1);
                    --count;
                }
            }
            // Row n - r - 1 is a border row of the vertical pass.
            if (i > r && i < n - r - 1)
                WriteScaled<16>(i, mSums, k, bias);
            else
                WriteDivided(i, mSums, count);
        }
    }

    void Weighted(int32_t R, int32_t f)
    {
        const int32_t n = mHeight;
        R = std::min(R, n / 2);
        if (R < 1) {
            std::copy(mSource->PixelRow(0), mSource->PixelRow(0) + mWidth, mDestination->PixelRow(0));
            return;
        }
        const int32_t total = (2 * R - 1) * 256 + 2 * f;
        const int32_t k = 8388608 / total;
        const int32_t bias = (8388608 - k * total) * 255;
        int32_t innerCount = 0;
        for (int32_t j = 0; j <= std::min(R - 1, n - 1); ++j, ++innerCount)
            AddRow(mSums, j, 1);
        std::vector<int32_t> window(size_t(mWidth) * 4);
        const __m128i vf = _mm_set1_epi32(f);
        for (int32_t i = 0; i < n; ++i) {
            if (i > 0) {
                if (i + R - 1 < n) {
                    AddRow(mSums, i + R - 1, 1);
                    ++innerCount;
                }
                if (i - R >= 0) {
                    AddRow(mSums, i - R, -1);
                    --innerCount;
                }
            }
            const uint32_t* above = i - R >= 0 ? mSource->PixelRow(i - R) : nullptr;
            const uint32_t* below = i + R < n ? mSource->PixelRow(i + R) : nullptr;
            const int32_t weight = innerCount * 256 + (above != nullptr ? f : 0) + (below != nullptr ? f : 0);
            for (int32_t x = 0; x < mWidth; ++x) {
                __m128i outer = _mm_setzero_si128();
                if (above != nullptr)
                    outer = PixelLanes(above[x]);
                if (below != nullptr)
                    outer = _mm_add_epi32(outer, PixelLanes(below[x]));
                const __m128i inner = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&mSums[size_t(x) * 4]));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(&window[size_t(x) * 4]),
                                 _mm_add_epi32(_mm_slli_epi32(inner, 8), _mm_madd_epi16(outer, vf)));
            }
            if (i > R && i < n - R)
                WriteScaled<23>(i, window, k, bias);
            else
                WriteDivided(i, window, weight);
        }
    }

private:
    const PixWorld* mSource;
    PixWorld* mDestination;
    int32_t mWidth;
    int32_t mHeight;
    std::vector<int32_t> mSums;
};

}  // namespace

void BoxBlurColumns(const PixWorld* source, PixWorld* destination, int32_t radius)
{
    if (!Fits(source, destination) || source->Height() <= 0)
        return;
    ColumnSweep(source, destination).Whole(std::max(radius, 0));
}

void BoxBlurColumnsWeighted(const PixWorld* source, PixWorld* destination, int32_t R, int32_t f)
{
    if (!Fits(source, destination) || source->Height() <= 0)
        return;
    ColumnSweep(source, destination).Weighted(std::max(R, 1), std::min(std::max(f, 0), 255));
}
