/*
 * Compares each pixel's alpha with one neighbour on either side and snaps it only when both are
 * close. As the row is changed in place, the left neighbour may already be snapped while the right
 * one still holds its old value.
 */
#include "imaging/AlphaCleanUpRows.h"

#include "imaging/HostCalls.h"
#include "imaging/RowPointer.h"
#include <algorithm>
#include <cstdlib>

void AlphaCleanUpRows(PixWorld& world, Host* host, int32_t spread, uint8_t tolerance, uint8_t low,
                      uint8_t high, const Rect& rect)
{
    if (!world.HasPixels())
        return;
    const int width = world.Width();
    // A negative spread would reach past the row's ends.
    const int n = std::max<int32_t>(spread, 0);
    // Only rows and columns inside the image; every visit that lies inside it is kept.
    const int top = std::max<int>(rect.top, 0);
    const int bottom = std::min<int>(rect.bottom, world.Height());
    const int left = std::max<int>(rect.left, 0);
    const int end = std::min<int>(rect.right - 1, width);
    const int tol = tolerance;
    RowPointer rp;
    for (int y = top; y < bottom; ++y) {
        GetHostCalls().checkAbort(host);
        rp.SetWorldRow(world, y);
        uint8_t* alpha = rp.Row() + 3;
        for (int x = left; x < end; ++x) {
            const int a = alpha[4 * x];
            const int aL = alpha[4 * (x - std::min(x, n))];
            // The step shrinks near the border: with width 100, x 97 and n 5 it is 2, so column 99
            // is read.
            const int aR = alpha[4 * (x + std::min(width - x - 1, n))];
            // A tolerance of 0 lets nothing through, as no difference is below 0.
            if (std::abs(a - aL) < tol && std::abs(a - aR) < tol) {
                if (a <= low)
                    alpha[4 * x] = 0;
                else if (a >= high)
                    alpha[4 * x] = 255;
            }
        }
    }
}
