/*
 * Turns the filter's parameters into a pixel rectangle, a light strength and an angle, and has
 * BevelRows shade the target in place.
 */
#include "filters/distort/BevelFilter.h"

#include "filters/keys/KeyArithmetic.h"
#include "imaging/KeyMatteKernels.h"
#include "imaging/PixWorld.h"

namespace {
enum : int32_t {
    kLeftParam = 24,
    kTopParam = 25,
    kRightParam = 26,
    kBottomParam = 27,
    kSpanParam = 67,
    kLightParam = 68,
    kAngleParam = 69,
};
}  // namespace

void BevelFilter::Render()
{
    PixWorld* target = GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    const float span = ParamFloat(kSpanParam);
    // Written as a negation so that a span that is not a number also ends here, as zero and
    // negative ones do.
    if (!(span > 0.0f))
        return;
    const int16_t w = int16_t(target->bounds.right - target->bounds.left);
    const int16_t h = int16_t(target->bounds.bottom - target->bounds.top);
    const float bottom = ParamFloat(kBottomParam), right = ParamFloat(kRightParam);
    const float top = ParamFloat(kTopParam), left = ParamFloat(kLeftParam);
    Rect rect;
    rect.left = TruncToInt16(double(left) * double(w));
    // Right and bottom are insets from the far edge: at width 640, a Left and Right of 0.25 give a
    // rectangle from 160 to 480.
    rect.right = int16_t(w - TruncToInt16(double(right) * double(w)));
    rect.top = TruncToInt16(double(top) * double(h));
    rect.bottom = int16_t(h - TruncToInt16(double(bottom) * double(h)));
    // The ring count is trunc(height x span): a damaged span is held so that it stays a count.
    const float light = float(double(ClampFloat(ParamFloat(kLightParam), -1.0e6f, 1.0e6f)) * double(0.01f));
    const float angle = ClampFloat(ParamFloat(kAngleParam), -35999.0f, 35999.0f);
    BevelRows(*target, GetHost(), rect, ClampFloat(span, 0.0f, 1.0e4f), light, angle);
}
