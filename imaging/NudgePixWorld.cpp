#include "imaging/NudgePixWorld.h"

#include "imaging/BlendPixelOver.h"
#include "imaging/HostCalls.h"
#include "imaging/JobBatch.h"
#include "imaging/KeptPixels.h"

#include <algorithm>
#include <memory>
#include <new>

#include <emmintrin.h>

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

// Four pixels of the blend at once: each product fits 16 bits and, with weights of 0..256 that sum
// to 256, so does each byte's sum (at most 255 x 256), so the 16-bit lanes give Mix4's bytes.
struct MixLanes {
    __m128i w00, w01, w10, w11;

    explicit MixLanes(const NudgeWeights& w)
        : w00(_mm_set1_epi16(short(w.w00))), w01(_mm_set1_epi16(short(w.w01))), w10(_mm_set1_epi16(short(w.w10))),
          w11(_mm_set1_epi16(short(w.w11)))
    {
    }

    // out[0..3] from a[0..3], a[1..4], b[0..3], b[1..4].
    inline void Four(const uint32_t* a, const uint32_t* b, uint32_t* out) const
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
        const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 1));
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 1));
        const auto half = [&](__m128i p0, __m128i p1, __m128i p2, __m128i p3) {
            __m128i sum = _mm_mullo_epi16(p0, w00);
            sum = _mm_add_epi16(sum, _mm_mullo_epi16(p1, w01));
            sum = _mm_add_epi16(sum, _mm_mullo_epi16(p2, w10));
            sum = _mm_add_epi16(sum, _mm_mullo_epi16(p3, w11));
            return _mm_srli_epi16(sum, 8);
        };
        const __m128i lo = half(_mm_unpacklo_epi8(a0, zero), _mm_unpacklo_epi8(a1, zero), _mm_unpacklo_epi8(b0, zero),
                                _mm_unpacklo_epi8(b1, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(a0, zero), _mm_unpackhi_epi8(a1, zero), _mm_unpackhi_epi8(b0, zero),
                                _mm_unpackhi_epi8(b1, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(lo, hi));
    }
};

bool LanesFit(const NudgeWeights& w)
{
    const auto in = [](int32_t v) { return v >= 0 && v <= 256; };
    return in(w.w00) && in(w.w01) && in(w.w10) && in(w.w11) && w.w00 + w.w01 + w.w10 + w.w11 == 256;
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
                             int16_t opacity_, bool clearScratch)
    : LineGroup(host), target(target_), composite(composite_), opacity(opacity_)
{
    Rect frame;
    target->GetBounds(&frame);
    // A kept block spares the fresh pages' first-touch faults, which cost more than the shift;
    // it holds its last user's pixels, so it starts clear as a fresh one would.
    scratch = new PixWorld();
    if (!TakeKeptPixels(*scratch, frame) || !scratch->HasPixels()) {
        ok = 0;
        return;
    }
    if (clearScratch) {
        Rect all;
        scratch->GetBounds(&all);
        scratch->FillRect(all, 0);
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
    if (scratch != nullptr)
        GiveBackKeptPixels(*scratch);
    delete scratch;
    scratch = nullptr;
}

void NudgePixWorld::Run()
{
    if (!ok || lineCount <= 0)
        return;
    // With the host's pool, when the image is big enough to gain from it, one group per share is
    // a job (rows apart, so they never touch one another's pixels), the first run here; without
    // it, or without room for the jobs, all the rows run here in order.
    static WorkCost cost;
    JobBatch batch(GetHostCalls().workerPool(GetHost()), cost, int64_t(lineCount) * target->Width());
    if (batch.HasPool()) {
        // More groups than shares, taken as threads come: one that wakes late takes fewer.
        SetLineCountAndGroups(lineCount, kMaxGroups);
        std::unique_ptr<NudgeLineSequence[]> jobs(new (std::nothrow) NudgeLineSequence[size_t(groupCount)]);
        if (jobs) {
            for (int32_t g = 0; g < groupCount; ++g) {
                NudgeLineSequence& job = jobs[g];
                job.owner = this;
                job.firstLine = firstLine[g];
                job.lastLine = lastLine[g];
            }
            batch.RunChunks(batch.Shares(), groupCount, [&jobs](int32_t, int32_t g) { jobs[g].Run(); });
            return;
        }
    }
    NudgeLineSequence sequence(this);
    sequence.firstLine = 0;
    sequence.lastLine = lineCount - 1;
    batch.RunHere(&sequence);
}

NudgeLineSequence::NudgeLineSequence(NudgePixWorld* owner_) : owner(owner_) {}

NudgeLineSequence::NudgeLineSequence() = default;

NudgeLineSequence::~NudgeLineSequence()
{
    delete[] mixed;
}

void NudgeLineSequence::Run()
{
    shiftRight = owner->shiftRight;
    shiftDown = owner->shiftDown;
    weights = owner->weights;
    rowWidth = owner->target->Width();
    const PixWorld& scratch = *owner->scratch;
    PixWorld& target = *owner->target;
    const int32_t H = target.Height();
    // A row of blended pixels to lay over the target; without it each pixel is blended on its own.
    if (owner->composite && mixed == nullptr && rowWidth > 0)
        mixed = new (std::nothrow) uint32_t[size_t(rowWidth)];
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
    const int32_t W = rowWidth;
    int32_t c = 0;
    if (LanesFit(weights)) {
        // Columns with both neighbours, four at a time; the edge column and the rest one by one.
        const MixLanes lanes(weights);
        if (shiftRight) {
            if (W > 0)
                out[0] = Pixel(a, b, 0);
            for (c = 1; c + 4 <= W; c += 4)
                lanes.Four(a + c - 1, b + c - 1, out + c);
        } else {
            for (; c + 5 <= W; c += 4)
                lanes.Four(a + c, b + c, out + c);
        }
    }
    for (; c < W; ++c)
        out[c] = Pixel(a, b, c);
}

void NudgeLineSequence::ShiftRowOver(const uint32_t* a, const uint32_t* b, uint32_t* out) const
{
    const int32_t opacity = owner->opacity;
    if (mixed != nullptr) {
        ShiftRow(a, b, mixed);
        for (int32_t c = 0; c < rowWidth; ++c) {
            uint32_t pixel = mixed[c];
            if (opacity != 255) {
                const int32_t alpha = (int32_t(pixel >> 24) * opacity) >> 8;
                pixel = (pixel & 0x00FFFFFFu) | ((uint32_t(alpha) & 255u) << 24);
            }
            BlendPixelOver(&out[c], &pixel);
        }
        return;
    }
    for (int32_t c = 0; c < rowWidth; ++c) {
        uint32_t pixel = Pixel(a, b, c);
        if (opacity != 255) {
            const int32_t alpha = (int32_t(pixel >> 24) * opacity) >> 8;
            pixel = (pixel & 0x00FFFFFFu) | ((uint32_t(alpha) & 255u) << 24);
        }
        BlendPixelOver(&out[c], &pixel);
    }
}
