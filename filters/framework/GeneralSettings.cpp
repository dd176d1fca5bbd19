// BaseFilter::GetGeneralSettings: the "PixelChooser" page of a filter at the current time, packed
// for the pixel chooser. Only the chosen criterion's parameters are read (each read walks the
// keyframes); positions and sizes become pixels of the target.
#include "engine/BaseFilter.h"
#include "base/Host.h"
#include "imaging/PixWorld.h"

#include <cstdint>

namespace {

enum : uint32_t { kCriterionSetting = 10000, kReverseSetting = 10001 };
enum : int32_t {
    kFromParam = 104,
    kToParam = 105,
    kBlendParam = 106,
    kShapeFromParam = 107,
    kShapeToParam = 108,
    kShapeBlendParam = 109,
    kAngleFromParam = 110,
    kAngleToParam = 111,
    kAngleBlendParam = 112,
    kPointXParam = 113,
    kPointYParam = 114,
    kColourParam = 115,
    kStretchParam = 144,
};

// Toward zero, then reduced to 16 bits. A value beyond 32 bits (only a damaged record holds one)
// saturates instead of being undefined.
float PixelCoordinate(float v)
{
    int32_t whole;
    if (!(v == v))
        whole = 0;
    else if (v >= 2147483647.0f)
        whole = INT32_MAX;
    else if (v <= -2147483648.0f)
        whole = INT32_MIN;
    else
        whole = int32_t(v);
    return float(int16_t(whole));
}

}  // namespace

FilterGeneralSettings* BaseFilter::GetGeneralSettings(FilterGeneralSettings* out, PixWorld* target)
{
    FilterGeneralSettings s{};
    s.colour = 0xFF000000u;
    s.pixelAspect = 1.0f;
    s.aspectMapping = 1;
    s.criterion = SettingByte(kCriterionSetting);
    s.pixelAspect = GetHost()->GetPixelAspect();
    const float width = float(int16_t(target->bounds.right - target->bounds.left));
    const float height = float(int16_t(target->bounds.bottom - target->bounds.top));

    auto readRange = [&](int32_t from, int32_t to, int32_t blend, float scale) {
        s.low = ParamFloat(from) * scale;
        s.high = ParamFloat(to) * scale;
        s.softness = ParamFloat(blend) * scale;
    };
    auto readPoint = [&]() {
        s.x = PixelCoordinate(ParamFloat(kPointXParam) * width);
        s.y = PixelCoordinate(ParamFloat(kPointYParam) * height);
    };

    switch (s.criterion) {
    case kChooseLuminance:
    case kChooseRed:
    case kChooseGreen:
    case kChooseBlue:
    case kChooseAlpha:
    case kChooseSaturation:
    case kChooseLightness:
        readRange(kFromParam, kToParam, kBlendParam, 1.0f);
        break;
    case kChooseHue:
        readRange(kAngleFromParam, kAngleToParam, kAngleBlendParam, 1.0f);
        break;
    case kChooseRGBDiff:
        s.colour = ParamBits(kColourParam);
        readRange(kFromParam, kToParam, kBlendParam, 1.0f);
        break;
    case kChoosePoint:
    case kChooseRectangle:
        s.shapeAspect = ParamFloat(kStretchParam);
        readPoint();
        // The point sits half a row lower or higher in the field being rendered.
        switch (GetHost()->GetFieldToRender()) {
        case 1:
            s.y += 0.5f;
            break;
        case 2:
            s.y -= 0.5f;
            break;
        default:
            break;
        }
        readRange(kShapeFromParam, kShapeToParam, kShapeBlendParam, width);
        break;
    case kChooseEdge:
        readRange(kShapeFromParam, kShapeToParam, kShapeBlendParam, width);
        break;
    case kChooseAngle:
        readPoint();
        readRange(kAngleFromParam, kAngleToParam, kAngleBlendParam, 1.0f);
        break;
    default:
        break;  // All, and numbers the menu does not have: nothing to read
    }
    s.invert = SettingByte(kReverseSetting);
    *out = s;
    return out;
}
