// The angled kernel's pass as it was first written: a row of accumulators per destination row, the
// taps added one source row at a time and each pixel normalised on its own.
#include "filters/convolution/TwoDConvolution.h"
#include "tests/filters/ReferenceBlurs.h"

#include <algorithm>
#include <vector>

namespace reference {

namespace {

void AddRow(const TwoDConvolution& c, std::vector<ChannelSums>& sums, const uint32_t* sourceRow, int32_t weight,
            int32_t shift)
{
    const int32_t first = std::max<int32_t>(c.region.left, -shift);
    const int32_t end = std::min<int32_t>(c.region.right, c.imageWidth - shift);
    for (int32_t x = first; x < end; ++x) {
        const uint32_t p = sourceRow[x + shift];
        const int32_t a = int32_t(p >> 24);
        ChannelSums& s = sums[size_t(x)];
        // Wrapping 32-bit totals, as the lanes keep them.
        auto add = [](int32_t& total, int64_t term) { total = int32_t(uint32_t(total) + uint32_t(term)); };
        add(s.alpha, int64_t(weight) * a);
        const int64_t e = !c.alphaWeighted ? weight : a == 255 ? weight : int64_t(weight) * a / 255;
        if (c.alphaWeighted && a == 0)
            continue;
        add(s.blue, e * int32_t(p & 255));
        add(s.green, e * int32_t((p >> 8) & 255));
        add(s.red, e * int32_t((p >> 16) & 255));
    }
}

uint32_t Normalised(const TwoDConvolution& c, const ChannelSums& s, int32_t scale, int32_t remainder)
{
    if (!c.allNonNegative) {
        auto n = [&](int32_t v) {
            const int64_t r = (int64_t(v) * scale + remainder) >> 16;
            return uint32_t(r < 0 ? 0 : (r > 255 ? 255 : r));
        };
        return n(s.blue) | n(s.green) << 8 | n(s.red) << 16 | 0xFF000000u;
    }
    auto n = [&](int32_t v) { return uint32_t((int64_t(v) * scale + remainder) >> 23) & 255u; };
    if (!c.alphaWeighted)
        return n(s.blue) | n(s.green) << 8 | n(s.red) << 16 | n(s.alpha) << 24;
    if (s.alpha == 0)
        return 0;
    const double reciprocal = 255.0 / double(s.alpha);
    auto mean = [&](int32_t v) { return uint32_t(int32_t(double(v) * reciprocal + 9.094947017729282e-13)) & 255u; };
    return mean(s.blue) | mean(s.green) << 8 | mean(s.red) << 16 | n(s.alpha) << 24;
}

// The weights of the grid's cells whose source pixels lie inside the image.
int32_t InsideSum(const TwoDConvolution& c, int32_t x, int32_t y)
{
    int64_t sum = 0;
    for (int32_t r = 0; r < c.kernelHeight; ++r)
        for (int32_t col = 0; col < c.kernelWidth; ++col) {
            const int32_t sy = y + r + c.rowOffset, sx = x + col + c.columnOffset;
            if (sy >= 0 && sy < c.imageHeight && sx >= 0 && sx < c.imageWidth)
                sum += c.weightRows[r][col];
        }
    return int32_t(sum);
}

}  // namespace

void TwoDConvolve(const TwoDConvolution& c, const PixWorld& source, PixWorld& destination)
{
    std::vector<ChannelSums> sums(size_t(c.imageWidth));
    for (int32_t y = c.region.top; y < c.region.bottom; ++y) {
        std::fill(sums.begin(), sums.end(), ChannelSums());
        for (int32_t t = 0; t < c.tapListLength; ++t) {
            const int32_t sr = y + c.tapRows[t] + c.rowOffset;
            if (sr >= 0 && sr < c.imageHeight)
                AddRow(c, sums, source.PixelRow(sr), c.tapWeights[t], c.tapColumns[t] + c.columnOffset);
        }
        uint32_t* out = destination.PixelRow(y);
        const uint32_t* in = source.PixelRow(y);
        for (int32_t x = 0; x < c.imageWidth; ++x) {
            if (x < c.region.left || x >= c.region.right) {
                out[x] = in[x];
                continue;
            }
            // Normalised by the weights of the part of the grid inside the image.
            const EdgeNormalisation n = NormalisationFor(InsideSum(c, x, y), c.shift);
            out[x] = Normalised(c, sums[size_t(x)], n.scale, n.remainder);
        }
    }
}

}  // namespace reference
