#include "filters/color/HslAdjustLanes.h"

#include "filters/color/HslAdjustVectors.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<int32_t> gLaneLimit{4};

// The processor has the instructions and the system saves their registers (the check reads both).
int32_t ProcessorLanes()
{
    static const int32_t lanes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? 4 : 2;
    }();
    return lanes;
}

template <HslAdjustment kind>
void Sse2Rows(const HslAdjustShifts& shifts, const uint32_t* source, uint32_t* destination, int32_t count)
{
    hsl_adjust::HslAdjust<hsl_adjust::Sse2Doubles, kind>::Rows(source, destination, count, shifts);
}

void Rows(int32_t lanes, HslAdjustment kind, const HslAdjustShifts& shifts, const uint32_t* source,
          uint32_t* destination, int32_t count)
{
    if (lanes >= 4) {
        HslAdjustRowsAvx2(kind, shifts, source, destination, count);
        return;
    }
    switch (kind) {
    case HslAdjustment::kShift: Sse2Rows<HslAdjustment::kShift>(shifts, source, destination, count); break;
    case HslAdjustment::kInvertHue: Sse2Rows<HslAdjustment::kInvertHue>(shifts, source, destination, count); break;
    case HslAdjustment::kInvertSaturation:
        Sse2Rows<HslAdjustment::kInvertSaturation>(shifts, source, destination, count);
        break;
    default: Sse2Rows<HslAdjustment::kInvertLightness>(shifts, source, destination, count); break;
    }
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

void HslAdjustRow(HslAdjustment kind, const HslAdjustShifts& shifts, const uint32_t* source, uint32_t* destination,
                  int32_t count)
{
    if (count <= 0)
        return;
    const int32_t lanes = HslAdjustLanesInUse();
    const int32_t whole = count & ~3;
    Rows(lanes, kind, shifts, source, destination, whole);
    // The last one to three pixels through a padded group.
    if (whole < count) {
        const int32_t n = count - whole;
        uint32_t in[4] = {0, 0, 0, 0}, out[4];
        std::memcpy(in, source + whole, size_t(n) * 4);
        Rows(lanes, kind, shifts, in, out, 4);
        std::memcpy(destination + whole, out, size_t(n) * 4);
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
