/*
 * Turns float endpoints into 16.16 values for the image drawer or whole pixels for the pen, so 1.5
 * becomes 98304 or 1.
 */
#include "shapes/OutlineSegment.h"

#include "imaging/PixWorld.h"
#include "port/QuickDraw.h"
#include "shapes/FixedLineDrawer.h"

#include <cmath>

namespace {

// Truncation toward zero that saturates instead of overflowing; NaN gives 0.
int32_t TruncSat(double v, double limit)
{
    // NaN fails both limit tests below and would otherwise reach the cast, which is undefined for
    // it.
    if (!(v == v))
        return 0;
    if (v >= limit)
        return int32_t(limit);
    if (v <= -limit)
        return int32_t(-limit);
    return int32_t(v);
}

}  // namespace

void DrawOutlineSegment(PixWorld& target, uint32_t colour, float startV, float startH, float endV, float endH)
{
    if (target.HasPixels()) {
        FixedLineDrawer drawer(target, colour);
        // A double holds 2^31 - 1 exactly, where a float would round it up past int32_t.
        const double big = 2147483647.0;
        drawer.Draw(TruncSat(double(startV) * 65536.0, big), TruncSat(double(startH) * 65536.0, big),
                    TruncSat(double(endV) * 65536.0, big), TruncSat(double(endH) * 65536.0, big));
        return;
    }
    PenSize(1, 1);
    const RGBColor rgb = {uint16_t(((colour >> 16) & 255) * 256), uint16_t(((colour >> 8) & 255) * 256),
                          uint16_t((colour & 255) * 256)};
    SetForeColorRGB(&rgb);
    const double small = 32767.0;
    // The pen calls take h before v, the reverse of this function's parameters.
    PenMoveTo(int16_t(TruncSat(startH, small)), int16_t(TruncSat(startV, small)));
    PenLineTo(int16_t(TruncSat(endH, small)), int16_t(TruncSat(endV, small)));
}
