#include "imaging/NudgePixWorld.h"

#include "imaging/BlendPixelOver.h"

#include <algorithm>

namespace {

// Per byte (p0 x w0 + p1 x w1 + p2 x w2 + p3 x w3) >> 8; the weights sum to 256.
inline uint32_t Mix4(uint32_t p0, int32_t w0, uint32_t p1, int32_t w1, uint32_t p2, int32_t w2, uint32_t p3,
                     int32_t w3)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t sum = int32_t((p0 >> shift) & 255u) * w0 + int32_t((p1 >> shift) & 255u) * w1 +
                            int32_t((p2 >> shift) & 255u) * w2 + int32_t((p3 >> shift) & 255u) * w3;
        result |= (uint32_t(sum >> 8) & 255u) << shift;
    }
    return result;
}

} // namespace

void NudgeWeights::Set(float a, float b)
{
    w00 = int32_t(256.0f * (1.0f - a) * (1.0f - b) + 0.5f);
    w01 = int32_t(256.0f * a * (1.0f - b) + 0.5f);
    w10 = int32_t(256.0f * (1.0f - a) * b + 0.5f);
    w11 = 256 - w00 - w01 - w10;
    // Rounding up three weights can overshoot: take the excess back so the four sum to 256.
    while (w11 < 0) {
        if (w01 > 0)
            --w01;
        else if (w10 > 0)
            --w10;
        else if (w00 > 0)
            --w00;
        ++w11;
    }
    leftSum = w00 + w10;
    rightSum = w01 + w11;
    topSum = w00 + w01;
    bottomSum = w10 + w11;
}

NudgePixWorld::NudgePixWorld(Host* host, PixWorld* target_, float dx, float dy, uint8_t composite_,
                             int16_t opacity_)
    : LineGroup(host), target(target_), composite(composite_), opacity(opacity_)
{
    Rect frame;
    target->GetBounds(&frame);
    scratch = new PixWorld(&frame);
    if (!scratch->HasPixels()) {
        ok = 0;
        return;
    }
    ok = 1;
    float fx = -dx;
    float fy = -dy;
    shiftRight = fx < 0.0f;
    shiftDown = fy < 0.0f;
    if (fx < 0.0f)
        fx = fx + 1.0f;
    if (fy < 0.0f)
        fy = fy + 1.0f;
    weights.Set(fx, fy);
    SetLineCount(target->Height());
    ok = ready;
}

NudgePixWorld::~NudgePixWorld()
{
    delete scratch;
    scratch = nullptr;
}

void NudgePixWorld::Run()
{
    if (!ok)
        return;
    for (int32_t g = 0; g < groupCount; ++g) {
        NudgeLineSequence sequence(this);
        sequence.firstLine = firstLine[g];
        sequence.lastLine = lastLine[g];
        sequence.Run();
    }
}

NudgeLineSequence::NudgeLineSequence(NudgePixWorld* owner_) : owner(owner_) {}

NudgeLineSequence::~NudgeLineSequence() = default;

void NudgeLineSequence::Run()
{
    shiftRight = owner->shiftRight;
    shiftDown = owner->shiftDown;
    weights = owner->weights;
    rowWidth = owner->target->Width();
    const PixWorld& scratch = *owner->scratch;
    PixWorld& target = *owner->target;
    const int32_t H = target.Height();
    for (int32_t r = firstLine; r <= lastLine; ++r) {
        // The missing row at the top or the bottom repeats its neighbour.
        const int32_t a = shiftDown ? std::max(r - 1, 0) : r;
        const int32_t b = shiftDown ? r : std::min(r + 1, H - 1);
        if (owner->composite)
            ShiftRowOver(scratch.PixelRow(a), scratch.PixelRow(b), target.PixelRow(r));
        else
            ShiftRow(scratch.PixelRow(a), scratch.PixelRow(b), target.PixelRow(r));
    }
}

uint32_t NudgeLineSequence::Pixel(const uint32_t* a, const uint32_t* b, int32_t c) const
{
    const NudgeWeights& w = weights;
    const int32_t W = rowWidth;
    // The column with no horizontal neighbour blends its two rows only.
    if (shiftRight) {
        if (c == 0)
            return Mix4(a[0], w.topSum, b[0], w.bottomSum, 0, 0, 0, 0);
        return Mix4(a[c - 1], w.w00, a[c], w.w01, b[c - 1], w.w10, b[c], w.w11);
    }
    if (c == W - 1)
        return Mix4(a[c], w.topSum, b[c], w.bottomSum, 0, 0, 0, 0);
    return Mix4(a[c], w.w00, a[c + 1], w.w01, b[c], w.w10, b[c + 1], w.w11);
}

void NudgeLineSequence::ShiftRow(const uint32_t* a, const uint32_t* b, uint32_t* out) const
{
    for (int32_t c = 0; c < rowWidth; ++c)
        out[c] = Pixel(a, b, c);
}

void NudgeLineSequence::ShiftRowOver(const uint32_t* a, const uint32_t* b, uint32_t* out) const
{
    const int32_t opacity = owner->opacity;
    for (int32_t c = 0; c < rowWidth; ++c) {
        uint32_t pixel = Pixel(a, b, c);
        if (opacity != 255) {
            const int32_t alpha = (int32_t(pixel >> 24) * opacity) >> 8;
            pixel = (pixel & 0x00FFFFFFu) | ((uint32_t(alpha) & 255u) << 24);
        }
        BlendPixelOver(&out[c], &pixel);
    }
}
