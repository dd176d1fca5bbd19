/*
 * Offers pen, colour, shape, text, clip and region calls on top of one GDI device context. A
 * bracket opened by BeginDrawing, BeginPaintBuffered or OpenOffscreenDC obtains the DC, and Attach
 * saves its colours and objects; the matching end call runs Detach, which selects the saved
 * objects again and deletes those the port made. In between, mPen and mFont describe the current
 * pen and font, and a change to them goes through RebuildPen or SetFont. Many drawing methods use
 * mDC unchecked, so they belong inside a bracket. The current port is one static pointer shared by
 * all ports.
 */
#include "port/XGrafPort.h"
#include "port/ErrorBox.h"
#include "port/LException.h"
#include <exception>

// mPen is passed to CreatePenIndirect by a cast and filled by GetObjectA. This checks the size
// only; the order of the fields has to match as well.
static_assert(sizeof(PenState) == sizeof(LOGPEN), "a pen state is a LOGPEN");

// Not owned: a port must stop being current before it is destroyed.
static XGrafPort* gCurrentPort = nullptr;

COLORREF RGBColorToColorRef(const RGBColor& colour)
{
    // Keeps the high byte of each 16-bit channel: 0xABCD becomes 0xAB.
    return RGB(colour.red >> 8, colour.green >> 8, colour.blue >> 8);
}

RGBColor ColorRefToRGBColor(COLORREF colour)
{
    // Multiplying by 257 repeats the byte, 0xAB to 0xABAB, so 255 reaches the full 65535 and
    // converting back gives the same byte.
    return RGBColor{uint16_t(GetRValue(colour) * 257), uint16_t(GetGValue(colour) * 257),
                    uint16_t(GetBValue(colour) * 257)};
}

static RECT ToRECT(const Rect* r)
{
    return RECT{r->left, r->top, r->right, r->bottom};
}

// A one-bit 8 x 8 bitmap of the pattern: each row is the pattern byte padded to 16 bits.
static HBITMAP MakePatternBitmap(const Pattern* pattern)
{
    uint8_t bits[16] = {};
    for (int row = 0; row < 8; ++row)
        bits[row * 2] = pattern->pat[row];
    return CreateBitmap(8, 8, 1, 1, bits);
}

// Selects an object for one call and puts the previous one back, also when an exception passes.
class StSelectObject {
public:
    // With a null object nothing is selected, and the destructor then has nothing to put back.
    StSelectObject(HDC dc, HGDIOBJ object) : mDC(dc), mPrevious(object ? SelectObject(dc, object) : nullptr) {}
    ~StSelectObject()
    {
        if (mPrevious != nullptr)
            SelectObject(mDC, mPrevious);
    }

private:
    HDC mDC;
    HGDIOBJ mPrevious;
};

// A GDI object made for one call and deleted before the call returns.
class StGdiObject {
public:
    explicit StGdiObject(HGDIOBJ object) : mObject(object) {}
    ~StGdiObject()
    {
        if (mObject != nullptr)
            DeleteObject(mObject);
    }
    HGDIOBJ Get() const { return mObject; }
    HBRUSH Brush() const { return static_cast<HBRUSH>(mObject); }

private:
    HGDIOBJ mObject;
};

XGrafPort::XGrafPort()
{
    // Starts as an empty region because the calls that fill or shift it later need an existing
    // handle.
    mUpdateRegion = CreateRectRgn(0, 0, 0, 0);
}

// Throws when a bracket was left open, hence noexcept(false). During the unwinding of another
// exception it stays quiet, since a second one would end the program.
XGrafPort::~XGrafPort() noexcept(false)
{
    // Noted first, because the release below clears mDC.
    const bool open = mBracketCount != 0 || mDC != nullptr;
    // Only a DC that BeginDrawing took from a window goes back through ReleaseDC; paint and memory
    // DCs are excluded.
    if (mDC != nullptr && mDrawingWindow != nullptr && !mBuffering && mPaint.hdc == nullptr) {
        Detach();
        ReleaseDC(mDrawingWindow, mDC);
        mDC = nullptr;
    }
    if (mUpdateRegion != nullptr)
        DeleteObject(mUpdateRegion);
    if (mBufferBitmap != nullptr)
        DeleteObject(mBufferBitmap);
    if (open && std::uncaught_exceptions() == 0)
        throw LException('asrt');
}

void XGrafPort::Attach(HDC dc)
{
    // Checked before anything is stored, so a failed Attach leaves the port unchanged.
    if (dc == nullptr)
        throw LException('nilP');
    mDC = dc;
    mSavedTextColour = GetTextColor(dc);
    mSavedBackColour = GetBkColor(dc);
    mSavedObjects[kPen] = GetCurrentObject(dc, OBJ_PEN);
    // The pen record starts as a description of the DC's own pen.
    GetObjectA(mSavedObjects[kPen], sizeof(LOGPEN), &mPen);
    mSavedObjects[kFont] = GetCurrentObject(dc, OBJ_FONT);
    mSavedObjects[kBrush] = GetCurrentObject(dc, OBJ_BRUSH);
    // With TA_UPDATECP text starts at the DC's current position and moves it along, so DrawText
    // gives no coordinates.
    SetTextAlign(dc, TA_BASELINE | TA_UPDATECP);
    mPenLocation = Point{0, 0};
    // A stock font needs no deletion and is therefore not entered in mMadeObjects.
    HGDIOBJ font = GetStockObject(ANSI_VAR_FONT);
    SelectObject(dc, font);
    GetObjectA(font, sizeof(LOGFONTA), &mFont);
}

// Undoes Attach but leaves mDC set; the caller still has to release or delete the DC and clear the
// field. A second call finds the object slots empty.
void XGrafPort::Detach()
{
    if (mDC == nullptr)
        return;
    SetTextColor(mDC, mSavedTextColour);
    SetBkColor(mDC, mSavedBackColour);
    for (int kind = 0; kind < kObjectKinds; ++kind) {
        if (mSavedObjects[kind] != nullptr) {
            // The saved object goes in first, since GDI does not properly delete an object that is
            // still selected.
            SelectObject(mDC, mSavedObjects[kind]);
            mSavedObjects[kind] = nullptr;
        }
        if (mMadeObjects[kind] != nullptr) {
            DeleteObject(mMadeObjects[kind]);
            mMadeObjects[kind] = nullptr;
        }
    }
    if (mPenPatternBitmap != nullptr) {
        DeleteObject(mPenPatternBitmap);
        mPenPatternBitmap = nullptr;
    }
}

// Replaces the selected pen by one made from mPen. Old objects are deselected before they are
// deleted, and the brush goes before the bitmap it was made from. Without a DC only the record has
// changed, and the next Attach overwrites it.
void XGrafPort::RebuildPen()
{
    if (mDC == nullptr)
        return;
    // A pen change always ends a pen pattern.
    if (mMadeObjects[kBrush] != nullptr) {
        SelectObject(mDC, mSavedObjects[kBrush]);
        DeleteObject(mMadeObjects[kBrush]);
        mMadeObjects[kBrush] = nullptr;
    }
    if (mPenPatternBitmap != nullptr) {
        DeleteObject(mPenPatternBitmap);
        mPenPatternBitmap = nullptr;
    }
    if (mMadeObjects[kPen] != nullptr) {
        SelectObject(mDC, mSavedObjects[kPen]);
        DeleteObject(mMadeObjects[kPen]);
        mMadeObjects[kPen] = nullptr;
    }
    // GDI keeps no pen height; the record keeps the one it was given.
    const int32_t height = mPen.height;
    HPEN pen = CreatePenIndirect(reinterpret_cast<const LOGPEN*>(&mPen));
    if (pen != nullptr) {
        SelectObject(mDC, pen);
        mMadeObjects[kPen] = pen;
        // Reads back what GDI really made, so that later comparisons use the actual pen.
        GetObjectA(pen, sizeof(LOGPEN), &mPen);
        mPen.height = height;
    } else {
        // No pen could be made: the DC's own pen is selected, and the record describes that one.
        GetObjectA(mSavedObjects[kPen], sizeof(LOGPEN), &mPen);
    }
}

// ---- Brackets ----

void XGrafPort::BeginDrawing(HWND window)
{
    // Brackets nest: only the first gets a DC, and an inner call merely counts, whatever window it
    // names.
    if (++mBracketCount != 1)
        return;
    if (mDC != nullptr) {
        // The count is taken back before each throw, so a failed call needs no EndDrawing.
        --mBracketCount;
        throw LException('asrt');
    }
    HDC dc = ::GetDC(window);
    if (dc == nullptr) {
        --mBracketCount;
        throw LException('nilP');
    }
    mDrawingWindow = window;
    Attach(dc);
}

void XGrafPort::EndDrawing()
{
    if (mBracketCount <= 0)
        throw LException('asrt');
    // Inner brackets keep the DC; the one that brings the count to 0 gives it back.
    if (--mBracketCount != 0)
        return;
    HDC dc = mDC;
    Detach();
    if (dc != nullptr)
        ReleaseDC(mDrawingWindow, dc);
    mDC = nullptr;
    mDrawingWindow = nullptr;
}

void XGrafPort::BeginPaintBuffered(HWND window)
{
    HDC paintDC = BeginPaint(window, &mPaint);
    mPaintWindow = window;
    if (++mBracketCount == 1) {
        try {
            Attach(paintDC);
        } catch (...) {
            --mBracketCount;
            EndPaint(window, &mPaint);
            // A null hdc is how BeginUpdate and the destructor know that no paint is running.
            mPaint.hdc = nullptr;
            throw;
        }
    }
    RECT client = {};
    GetClientRect(window, &client);
    const int32_t width = client.right - client.left;
    const int32_t height = client.bottom - client.top;
    // The buffer bitmap outlives the paint and is replaced when the client size differs, say from
    // 640 x 480 to 800 x 600.
    if (width != mBufferWidth || height != mBufferHeight) {
        if (mBufferBitmap != nullptr)
            DeleteObject(mBufferBitmap);
        mBufferWidth = width;
        mBufferHeight = height;
        // Made compatible with the paint DC: a fresh memory DC holds a monochrome bitmap and would
        // yield another one. An empty client area gets no buffer.
        mBufferBitmap = (width > 0 && height > 0) ? CreateCompatibleBitmap(paintDC, width, height) : nullptr;
    }
    if (mBufferBitmap == nullptr)
        return;  // unbuffered: straight into the DC
    HDC memoryDC = CreateCompatibleDC(paintDC);
    if (memoryDC == nullptr)
        return;
    // The paint DC gets its objects back before the port moves to the memory DC, because the save
    // slots hold one DC's state.
    Detach();
    Attach(memoryDC);
    // Kept apart from the save slots so that EndPaintBuffered can take the buffer out before the
    // DC is deleted.
    mReplacedBitmap = static_cast<HBITMAP>(SelectObject(memoryDC, mBufferBitmap));
    mBuffering = true;
}

void XGrafPort::EndPaintBuffered()
{
    HDC paintDC = mPaint.hdc;
    if (mBuffering) {
        HDC memoryDC = mDC;
        // Both origins go back to zero so that a SetOrigin made while painting does not shift the
        // copy.
        SetWindowOrgEx(memoryDC, 0, 0, nullptr);
        SetWindowOrgEx(paintDC, 0, 0, nullptr);
        RECT client = {};
        GetClientRect(mPaintWindow, &client);
        SelectClipRgn(paintDC, nullptr);
        // The whole client area, not only the invalid part.
        BitBlt(paintDC, client.left, client.top, client.right - client.left, client.bottom - client.top, memoryDC, 0,
               0, SRCCOPY);
        // A bitmap can be selected into one DC at a time, so the buffer must leave this one before
        // the next paint selects it.
        SelectObject(memoryDC, mReplacedBitmap);
        mReplacedBitmap = nullptr;
        mBuffering = false;
        Detach();
        DeleteDC(memoryDC);
        mDC = nullptr;
        // Attached again so that the code below ends buffered and unbuffered paints alike.
        Attach(paintDC);
    }
    if (mBracketCount > 0)
        --mBracketCount;
    // Give the DC its objects back before the paint releases it.
    if (mBracketCount == 0) {
        Detach();
        mDC = nullptr;
    }
    EndPaint(mPaintWindow, &mPaint);
    mPaint.hdc = nullptr;
    mPaintWindow = nullptr;
}

void XGrafPort::OpenOffscreenDC(HBITMAP bitmap)
{
    ++mBracketCount;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) {
        --mBracketCount;
        throw LException('nilP');
    }
    Attach(dc);
    // The bitmap stays the caller's. The one it replaces lies in a save slot, from which Detach
    // restores it.
    mSavedObjects[kBitmap] = SelectObject(dc, bitmap);
    // There is one slot for the former port, so an offscreen bracket has to be closed before the
    // same port opens another.
    mPreviousPort = gCurrentPort;
    gCurrentPort = this;
}

void XGrafPort::CloseOffscreenDC()
{
    // GDI may batch drawing calls; flushing finishes them before the caller reads the bitmap's
    // memory directly.
    GdiFlush();
    if (mBracketCount > 0)
        --mBracketCount;
    if (mDC == nullptr)
        throw LException('asrt');
    HDC dc = mDC;
    Detach();  // the memory DC gets its own bitmap back
    DeleteDC(dc);
    mDC = nullptr;
    gCurrentPort = mPreviousPort;
    mPreviousPort = nullptr;
}

// ---- Colours and pen ----

void XGrafPort::SetForeColor(const RGBColor* colour)
{
    // The fore colour lives in two places: the DC's text colour, which fills and frames
    // rectangles, and the pen's colour, used for lines and regions.
    const COLORREF c = RGBColorToColorRef(*colour);
    if (mDC != nullptr)
        SetTextColor(mDC, c);
    // An unchanged colour skips RebuildPen, which would also end a pen pattern.
    if (c != mPen.colour) {
        mPen.colour = c;
        RebuildPen();
    }
}

void XGrafPort::SetBackColor(const RGBColor* colour)
{
    // The port keeps no record of the back colour; it lives in the DC alone, and GetBackColor
    // reads it from there.
    if (mDC != nullptr)
        SetBkColor(mDC, RGBColorToColorRef(*colour));
}

void XGrafPort::GetForeColor(RGBColor* colour) const
{
    *colour = ColorRefToRGBColor(mPen.colour);
}

void XGrafPort::GetBackColor(RGBColor* colour) const
{
    *colour = ColorRefToRGBColor(GetBkColor(mDC));
}

void XGrafPort::GetPenState(PenState* state) const
{
    *state = mPen;
}

void XGrafPort::SetPenState(const PenState* state)
{
    if (state->style == mPen.style && state->width == mPen.width && state->colour == mPen.colour)
        return;
    mPen = *state;
    RebuildPen();
}

void XGrafPort::PenSize(int16_t width, int16_t height)
{
    if (width == mPen.width)
        return;
    mPen.width = width;
    mPen.height = height;
    RebuildPen();
}

void XGrafPort::PenPat(const Pattern* pattern)
{
    // A pattern is carried by the brush, so the pen becomes a null pen. RebuildPen also removes
    // the brush and bitmap of an earlier pattern.
    mPen.style = PS_NULL;
    RebuildPen();
    if (mDC == nullptr)
        return;
    HBITMAP bitmap = MakePatternBitmap(pattern);
    HBRUSH brush = bitmap ? CreatePatternBrush(bitmap) : nullptr;
    if (brush == nullptr) {
        if (bitmap != nullptr)
            DeleteObject(bitmap);
        return;
    }
    SelectObject(mDC, brush);
    // Recorded so that the next RebuildPen or Detach deletes both.
    mMadeObjects[kBrush] = brush;
    mPenPatternBitmap = bitmap;
}

void XGrafPort::PenNormal()
{
    // All zeros mean a solid black pen one pixel wide. After PenPat the style is PS_NULL, so the
    // test fails and the pattern is ended.
    if (mPen.style == 0 && mPen.width == 0 && mPen.colour == 0)
        return;
    mPen = PenState{0, 0, 0, 0};
    RebuildPen();
}

void XGrafPort::SetPixelColor(int16_t h, int16_t v, const RGBColor* colour)
{
    SetPixel(mDC, h, v, RGBColorToColorRef(*colour));
}

// ---- Shapes ----

void XGrafPort::PaintRect(const Rect* rect)
{
    RECT r = ToRECT(rect);
    // Fills with the text colour. The right and bottom edges are left out: a rectangle from 0 to
    // 10 covers pixels 0 to 9.
    StGdiObject brush(CreateSolidBrush(GetTextColor(mDC)));
    ::FillRect(mDC, &r, brush.Brush());
}

void XGrafPort::EraseRect(const Rect* rect)
{
    RECT r = ToRECT(rect);
    StGdiObject brush(CreateSolidBrush(GetBkColor(mDC)));
    ::FillRect(mDC, &r, brush.Brush());
}

void XGrafPort::FrameRect(const Rect* rect)
{
    RECT r = ToRECT(rect);
    // The frame is one unit thick whatever the pen size, since it is drawn with a brush.
    StGdiObject brush(CreateSolidBrush(GetTextColor(mDC)));
    ::FrameRect(mDC, &r, brush.Brush());
}

void XGrafPort::InvertRect(const Rect* rect)
{
    RECT r = ToRECT(rect);
    ::InvertRect(mDC, &r);
}

void XGrafPort::FillRect(const Rect* rect, const Pattern* pattern)
{
    RECT r = ToRECT(rect);
    // Declared before the brush and so destroyed after it. The pattern's two colours come from the
    // DC's text and background colours.
    StGdiObject bitmap(MakePatternBitmap(pattern));
    StGdiObject brush(bitmap.Get() ? CreatePatternBrush(static_cast<HBITMAP>(bitmap.Get())) : nullptr);
    if (brush.Get() != nullptr)
        ::FillRect(mDC, &r, brush.Brush());
}

void XGrafPort::PaintRoundRect(const Rect* rect, int16_t ovalWidth, int16_t ovalHeight)
{
    StGdiObject brush(CreateSolidBrush(GetTextColor(mDC)));
    // Without the null pen, RoundRect would also draw an outline with the current pen.
    StSelectObject pen(mDC, GetStockObject(NULL_PEN));
    // Declared after the brush, so it is deselected before the brush is deleted.
    StSelectObject selected(mDC, brush.Get());
    RoundRect(mDC, rect->left, rect->top, rect->right, rect->bottom, ovalWidth, ovalHeight);
}

void XGrafPort::EraseRoundRect(const Rect* rect, int16_t ovalWidth, int16_t ovalHeight)
{
    StGdiObject brush(CreateSolidBrush(GetBkColor(mDC)));
    StSelectObject pen(mDC, GetStockObject(NULL_PEN));
    StSelectObject selected(mDC, brush.Get());
    RoundRect(mDC, rect->left, rect->top, rect->right, rect->bottom, ovalWidth, ovalHeight);
}

void XGrafPort::FrameRoundRect(const Rect* rect, int16_t ovalWidth, int16_t ovalHeight)
{
    // The hollow brush leaves the inside untouched; the current pen draws the outline.
    StSelectObject hollow(mDC, GetStockObject(NULL_BRUSH));
    RoundRect(mDC, rect->left, rect->top, rect->right, rect->bottom, ovalWidth, ovalHeight);
}

void XGrafPort::PaintRgn(HRGN region)
{
    // Takes the pen's colour, where PaintRect takes the text colour; they differ after SetPenState
    // changed the pen alone.
    StGdiObject brush(CreateSolidBrush(mPen.colour));
    StSelectObject selected(mDC, brush.Get());
    ::PaintRgn(mDC, region);
}

void XGrafPort::EraseRgn(HRGN region)
{
    StGdiObject brush(CreateSolidBrush(GetBkColor(mDC)));
    ::FillRgn(mDC, region, brush.Brush());
}

void XGrafPort::FrameRgn(HRGN region)
{
    // The frame is drawn with the pen: its colour and size; a null pen frames nothing.
    if (mPen.style == PS_NULL)
        return;
    // A pen of width 0 counts as 1, and a height of 0 follows the width: 3 by 0 frames 3 by 3.
    const int width = mPen.width > 0 ? mPen.width : 1;
    const int height = mPen.height > 0 ? mPen.height : width;
    StGdiObject brush(CreateSolidBrush(mPen.colour));
    ::FrameRgn(mDC, region, brush.Brush(), width, height);
}

void XGrafPort::InvertRgn(HRGN region)
{
    ::InvertRgn(mDC, region);
}

void XGrafPort::MoveTo(int16_t h, int16_t v)
{
    // Line computes its end point from this record, so it is set together with the DC's position.
    mPenLocation = Point{v, h};
    MoveToEx(mDC, h, v, nullptr);
}

void XGrafPort::LineTo(int16_t h, int16_t v)
{
    // GDI draws up to the end point but does not set that pixel itself.
    mPenLocation = Point{v, h};
    ::LineTo(mDC, h, v);
}

void XGrafPort::Line(int16_t dh, int16_t dv)
{
    // The offsets are relative: from h 10, v 20, a call with 5 and -3 draws to h 15, v 17.
    mPenLocation.h = int16_t(mPenLocation.h + dh);
    mPenLocation.v = int16_t(mPenLocation.v + dv);
    ::LineTo(mDC, mPenLocation.h, mPenLocation.v);
}

// ---- Text ----

void XGrafPort::DrawString(ConstStr255Param text)
{
    // The first byte is the length and the characters follow it: 3, 'a', 'b', 'c' draws three
    // characters. No closing zero is needed.
    DrawText(text + 1, 0, text[0]);
}

void XGrafPort::DrawText(const void* text, int16_t firstByte, int16_t byteCount)
{
    if (byteCount <= 0)
        return;
    // Transparent mode keeps the background between the letters.
    const int previous = SetBkMode(mDC, TRANSPARENT);
    // The zeros are ignored, as TA_UPDATECP makes the text start at the current position.
    TextOutA(mDC, 0, 0, static_cast<const char*>(text) + firstByte, byteCount);
    if (previous != 0)
        SetBkMode(mDC, previous);
}

int32_t XGrafPort::StringWidth(ConstStr255Param text) const
{
    return TextWidth(text + 1, 0, text[0]);
}

int32_t XGrafPort::TextWidth(const void* text, int16_t firstByte, int16_t byteCount) const
{
    SIZE size = {0, 0};
    // Empty text and a failed measurement both give a width of 0.
    if (byteCount <= 0 || !GetTextExtentPoint32A(mDC, static_cast<const char*>(text) + firstByte, byteCount, &size))
        return 0;
    return size.cx;
}

void XGrafPort::GetFontInfo(FontInfo* info) const
{
    TEXTMETRICA metrics;
    // On failure the caller's record is left unwritten, so it should hold usable values
    // beforehand.
    if (info == nullptr || !GetTextMetricsA(mDC, &metrics))
        return;
    info->ascent = int16_t(metrics.tmAscent);
    info->descent = int16_t(metrics.tmDescent);
    info->widMax = int16_t(metrics.tmMaxCharWidth);
    info->leading = int16_t(metrics.tmExternalLeading);
}

void XGrafPort::TextFace(int16_t style)
{
    enum { kBold = 1, kItalic = 2, kUnderline = 4, kUnsupported = 8 | 16 | 32 | 64 };
    // Refused before anything changes. A style of 5, for example, passes as bold plus underline.
    if (style & kUnsupported)
        throw LException('asrt');
    // Starts from the current font, so face name and size carry over.
    LOGFONTA face = mFont;
    face.lfWeight = (style & kBold) ? FW_BOLD : FW_NORMAL;
    face.lfItalic = (style & kItalic) ? 1 : 0;
    face.lfUnderline = (style & kUnderline) ? 1 : 0;
    if (face.lfWeight == mFont.lfWeight && face.lfItalic == mFont.lfItalic && face.lfUnderline == mFont.lfUnderline)
        return;
    SetFont(face);
}

// The description must not refer to mFont itself, which is overwritten below before the
// description is read; TextFace passes a copy for that reason.
void XGrafPort::SetFont(const LOGFONTA& description)
{
    if (mMadeObjects[kFont] != nullptr) {
        SelectObject(mDC, mSavedObjects[kFont]);
        DeleteObject(mMadeObjects[kFont]);
        mMadeObjects[kFont] = nullptr;
        GetObjectA(mSavedObjects[kFont], sizeof(LOGFONTA), &mFont);
    }
    SetLastError(0);
    HFONT font = CreateFontIndirectA(&description);
    if (font == nullptr) {
        // A failure with an error code throws; one without leaves the DC's own font selected.
        if (GetLastError() != 0) {
            SelectObject(mDC, mSavedObjects[kFont]);
            throw LException('asrt');
        }
        SelectObject(mDC, mSavedObjects[kFont]);
        return;
    }
    mMadeObjects[kFont] = font;
    GetObjectA(font, sizeof(LOGFONTA), &mFont);
    SelectObject(mDC, font);
}

// ---- Clipping, coordinates and invalidation ----

void XGrafPort::ShiftToDevice(HRGN region) const
{
    // Clip and update regions are in device units, drawing in logical ones. With the origin at
    // (10, 20), the local point (15, 25) becomes (5, 5).
    POINT origin = {0, 0};
    GetWindowOrgEx(mDC, &origin);
    OffsetRgn(region, -origin.x, -origin.y);
}

void XGrafPort::ShiftToLocal(HRGN region) const
{
    POINT origin = {0, 0};
    GetWindowOrgEx(mDC, &origin);
    OffsetRgn(region, origin.x, origin.y);
}

HWND XGrafPort::WindowOfDC() const
{
    // A memory DC belongs to no window, so the invalidating and validating calls do nothing
    // offscreen.
    return mDC != nullptr ? WindowFromDC(mDC) : nullptr;
}

void XGrafPort::SetClip(HRGN region)
{
    ShiftToDevice(region);
    SelectClipRgn(mDC, region);
    // GDI copied the region, so the caller's own is moved back to where it was.
    ShiftToLocal(region);
}

void XGrafPort::GetClip(HRGN region) const
{
    GetClipRgn(mDC, region);
    ShiftToLocal(region);
}

void XGrafPort::ClipRect(const Rect* rect)
{
    HRGN temporary = CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
    ShiftToDevice(temporary);
    SelectClipRgn(mDC, temporary);
    // The DC holds its own copy of the clip region, so this one can go.
    DeleteObject(temporary);
}

void XGrafPort::SetOrigin(int16_t h, int16_t v)
{
    POINT old = {0, 0};
    // The old origin is needed for the shift below: going from 0 to 10 moves a local 5 in the
    // update region to 15.
    GetWindowOrgEx(mDC, &old);
    SetWindowOrgEx(mDC, h, v, nullptr);
    // The update region keeps covering the same pixels.
    OffsetRgn(mUpdateRegion, h - old.x, v - old.y);
}

Rect XGrafPort::GetPortBounds() const
{
    POINT origin = {0, 0};
    SIZE extent = {0, 0};
    GetWindowOrgEx(mDC, &origin);
    GetWindowExtEx(mDC, &extent);
    return Rect{int16_t(origin.y), int16_t(origin.x), int16_t(origin.y + extent.cy), int16_t(origin.x + extent.cx)};
}

void XGrafPort::LocalToGlobal(Point* point) const
{
    HWND window = WindowOfDC();
    // Without a window the point is left as it is.
    if (window == nullptr)
        return;
    POINT p = {point->h, point->v};
    ClientToScreen(window, &p);
    point->h = int16_t(p.x);
    point->v = int16_t(p.y);
}

void XGrafPort::GlobalToLocal(Point* point) const
{
    HWND window = WindowOfDC();
    if (window == nullptr)
        return;
    POINT p = {point->h, point->v};
    ScreenToClient(window, &p);
    point->h = int16_t(p.x);
    point->v = int16_t(p.y);
}

void XGrafPort::InvalRect(const Rect* rect)
{
    if (HWND window = WindowOfDC()) {
        RECT r = ToRECT(rect);
        // FALSE keeps the background from being erased before the repaint.
        InvalidateRect(window, &r, FALSE);
    }
}

void XGrafPort::ValidRect(const Rect* rect)
{
    if (HWND window = WindowOfDC()) {
        RECT r = ToRECT(rect);
        ValidateRect(window, &r);
    }
}

void XGrafPort::InvalRgn(HRGN region)
{
    if (HWND window = WindowOfDC()) {
        ShiftToDevice(region);
        InvalidateRgn(window, region, FALSE);
        ShiftToLocal(region);
    }
}

void XGrafPort::ValidRgn(HRGN region)
{
    if (HWND window = WindowOfDC()) {
        ShiftToDevice(region);
        ValidateRgn(window, region);
        ShiftToLocal(region);
    }
}

void XGrafPort::ScrollRect(const Rect* rect, int16_t dh, int16_t dv, HRGN updateRegion)
{
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    LPtoDP(mDC, corners, 2);
    RECT area = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    // Scroll and clip area are the same, so nothing outside the rectangle moves or is overwritten.
    // The flags are 0: the uncovered part is only reported in updateRegion, and the caller has to
    // redraw or invalidate it.
    if (ScrollWindowEx(WindowOfDC(), dh, dv, &area, &area, updateRegion, nullptr, 0) == ERROR) {
        ShowApiError(int32_t(GetLastError()));
        return;
    }
    ShiftToLocal(updateRegion);
    SetLastError(0);
}

void XGrafPort::OpenRgn()
{
    // From here on drawing calls are recorded in a path instead of shown, until CloseRgn ends it.
    if (!BeginPath(mDC)) {
        ShowApiError(int32_t(GetLastError()));
        return;
    }
    SetLastError(0);
}

void XGrafPort::CloseRgn(HRGN destination)
{
    EndPath(mDC);
    HRGN path = PathToRegion(mDC);
    if (path == nullptr)
        return;
    // Copied into the caller's region, which must exist already; if no region came from the path,
    // it keeps its old contents.
    CombineRgn(destination, path, nullptr, RGN_COPY);
    DeleteObject(path);
}

void XGrafPort::BeginUpdate(HWND window)
{
    if (mPaint.hdc == nullptr) {
        // Copies the window's update region without validating it.
        GetUpdateRgn(window, mUpdateRegion, FALSE);
    } else {
        // BeginPaint has emptied the window's own update region already.
        RECT client = {};
        GetClientRect(window, &client);
        SetRectRgn(mUpdateRegion, client.left, client.top, client.right, client.bottom);
    }
    // Uses the origin of mDC, so the bracket has to be open before BeginUpdate.
    ShiftToLocal(mUpdateRegion);
}

void XGrafPort::EndUpdate(void*)
{
    RECT client = {0, 0, 0, 0};
    if (HWND window = WindowOfDC())
        GetClientRect(window, &client);
    // Afterwards the region covers the whole client area, or is empty if the DC has no window.
    SetRectRgn(mUpdateRegion, client.left, client.top, client.right, client.bottom);
    ShiftToLocal(mUpdateRegion);
}

// ---- The current port ----

void SetPort(XGrafPort* port)
{
    gCurrentPort = port;
}

void GetPort(XGrafPort** port)
{
    *port = gCurrentPort;
}

XGrafPort* CurrentPort()
{
    // Unlike GetPort, which may hand out null, this throws when no port is current.
    if (gCurrentPort == nullptr)
        throw LException('nilP');
    return gCurrentPort;
}

StGrafPortSaver::StGrafPortSaver() : mSaved(gCurrentPort) {}

StGrafPortSaver::StGrafPortSaver(XGrafPort* port) : mSaved(gCurrentPort)
{
    // The former port was saved by the initializer, so it is not lost here.
    gCurrentPort = port;
}

StGrafPortSaver::~StGrafPortSaver()
{
    // Runs at the end of the scope, also when an exception passes; nested savers restore in
    // reverse order.
    gCurrentPort = mSaved;
}
