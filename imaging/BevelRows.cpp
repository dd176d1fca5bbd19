#include "imaging/BevelRows.h"

#include "imaging/HostCalls.h"
#include "imaging/RowPointer.h"
#include <algorithm>
#include <cmath>

namespace {

inline uint8_t Shade(uint8_t c, float factor)
{
    const int v = int(float(c) * factor);
    return v > 255 ? 255 : v < 0 ? 0 : uint8_t(v);
}

inline void ShadePixel(uint8_t* p, float factor)
{
    p[0] = Shade(p[0], factor);
    p[1] = Shade(p[1], factor);
    p[2] = Shade(p[2], factor);
}

void ShadeRowSpan(PixWorld& world, int y, int x0, int x1, float factor)
{
    RowPointer rp;
    rp.SetWorldRow(world, y);
    uint8_t* p = rp.Row() + 4 * x0;
    for (int x = x0; x < x1; ++x, p += 4)
        ShadePixel(p, factor);
}

void ShadeColumnSpan(PixWorld& world, int x, int y0, int y1, float factor)
{
    RowPointer rp;
    for (int y = y0; y < y1; ++y) {
        rp.SetWorldRow(world, y);
        ShadePixel(rp.Row() + 4 * x, factor);
    }
}

} // namespace

void BevelRing(PixWorld& world, Rect rect, float left, float top, float right, float bottom)
{
    // Sides that have crossed are still shaded: a ring whose left has passed its right still has
    // its left and right columns over its rows (and likewise its rows), only the spans between
    // them are empty.
    if (!world.HasPixels())
        return;
    const int width = world.Width(), height = world.Height();
    const int x0 = std::max<int>(rect.left, 0), x1 = std::min<int>(rect.right, width);
    const int y0 = std::max<int>(rect.top, 0), y1 = std::min<int>(rect.bottom, height);
    const int lastRow = rect.bottom - 1, lastColumn = rect.right - 1;
    if (rect.top >= 0 && rect.top < height)
        ShadeRowSpan(world, rect.top, x0, x1, top);
    if (lastRow >= 0 && lastRow < height)
        ShadeRowSpan(world, lastRow, x0, x1, bottom);
    if (rect.left >= 0 && rect.left < width)
        ShadeColumnSpan(world, rect.left, y0, y1, left);
    if (lastColumn >= 0 && lastColumn < width)
        ShadeColumnSpan(world, lastColumn, y0, y1, right);
}

void BevelRows(PixWorld& world, Host* host, Rect rect, float size, float intensity, float angle)
{
    // Either gives unchanged pixels: no rings, or factors of exactly 1.
    if (size == 0.0f || intensity == 0.0f)
        return;
    const bool field = GetHostCalls().isFieldRendering(host);
    if (field)
        size *= 2.0f;
    const float theta = angle * 3.1415927f * (1.0f / 180.0f);
    // The factors are single precision: sine and cosine rounded once to float, then float products.
    const float s = float(std::sin(double(theta))), c = float(std::cos(double(theta)));
    const float topFactor = 1.0f - intensity * s;
    const float bottomFactor = 1.0f + intensity * s;
    const float leftFactor = 1.0f - intensity * c;
    const float rightFactor = 1.0f + intensity * c;

    const int32_t rings = int32_t(float(world.Height()) * size);
    for (int32_t k = rings; k >= 1; --k) {
        // Once both pairs of sides have crossed every span is empty, and stays so.
        if (rect.left >= rect.right && rect.top >= rect.bottom)
            break;
        BevelRing(world, rect, leftFactor, topFactor, rightFactor, bottomFactor);
        ++rect.left;
        --rect.right;
        // In a field the rows are twice as tall, so top and bottom move every other ring.
        if (!(field && (k & 1) == 0)) {
            ++rect.top;
            --rect.bottom;
        }
    }
}
