/*
 * Copies the target, clears it, and draws the copy back stretched onto the four corners given by
 * the parameters.
 */
#include "filters/distort/CornerPinFilter.h"

#include "base/Host.h"
#include "imaging/FloatPoint.h"
#include "imaging/PixWorld.h"
#include "shapes/PolygonDistorter.h"

#include <algorithm>

namespace {

// Horizontal and vertical positions of corners 1 (top-left) to 4 (bottom-left).
enum : int32_t { kFirstCornerParam = 250 };

}  // namespace

void CornerPinFilter::Render()
{
    PixWorld* target = GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    Rect bounds;
    target->GetBounds(&bounds);
    PixWorld copy(&bounds);
    if (!copy.HasPixels())
        return;
    copy.CopyFrom(*target);
    // Clearing has to follow the copy; pixels the quadrilateral does not cover stay transparent
    // black.
    target->FillRect(bounds, 0);
    const float w = float(int16_t(bounds.right - bounds.left)), h = float(int16_t(bounds.bottom - bounds.top));
    // Points are written vertical first, so {0, w} is the top-right corner. The corners must run
    // in the same order as the parameters, or the image would be twisted.
    const FloatPoint sourceQuad[4] = {{0.0f, 0.0f}, {0.0f, w}, {h, w}, {h, 0.0f}};
    FloatPoint destinationQuad[4];
    for (int32_t k = 0; k < 4; ++k) {
        destinationQuad[k].h = ParamFloat(kFirstCornerParam + 2 * k) * w;
        destinationQuad[k].v = ParamFloat(kFirstCornerParam + 2 * k + 1) * h;
    }
    // The fast mapping outside best quality, the exact one at best.
    const int16_t quality = GetHost()->GetRenderQuality() == 2 ? 2 : 1;
    // Constructing the distorter does the drawing; no further call follows.
    PolygonDistorter distorter(GetHost(), &copy, target, sourceQuad, destinationQuad, 255, 0, 0, false, 0xFF000000u,
                               nullptr, nullptr, quality);
}
