/*
 * Applies a symmetric one-dimensional kernel with running totals instead of visiting its taps for
 * each pixel. The constructor turns each change of weight on the way to the middle tap into a
 * step, a box with its own weight; the steps added together give back the kernel. Bands of lines
 * go to the box-sum passes when the kernel allows it and PreparePass has made the scale table for
 * that line length, and otherwise to the base class. The single-line methods seed their totals
 * just before the area and update them pixel by pixel, with separate scales near both ends of the
 * line.
 */
#include "filters/convolution/SteppedConvolution.h"

#include "filters/convolution/ConvolutionKernel.h"
#include "port/TryAllocate.h"

#include "imaging/FixedPointLanes.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

SteppedConvolution::SteppedConvolution(Host* host, ConvolutionKernel* k, Rect passArea, bool weighted)
    : OneDConvolution(host, k, passArea)
{
    alphaWeighted = weighted;
    if (kernel == nullptr || kernel->count <= 0)
        return;
    const int32_t half = std::min(kernel->halfCount, ConvolutionKernel::kMaxHalfCount);
    stepWeights = TryNewArray<int32_t>(ConvolutionKernel::kMaxHalfCount);
    stepStarts = TryNewArray<int32_t>(ConvolutionKernel::kMaxHalfCount);
    stepEnds = TryNewArray<int32_t>(ConvolutionKernel::kMaxHalfCount);
    // Without its steps the object is not ready and runs no pass: the blurs then take their plain
    // passes.
    if (stepWeights == nullptr || stepStarts == nullptr || stepEnds == nullptr) {
        ready = false;
        return;
    }
    // Starting from 0 gives the outermost weight its own step, and equal neighbours add none.
    // Weights 1 2 3 2 1 give three steps of weight 1, over taps 0 to 4, 1 to 3 and 2 to 2; the
    // middle tap lies in all three and so counts 3.
    int32_t previous = 0;
    for (int32_t i = 0; i < half; ++i) {
        const int32_t w = kernel->weights[i];
        if (w == previous)
            continue;
        stepWeights[stepCount] = w - previous;
        stepStarts[stepCount] = i;
        stepEnds[stepCount] = kernel->count - 1 - i;
        ++stepCount;
        previous = w;
    }
    // -32768 is left out because PairWeight also stores the negated weight, and 32768 does not fit
    // a signed 16-bit half. The cap on weightSum below keeps a channel total within 255 x 8388608
    // = 2139095040, under the signed 32-bit limit.
    mNarrowWeights = std::all_of(stepWeights, stepWeights + stepCount,
                                 [](int32_t w) { return w >= -32767 && w <= 32767; });
    // The box-sum passes take the plain kind whose totals and normalised products fit 32 bits.
    mBoxSums = !alphaWeighted && mNarrowWeights && stepCount <= kMaxSteps && kernel->allNonNegative &&
               kernel->weightSum <= (1 << 23);
    // Offsets are relative to the output pixel: with five taps and halfCount 3, the widest step
    // enters at x + 2 and leaves at x - 3. CanRun refuses a kernel with more steps than mBoxSteps
    // holds.
    const int32_t c = kernel->halfCount - 1;
    for (int32_t i = 0; i < stepCount && i < kMaxSteps; ++i)
        mBoxSteps[i] = BoxStep{stepWeights[i], stepEnds[i] - c, stepStarts[i] - c - 1};
    // The whole kernel's normalisation serves the last leading position.
    leadScales[leadCount] = scale;
    leadRemainders[leadCount] = remainder;
    // At x = halfCount - 1 the kernel already fits the line, yet a step starting at tap 0 has its
    // leaving pixel at -1. The middle loop does not check for that, so this position is counted as
    // a leading one.
    ++leadCount;
}

SteppedConvolution::~SteppedConvolution()
{
    delete[] stepWeights;
    delete[] stepStarts;
    delete[] stepEnds;
}

void SteppedConvolution::ConvolveRows(PixWorld* source, PixWorld* destination)
{
    // Cleared before the check, so a kernel that CanRun refuses leaves the pass marked as not
    // complete.
    passComplete = false;
    if (CanRun())
        OneDConvolution::ConvolveRows(source, destination);
}

void SteppedConvolution::ConvolveColumns(PixWorld* source, PixWorld* destination)
{
    passComplete = false;
    if (CanRun())
        OneDConvolution::ConvolveColumns(source, destination);
}

void SteppedConvolution::ConvolveRow(PixWorld* source, PixWorld* destination, int32_t row)
{
    const int32_t n = source->Width();
    // The area is cut to the line, and an empty result meets the line method's early return. The
    // line methods keep offsets in arrays of kMaxSteps, so a direct call needs an object that
    // passes CanRun.
    const int32_t a0 = std::max<int32_t>(0, area.left), a1 = std::min<int32_t>(n, area.right);
    if (alphaWeighted)
        ConvolveLineAlphaWeighted(RowOf(*source, row), RowOf(*destination, row), n, a0, a1);
    else
        ConvolveLinePlain(RowOf(*source, row), RowOf(*destination, row), n, a0, a1);
}

void SteppedConvolution::ConvolveColumn(PixWorld* source, PixWorld* destination, int32_t column)
{
    const int32_t n = source->Height();
    const int32_t a0 = std::max<int32_t>(0, area.top), a1 = std::min<int32_t>(n, area.bottom);
    if (alphaWeighted)
        ConvolveLineAlphaWeighted(ColumnOf(*source, column), ColumnOf(*destination, column), n, a0, a1);
    else
        ConvolveLinePlain(ColumnOf(*source, column), ColumnOf(*destination, column), n, a0, a1);
}

namespace {

// The four bytes of a pixel as 32-bit lanes blue, green, red, alpha.
struct Lanes {
    int32_t v[4];
};

inline __m128i PairWeight(int32_t w)
{
    // The low half holds w and the high half -w, to meet the entering and the leaving value in
    // _mm_madd_epi16. With w = 3 the lane is 0xFFFD0003, and 200 entering while 180 leaves gives
    // 600 - 540 = 60.
    return _mm_set1_epi32(int32_t(uint32_t(uint16_t(int16_t(w))) | uint32_t(uint16_t(int16_t(-w))) << 16));
}

inline void AddPixel(int32_t* t, uint32_t p, int32_t w)
{
    t[0] += w * int32_t(p & 255);
    t[1] += w * int32_t((p >> 8) & 255);
    t[2] += w * int32_t((p >> 16) & 255);
    t[3] += w * int32_t(p >> 24);
}

inline uint32_t Normalise(const int32_t* t, int32_t scale, int32_t remainder)
{
    // Unsigned arithmetic wraps modulo 2^32, which leaves intact bits 23 to 30, the ones kept. A
    // total of 1020 with scale 2097152 and remainder 0 gives 255. Nothing is clamped: a result of
    // 256 would come out as 0.
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c)
        out |= ((uint32_t(t[c]) * uint32_t(scale) + uint32_t(remainder)) >> 23 & 255u) << (8 * c);
    return out;
}

// Entering and leaving pixel of one step, interleaved as 16-bit pairs per channel: times the
// pair (w, -w) and summed, they give w x (entering - leaving) per channel.
inline __m128i StepChange(uint32_t entering, uint32_t leaving, __m128i pairWeight)
{
    const __m128i bytes = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(entering)), _mm_cvtsi32_si128(int32_t(leaving)));
    return _mm_madd_epi16(_mm_unpacklo_epi8(bytes, _mm_setzero_si128()), pairWeight);
}

inline uint32_t Load(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The middle stretch of a line with Steps steps (0: stepCount of them), from x up to end.
template <int Steps>
void MiddleStretch(const uint8_t* in, ptrdiff_t inStep, uint8_t* out, ptrdiff_t outStep, int32_t x, int32_t end,
                   const ptrdiff_t* enter, const ptrdiff_t* leave, const __m128i* weights, int32_t stepCount,
                   __m128i* total, __m128i scale, __m128i remainder)
{
    // A Steps above 0 makes the loop count a constant that the compiler can unroll. Nothing is
    // checked against the line's ends, so x and end must keep each entering and leaving pixel on
    // the line.
    const int32_t n = Steps > 0 ? Steps : stepCount;
    const uint8_t* at = in + x * inStep;
    uint8_t* to = out + x * outStep;
    __m128i t = *total;
    for (; x < end; ++x, at += inStep, to += outStep) {
        for (int32_t i = 0; i < n; ++i)
            t = _mm_add_epi32(t, StepChange(Load(at + enter[i]), Load(at + leave[i]), weights[i]));
        const uint32_t p = ScaleLanesToPixel<23>(t, scale, remainder);
        std::memcpy(to, &p, 4);
    }
    *total = t;
}

}  // namespace

// Entering input for output x of step i: x + enter[i]; leaving input: x + leave[i]. The line's
// running totals are kept as one sum of weight x box over the steps, updated per step by weight x
// (entering - leaving), which is the same integer as summing the steps' own box sums.
void SteppedConvolution::ConvolveLinePlain(PixelLine in, PixelLine out, int32_t n, int32_t a0, int32_t a1) const
{
    if (a0 >= a1)
        return;
    // Later outputs read in[x] as a leaving pixel after out[x] is written, so in and out must not
    // share memory.
    const int32_t c = kernel->halfCount - 1;
    int32_t enter[kMaxSteps], leave[kMaxSteps];
    int32_t t[4] = {0, 0, 0, 0};
    // Pixels off the line add nothing. With taps 1 2 3 2 1 and a0 = 0, the widest step seeds
    // pixels 0 and 1; step(0) then adds pixel 2 and skips the leaving pixel -3, so its box is 0 to
    // 2.
    for (int32_t i = 0; i < stepCount; ++i) {
        enter[i] = stepEnds[i] - c;
        leave[i] = stepStarts[i] - c - 1;
        // The box of output a0 - 1, cut to the line.
        const int32_t from = std::max<int32_t>(a0 + leave[i], 0);
        const int32_t to = std::min<int32_t>(a0 + enter[i] - 1, n - 1);
        for (int32_t k = from; k <= to; ++k)
            AddPixel(t, in[k], stepWeights[i]);
    }
    auto step = [&](int32_t x) {
        // One bound per pixel is enough: the entering offset is not negative and the leaving
        // offset is at most -1, so e can only run past the end and l only before the start.
        for (int32_t i = 0; i < stepCount; ++i) {
            const int32_t e = x + enter[i], l = x + leave[i];
            if (e < n)
                AddPixel(t, in[e], stepWeights[i]);
            if (l >= 0)
                AddPixel(t, in[l], -stepWeights[i]);
        }
    };
    int32_t x = a0;
    const int32_t leadEnd = std::min(leadCount, a1);
    for (; x < leadEnd; ++x) {
        step(x);
        out[x] = Normalise(t, leadScales[x], leadRemainders[x]);
    }
    const int32_t middleEnd = std::min(n - leadCount, a1);
    if (x < middleEnd) {
        // The vector loop needs w and -w as 16-bit halves; wider step weights take the scalar
        // loop, which gives the same totals.
        if (mNarrowWeights) {
            __m128i pairWeights[kMaxSteps];
            ptrdiff_t enterBytes[kMaxSteps], leaveBytes[kMaxSteps];
            for (int32_t i = 0; i < stepCount; ++i) {
                pairWeights[i] = PairWeight(stepWeights[i]);
                enterBytes[i] = enter[i] * in.step;
                leaveBytes[i] = leave[i] * in.step;
            }
            const __m128i vScale = _mm_set1_epi32(scale), vRemainder = _mm_set1_epi32(remainder);
            __m128i total = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
            auto run = [&](auto steps) {
                MiddleStretch<decltype(steps)::value>(in.first, in.step, out.first, out.step, x, middleEnd, enterBytes,
                                                      leaveBytes, pairWeights, stepCount, &total, vScale, vRemainder);
            };
            switch (stepCount) {
            case 1: run(std::integral_constant<int, 1>()); break;
            case 2: run(std::integral_constant<int, 2>()); break;
            case 3: run(std::integral_constant<int, 3>()); break;
            case 4: run(std::integral_constant<int, 4>()); break;
            default: run(std::integral_constant<int, 0>()); break;
            }
            x = middleEnd;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(t), total);
        } else {
            for (; x < middleEnd; ++x) {
                step(x);
                out[x] = Normalise(t, scale, remainder);
            }
        }
    }
    // The end mirrors the start: x = n - 1 uses entry 0, x = n - 2 entry 1. The totals carry on
    // from the middle stretch, which is why the vector branch stores them back to t.
    for (; x < a1; ++x) {
        step(x);
        out[x] = Normalise(t, leadScales[n - 1 - x], leadRemainders[n - 1 - x]);
    }
}

namespace {

// What one pixel adds to the alpha-weighted sums: colour weighted by alpha, and alpha.
inline void AddWeightedPixel(int32_t* t, uint32_t p, int32_t w)
{
    // Each term is w times a value that depends on the pixel alone, so a leaving pixel takes away
    // exactly what it added on entering and the totals do not drift.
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

}  // namespace

void SteppedConvolution::ConvolveLineAlphaWeighted(PixelLine in, PixelLine out, int32_t n, int32_t a0,
                                                   int32_t a1) const
{
    if (a0 >= a1)
        return;
    const int32_t c = kernel->halfCount - 1;
    int32_t enter[kMaxSteps], leave[kMaxSteps];
    int32_t t[4] = {0, 0, 0, 0};
    for (int32_t i = 0; i < stepCount; ++i) {
        enter[i] = stepEnds[i] - c;
        leave[i] = stepStarts[i] - c - 1;
        const int32_t from = std::max<int32_t>(a0 + leave[i], 0);
        const int32_t to = std::min<int32_t>(a0 + enter[i] - 1, n - 1);
        for (int32_t k = from; k <= to; ++k)
            AddWeightedPixel(t, in[k], stepWeights[i]);
    }
    for (int32_t x = a0; x < a1; ++x) {
        for (int32_t i = 0; i < stepCount; ++i) {
            const int32_t e = x + enter[i], l = x + leave[i];
            if (e < n)
                AddWeightedPixel(t, in[e], stepWeights[i]);
            if (l >= 0)
                AddWeightedPixel(t, in[l], -stepWeights[i]);
        }
        int32_t sc = scale, rem = remainder;
        if (x < leadCount) {
            sc = leadScales[x];
            rem = leadRemainders[x];
        } else if (x >= n - leadCount) {
            sc = leadScales[n - 1 - x];
            rem = leadRemainders[n - 1 - x];
        }
        out[x] = StoreAlphaWeighted(t[0], t[1], t[2], t[3], sc, rem);
    }
}

namespace {

// The image as the box-sum passes address it.
BoxSumImage Lines(const PixWorld& world)
{
    return BoxSumImage{world.RowBase(0), world.RowStep()};
}

}  // namespace

void SteppedConvolution::PreparePass(int32_t n)
{
    if (!mBoxSums || n == mScaledLength)
        return;
    // The length is withdrawn before the table is replaced and set again only once the table is
    // filled. If the allocation fails it stays -1, EdgeScales returns null and the bands fall back
    // to the base class.
    mScaledLength = -1;
    mScales.reset(new (std::nothrow) OutputScale[size_t(std::max<int32_t>(n, 1))]);
    if (mScales == nullptr)
        return;
    for (int32_t x = 0; x < n; ++x) {
        int32_t sc = scale, rem = remainder;
        if (x < leadCount) {
            sc = leadScales[x];
            rem = leadRemainders[x];
        } else if (x >= n - leadCount) {
            sc = leadScales[n - 1 - x];
            rem = leadRemainders[n - 1 - x];
        }
        mScales[size_t(x)] = NarrowScale(uint32_t(sc), uint32_t(rem), 23);
    }
    mScaledLength = n;
}

const OutputScale* SteppedConvolution::EdgeScales(int32_t n) const
{
    // A table fits one length only, since its last leadCount entries belong to the line's end; for
    // another length they would fall on the wrong pixels.
    return n == mScaledLength ? mScales.get() : nullptr;
}

void SteppedConvolution::ConvolveRowBand(PixWorld* source, PixWorld* destination, int32_t first, int32_t end)
{
    // A strip of rows turned on its side pays for eight rows: a few go one by one.
    if (mBoxSums && end - first >= 4) {
        const int32_t n = source->Width();
        const OutputScale* scales = EdgeScales(n);
        if (scales != nullptr && BoxSumsAlongRows(Lines(*source), Lines(*destination), n, first, end, mBoxSteps,
                                                  stepCount, scales, area.left, area.right))
            return;
    }
    OneDConvolution::ConvolveRowBand(source, destination, first, end);
}

void SteppedConvolution::ConvolveColumnBand(PixWorld* source, PixWorld* destination, int32_t first, int32_t end)
{
    if (mBoxSums) {
        const int32_t n = source->Height();
        const OutputScale* scales = EdgeScales(n);
        if (scales != nullptr && BoxSumsAlongColumns(Lines(*source), Lines(*destination), n, first, end, mBoxSteps,
                                                     stepCount, scales, area.top, area.bottom))
            return;
    }
    OneDConvolution::ConvolveColumnBand(source, destination, first, end);
}
