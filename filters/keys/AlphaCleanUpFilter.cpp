#include "filters/keys/AlphaCleanUpFilter.h"

#include "base/Host.h"
#include "filters/keys/FrameScale.h"
#include "filters/keys/KeyArithmetic.h"
#include "filters/keys/KeyRenderCalls.h"
#include "imaging/KeyMatteKernels.h"
#include "imaging/PixWorld.h"

namespace {
enum : int32_t {
    kChokeParam = 147,
    kBlendParam = 148,
    kSpreadParam = 149,
    kGainParam = 150,
    kBlackParam = 151,
    kWhiteParam = 152,
    kLeftParam = 153,
    kTopParam = 154,
    kRightParam = 155,
    kBottomParam = 156,
};

// More whole passes than the image is long change nothing more: each pass moves the matte one
// pixel. A huge frame scale is cut down to that, keeping the fraction of the distance and of its
// half (the vertical distance of a field render).
int32_t CapPasses(int32_t distance, int32_t width, int32_t height)
{
    const uint32_t limit = 2u * uint32_t(width > height ? width : height) + 2u;  // even
    const uint32_t magnitude = distance < 0 ? 0u - uint32_t(distance) : uint32_t(distance);
    if ((magnitude >> 16) <= limit)
        return distance;
    const uint32_t capped = (limit << 16) | (magnitude & 0x1FFFFu);
    return distance < 0 ? -int32_t(capped) : int32_t(capped);
}

// A percent slider as a level: trunc(v x 2.555).
uint8_t Level(float percent)
{
    return TruncToByte(double(ClampFloat(percent, 0.0f, 100.0f)) * 2.555);
}
}  // namespace

void AlphaCleanUpFilter::Render()
{
    PixWorld* target = GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    const int16_t w = int16_t(target->bounds.right - target->bounds.left);
    const int16_t h = int16_t(target->bounds.bottom - target->bounds.top);

    // The Area, kept inside the image: the snap and the choke never touch a pixel outside it.
    const float left = ClampFloat(ParamFloat(kLeftParam), 0.0f, 1.0f);
    const float top = ClampFloat(ParamFloat(kTopParam), 0.0f, 1.0f);
    const float bottom = ClampFloat(ParamFloat(kBottomParam), 0.0f, 1.0f);
    const float right = ClampFloat(ParamFloat(kRightParam), 0.0f, 1.0f);
    Rect area;
    area.left = TruncToInt16(double(left) * double(w));
    area.top = TruncToInt16(double(top) * double(h));
    area.right = TruncToInt16(double(right) * double(w));
    area.bottom = TruncToInt16(double(bottom) * double(h));
    const bool areaEmpty = area.right <= area.left || area.bottom <= area.top;

    const float white = ParamFloat(kWhiteParam), black = ParamFloat(kBlackParam);
    if (!(white == 100.0f && black == 0.0f) && !areaEmpty) {
        const uint8_t whiteLevel = Level(white), blackLevel = Level(black);
        const uint8_t gain = Level(ParamFloat(kGainParam));
        const int32_t spread = TruncSaturated(ClampFloat(ParamFloat(kSpreadParam), 0.0f, 10.0f));
        AlphaCleanUpRows(*target, GetHost(), spread, gain, blackLevel, whiteLevel, area);
    }

    const float scale = FrameScale(GetHost());
    const bool field = GetHost()->IsFieldRendering();
    const float blend = float(ClampFloat(ParamFloat(kBlendParam), 0.0f, 100.0f) * scale);
    const int32_t soften = TruncSaturated(double(blend) * 65536.0);
    if (soften > 0)
        GetKeyRenderCalls().matteEdge(*target, soften >> 8, soften >> 8, field);

    const float choke = float(ClampFloat(ParamFloat(kChokeParam), -100.0f, 100.0f) * scale);
    const float pixels = float(double(choke) * 0.1);
    const int32_t distance = TruncSaturated(float(double(pixels) * 65536.0));
    if (distance != 0 && !areaEmpty)
        GrowShrinkAlpha(*target, GetHost(), CapPasses(distance, w, h), area);
}
