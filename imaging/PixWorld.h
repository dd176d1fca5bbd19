// The engine's image: an XGWorld whose 32-bit pixels are B, G, R, A in memory (A 255 opaque),
// read as a little-endian uint32 as A<<24 | R<<16 | G<<8 | B.
#pragma once
#include "port/XGWorld.h"
#include <cstdint>
#include <windows.h>

class BaseLight;
class PixelLight;
class Host;
struct FloatPoint;

// One alpha byte per pixel; a negative height means the first row in memory is the bottom one.
struct AlphaBitmap {
    int32_t width;
    int32_t height;
    int32_t rowBytes;
    uint8_t* data;
};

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

    // Makes this world a view over part of world's pixels (pixel coordinates from 0, inside it).
    void ViewPartOf(const PixWorld& world, const Rect& part);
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

    // Compositing with alpha. Called on the source unless said otherwise. Only the top-left of
    // `source` counts; `destinationRect` is clipped to the destination, whose bounds start at
    // (0, 0). Opacity 255 is full; a mask's alpha, read at the destination position, scales it.
    void CompositeLit(PixWorld* destination, PixWorld* mask, Rect source, Rect destinationRect,
                      uint16_t opacity, PixelLight* light) const;
    // Writes the destination's alpha from this world's alpha; colour stays.
    void CopyAlpha(PixWorld* destination, Rect source, Rect destinationRect, uint16_t opacity,
                   bool invert) const;
    // Paints the colour onto the destination with this world's alpha as coverage, centred.
    void PaintColorThroughAlpha(PixWorld* destination, PixWorld* mask, uint32_t colour) const;
    // This world keeps what the map covers; the destination receives the rest. False, with
    // nothing changed, when the sizes disagree or there are no pixels.
    bool MaskWithAlphaBitmap(const AlphaBitmap* map, PixWorld* destination);
    // Puts a source of this world's size behind this image.
    void CompositeBehind(const PixWorld* source);

    // Polygon painting; the destination is this world. Points are {v, h} in pixel coordinates.
    void PaintPolygonArea(Host* host, const FloatPoint* points, int16_t count, uint32_t colour,
                          int16_t opacity, PixWorld* mask, uint8_t colourMode);
    void FramePolygon(const FloatPoint* points, uint32_t value);   // four points, closed
    // Kind 0 frames the destination quad in opaque white; 1 and 2 map the source into it.
    void DrawPolygon(Host* host, const PixWorld* source, const FloatPoint* sourceQuad,
                     const FloatPoint* destinationQuad, int16_t opacity, int16_t alphaMode,
                     int16_t alphaOnly, bool useFillColour, uint32_t fillColour, PixWorld* mask,
                     BaseLight* light, int16_t kind);
    void StretchFrom(Host* host, const PixWorld* source);
    // A one-colour polygon whose edge is softened over `softness` pixels (0: hard edge).
    void PaintSoftPolygon(Host* host, const FloatPoint* points, int16_t count, uint32_t colour,
                          int16_t opacity, float softness, PixWorld* mask);
    // The source's alpha mapped into the destination quad, painted in the colour, soft-edged.
    void MapSoftPolygon(Host* host, const PixWorld* source, const FloatPoint* sourceQuad,
                        const FloatPoint* destinationQuad, uint32_t colour, int16_t opacity,
                        float softness, PixWorld* mask, int16_t kind);
};

// True when two images' pixels may share memory (views of one buffer, or the same image).
bool PixelsOverlap(const PixWorld& a, const PixWorld& b);
