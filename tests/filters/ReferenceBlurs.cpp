// Copied from the first passes, with their vector stretches written out as the per-pixel code they
// stood for, and moved into namespace reference.
#include "tests/filters/ReferenceBlurs.h"

#include "filters/RotateResample.h"
#include "filters/convolution/ConvolutionKernel.h"
#include "filters/convolution/SteppedConvolution.h"
#include "imaging/SampledPixWorld.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace reference {

namespace {

// A row or column as a strided line of pixels, so SteppedLine serves both directions. The step is
// in bytes, because a column advances by the image's RowStep.
struct Line {
    uint8_t* first;
    ptrdiff_t step;
    uint32_t& operator[](int32_t i) const { return *reinterpret_cast<uint32_t*>(first + i * step); }
};

Line LineOfRow(const PixWorld& w, int32_t row)
{
    return {w.RowBase(row), 4};
}

Line LineOfColumn(const PixWorld& w, int32_t column)
{
    return {w.RowBase(0) + 4 * ptrdiff_t(column), w.RowStep()};
}

// Totals run blue, green, red, alpha. A negative w takes back a pixel added earlier with the same
// weight.
inline void AddPixel(int32_t* t, uint32_t p, int32_t w)
{
    t[0] += w * int32_t(p & 255);
    t[1] += w * int32_t((p >> 8) & 255);
    t[2] += w * int32_t((p >> 16) & 255);
    t[3] += w * int32_t(p >> 24);
}

inline uint32_t Normalise(const int32_t* t, int32_t scale, int32_t remainder)
{
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c)
        out |= ((uint32_t(t[c]) * uint32_t(scale) + uint32_t(remainder)) >> 23 & 255u) << (8 * c);
    return out;
}

// Gives colour x alpha / 255 rounded down without dividing: 200 at alpha 128 is 25600 x 32897 >>
// 23 = 100. The largest product still fits 32 bits.
inline uint32_t AlphaWeightedColour(uint32_t colour, uint32_t alpha)
{
    return (colour * (alpha * 32897u)) >> 23;
}

inline void AddWeightedPixel(int32_t* t, uint32_t p, int32_t w)
{
    const uint32_t a = p >> 24;
    t[3] += w * int32_t(a);
    if (a == 0)
        return;
    if (a == 255) {
        t[0] += w * int32_t(p & 255);
        t[1] += w * int32_t((p >> 8) & 255);
        t[2] += w * int32_t((p >> 16) & 255);
        return;
    }
    t[0] += w * int32_t(AlphaWeightedColour(p & 255, a));
    t[1] += w * int32_t(AlphaWeightedColour((p >> 8) & 255, a));
    t[2] += w * int32_t(AlphaWeightedColour((p >> 16) & 255, a));
}

// Dividing by the alpha total undoes the alpha weighting and cancels the kernel's weight sum, so
// scale and remainder apply to alpha alone. One pixel of colour 200 and alpha 128 adds 100 at
// weight 1 and comes back as 100 x 255 / 128 = 199.
uint32_t StoreAlphaWeighted(const int32_t* t, int32_t scale, int32_t remainder)
{
    if (t[3] == 0)
        return 0;
    auto mean = [&](int32_t c) { return uint32_t(int64_t(c) * 255 / t[3]) & 255u; };
    const uint32_t a = uint32_t((int64_t(t[3]) * scale + remainder) >> 23) & 255u;
    return mean(t[0]) | mean(t[1]) << 8 | mean(t[2]) << 16 | a << 24;
}

// Treats the kernel as a sum of flat steps, each a sliding window with its own weight. With
// halfCount 3, a step from 1 to 3 has enter = 1 and leave = -2, so at x it covers x - 1 to x + 1.
void SteppedLine(const SteppedConvolution& p, Line in, Line out, int32_t n, int32_t a0, int32_t a1)
{
    if (a0 >= a1)
        return;
    const int32_t c = p.kernel->halfCount - 1;
    int32_t enter[SteppedConvolution::kMaxSteps], leave[SteppedConvolution::kMaxSteps];
    int32_t t[4] = {0, 0, 0, 0};
    auto add = [&](uint32_t pixel, int32_t w) {
        if (p.alphaWeighted)
            AddWeightedPixel(t, pixel, w);
        else
            AddPixel(t, pixel, w);
    };
    // Loads the windows as they stand at a0 - 1, so the main loop can slide them from its first
    // turn. The ranges are clipped to the line to match the loop's end tests; otherwise it would
    // subtract pixels never added, or never drop some that were.
    for (int32_t i = 0; i < p.stepCount; ++i) {
        enter[i] = p.stepEnds[i] - c;
        leave[i] = p.stepStarts[i] - c - 1;
        const int32_t from = std::max<int32_t>(a0 + leave[i], 0);
        const int32_t to = std::min<int32_t>(a0 + enter[i] - 1, n - 1);
        for (int32_t k = from; k <= to; ++k)
            add(in[k], p.stepWeights[i]);
    }
    for (int32_t x = a0; x < a1; ++x) {
        for (int32_t i = 0; i < p.stepCount; ++i) {
            const int32_t e = x + enter[i], l = x + leave[i];
            if (e < n)
                add(in[e], p.stepWeights[i]);
            if (l >= 0)
                add(in[l], -p.stepWeights[i]);
        }
        // Near the ends part of the kernel hangs outside and adds nothing, so these pixels have
        // their own scales. The right end reads the table mirrored: with n = 100 and leadCount 3,
        // x = 97 takes entry 2 and x = 99 entry 0.
        int32_t sc = p.scale, rem = p.remainder;
        if (x < p.leadCount) {
            sc = p.leadScales[x];
            rem = p.leadRemainders[x];
        } else if (x >= n - p.leadCount) {
            sc = p.leadScales[n - 1 - x];
            rem = p.leadRemainders[n - 1 - x];
        }
        out[x] = p.alphaWeighted ? StoreAlphaWeighted(t, sc, rem) : Normalise(t, sc, rem);
    }
}

// A pass cannot run in place: the totals subtract pixels the window has left, which would already
// hold output.
bool Runs(const SteppedConvolution& p, const PixWorld& source, const PixWorld& destination, bool columns)
{
    if (!p.ready || p.kernel == nullptr || p.kernel->count <= 0 || p.stepCount <= 0 ||
        p.stepCount > SteppedConvolution::kMaxSteps)
        return false;
    if (!source.HasPixels() || !destination.HasPixels() || source.pixels == destination.pixels)
        return false;
    if (destination.Width() != source.Width() || destination.Height() != source.Height())
        return false;
    return 2 * p.kernel->halfCount <= (columns ? source.Height() : source.Width());
}

}  // namespace

void SteppedRows(const SteppedConvolution& pass, const PixWorld& source, PixWorld& destination)
{
    if (!Runs(pass, source, destination, false))
        return;
    const int32_t n = source.Width();
    const int32_t a0 = std::max<int32_t>(0, pass.area.left), a1 = std::min<int32_t>(n, pass.area.right);
    const int32_t end = std::min<int32_t>(source.Height(), pass.area.bottom);
    for (int32_t y = std::max<int32_t>(0, pass.area.top); y < end; ++y)
        SteppedLine(pass, LineOfRow(source, y), LineOfRow(destination, y), n, a0, a1);
}

void SteppedColumns(const SteppedConvolution& pass, const PixWorld& source, PixWorld& destination)
{
    if (!Runs(pass, source, destination, true))
        return;
    const int32_t n = source.Height();
    const int32_t a0 = std::max<int32_t>(0, pass.area.top), a1 = std::min<int32_t>(n, pass.area.bottom);
    const int32_t end = std::min<int32_t>(source.Width(), pass.area.right);
    for (int32_t x = std::max<int32_t>(0, pass.area.left); x < end; ++x)
        SteppedLine(pass, LineOfColumn(source, x), LineOfColumn(destination, x), n, a0, a1);
}

void SeparableBlur(const PixWorld& source, PixWorld& destination, const ConvolutionKernel& horizontal,
                   const ConvolutionKernel& vertical, const SteppedConvolution* rowPass,
                   const SteppedConvolution* columnPass)
{
    // Checks less than Runs does. If SteppedRows then declines, the work image still holds the
    // source copied into it beforehand.
    auto canRun = [](const SteppedConvolution* p) {
        return p != nullptr && p->stepCount > 0 && p->stepCount <= SteppedConvolution::kMaxSteps;
    };
    Rect bounds;
    source.GetBounds(&bounds);
    PixWorld temporary(&bounds);
    if (horizontal.halfCount == 0 || !canRun(rowPass)) {
        if (vertical.halfCount == 0 || !canRun(columnPass)) {
            source.CopyInto(destination);
            return;
        }
        source.CopyInto(temporary);
    } else {
        // Rows outside the row pass's area are read by the column pass: they keep the source.
        source.CopyInto(temporary);
        SteppedRows(*rowPass, source, temporary);
    }
    if (vertical.halfCount == 0 || !canRun(columnPass))
        temporary.CopyInto(destination);
    else
        SteppedColumns(*columnPass, temporary, destination);
}

namespace {

// Converting NaN or a value beyond int32_t is undefined, so NaN becomes 0 and the rest is held to
// plus or minus 2^29.
int32_t Trunc(double v)
{
    const double limit = 536870912.0;
    if (v != v)
        return 0;
    if (v <= -limit)
        return -int32_t(limit);
    if (v >= limit)
        return int32_t(limit);
    return int32_t(v);
}

// frexp returns a fraction from 0.5 up to 1, exactly 0.5 for positive powers of two; zero and
// negative values answer false.
bool IsPowerOfTwo(float v)
{
    int exponent = 0;
    return std::frexp(v, &exponent) == 0.5f;
}

// Positions carry 8 fraction bits. The other weights are derived from w11 so that all four sum to
// exactly 256: fx = 128, fy = 64 gives w11 = 32, w10 = 96, w01 = 32, w00 = 96. Index -1 is let
// through because its right or lower neighbour may lie inside; neighbours outside count as 0, so
// the image's edges blend into transparency.
uint32_t SampleBilinear(const RotateResample& r, int32_t x, int32_t y)
{
    const int32_t i = x >> 8, j = y >> 8;
    const uint32_t fx = uint32_t(x) & 255u, fy = uint32_t(y) & 255u;
    const uint32_t w11 = (fx * fy) >> 8;
    const uint32_t w10 = fx - w11, w01 = fy - w11, w00 = 256u - fx - fy + w11;
    if (i < -1 || i >= r.sourceWidth || j < -1 || j >= r.sourceHeight)
        return 0;
    auto at = [&](int32_t c, int32_t row) {
        return c >= 0 && c < r.sourceWidth && row >= 0 && row < r.sourceHeight ? r.sampler->rowTable[row][c] : 0u;
    };
    const uint32_t p00 = at(i, j), p10 = at(i + 1, j), p01 = at(i, j + 1), p11 = at(i + 1, j + 1);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = ((p00 >> shift) & 255u) * w00 + ((p10 >> shift) & 255u) * w10 +
                             ((p01 >> shift) & 255u) * w01 + ((p11 >> shift) & 255u) * w11;
        out |= (sum >> 8) << shift;
    }
    return out;
}

}  // namespace

void Resample(const RotateResample& r, PixWorld& destination)
{
    if (r.reserved || r.columnCos == nullptr || r.sampler == nullptr)
        return;
    for (int32_t y = 0; y < r.destinationHeight; ++y) {
        uint32_t* target = destination.PixelRow(y);
        const int32_t a = r.rowOrigin + r.rowCos[y];
        const int32_t b = r.columnOrigin + r.rowSin[y];
        const bool whole = r.rowScale == 1.0f;
        const bool exact = IsPowerOfTwo(r.rowScale);
        const double inverse = 1.0 / double(r.rowScale);
        for (int32_t x = 0; x < r.destinationWidth; ++x) {
            const int32_t sx = b + r.columnCos[x];
            const int32_t d = a - r.columnSin[x];
            // The reciprocal of a power of two is exact, so multiplying equals dividing; for other
            // scales a rounded reciprocal could tip the truncated result by one. A rowScale of 0
            // yields infinity or NaN, which Trunc absorbs.
            const int32_t sy = whole ? d : Trunc(exact ? double(d) * inverse : double(d) / double(r.rowScale));
            if (r.bilinear) {
                target[x] = SampleBilinear(r, sx, sy);
                continue;
            }
            // Division truncates towards zero where the shift in SampleBilinear rounds down, so
            // positions -255 to -1 also read pixel 0.
            const int32_t i = sx / 256, j = sy / 256;
            target[x] =
                i >= 0 && i < r.sourceWidth && j >= 0 && j < r.sourceHeight ? r.sampler->rowTable[j][i] : 0u;
        }
    }
}

}  // namespace reference
