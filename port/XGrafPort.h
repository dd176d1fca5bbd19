// The graphics port on one Win32 device context: colours, pen, text face, clip, origin and
// invalidation in QuickDraw terms, with the window's double buffer during paints. One
// process-wide current port serves the flat drawing calls.
#pragma once
#include "port/MacTypes.h"
#include <windows.h>
#undef DrawText  // a port method; the Win32 call is DrawTextA

// The Win32 LOGPEN layout: style (0 solid, 5 null), width, height, colour (COLORREF).
struct PenState {
    uint32_t style;
    int32_t width;
    int32_t height;
    COLORREF colour;
};

struct FontInfo {
    int16_t ascent;
    int16_t descent;
    int16_t widMax;
    int16_t leading;
};

// 8 rows of an 8 x 8 one-bit pattern, the most significant bit leftmost.
struct Pattern {
    uint8_t pat[8];
};

COLORREF RGBColorToColorRef(const RGBColor& colour);  // the high byte of each channel
RGBColor ColorRefToRGBColor(COLORREF colour);         // each byte times 257

class XGrafPort {
public:
    XGrafPort();
    // Raises 'asrt' when a bracket is still open or a DC attached, after freeing what it owns.
    ~XGrafPort() noexcept(false);
    XGrafPort(const XGrafPort&) = delete;
    XGrafPort& operator=(const XGrafPort&) = delete;

    // Brackets: window DC, buffered paint, offscreen bitmap.
    void BeginDrawing(HWND window);
    void EndDrawing();
    void BeginPaintBuffered(HWND window);
    void EndPaintBuffered();
    void OpenOffscreenDC(HBITMAP bitmap);
    void CloseOffscreenDC();

    // Colours and pen.
    void SetForeColor(const RGBColor* colour);
    void SetBackColor(const RGBColor* colour);
    void GetForeColor(RGBColor* colour) const;
    void GetBackColor(RGBColor* colour) const;
    void GetPenState(PenState* state) const;
    void SetPenState(const PenState* state);
    void PenSize(int16_t width, int16_t height);
    void PenMode(int16_t mode) {}
    void PenPat(const Pattern* pattern);
    void PenNormal();
    void SetPixelColor(int16_t h, int16_t v, const RGBColor* colour);

    // Shapes.
    void PaintRect(const Rect* rect);
    void EraseRect(const Rect* rect);
    void FrameRect(const Rect* rect);
    void InvertRect(const Rect* rect);
    void FillRect(const Rect* rect, const Pattern* pattern);
    void PaintRoundRect(const Rect* rect, int16_t ovalWidth, int16_t ovalHeight);
    void EraseRoundRect(const Rect* rect, int16_t ovalWidth, int16_t ovalHeight);
    void FrameRoundRect(const Rect* rect, int16_t ovalWidth, int16_t ovalHeight);
    void PaintRgn(HRGN region);
    void EraseRgn(HRGN region);
    void FrameRgn(HRGN region);
    void InvertRgn(HRGN region);
    void MoveTo(int16_t h, int16_t v);
    void LineTo(int16_t h, int16_t v);
    void Line(int16_t dh, int16_t dv);

    // Text.
    void DrawString(ConstStr255Param text);
    void DrawText(const void* text, int16_t firstByte, int16_t byteCount);
    int32_t StringWidth(ConstStr255Param text) const;
    int32_t TextWidth(const void* text, int16_t firstByte, int16_t byteCount) const;
    void GetFontInfo(FontInfo* info) const;
    void TextFace(int16_t style);
    void SetFontTraits(int16_t font, int16_t size, int16_t style, int16_t mode) {}
    void TextMode(int16_t mode) {}
    void TextSize(int16_t size) {}

    // Clipping, coordinates and invalidation.
    void SetClip(HRGN region);
    void GetClip(HRGN region) const;
    void ClipRect(const Rect* rect);
    void SetOrigin(int16_t h, int16_t v);
    Rect GetPortBounds() const;
    void LocalToGlobal(Point* point) const;
    void GlobalToLocal(Point* point) const;
    void InvalRect(const Rect* rect);
    void ValidRect(const Rect* rect);
    void InvalRgn(HRGN region);
    void ValidRgn(HRGN region);
    void ScrollRect(const Rect* rect, int16_t dh, int16_t dv, HRGN updateRegion);
    void OpenRgn();
    void CloseRgn(HRGN destination);
    void BeginUpdate(HWND window);
    void EndUpdate(void* ignored);

    HDC GetDC() const { return mDC; }
    HRGN GetUpdateRegion() const { return mUpdateRegion; }
    int32_t GetBracketCount() const { return mBracketCount; }

private:
    enum { kBitmap, kPen, kBrush, kFont, kSpare, kObjectKinds };

    void Attach(HDC dc);
    void Detach();
    void RebuildPen();
    void SetFont(const LOGFONTA& description);
    void ShiftToDevice(HRGN region) const;
    void ShiftToLocal(HRGN region) const;
    HWND WindowOfDC() const;

    HDC mDC = nullptr;
    PAINTSTRUCT mPaint = {};
    PenState mPen = {};
    LOGFONTA mFont = {};
    Point mPenLocation = {0, 0};
    HBITMAP mPenPatternBitmap = nullptr;
    COLORREF mSavedTextColour = 0;
    COLORREF mSavedBackColour = 0;
    XGrafPort* mPreviousPort = nullptr;
    int32_t mBufferWidth = 0;
    int32_t mBufferHeight = 0;
    HBITMAP mBufferBitmap = nullptr;
    HGDIOBJ mSavedObjects[kObjectKinds] = {};
    HGDIOBJ mMadeObjects[kObjectKinds] = {};
    int32_t mBracketCount = 0;
    HRGN mUpdateRegion = nullptr;
    HWND mPaintWindow = nullptr;    // the window of the running buffered paint
    HWND mDrawingWindow = nullptr;  // the window whose DC the window bracket holds
    bool mBuffering = false;        // a buffered paint draws into the memory DC
    HBITMAP mReplacedBitmap = nullptr;  // the memory DC's own bitmap while the buffer is in it
};

// The process-wide current port.
void SetPort(XGrafPort* port);
void GetPort(XGrafPort** port);
XGrafPort* CurrentPort();  // 'nilP' when none is set

// Makes a port current for a block and puts the previous one back.
class StGrafPortSaver {
public:
    StGrafPortSaver();
    explicit StGrafPortSaver(XGrafPort* port);
    ~StGrafPortSaver();
    StGrafPortSaver(const StGrafPortSaver&) = delete;
    StGrafPortSaver& operator=(const StGrafPortSaver&) = delete;

private:
    XGrafPort* mSaved;
};
