// The engine's image: an XGWorld whose 32-bit pixels are B, G, R, A in memory (A 255 opaque),
// read as a little-endian uint32 as A<<24 | R<<16 | G<<8 | B.
#pragma once
#include "port/XGWorld.h"
#include <cstdint>
#include <windows.h>

class PixWorld : public XGWorld {
public:
    PixWorld();
    PixWorld(const PixWorld& other);                 // header copy sharing the pixels
    explicit PixWorld(const Rect* rect);             // own buffer, bottom-up for an ordinary rectangle
    // Over caller pixels with rowBytes = width x 4; height < 0: the caller's rows are bottom-up.
    // field 1 or 2 makes the world a view of that video field.
    PixWorld(int16_t width, int height, void* base, uint8_t field);
    ~PixWorld() override;
    PixWorld& operator=(const PixWorld& other);

    // 0 whole frame; 1 picture rows 0, 2, 4 ...; 2 picture rows 1, 3, 5 ...
    void SelectField(uint8_t field);
    bool SetBounds(Rect rect);
    void GetBounds(Rect* out) const;

    // Pointer to the first pixel of picture row y.
    uint32_t* PixelRow(int y) const { return reinterpret_cast<uint32_t*>(RowBase(y)); }

    void CopyFromBitmap(HBITMAP bitmap);
    void FillRect(Rect rect, uint32_t value);                  // rect in the coordinates of bounds
    void DrawLine(Point from, Point to, uint32_t value);       // pixel coordinates from 0
    void CopyInto(PixWorld& destination) const;
    void CopyFrom(const PixWorld& source);
    void CopyField(PixWorld& destination, bool secondField) const;

    void SetAlpha(uint8_t alpha);
    void FillColor(uint32_t colour);
    void InvertAlpha();
    bool HasVaryingAlpha() const;
    void MaskAlphaToRect(Rect rect, bool keep, bool invert);   // rect in pixel coordinates from 0
    void ShowChannel(int16_t channel);                         // 1 R, 2 G, 3 B, 4 A as grey
    void Flip(int16_t how);                                    // 1 left-right, 2 top-bottom, 3 both
};
