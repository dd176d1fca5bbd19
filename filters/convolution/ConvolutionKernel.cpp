/*
 * Builds, measures, samples and thins the symmetric integer weights of a blur.
 * BuildGaussianProfile writes one half from the middle outwards, SetFromHalfProfile mirrors it
 * into weights and calls ComputeSums, and the other methods work on the finished array. The counts
 * and sums describe the weights only as of the last such call.
 */
#include "filters/convolution/ConvolutionKernel.h"

#include "imaging/KernelArrays.h"

#include <algorithm>
#include <cmath>
#include <vector>

ConvolutionKernel::ConvolutionKernel() : weights(new int32_t[kCapacity]()) {}

ConvolutionKernel::~ConvolutionKernel()
{
    delete[] weights;
}

void ConvolutionKernel::ComputeSums()
{
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i)
        sum += weights[i];
    if (sum < 0) {
        sum = -sum;
        for (int32_t i = 0; i < count; ++i)
            weights[i] = -weights[i];
    }
    weightSum = sum;
    // Judged after the possible negation, since that swaps the signs.
    allNonNegative = std::none_of(weights, weights + std::max(count, 0), [](int32_t w) { return w < 0; });
    centre = (count - 1) / 2;
}

int32_t ConvolutionKernel::SampleAt(float x) const
{
    if (count <= 0 || !(x > -1.0f) || x > float(count))
        return 0;
    if (x < 0.0f)
        return int32_t((x + 1.0f) * float(weights[0]));
    if (x > float(count - 1))
        return int32_t((float(count) - x) * float(weights[count - 1]));
    const int32_t i = int32_t(x);
    const float f = x - float(i);
    // Besides saving work, this keeps x = count - 1 from reading weights[i + 1] beyond the last
    // tap.
    if (f == 0.0f)
        return weights[i];
    return int32_t(float(weights[i + 1]) * f + float(weights[i]) * (1.0f - f));
}

void ConvolutionKernel::ThinToSpacedTaps(float spacing, bool anchoredAtCentre)
{
    float s = std::min(spacing, float(count - 1));
    if (anchoredAtCentre)
        s = std::min(s, float(halfCount - 1));
    if (!(s > 1.0f))
        return;
    const int32_t n = int32_t(s);
    const float f = s - float(n);
    // Both patterns must start from the full weights, so they are copied before the first
    // thinning. Spacing 2.25 blends every 2nd tap with every 3rd at f = 0.25. weightSum stays as
    // it was until ComputeSums runs again.
    std::vector<int32_t> copy(weights, weights + count);
    if (anchoredAtCentre) {
        KeepEveryNthFrom(weights, count, n, centre);
        KeepEveryNthFrom(copy.data(), count, n + 1, centre);
    } else {
        KeepEveryNth(weights, count, n);
        KeepEveryNth(copy.data(), count, n + 1);
    }
    LerpIntArrays(weights, copy.data(), weights, count, f);
}

void ConvolutionKernel::SetFromHalfProfile(const int32_t* profile, int32_t half, int32_t width, int32_t height)
{
    centreOffset = 0;
    while (half > 0 && profile[half - 1] == 0)
        --half;
    // An image 10 wide allows at most 4 half taps, hence 7 in all.
    half = std::min(half, width / 2 - 1);
    half = std::min(half, height / 2 - 1);
    half = std::max(half, int32_t(0));
    halfCount = half;
    count = std::max(int32_t(0), 2 * half - 1);
    // The middle tap is written twice at i = 0. Profile 100, 50, 10 becomes 10, 50, 100, 50, 10.
    for (int32_t i = 0; i < half; ++i)
        weights[half - 1 - i] = weights[half - 1 + i] = profile[i];
    ComputeSums();
}

int32_t BuildGaussianProfile(int32_t* profile, float radius, float peak, float cutOff)
{
    std::fill(profile, profile + ConvolutionKernel::kMaxHalfCount + 1, 0);
    if (!(std::fabs(radius) > 0.0f) || !std::isfinite(radius))
        return 0;
    const float d = 2.0f * radius * radius;
    for (int32_t i = 0; i < ConvolutionKernel::kMaxHalfCount; ++i) {
        const float q = float(-(i * i)) / d;
        const double v = std::exp(double(q)) * double(peak);
        // Radius 2 and peak 1000 give 1000, 882, 606 for i = 0, 1, 2; the limit keeps the
        // conversion defined for a huge peak.
        const int32_t w = v < 2147483647.0 ? int32_t(v) : 2147483647;
        if (float(w) < cutOff) {
            std::fill(profile + i, profile + ConvolutionKernel::kMaxHalfCount + 1, 0);
            return i;
        }
        profile[i] = w;
    }
    return ConvolutionKernel::kMaxHalfCount;
}
