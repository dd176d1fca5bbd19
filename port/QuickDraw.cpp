/*
 * Forwards the flat drawing calls to whichever port is current at that moment, so a SetGWorld
 * between two calls sends the second one to the new port. The rectangle helpers work only on the
 * caller's records and treat left and top as inside, right and bottom as outside; the overlap,
 * point, emptiness and pinning tests all rest on that half-open reading. GetScreenPixelColor
 * bypasses the current port and reads through the device context of the window under the point.
 */
#include "port/QuickDraw.h"

void SetGWorld(XGrafPort* port, void*)
{
    SetPort(port);
}

void SetForeColorRGB(const RGBColor* colour) { CurrentPort()->SetForeColor(colour); }
void SetBackColorRGB(const RGBColor* colour) { CurrentPort()->SetBackColor(colour); }
void GetForeColor(RGBColor* colour) { CurrentPort()->GetForeColor(colour); }
void GetBackColor(RGBColor* colour) { CurrentPort()->GetBackColor(colour); }
void PaintRectangle(const Rect* rect) { CurrentPort()->PaintRect(rect); }
void EraseRectangle(const Rect* rect) { CurrentPort()->EraseRect(rect); }
void FrameRectangle(const Rect* rect) { CurrentPort()->FrameRect(rect); }
void InvertRectangle(const Rect* rect) { CurrentPort()->InvertRect(rect); }
void FillRectangle(const Rect* rect, const Pattern* pattern) { CurrentPort()->FillRect(rect, pattern); }
void PaintRoundRectangle(const Rect* rect, int16_t w, int16_t h) { CurrentPort()->PaintRoundRect(rect, w, h); }
void EraseRoundRectangle(const Rect* rect, int16_t w, int16_t h) { CurrentPort()->EraseRoundRect(rect, w, h); }
void FrameRoundRectangle(const Rect* rect, int16_t w, int16_t h) { CurrentPort()->FrameRoundRect(rect, w, h); }
void PaintRegion(HRGN region) { CurrentPort()->PaintRgn(region); }
void EraseRegion(HRGN region) { CurrentPort()->EraseRgn(region); }
void FrameRegion(HRGN region) { CurrentPort()->FrameRgn(region); }
void InvertRegion(HRGN region) { CurrentPort()->InvertRgn(region); }
void GetPenState(PenState* state) { CurrentPort()->GetPenState(state); }
void SetPenState(const PenState* state) { CurrentPort()->SetPenState(state); }
void PenSize(int16_t width, int16_t height) { CurrentPort()->PenSize(width, height); }
void PenMode(int16_t mode) { CurrentPort()->PenMode(mode); }
void PenPat(const Pattern* pattern) { CurrentPort()->PenPat(pattern); }
void PenNormal() { CurrentPort()->PenNormal(); }
void PenMoveTo(int16_t h, int16_t v) { CurrentPort()->MoveTo(h, v); }
void PenLineTo(int16_t h, int16_t v) { CurrentPort()->LineTo(h, v); }
void PenLine(int16_t dh, int16_t dv) { CurrentPort()->Line(dh, dv); }
void SetClip(HRGN region) { CurrentPort()->SetClip(region); }
void GetClip(HRGN region) { CurrentPort()->GetClip(region); }
void ClipRect(const Rect* rect) { CurrentPort()->ClipRect(rect); }
void LocalToGlobal(Point* point) { CurrentPort()->LocalToGlobal(point); }
void GlobalToLocal(Point* point) { CurrentPort()->GlobalToLocal(point); }
void SetOrigin(int16_t h, int16_t v) { CurrentPort()->SetOrigin(h, v); }
int32_t StringWidth(ConstStr255Param text) { return CurrentPort()->StringWidth(text); }
int32_t TextWidth(const void* text, int16_t first, int16_t count) { return CurrentPort()->TextWidth(text, first, count); }
void DrawPascalString(ConstStr255Param text) { CurrentPort()->DrawString(text); }
void DrawTextChars(const void* text, int16_t first, int16_t count) { CurrentPort()->DrawText(text, first, count); }
void GetFontInfo(FontInfo* info) { CurrentPort()->GetFontInfo(info); }
void TextFace(int16_t style) { CurrentPort()->TextFace(style); }
void TextMode(int16_t mode) { CurrentPort()->TextMode(mode); }
void TextSize(int16_t size) { CurrentPort()->TextSize(size); }
void BeginUpdate(HWND window) { CurrentPort()->BeginUpdate(window); }
void EndUpdate(void* ignored) { CurrentPort()->EndUpdate(ignored); }
void InvalRect(const Rect* rect) { CurrentPort()->InvalRect(rect); }
void ValidRect(const Rect* rect) { CurrentPort()->ValidRect(rect); }
void InvalRgn(HRGN region) { CurrentPort()->InvalRgn(region); }
void ValidRgn(HRGN region) { CurrentPort()->ValidRgn(region); }
void ScrollRect(const Rect* rect, int16_t dh, int16_t dv, HRGN update) { CurrentPort()->ScrollRect(rect, dh, dv, update); }
void OpenRgn() { CurrentPort()->OpenRgn(); }
void CloseRgn(HRGN destination) { CurrentPort()->CloseRgn(destination); }

void SetRectangle(Rect* rect, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    rect->left = left;
    rect->top = top;
    rect->right = right;
    rect->bottom = bottom;
}

void OffsetRectangle(Rect* rect, int16_t dh, int16_t dv)
{
    // The sum is made in int and cut back to 16 bits, so a left edge of 32760 moved by 10 becomes
    // -32766.
    rect->left = int16_t(rect->left + dh);
    rect->right = int16_t(rect->right + dh);
    rect->top = int16_t(rect->top + dv);
    rect->bottom = int16_t(rect->bottom + dv);
}

// Positive amounts shrink the rectangle and negative ones grow it. Edges may cross: 0 to 10 inset
// by 6 becomes 6 to 4, which EmptyRect reports as empty and which NormalizeRect would turn into 4
// to 6.
void InsetRect(Rect* rect, int16_t dh, int16_t dv)
{
    rect->left = int16_t(rect->left + dh);
    rect->right = int16_t(rect->right - dh);
    rect->top = int16_t(rect->top + dv);
    rect->bottom = int16_t(rect->bottom - dv);
}

Boolean SectRect(const Rect* a, const Rect* b, Rect* dst)
{
    // Takes the larger of the top and left edges and the smaller of the bottom and right ones. The
    // result is built in a local first, because writing dst edge by edge would spoil an input that
    // is the same record.
    const Rect r = {a->top > b->top ? a->top : b->top, a->left > b->left ? a->left : b->left,
                    a->bottom < b->bottom ? a->bottom : b->bottom, a->right < b->right ? a->right : b->right};
    *dst = r;
    // Rectangles that merely touch do not overlap: 0 to 10 with 10 to 20 gives 10 to 10, and the
    // answer is false.
    return r.left < r.right && r.top < r.bottom;
}

Boolean PtInRectangle(Point point, const Rect* rect)
{
    // The right and bottom edges are excluded, so adjoining rectangles never both claim a point,
    // and an empty rectangle contains none.
    return rect->left <= point.h && point.h < rect->right && rect->top <= point.v && point.v < rect->bottom;
}

Boolean EmptyRect(const Rect* rect)
{
    // Crossed edges count as empty too, not just a width or height of zero.
    return rect->right <= rect->left || rect->bottom <= rect->top;
}

Boolean EqualRect(const Rect* a, const Rect* b)
{
    // Compares edges, not areas: two empty rectangles at different places are unequal.
    return a->top == b->top && a->left == b->left && a->bottom == b->bottom && a->right == b->right;
}

Point PinRect(const Rect* rect, Point point)
{
    if (PtInRectangle(point, rect))
        return point;
    // Each axis is clamped on its own, so a point outside on one side keeps its other coordinate.
    // The far edges are exclusive, hence the minus 1: with edges 0 and 100, 150 becomes 99 and -5
    // becomes 0.
    if (point.v < rect->top)
        point.v = rect->top;
    else if (point.v >= rect->bottom)
        point.v = int16_t(rect->bottom - 1);
    if (point.h < rect->left)
        point.h = rect->left;
    else if (point.h >= rect->right)
        point.h = int16_t(rect->right - 1);
    return point;
}

void NormalizeRect(Rect* rect)
{
    if (rect == nullptr)
        return;
    // The two axes are put in order independently: top 50 and bottom 20 become 20 and 50, while
    // left and right stay as they are if already ordered. Equal edges are not touched, so an empty
    // rectangle stays empty.
    if (rect->bottom < rect->top) {
        const int16_t t = rect->top;
        rect->top = rect->bottom;
        rect->bottom = t;
    }
    if (rect->right < rect->left) {
        const int16_t l = rect->left;
        rect->left = rect->right;
        rect->right = l;
    }
}

Boolean GetScreenPixelColor(int16_t h, int16_t v, RGBColor* colour)
{
    *colour = RGBColor{0, 0, 0};
    POINT p = {h, v};
    HWND window = WindowFromPoint(p);
    if (window == nullptr)
        return false;
    HDC dc = ::GetDC(window);
    if (dc == nullptr)
        return false;
    // WindowFromPoint needed screen coordinates, but the window's device context counts from its
    // client area, so the point is converted only now.
    ScreenToClient(window, &p);
    POINT origin = {0, 0};
    // GetPixel takes logical coordinates, and a window that keeps its own device context may have
    // a shifted origin. Adding the origin cancels the shift: client x 10 with an origin of 100 is
    // read at logical 110.
    GetWindowOrgEx(dc, &origin);
    const COLORREF pixel = GetPixel(dc, p.x + origin.x, p.y + origin.y);
    // Released before the pixel is checked, so that both the failing and the successful exit have
    // given the device context back.
    ReleaseDC(window, dc);
    // Outside the clip there is no pixel to pick, not a white one.
    if (pixel == CLR_INVALID)
        return false;
    *colour = ColorRefToRGBColor(pixel);
    return true;
}
