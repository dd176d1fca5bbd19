/*
 * Draws one anti-aliased line by walking its longer axis pixel by pixel and splitting the colour
 * between two neighbouring pixels on the shorter axis. Draw makes the end points relative to the
 * target, orders them so that the shorter axis does not decrease, and hands Blend the share of old
 * colour to keep. The walk's state lives in members and is set afresh by a call that has a line to
 * draw, so one drawer cannot run two calls at once.
 */
#include "shapes/FixedLineDrawer.h"
#include "imaging/PixWorld.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

const int64_t kOne = 0x10000;

// Whole pixel of a 16.16 coordinate, rounding down.
int64_t WholePixel(int64_t fixed)
{
    // Integer division truncates toward zero, so negatives are rounded by hand: -1 gives pixel -1,
    // and -65536 also gives -1.
    return fixed >= 0 ? fixed / kOne : -((-fixed + kOne - 1) / kOne);
}

}  // namespace

FixedLineDrawer::FixedLineDrawer(PixWorld& target, uint32_t colour)
    : mTarget(target), mWidth(int16_t(target.Width())), mHeight(int16_t(target.Height())), mColour(colour)
{
}

int32_t FixedLineDrawer::ToFixed(float value)
{
    const double v = std::floor(double(value) * 65536.0 + 0.5);
    if (v != v)
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int32_t(v);
}

void FixedLineDrawer::Blend(int32_t row, int32_t column, int32_t w)
{
    // Row 0 and column 0 are part of the picture: outlines along the top and left edges show.
    if (column < 0 || column >= mWidth || row < 0 || row >= mHeight || !mTarget.HasPixels())
        return;
    uint32_t* pixel = mTarget.PixelRow(row) + column;
    const uint32_t old = *pixel;
    uint32_t out = old & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t o = (old >> shift) & 255u;
        const uint32_t c = (mColour >> shift) & 255u;
        // The weights sum to 255 while the shift divides by 256: old 200 and colour 100 at w 127
        // give 38200 >> 8 = 149.
        out |= (((o * uint32_t(w) + c * uint32_t(255 - w)) >> 8) & 255u) << shift;
    }
    *pixel = out;
}

void FixedLineDrawer::Draw(int32_t vStart, int32_t hStart, int32_t vEnd, int32_t hEnd)
{
    // Wide intermediates: coordinates near the int32 limits must not wrap when made relative.
    const int64_t top = int64_t(mTarget.bounds.top) * kOne;
    const int64_t left = int64_t(mTarget.bounds.left) * kOne;
    int64_t v1 = int64_t(vStart) - top, h1 = int64_t(hStart) - left;
    int64_t v2 = int64_t(vEnd) - top, h2 = int64_t(hEnd) - left;
    if (v2 < v1 || (v2 == v1 && h2 < h1)) {
        std::swap(v1, v2);
        std::swap(h1, h2);
    }
    const int64_t dv = v2 - v1;
    const int64_t dh = h2 - h1;
    // Nothing to walk, and the slope would be 0 / 0.
    if (dv == 0 && dh == 0)
        return;
    mShallow = dv < std::llabs(dh);
    mDescending = h2 < h1;
    mMajorStep = mDescending ? -0x10000 : 0x10000;

    // The ends are chosen so that minor does not fall: v1 is already the upper end, and a steep
    // line going left is walked from its lower end upward. The loop therefore needs a signed step
    // for major but just ++ for minor.
    int64_t major, majorEnd, minor, minorEnd;
    if (mShallow) {
        major = h1;
        majorEnd = h2;
        minor = v1;
        minorEnd = v2;
    } else if (!mDescending) {
        major = v1;
        majorEnd = v2;
        minor = h1;
        minorEnd = h2;
    } else {
        major = v2;
        majorEnd = v1;
        minor = h2;
        minorEnd = h1;
    }
    const float minorSpan = float(std::llabs(minorEnd - minor)) / 65536.0f;
    const float majorSpan = float(std::llabs(majorEnd - major)) / 65536.0f;
    // major is the longer axis and not 0 here, so the ratio is at most 1: 5 over 10 gives 32640.
    // One carry per step is thus enough in the loop.
    mFractionStep = int32_t(minorSpan / majorSpan * float(mFractionUnit));
    mFraction = int32_t((((minor >> 8) & 255) * mFractionUnit) >> 8);
    mMajor = int32_t(major);
    mMinor = int32_t(minor);
    mMajorEnd = int32_t(majorEnd);
    mMinorEnd = int32_t(minorEnd);

    const int64_t lastPixel = WholePixel(majorEnd);
    int64_t majorPixel = WholePixel(major);
    int64_t minorPixel = WholePixel(minor);
    const int64_t step = mMajorStep > 0 ? 1 : -1;
    for (; step > 0 ? majorPixel <= lastPixel : majorPixel >= lastPixel; majorPixel += step) {
        // Fraction 0 gives w 0, the strongest colour for the near pixel; at half, 32640 >> 8 is
        // 127 and the next pixel gets 128.
        const int32_t w = mFraction >> 8;
        const int64_t next = minorPixel + 1;
        // Only pixels inside the target matter; keep the walk's arithmetic in range anyway.
        if (majorPixel >= -1 && majorPixel <= 0x7FFF && minorPixel >= -1 && minorPixel <= 0x7FFF) {
            if (mShallow) {
                Blend(int32_t(minorPixel), int32_t(majorPixel), w);
                Blend(int32_t(next), int32_t(majorPixel), 255 - w);
            } else {
                Blend(int32_t(majorPixel), int32_t(minorPixel), w);
                Blend(int32_t(majorPixel), int32_t(next), 255 - w);
            }
        }
        mFraction += mFractionStep;
        if (mFraction >= mFractionUnit) {
            mFraction -= mFractionUnit;
            ++minorPixel;
        }
    }
    mMajor = int32_t(majorPixel * kOne);
    mMinor = int32_t(minorPixel * kOne);
}
