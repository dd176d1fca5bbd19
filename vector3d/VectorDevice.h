// An output device of the vector engine: it receives the finished strokes and filled regions in
// output coordinates (float pixels from the image centre, y up).
#pragma once
#include "vector3d/ColourWord.h"
#include "vector3d/PlanarMap.h"
#include "vector3d/PolygonList.h"
#include "vector3d/Stroke.h"

#include <cstdint>

struct PointList {
    int32_t count;
    const Vec2* points;
};

class VectorDevice {
public:
    virtual ~VectorDevice() {}

    virtual void DrawLine(float x0, float y0, float x1, float y1) {}
    virtual void DrawMarker(float x, float y) {}
    virtual void DrawLabel(float x, float y, const char* text) {}
    // The last argument is read by no device.
    virtual void DrawRect(float x0, float y0, float x1, float y1, int32_t unused) {}
    virtual void DrawPolygon(const PointList& points, int32_t unused) {}
    virtual void DrawStroke(const Stroke& stroke) = 0;
    // Edge flag 1 draws c0-c1, 2 c1-c2, 4 c2-c0, through DrawLine.
    virtual void DrawTriangleEdges(const ScreenPolygon& polygon);
    // A cell of the planar map; devices draw nothing for fewer than 3 vertices.
    virtual void FillPolygon(const MapCell& region, RgbColor colour) = 0;
    virtual bool Close() { return true; }
};
