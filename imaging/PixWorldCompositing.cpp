// PixWorld operations that put one image onto another with alpha, and the polygon painters.
#include "imaging/BlendPixelOver.h"
#include "imaging/LitCompositeRows.h"
#include "imaging/PixWorld.h"
#include "imaging/PolygonServices.h"
#include "imaging/HostCalls.h"
#include "imaging/PixelLight.h"
#include "imaging/PixWorldBands.h"
#include "imaging/FilterMatteEdge.h"
#include "imaging/FloatPoint.h"
#include "imaging/KeptPixels.h"
#include "imaging/WorkCost.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>

namespace {

PolygonServices gPolygonServices = {nullptr, nullptr, nullptr};

const uint32_t kOpaqueWhite = 0xFFFFFFFFu;
const uint32_t kOpaqueBlack = 0xFF000000u;

// The rectangle a clipped composite visits: destination (and mask) rows and columns from 0, and
// the source pixel that lands on its top-left.
struct ClipArea {
    int top;
    int left;
    int rows;
    int columns;
    int sourceRow;
    int sourceColumn;
};

// Clips the destination rectangle r to the destination's bounds; the source start moves by what
// the clip cut off. The result is then kept inside every buffer it touches, so a source or mask
// smaller than the rectangle, or a destination whose bounds do not start at (0, 0), is never read
// or written outside its pixels. False when nothing is left to visit.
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
    int sourceRow = sourceRect.top + std::max(0, int(b.top) - int(r.top));
    int sourceColumn = sourceRect.left + std::max(0, int(b.left) - int(r.left));
    int rows = bottom - top;
    int columns = right - left;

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

// The colour with its alpha scaled by the matte pixel's alpha e (first scaled by the mask pixel's,
// (mask x e) >> 8, where there is one); e = 255 leaves the colour as it is.
inline uint32_t ColourThroughAlpha(uint32_t colour, uint32_t mattePixel, const uint32_t* maskPixel)
{
    int32_t e = int32_t(AlphaOf(mattePixel));
    if (maskPixel != nullptr)
        e = (int32_t(AlphaOf(*maskPixel)) * e) >> 8;
    return e == 255 ? colour : WithAlpha(colour, uint32_t((int32_t(AlphaOf(colour)) * e) >> 8));
}

// ColourThroughAlpha for `count` pixels, four at a time.
void ColourThroughAlphaRow(uint32_t* out, uint32_t colour, const uint32_t* matte, const uint32_t* mask, int count)
{
    const __m128i rgb = _mm_set1_epi32(int32_t(colour & 0x00FFFFFFu));
    const __m128i whole = _mm_set1_epi32(int32_t(colour));
    const __m128i colourAlpha = _mm_set1_epi32(int32_t(AlphaOf(colour)));
    const __m128i full = _mm_set1_epi32(255);
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        __m128i e = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(matte + x)), 24);
        // Products of two alphas stay below 2^16: the 16-bit multiply gives them whole.
        if (mask != nullptr)
            e = _mm_srli_epi32(
                _mm_mullo_epi16(_mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + x)), 24), e), 8);
        const __m128i scaled = _mm_or_si128(rgb, _mm_slli_epi32(_mm_srli_epi32(_mm_mullo_epi16(colourAlpha, e), 8), 24));
        const __m128i keep = _mm_cmpeq_epi32(e, full);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm_and_si128(keep, whole), _mm_andnot_si128(keep, scaled)));
    }
    for (; x < count; ++x)
        out[x] = ColourThroughAlpha(colour, matte[x], mask != nullptr ? mask + x : nullptr);
}

// Float to int, truncating toward zero; values beyond the int32 range saturate, NaN gives 0.
int32_t TruncateToInt(float value)
{
    if (value != value)
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(value);
}

// The same pixels as PixWorld::DrawLine (Bresenham, both ends included), but the walk covers only
// the steps whose major coordinate lies inside the world, however far outside the ends are.
// Step t of the major axis moves the minor axis by floor((2 minor t + major) / (2 major)).
void DrawClippedLine(PixWorld& world, int64_t fromV, int64_t fromH, int64_t toV, int64_t toH, uint32_t value)
{
    const int64_t width = world.Width();
    const int64_t height = world.Height();
    const int64_t dx = toH > fromH ? toH - fromH : fromH - toH;
    const int64_t dy = toV > fromV ? toV - fromV : fromV - toV;
    const int64_t stepH = toH > fromH ? 1 : -1;
    const int64_t stepV = toV > fromV ? 1 : -1;
    const bool columnMajor = dy < dx;
    const int64_t major = columnMajor ? dx : dy;
    const int64_t minor = columnMajor ? dy : dx;
    const int64_t majorStart = columnMajor ? fromH : fromV;
    const int64_t majorStep = columnMajor ? stepH : stepV;
    const int64_t majorLimit = columnMajor ? width : height;

    // Steps t in 0..major whose major coordinate majorStart + majorStep * t is in 0..majorLimit-1.
    int64_t first, last;
    if (majorStep > 0) {
        first = std::max<int64_t>(0, -majorStart);
        last = std::min<int64_t>(major, majorLimit - 1 - majorStart);
    } else {
        first = std::max<int64_t>(0, majorStart - (majorLimit - 1));
        last = std::min<int64_t>(major, majorStart);
    }
    for (int64_t t = first; t <= last; ++t) {
        const int64_t offset = major == 0 ? 0 : (2 * minor * t + major) / (2 * major);
        int64_t row, column;
        if (columnMajor) {
            column = fromH + stepH * t;
            row = fromV + stepV * offset;
        } else {
            row = fromV + stepV * t;
            column = fromH + stepH * offset;
        }
        if (row >= 0 && row < height && column >= 0 && column < width)
            world.PixelRow(int(row))[column] = value;
    }
}

// 24.8 fixed point.
int SoftRadius(float softness)
{
    return TruncateToInt(softness * 65536.0f) >> 8;
}

// The part of the frame-sized matte a soft painter can change, when the whole need not be worked:
// the polygon's box and two pixels round it, grown by twice what the edge filter can carry and
// three pixels more, so that every window with alpha in it stays clear of the part's cut edges and
// the filter treats it as it would in the whole matte. Outside, the matte stays 0 and paints
// nothing. False: the whole matte.
bool SoftPart(const PixWorld& target, const PixWorld* mask, const FloatPoint* points, int count, float softness,
              Rect* part)
{
    if (points == nullptr || count < 1 || target.bounds.top != 0 || target.bounds.left != 0 ||
        (mask != nullptr && (mask->Width() != target.Width() || mask->Height() != target.Height())))
        return false;
    double grow = 0;
    if (softness != 0.0f && gPolygonServices.filterMatteEdge != nullptr) {
        // Another filter's reach is not known.
        if (gPolygonServices.filterMatteEdge != FilterMatteEdgeOf)
            return false;
        const int32_t reach = MatteEdgeReach(SoftRadius(softness));
        if (reach < 0)
            return false;
        grow = 2.0 * reach + 3.0;
    }
    double vMin = points[0].v, vMax = points[0].v, hMin = points[0].h, hMax = points[0].h;
    // Only a strictly convex polygon is sure to be drawn inside its box: a crossed one's spans can
    // reach past it.
    int turns = 0;
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(points[i].v) || !std::isfinite(points[i].h))
            return false;
        const FloatPoint& a = points[i];
        const FloatPoint& b = points[(i + 1) % count];
        const FloatPoint& c = points[(i + 2) % count];
        const double cross = (double(b.h) - a.h) * (double(c.v) - b.v) - (double(b.v) - a.v) * (double(c.h) - b.h);
        if (cross == 0.0)
            return false;
        turns += cross > 0 ? 1 : -1;
        vMin = std::min<double>(vMin, points[i].v);
        vMax = std::max<double>(vMax, points[i].v);
        hMin = std::min<double>(hMin, points[i].h);
        hMax = std::max<double>(hMax, points[i].h);
    }
    if (turns != count && turns != -count)
        return false;
    auto clip = [](double x, int size) { return int16_t(std::max(0.0, std::min(double(size), x))); };
    const int16_t top = clip(std::floor(vMin) - 2.0 - grow, target.Height());
    const int16_t bottom = clip(std::ceil(vMax) + 3.0 + grow, target.Height());
    const int16_t left = clip(std::floor(hMin) - 2.0 - grow, target.Width());
    const int16_t right = clip(std::ceil(hMax) + 3.0 + grow, target.Width());
    *part = top < bottom && left < right ? Rect{top, left, bottom, right} : Rect{0, 0, 0, 0};
    return true;
}

// Where PaintColorThroughAlpha lays the matte: centred on the destination, cut to it (and to the
// mask). False when nothing is left to paint.
bool PlaceMatte(const PixWorld& matte, const PixWorld* destination, const PixWorld* mask, ClipArea* area)
{
    if (destination == nullptr)
        return false;
    const Rect& b = destination->bounds;
    const int left = b.left + (destination->Width() - matte.Width()) / 2;
    const int top = b.top + (destination->Height() - matte.Height()) / 2;
    // The placed matte, kept to the int16 range of a Rect; the clip cuts it to the destination
    // anyway.
    auto toShort = [](int v) { return int16_t(std::max(-32768, std::min(32767, v))); };
    const Rect placed = {toShort(top), toShort(left), toShort(top + matte.Height()), toShort(left + matte.Width())};
    const Rect origin = {0, 0, 0, 0};
    return ClipToWorlds(matte, *destination, mask, origin, placed, area);
}

// Rows [from, to) of the placed matte: each pixel is the colour at the matte's (and mask's) share
// of its alpha, laid over the destination, a piece of a row of those pixels at a time.
void PaintColourRows(const PixWorld& matteWorld, PixWorld* destination, const PixWorld* mask, uint32_t colour,
                     const ClipArea& area, int from, int to)
{
    const int kPiece = 256;
    alignas(16) uint32_t painted[kPiece];
    for (int y = from; y < to; ++y) {
        const int row = area.top + y;
        const uint32_t* matte = matteWorld.PixelRow(area.sourceRow + y) + area.sourceColumn;
        uint32_t* d = destination->PixelRow(row) + area.left;
        const uint32_t* m = mask != nullptr ? mask->PixelRow(row) + area.left : nullptr;
        // A matte or mask in the destination's own row, further left, goes one pixel at a time.
        const bool inPlace = ReadsAfterWrite(matte, d, area.columns) || ReadsAfterWrite(m, d, area.columns);
        for (int start = 0; start < area.columns; start += kPiece) {
            const int count = inPlace ? area.columns : std::min(kPiece, area.columns - start);
            if (inPlace) {
                for (int x = 0; x < count; ++x) {
                    uint32_t p = ColourThroughAlpha(colour, matte[x], m != nullptr ? m + x : nullptr);
                    BlendPixelOver(d + x, &p);
                }
                break;
            }
            ColourThroughAlphaRow(painted, colour, matte + start, m != nullptr ? m + start : nullptr, count);
            CompositeOverRow(d + start, painted, nullptr, count, 255);
        }
    }
}

// PaintColorThroughAlpha, its rows cut into bands on the host's pool when the pool pays. Only a
// matte and mask apart from the destination's pixels: a row then reads nothing another band
// writes, and every pixel gets the same arithmetic as on one thread.
void PaintColourInBands(Host* host, const PixWorld& matte, PixWorld* target, PixWorld* mask, uint32_t colour)
{
    ClipArea area;
    if (!PlaceMatte(matte, target, mask, &area))
        return;
    if (PixelsOverlap(matte, *target) || (mask != nullptr && PixelsOverlap(*mask, *target))) {
        PaintColourRows(matte, target, mask, colour, area, 0, area.rows);
        return;
    }
    static WorkCost cost;
    RunRowsInBands(host, cost, area.rows, area.columns,
                   [&](int from, int to) { PaintColourRows(matte, target, mask, colour, area, from, to); });
}

// The temporary matte of the soft painters: this world's size, alpha cleared (in `part` only when
// there is one). False when it cannot be made. Its painters write alpha over a cleared alpha or
// blend over it, which takes no colour from below, and the filter and the paint read alpha only:
// so the part is cleared whole, a store with no read of what the block held.
bool PrepareSoftMatte(Host* host, const PixWorld& target, PixWorld* matte, const Rect* part)
{
    if (!target.HasPixels())
        return false;
    // A kept block: a fresh frame-sized one costs a page fault per page.
    if (!TakeKeptPixels(*matte, target.bounds))
        return false;
    if (part == nullptr) {
        SetAlphaInBands(host, *matte, 0);
    } else if (part->top < part->bottom) {
        PixWorld inside;
        inside.ViewPartOf(*matte, *part);
        FillRectInBands(host, inside, inside.bounds, 0);
    }
    return true;
}

// Our own filter over `region` of `filtered`, whose rows are those of `matte`, then the paint of
// PaintColourInBands: each run of rows as soon as the filter's last pass has made it final, by the
// thread that made it, while those rows are still at hand. Only where the paint may be cut into
// bands (the matte and mask apart from the target's pixels); otherwise, or when the filter cannot
// run, the filter and then the paint, as one after the other.
void FilterAndPaint(Host* host, PixWorld& filtered, const Rect& region, int32_t radius, const PixWorld& matte,
                    PixWorld* target, PixWorld* mask, uint32_t colour)
{
    WorkerPool* pool = host != nullptr ? GetHostCalls().workerPool(host) : nullptr;
    ClipArea area;
    const bool placed = PlaceMatte(matte, target, mask, &area);
    const bool apart =
        placed && !PixelsOverlap(matte, *target) && (mask == nullptr || !PixelsOverlap(*mask, *target));
    if (!apart) {
        FilterMatteEdgePart(filtered, region, radius, radius, pool);
    } else {
        const std::function<void(int, int)> paint = [&](int top, int bottom) {
            const int from = std::max(0, top - area.sourceRow);
            const int to = std::min(area.rows, bottom - area.sourceRow);
            if (from < to)
                PaintColourRows(matte, target, mask, colour, area, from, to);
        };
        if (FilterMatteEdgePart(filtered, region, radius, radius, pool, &paint))
            return;
    }
    PaintColourInBands(host, matte, target, mask, colour);
}

void SoftenAndPaint(Host* host, PixWorld* matte, PixWorld* target, float softness, PixWorld* mask,
                    uint32_t colour, const Rect* part)
{
    if (part != nullptr) {
        if (part->top >= part->bottom)
            return;
        PixWorld matteInside, targetInside, maskInside;
        matteInside.ViewPartOf(*matte, *part);
        targetInside.ViewPartOf(*target, *part);
        if (mask != nullptr)
            maskInside.ViewPartOf(*mask, *part);
        PixWorld* maskPart = mask != nullptr ? &maskInside : nullptr;
        if (softness != 0.0f && gPolygonServices.filterMatteEdge != nullptr)
            FilterAndPaint(host, *matte, *part, SoftRadius(softness), matteInside, &targetInside, maskPart, colour);
        else
            PaintColourInBands(host, matteInside, &targetInside, maskPart, colour);
        return;
    }
    if (softness != 0.0f) {
        const int radius = SoftRadius(softness);
        // Our own filter over the whole matte is the filter over a part that is all of it, which
        // can share its rows and columns out on the host's pool.
        if (gPolygonServices.filterMatteEdge == FilterMatteEdgeOf && host != nullptr) {
            const Rect whole = {0, 0, int16_t(matte->Height()), int16_t(matte->Width())};
            FilterAndPaint(host, *matte, whole, radius, *matte, target, mask, colour);
            return;
        }
        if (gPolygonServices.filterMatteEdge != nullptr)
            gPolygonServices.filterMatteEdge(matte, radius, radius, host != nullptr && GetHostCalls().isFieldRendering(host));
    }
    PaintColourInBands(host, *matte, target, mask, colour);
}

}  // namespace

void SetPolygonServices(const PolygonServices& services)
{
    gPolygonServices = services;
}

const PolygonServices& GetPolygonServices()
{
    return gPolygonServices;
}

void PixWorld::CompositeLit(PixWorld* destination, PixWorld* mask, Rect source, Rect destinationRect,
                            uint16_t opacity, PixelLight* light) const
{
    if (destination == nullptr)
        return;
    ClipArea area;
    if (!ClipToWorlds(*this, *destination, mask, source, destinationRect, &area))
        return;
    // Opacity 0 leaves every alpha (0 * a) >> 8 = 0, with or without a mask: nothing to draw.
    if (opacity == 0)
        return;
    const bool lit = light != nullptr && light->Shades();
    const uint32_t fullOpacity = opacity;
    // Shaded pixels go through a small buffer, a piece of a row at a time.
    const int kPiece = 256;
    uint32_t shaded[kPiece];
    for (int y = 0; y < area.rows; ++y) {
        const int row = area.top + y;
        const uint32_t* s = PixelRow(area.sourceRow + y) + area.sourceColumn;
        uint32_t* d = destination->PixelRow(row) + area.left;
        const uint32_t* m = mask != nullptr ? mask->PixelRow(row) + area.left : nullptr;
        if (!lit) {
            CompositeOverRow(d, s, m, area.columns, fullOpacity);
            continue;
        }
        if (ReadsAfterWrite(s, d, area.columns) || ReadsAfterWrite(m, d, area.columns)) {
            // The source or mask is the destination's own row, further left: each pixel read as
            // the pixels before it were written.
            for (int x = 0; x < area.columns; ++x) {
                uint32_t p = s[x];
                light->ShadePixel(&p, float(row), float(area.left + x));
                CompositeOverPixel(d + x, p, m != nullptr ? MaskedOpacity(fullOpacity, m[x]) : int32_t(fullOpacity));
            }
            continue;
        }
        for (int start = 0; start < area.columns; start += kPiece) {
            const int count = std::min(kPiece, area.columns - start);
            if (m == nullptr) {
                std::copy(s + start, s + start + count, shaded);
                light->ShadePixels(shaded, count, row, area.left + start);
            }
            for (int i = 0; m != nullptr && i < count; ++i) {
                uint32_t p = s[start + i];
                // Where the mask leaves no opacity the pixel draws nothing, whatever its shade.
                if (MaskedOpacity(fullOpacity, m[start + i]) != 0)
                    light->ShadePixel(&p, float(row), float(area.left + start + i));
                shaded[i] = p;
            }
            CompositeOverRow(d + start, shaded, m != nullptr ? m + start : nullptr, count, fullOpacity);
        }
    }
}

void PixWorld::CopyAlpha(PixWorld* destination, Rect source, Rect destinationRect, uint16_t opacity,
                         bool invert) const
{
    if (destination == nullptr)
        return;
    ClipArea area;
    if (!ClipToWorlds(*this, *destination, nullptr, source, destinationRect, &area))
        return;
    for (int y = 0; y < area.rows; ++y) {
        const uint32_t* s = PixelRow(area.sourceRow + y) + area.sourceColumn;
        uint32_t* d = destination->PixelRow(area.top + y) + area.left;
        for (int x = 0; x < area.columns; ++x) {
            int32_t a = int32_t(AlphaOf(s[x]));
            if (invert)
                a = 255 - a;
            if (opacity != 255)
                a = (a * int32_t(opacity)) >> 8;
            d[x] = WithAlpha(d[x], uint32_t(a));
        }
    }
}

void PixWorld::PaintColorThroughAlpha(PixWorld* destination, PixWorld* mask, uint32_t colour) const
{
    ClipArea area;
    if (PlaceMatte(*this, destination, mask, &area))
        PaintColourRows(*this, destination, mask, colour, area, 0, area.rows);
}

bool PixWorld::MaskWithAlphaBitmap(const AlphaBitmap* map, PixWorld* destination)
{
    if (map == nullptr || map->data == nullptr || destination == nullptr || !HasPixels())
        return false;
    const int height = Height();
    const int width = Width();
    if (std::abs(map->height) != height || map->width != width)
        return false;
    if (!destination->HasPixels())
        destination->SetBounds(bounds);
    if (!destination->HasPixels() || destination->Width() != width || destination->Height() != height)
        return false;

    for (int y = 0; y < height; ++y) {
        const int memoryRow = map->height > 0 ? y : height - 1 - y;
        const uint8_t* m = map->data + ptrdiff_t(memoryRow) * map->rowBytes;
        uint32_t* here = PixelRow(y);
        uint32_t* there = destination->PixelRow(y);
        for (int x = 0; x < width; ++x) {
            const uint32_t s = here[x];
            const int32_t a = int32_t(AlphaOf(s));
            const int32_t cover = m[x];
            if (cover == 255) {
                there[x] = 0;
            } else if (cover == 0) {
                there[x] = s;
                here[x] = WithAlpha(s, 0);
            } else {
                there[x] = WithAlpha(s, uint32_t(((255 - cover) * a) >> 8));
                here[x] = WithAlpha(s, uint32_t((cover * a) >> 8));
            }
        }
    }
    return true;
}

void PixWorld::CompositeBehind(const PixWorld* source)
{
    if (source == nullptr || !HasPixels() || !source->HasPixels())
        return;
    // The source is expected to be this world's size; never read past it.
    const int height = std::min(Height(), source->Height());
    const int width = std::min(Width(), source->Width());
    for (int y = 0; y < height; ++y) {
        uint32_t* row = PixelRow(y);
        const uint32_t* behind = source->PixelRow(y);
        for (int x = 0; x < width; ++x) {
            const uint32_t oldPixel = row[x];
            const uint32_t newPixel = behind[x];
            const int32_t oa = int32_t(AlphaOf(oldPixel));
            const int32_t na = int32_t(AlphaOf(newPixel));
            uint32_t out = newPixel;
            if (oa != 0) {
                if (oa == 255 || na == 0) {
                    out = oldPixel;
                } else if (na == 255) {
                    out = 0;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const int32_t o = int32_t((oldPixel >> shift) & 255);
                        const int32_t n = int32_t((newPixel >> shift) & 255);
                        out |= uint32_t((n + (((o - n) * oa) >> 8)) & 255) << shift;
                    }
                } else {
                    const int32_t l = ((255 - oa) * na) >> 8;
                    out = 0;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const int32_t o = int32_t((oldPixel >> shift) & 255);
                        const int32_t n = int32_t((newPixel >> shift) & 255);
                        out |= uint32_t((oa * o + l * n) / (oa + l)) << shift;
                    }
                }
            }
            row[x] = WithAlpha(out, uint32_t(std::min(255, oa + na)));
        }
    }
}

void PixWorld::PaintPolygonArea(Host* host, const FloatPoint* points, int16_t count, uint32_t colour,
                                int16_t opacity, PixWorld* mask, uint8_t colourMode)
{
    if (gPolygonServices.fillPolygon != nullptr)
        gPolygonServices.fillPolygon(host, this, points, count, colour, opacity, mask, colourMode);
}

void PixWorld::FramePolygon(const FloatPoint* points, uint32_t value)
{
    if (points == nullptr || !HasPixels())
        return;
    for (int i = 0; i < 4; ++i) {
        const FloatPoint& from = points[i];
        const FloatPoint& to = points[(i + 1) % 4];
        DrawClippedLine(*this, TruncateToInt(from.v), TruncateToInt(from.h), TruncateToInt(to.v),
                        TruncateToInt(to.h), value);
    }
}

void PixWorld::DrawPolygon(Host* host, const PixWorld* source, const FloatPoint* sourceQuad,
                           const FloatPoint* destinationQuad, int16_t opacity, int16_t alphaMode,
                           int16_t alphaOnly, bool useFillColour, uint32_t fillColour, PixWorld* mask,
                           BaseLight* light, int16_t kind)
{
    if (kind == 0) {
        FramePolygon(destinationQuad, kOpaqueWhite);
    } else if (kind == 1 || kind == 2) {
        if (gPolygonServices.distortPolygon != nullptr)
            gPolygonServices.distortPolygon(host, source, sourceQuad, destinationQuad, this, opacity, alphaMode,
                                            alphaOnly, useFillColour, fillColour, mask, light, kind);
    }
}

void PixWorld::StretchFrom(Host* host, const PixWorld* source)
{
    if (source == nullptr || host == nullptr)
        return;
    auto corners = [](const Rect& r, FloatPoint* q) {
        q[0] = {float(r.top), float(r.left)};
        q[1] = {float(r.top), float(r.right)};
        q[2] = {float(r.bottom), float(r.right)};
        q[3] = {float(r.bottom), float(r.left)};
    };
    FloatPoint sourceQuad[4];
    FloatPoint destinationQuad[4];
    corners(source->bounds, sourceQuad);
    corners(bounds, destinationQuad);
    if (gPolygonServices.distortPolygon != nullptr)
        gPolygonServices.distortPolygon(host, source, sourceQuad, destinationQuad, this, 255, 3, 0, false,
                                        kOpaqueBlack, nullptr, nullptr, int16_t(GetHostCalls().renderQuality(host)));
}

void PixWorld::PaintSoftPolygon(Host* host, const FloatPoint* points, int16_t count, uint32_t colour,
                                int16_t opacity, float softness, PixWorld* mask)
{
    KeptPixWorld matte;
    Rect part;
    const bool bounded = SoftPart(*this, mask, points, count, softness, &part);
    if (!PrepareSoftMatte(host, *this, &matte, bounded ? &part : nullptr))
        return;
    matte.PaintPolygonArea(host, points, count, colour, opacity, mask, 0);
    SoftenAndPaint(host, &matte, this, softness, mask, colour, bounded ? &part : nullptr);
}

void PixWorld::MapSoftPolygon(Host* host, const PixWorld* source, const FloatPoint* sourceQuad,
                              const FloatPoint* destinationQuad, uint32_t colour, int16_t opacity,
                              float softness, PixWorld* mask, int16_t kind)
{
    KeptPixWorld matte;
    Rect part;
    // The frame kind draws the quad's outline, the mapping kinds its inside: both inside its box.
    const bool bounded = SoftPart(*this, mask, destinationQuad, 4, softness, &part);
    if (!PrepareSoftMatte(host, *this, &matte, bounded ? &part : nullptr))
        return;
    matte.DrawPolygon(host, source, sourceQuad, destinationQuad, opacity, 1, 0, true, colour, mask, nullptr,
                      kind);
    SoftenAndPaint(host, &matte, this, softness, mask, colour, bounded ? &part : nullptr);
}
