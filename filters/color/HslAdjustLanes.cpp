#include "filters/color/HslAdjustLanes.h"
#include "port/ProcessorFeatures.h"

#include "filters/color/HslAdjustVectors.h"
#include "port/TryAllocate.h"

#include <atomic>
#include <cstring>
#include <new>

// A table's block with what it was made for. One block is kept from render to render: a fresh
// block of this size costs its page faults on every frame, more than making its levels, and a
// block kept with the same adjustment needs no making at all.
struct HslAdjustTable::Block {
    HslAdjustment kind;
    float saturation, lightness;
    bool made;
    HslLevels levels[kEntries];
};

namespace {

std::atomic<int32_t> gLaneLimit{4};

std::atomic<HslAdjustTable::Block*> gKeptBlock{nullptr};

struct KeptBlockRelease {
    ~KeptBlockRelease() { delete gKeptBlock.exchange(nullptr); }
} gKeptBlockRelease;

int32_t ProcessorLanes()
{
    return ProcessorHasAvx2() ? 4 : 2;
}

template <HslAdjustment kind>
void Sse2Rows(const HslLevels* table, float hueShift, const uint32_t* source, uint32_t* destination, int32_t count)
{
    hsl_adjust::HslAdjust<hsl_adjust::Sse2Lanes, kind>::Rows(table, hueShift, source, destination, count);
}

void Sse2RowsOf(HslAdjustment kind, const HslLevels* table, float hueShift, const uint32_t* source,
                uint32_t* destination, int32_t count)
{
    switch (kind) {
    case HslAdjustment::kShift: Sse2Rows<HslAdjustment::kShift>(table, hueShift, source, destination, count); break;
    case HslAdjustment::kInvertHue:
        Sse2Rows<HslAdjustment::kInvertHue>(table, hueShift, source, destination, count);
        break;
    case HslAdjustment::kInvertSaturation:
        Sse2Rows<HslAdjustment::kInvertSaturation>(table, hueShift, source, destination, count);
        break;
    default: Sse2Rows<HslAdjustment::kInvertLightness>(table, hueShift, source, destination, count); break;
    }
}

// The one-pixel code's lightness and saturation of a largest and smallest channel, adjusted, and
// its levels m1 and m2 from them; grey (saturation 0) takes the lightness for both, which the
// ramps then give back whatever the hue.
HslLevels LevelsOf(HslAdjustment kind, const HslAdjustShifts& shifts, int32_t mx, int32_t mn)
{
    const int32_t sum = mx + mn;
    const int32_t d = mx - mn;
    float l = float(sum) * 0.5f;
    float s = 0.0f;
    if (d != 0)
        s = l <= 127.5f ? float(double(d) / double(sum)) : float(double(d) / double(510 - sum));
    if (kind == HslAdjustment::kShift) {
        if (s > 0.0f) {
            s = float(double(s) + double(shifts.saturation));
            if (!(s >= 0.0f))
                s = 0.0f;
            else if (s > 1.0f)
                s = 1.0f;
        }
        l = float(double(l) + double(shifts.lightness));
        if (!(l >= 0.0f))
            l = 0.0f;
        else if (l > 255.0f)
            l = 255.0f;
    } else if (kind == HslAdjustment::kInvertSaturation) {
        s = float(1.0 - double(s));
    } else if (kind == HslAdjustment::kInvertLightness) {
        l = float(255.0 - double(l));
    }
    if (s == 0.0f)
        return HslLevels{l, l};
    const float m2 = l < 127.5f ? float(double(l) * (1.0 + double(s)))
                                : float((255.0 * double(s) + double(l)) - double(l) * double(s));
    const float m1 = float(2.0 * double(l) - double(m2));
    return HslLevels{m1, m2};
}

}  // namespace

bool HslAdjustLanesFit(HslAdjustment kind, const HslAdjustShifts& shifts)
{
    if (kind != HslAdjustment::kShift)
        return true;  // inverted hues stay within 60..420, and their channels' within one turn
    // Hues of -60..300 shifted, then 120 either way, stay within -360..720 for these shifts.
    return shifts.hue >= -170.0f && shifts.hue <= 290.0f && shifts.saturation == shifts.saturation &&
           shifts.lightness == shifts.lightness;
}

HslAdjustTable::HslAdjustTable(HslAdjustment kind, const HslAdjustShifts& shifts) : mKind(kind), mHueShift(shifts.hue)
{
    // Counted as the allocation it stands for, whether or not a kept block serves.
    if (!TryAllocationAllowed())
        return;
    mBlock = gKeptBlock.exchange(nullptr);
    if (mBlock == nullptr)
        mBlock = new (std::nothrow) Block();
    if (mBlock == nullptr)
        return;
    // The hue shift is the lanes' own; the levels depend on the rest alone.
    const float saturation = kind == HslAdjustment::kShift ? shifts.saturation : 0.0f;
    const float lightness = kind == HslAdjustment::kShift ? shifts.lightness : 0.0f;
    if (mBlock->made && mBlock->kind == kind && std::memcmp(&mBlock->saturation, &saturation, 4) == 0 &&
        std::memcmp(&mBlock->lightness, &lightness, 4) == 0)
        return;
    HslLevels* entry = mBlock->levels;
    for (int32_t mx = 0; mx < 256; ++mx)
        for (int32_t mn = 0; mn <= mx; ++mn)
            *entry++ = LevelsOf(kind, shifts, mx, mn);
    mBlock->kind = kind;
    mBlock->saturation = saturation;
    mBlock->lightness = lightness;
    mBlock->made = true;
}

HslAdjustTable::~HslAdjustTable()
{
    Block* empty = nullptr;
    if (mBlock != nullptr && !gKeptBlock.compare_exchange_strong(empty, mBlock))
        delete mBlock;
}

void HslAdjustTable::Row(const uint32_t* source, uint32_t* destination, int32_t count) const
{
    if (count <= 0 || mBlock == nullptr)
        return;
    const HslLevels* levels = mBlock->levels;
    const bool avx2 = HslAdjustLanesInUse() >= 4;
    const int32_t group = avx2 ? 8 : 4;
    const int32_t whole = count / group * group;
    if (avx2)
        HslAdjustRowsAvx2(mKind, levels, mHueShift, source, destination, whole);
    else
        Sse2RowsOf(mKind, levels, mHueShift, source, destination, whole);
    // The last pixels through a padded group of four.
    for (int32_t at = whole; at < count; at += 4) {
        const int32_t n = count - at < 4 ? count - at : 4;
        uint32_t in[4] = {0, 0, 0, 0}, out[4];
        std::memcpy(in, source + at, size_t(n) * 4);
        Sse2RowsOf(mKind, levels, mHueShift, in, out, 4);
        std::memcpy(destination + at, out, size_t(n) * 4);
    }
}

int32_t HslAdjustLanesInUse()
{
    return gLaneLimit.load(std::memory_order_relaxed) >= 4 ? ProcessorLanes() : 2;
}

void SetHslAdjustLaneLimit(int32_t lanes)
{
    gLaneLimit.store(lanes);
}
