// The flat QuickDraw calls: each takes the current port (LException 'nilP' when none is set)
// and hands its arguments to the port operation of the same meaning. The rectangle arithmetic
// needs no port; it is 16-bit and wraps.
#pragma once
#include "port/XGrafPort.h"

void SetGWorld(XGrafPort* port, void* device);  // the device is not used

void SetForeColorRGB(const RGBColor* colour);
void SetBackColorRGB(const RGBColor* colour);
void GetForeColor(RGBColor* colour);
void GetBackColor(RGBColor* colour);
void PaintRectangle(const Rect* rect);
void EraseRectangle(const Rect* rect);
void FrameRectangle(const Rect* rect);
void InvertRectangle(const Rect* rect);
void FillRectangle(const Rect* rect, const Pattern* pattern);
void PaintRoundRectangle(const Rect* rect, int16_t ovalWidth, int16_t ovalHeight);
void EraseRoundRectangle(const Rect* rect, int16_t ovalWidth, int16_t ovalHeight);
void FrameRoundRectangle(const Rect* rect, int16_t ovalWidth, int16_t ovalHeight);
void PaintRegion(HRGN region);
void EraseRegion(HRGN region);
void FrameRegion(HRGN region);
void InvertRegion(HRGN region);
void GetPenState(PenState* state);
void SetPenState(const PenState* state);
void PenSize(int16_t width, int16_t height);
void PenMode(int16_t mode);
void PenPat(const Pattern* pattern);
void PenNormal();
void PenMoveTo(int16_t h, int16_t v);
void PenLineTo(int16_t h, int16_t v);
void PenLine(int16_t dh, int16_t dv);
void SetClip(HRGN region);
void GetClip(HRGN region);
void ClipRect(const Rect* rect);
void LocalToGlobal(Point* point);
void GlobalToLocal(Point* point);
void SetOrigin(int16_t h, int16_t v);
int32_t StringWidth(ConstStr255Param text);
int32_t TextWidth(const void* text, int16_t firstByte, int16_t byteCount);
void DrawPascalString(ConstStr255Param text);
void DrawTextChars(const void* text, int16_t firstByte, int16_t byteCount);
void GetFontInfo(FontInfo* info);
void TextFace(int16_t style);
void TextMode(int16_t mode);
void TextSize(int16_t size);
void BeginUpdate(HWND window);
void EndUpdate(void* ignored);
void InvalRect(const Rect* rect);
void ValidRect(const Rect* rect);
void InvalRgn(HRGN region);
void ValidRgn(HRGN region);
void ScrollRect(const Rect* rect, int16_t dh, int16_t dv, HRGN updateRegion);
void OpenRgn();
void CloseRgn(HRGN destination);

// Rectangles (Win32 names of the same spelling take RECT; these take Rect).
void SetRectangle(Rect* rect, int16_t left, int16_t top, int16_t right, int16_t bottom);
void OffsetRectangle(Rect* rect, int16_t dh, int16_t dv);
void InsetRect(Rect* rect, int16_t dh, int16_t dv);
// dst keeps the computed edges also when the answer is false; dst may be a or b.
Boolean SectRect(const Rect* a, const Rect* b, Rect* dst);
Boolean PtInRectangle(Point point, const Rect* rect);
Boolean EmptyRect(const Rect* rect);
Boolean EqualRect(const Rect* a, const Rect* b);
Point PinRect(const Rect* rect, Point point);
void NormalizeRect(Rect* rect);  // null: nothing

// The colour of the screen pixel under (h, v). False, with black, when there is no window there
// or the pixel cannot be read (outside the window's clip).
Boolean GetScreenPixelColor(int16_t h, int16_t v, RGBColor* colour);
