/*
 * Draws a rectangle of one PixWorld over another, pixel by pixel, with optional light, mask and
 * opacity. CompositeLit first has the rectangles clipped to an area that lies inside all the
 * worlds involved, then shades a copy of each source pixel, scales its alpha by opacity and mask,
 * and hands it to BlendPixelOver. Source pixels are not written; the destination is changed in
 * place.
 */
#include "tests/imaging/ReferenceCompositeLit.h"

#include "imaging/PixelLight.h"

#include <algorithm>

namespace reference {

namespace {

// The mask has no origin of its own: it is read at the destination's row and column.
struct ClipArea {
    int top;
    int left;
    int rows;
    int columns;
    int sourceRow;
    int sourceColumn;
};

// False means there is nothing to draw. The size comes from the destination rectangle alone; of
// sourceRect just the top left corner is used, so nothing is scaled.
bool ClipToWorlds(const PixWorld& source, const PixWorld& destination, const PixWorld* mask,
                  const Rect& sourceRect, const Rect& r, ClipArea* out)
{
    if (!source.HasPixels() || !destination.HasPixels() || (mask != nullptr && !mask->HasPixels()))
        return false;
    const Rect& b = destination.bounds;
    int top = std::max<int>(r.top, b.top);
    int left = std::max<int>(r.left, b.left);
    const int bottom = std::min<int>(r.bottom, b.bottom);
    const int right = std::min<int>(r.right, b.right);
    if (top >= bottom || left >= right)
        return false;
    // What the destination bounds cut off at the top or left is skipped in the source too: r.top =
    // -3 against b.top = 0 starts three source rows further down.
    int sourceRow = sourceRect.top + std::max(0, int(b.top) - int(r.top));
    int sourceColumn = sourceRect.left + std::max(0, int(b.left) - int(r.left));
    int rows = bottom - top;
    int columns = right - left;

    // Both starts move by the same step, so the pairing of rows holds: top 0 with sourceRow -5
    // skips five rows in each.
    const int skipRows = std::max({0, -top, -sourceRow});
    top += skipRows;
    sourceRow += skipRows;
    rows -= skipRows;
    const int skipColumns = std::max({0, -left, -sourceColumn});
    left += skipColumns;
    sourceColumn += skipColumns;
    columns -= skipColumns;

    rows = std::min({rows, destination.Height() - top, source.Height() - sourceRow});
    columns = std::min({columns, destination.Width() - left, source.Width() - sourceColumn});
    if (mask != nullptr) {
        rows = std::min(rows, mask->Height() - top);
        columns = std::min(columns, mask->Width() - left);
    }
    if (rows <= 0 || columns <= 0)
        return false;
    *out = {top, left, rows, columns, sourceRow, sourceColumn};
    return true;
}

inline uint32_t AlphaOf(uint32_t pixel)
{
    return pixel >> 24;
}

inline uint32_t WithAlpha(uint32_t pixel, uint32_t alpha)
{
    return (pixel & 0x00FFFFFFu) | ((alpha & 255u) << 24);
}

}  // namespace

void BlendPixelOver(uint32_t* destination, const uint32_t* source)
{
    const uint32_t s = *source;
    const uint32_t d = *destination;
    const int32_t sa = int32_t(s >> 24);
    const int32_t da = int32_t(d >> 24);
    if (sa == 0)
        return;
    // An opaque source or an empty destination needs no arithmetic, and copying keeps the source
    // exact.
    if (sa == 255 || da == 0) {
        *destination = s;
        return;
    }
    uint32_t out;
    if (da == 255) {
        out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const int32_t sc = int32_t((s >> shift) & 255);
            const int32_t dc = int32_t((d >> shift) & 255);
            out |= uint32_t((dc + (((sc - dc) * sa) >> 8)) & 255) << shift;
        }
    } else {
        // l is the destination's remaining share: sa = da = 128 gives (127 * 128) >> 8 = 63 and a
        // = 191. As sa is at least 1 here, the division by a can't be by zero.
        const int32_t l = ((255 - sa) * da) >> 8;
        const int32_t a = sa + l;
        out = uint32_t(a) << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            const int32_t sc = int32_t((s >> shift) & 255);
            const int32_t dc = int32_t((d >> shift) & 255);
            out |= uint32_t((sa * sc + l * dc) / a) << shift;
        }
    }
    *destination = out;
}

void CompositeLit(const PixWorld& source, PixWorld* destination, PixWorld* mask, Rect sourceRect,
                  Rect destinationRect, uint16_t opacity, PixelLight* light)
{
    if (destination == nullptr)
        return;
    ClipArea area;
    if (!ClipToWorlds(source, *destination, mask, sourceRect, destinationRect, &area))
        return;
    const bool lit = light != nullptr && light->Shades();
    const int32_t fullOpacity = opacity;
    for (int y = 0; y < area.rows; ++y) {
        const int row = area.top + y;
        const uint32_t* s = source.PixelRow(area.sourceRow + y) + area.sourceColumn;
        uint32_t* d = destination->PixelRow(row) + area.left;
        if (mask != nullptr) {
            const uint32_t* m = mask->PixelRow(row) + area.left;
            for (int x = 0; x < area.columns; ++x) {
                uint32_t p = s[x];
                // Shading works on the copy and takes destination coordinates, before opacity
                // touches the alpha.
                if (lit)
                    light->ShadePixel(&p, float(row), float(area.left + x));
                const int32_t ma = int32_t(AlphaOf(m[x]));
                // 255 is kept apart because the shift loses a step: (255 * 255) >> 8 is 254, so an
                // opaque pixel would no longer take the copy path in the blend.
                const int32_t e = ma == 255 ? fullOpacity : (fullOpacity * ma) >> 8;
                if (e != 255)
                    p = WithAlpha(p, uint32_t((e * int32_t(AlphaOf(p))) >> 8));
                BlendPixelOver(d + x, &p);
            }
        } else {
            for (int x = 0; x < area.columns; ++x) {
                uint32_t p = s[x];
                if (lit)
                    light->ShadePixel(&p, float(row), float(area.left + x));
                if (fullOpacity != 255)
                    p = WithAlpha(p, uint32_t((fullOpacity * int32_t(AlphaOf(p))) >> 8));
                BlendPixelOver(d + x, &p);
            }
        }
    }
}

}  // namespace reference
