/*
 * Spreads high alpha values (grow) or low ones (shrink) into neighbouring pixels, in place.
 * GrowShrinkAlpha clips the rectangle and turns the sign of the amount into a template argument;
 * Spread splits the size into full-weight passes and one fractional pass. The vertical passes work
 * on the horizontal result, so in a full-frame render a lone opaque pixel grown by 1.0 becomes a 3
 * x 3 block.
 */
#include "imaging/GrowShrinkAlpha.h"

#include "imaging/HostCalls.h"
#include "imaging/RowPointer.h"
#include <algorithm>

namespace {

struct Area {
    int top, left, bottom, right;
};

// Moves a toward b by weight/256 of their difference when b is larger (grow) or smaller (shrink).
template <bool Grow>
inline void Pull(uint8_t& a, int b, int weight)
{
    const int v = a;
    if (Grow) {
        // Weight 256 copies b exactly; weight 128 moves 100 towards 200 to 150. The shift drops
        // fractions, so 254 towards 255 at weight 128 stays 254.
        if (v < b)
            a = uint8_t(v + (((b - v) * weight) >> 8));
    } else {
        if (v > b)
            a = uint8_t(v - (((v - b) * weight) >> 8));
    }
}

// Each sweep reads neighbours it has not yet visited, so weight 256 spreads one pixel each way.
template <bool Grow>
void HorizontalPass(PixWorld& world, Host* host, const Area& r, int weight)
{
    RowPointer rp;
    for (int y = r.top; y < r.bottom; ++y) {
        GetHostCalls().checkAbort(host);
        rp.SetWorldRow(world, y);
        uint8_t* alpha = rp.Row() + 3;
        // Swept the other way, a pixel would read a neighbour just changed, and one value could
        // run along the whole row.
        for (int x = r.left; x < r.right - 1; ++x)
            Pull<Grow>(alpha[4 * x], alpha[4 * (x + 1)], weight);
        for (int x = r.right - 1; x > r.left; --x)
            Pull<Grow>(alpha[4 * x], alpha[4 * (x - 1)], weight);
    }
}

template <bool Grow>
void VerticalPass(PixWorld& world, Host* host, const Area& r, int weight)
{
    RowPointer here, next;
    // Stops one row short: row bottom - 1 has no row below it inside the area.
    for (int y = r.top; y < r.bottom - 1; ++y) {
        GetHostCalls().checkAbort(host);
        here.SetWorldRow(world, y);
        next.SetWorldRow(world, y + 1);
        uint8_t* a = here.Row() + 3;
        const uint8_t* b = next.Row() + 3;
        for (int x = r.left; x < r.right; ++x)
            Pull<Grow>(a[4 * x], b[4 * x], weight);
    }
    for (int y = r.bottom - 1; y > r.top; --y) {
        GetHostCalls().checkAbort(host);
        here.SetWorldRow(world, y);
        next.SetWorldRow(world, y - 1);
        uint8_t* a = here.Row() + 3;
        const uint8_t* b = next.Row() + 3;
        for (int x = r.left; x < r.right; ++x)
            Pull<Grow>(a[4 * x], b[4 * x], weight);
    }
}

template <bool Grow>
void Spread(PixWorld& world, Host* host, uint32_t magnitude, const Area& r)
{
    uint32_t passes = magnitude >> 16;
    // Bits 8 to 15 become a weight out of 256 and the lowest 8 bits are dropped: 2.5 pixels,
    // 0x28000, gives 2 passes and weight 128.
    int fraction = int((magnitude >> 8) & 0xFF);
    for (uint32_t i = 0; i < passes; ++i)
        HorizontalPass<Grow>(world, host, r, 256);
    if (fraction != 0)
        HorizontalPass<Grow>(world, host, r, fraction);

    if (GetHostCalls().isFieldRendering(host)) {
        // Halving before the split keeps the odd half: 3.0 pixels becomes 1.5, one full pass and
        // weight 128.
        magnitude >>= 1;
        passes = magnitude >> 16;
        fraction = int((magnitude >> 8) & 0xFF);
    }
    for (uint32_t i = 0; i < passes; ++i)
        VerticalPass<Grow>(world, host, r, 256);
    if (fraction != 0)
        VerticalPass<Grow>(world, host, r, fraction);
}

} // namespace

void GrowShrinkAlpha(PixWorld& world, Host* host, int32_t amount, const Rect& rect)
{
    if (amount == 0 || !world.HasPixels())
        return;
    // The rectangle is kept inside the image so that no pass reads or writes past it.
    const Area r{std::max<int>(rect.top, 0), std::max<int>(rect.left, 0),
                 std::min<int>(rect.bottom, world.Height()), std::min<int>(rect.right, world.Width())};
    // The unsigned negation below also holds for the most negative amount, whose magnitude does
    // not fit int32_t.
    if (amount > 0)
        Spread<true>(world, host, uint32_t(amount), r);
    else
        Spread<false>(world, host, 0u - uint32_t(amount), r);
}
