/*
 * Carries out region operations through GDI calls that rewrite the contents of an existing handle,
 * so a caller's handle stays the same while its area changes. A destination must therefore already
 * be a real region, such as one from NewRegion. Rectangles go through a temporary region that is
 * combined into the target and then deleted.
 */
#include "port/Regions.h"
#include "port/LException.h"

HRGN NewRegion()
{
    // An empty rectangle still yields a real handle, which CombineRgn needs as its destination.
    return CreateRectRgn(0, 0, 0, 0);
}

void DisposeRegion(HRGN region)
{
    if (region == nullptr)
        throw LException('nilP');
    DeleteObject(region);
}

void AssignRegion(HRGN destination, HRGN source)
{
    if (destination == nullptr)
        throw LException('nilP');
    CombineRgn(destination, source, nullptr, RGN_COPY);
}

void SetRectRegion(HRGN region, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    if (region == nullptr)
        throw LException('nilP');
    // GDI turns an inverted rectangle the right way round; QuickDraw makes it empty.
    HRGN temporary = (right <= left || bottom <= top) ? CreateRectRgn(0, 0, 0, 0)
                                                       : CreateRectRgn(left, top, right, bottom);
    // RGN_COPY copies the area and does not take over the handle, so the temporary must still be
    // deleted here.
    AssignRegion(region, temporary);
    DeleteObject(temporary);
}

void RectRgn(HRGN region, const Rect* rect)
{
    SetRectRegion(region, rect->left, rect->top, rect->right, rect->bottom);
}

void SetEmptyRgn(HRGN region)
{
    SetRectRegion(region, 0, 0, 0, 0);
}

void OffsetRegion(HRGN region, int16_t dh, int16_t dv)
{
    OffsetRgn(region, dh, dv);
}

void InsetRgn(HRGN region, int16_t dh, int16_t dv)
{
    RECT box;
    // 0 means an invalid handle, and box was not filled in.
    if (GetRgnBox(region, &box) == 0)
        return;
    // Negative insets would grow the box, and intersecting with a larger box changes nothing.
    box.left += dh > 0 ? dh : 0;
    // A box from 0 to 10 with dh 3 becomes 3 to 7; with dh 6 it crosses to 6 and 4 and is treated
    // as empty below.
    box.right -= dh > 0 ? dh : 0;
    box.top += dv > 0 ? dv : 0;
    box.bottom -= dv > 0 ? dv : 0;
    // An inset past the middle leaves nothing (GDI would turn the crossed box round).
    HRGN inset = (box.right <= box.left || box.bottom <= box.top)
                     ? CreateRectRgn(0, 0, 0, 0)
                     : CreateRectRgn(box.left, box.top, box.right, box.bottom);
    // Only the bounding box moves inwards: holes and notches inside it keep their shape and size.
    CombineRgn(region, region, inset, RGN_AND);
    DeleteObject(inset);
}

Boolean EmptyRgn(HRGN region)
{
    RECT box;
    // An invalid handle gives 0, which differs from NULLREGION, hence the false answer.
    return GetRgnBox(region, &box) == NULLREGION;
}

void GetRegionBounds(HRGN region, Rect* bounds)
{
    RECT box;
    int kind = GetRgnBox(region, &box);
    if (kind == 0 || kind == NULLREGION)
        box = RECT{0, 0, 0, 0};
    bounds->top = int16_t(box.top);
    bounds->left = int16_t(box.left);
    bounds->bottom = int16_t(box.bottom);
    bounds->right = int16_t(box.right);
}

Boolean PtInRgn(Point point, HRGN region)
{
    return PtInRegion(region, point.h, point.v) ? 1 : 0;
}

Boolean RectInRgn(const Rect* rect, HRGN region)
{
    RECT r = {rect->left, rect->top, rect->right, rect->bottom};
    // Any overlap is enough; the rectangle need not lie wholly inside.
    return RectInRegion(region, &r) ? 1 : 0;
}

void UnionRgn(HRGN a, HRGN b, HRGN destination)
{
    CombineRgn(destination, a, b, RGN_OR);
}

void SectRgn(HRGN a, HRGN b, HRGN destination)
{
    CombineRgn(destination, a, b, RGN_AND);
}

void DiffRgn(HRGN a, HRGN b, HRGN destination)
{
    // Order matters here, unlike in the union and the intersection: swapping a and b gives the
    // other remainder.
    CombineRgn(destination, a, b, RGN_DIFF);
}

void CopyRgn(HRGN source, HRGN destination)
{
    // RGN_COPY reads just the first source, so the second region argument has no effect.
    CombineRgn(destination, source, destination, RGN_COPY);
}

OSErr BitMapToRegion(HRGN region, const BitMap* bitmap)
{
    RectRgn(region, &bitmap->bounds);
    return noErr;
}
