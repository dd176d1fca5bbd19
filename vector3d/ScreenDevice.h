// Draws the engine's output with GDI into a device context: a point (x, y) becomes the pixel
// (origin x + trunc(x * scale), origin y - trunc(y * scale)).
#pragma once
#include "vector3d/VectorDevice.h"

#include <windows.h>

class ScreenDevice : public VectorDevice {
public:
    // The polygon brush is a solid grey made here and deleted with the device.
    ScreenDevice(HDC dc, int32_t originX, int32_t originY, float scale);
    ~ScreenDevice() override;

    ScreenDevice(const ScreenDevice&) = delete;
    ScreenDevice& operator=(const ScreenDevice&) = delete;

    void DrawLine(float x0, float y0, float x1, float y1) override;
    void DrawMarker(float x, float y) override;
    void DrawLabel(float x, float y, const char* text) override;
    void DrawRect(float x0, float y0, float x1, float y1, int32_t unused) override;
    void DrawPolygon(const PointList& points, int32_t unused) override;
    void DrawStroke(const Stroke& stroke) override;
    void FillPolygon(const MapCell& region, RgbColor colour) override;

    POINT Map(float x, float y) const;

private:
    HDC dc;
    int32_t originX;
    int32_t originY;
    float scale;
    HBRUSH polygonBrush;
};
