// Small scenes, views and a recording device for the vector engine's tests.
#pragma once
#include "vector3d/EngineView.h"
#include "vector3d/MeshRecords.h"
#include "vector3d/PolygonList.h"
#include "vector3d/SceneObject.h"
#include "vector3d/VectorDevice.h"

#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

namespace vector_test {

// The default normal (0, 0, -1) points at the viewer. It isn't computed from a, b and c, so a face
// that is turned or wound the other way needs its own normal passed in.
inline MeshFace Face(int32_t a, int32_t b, int32_t c, float nx = 0, float ny = 0, float nz = -1,
                     ColourWord colour = 0)
{
    return MeshFace{a, b, c, nx, ny, nz, colour, 0};
}

inline ObjectStyle Style(float outlineWidth = -2.0f, RgbColor outline = RgbColor{0, 0, 0},
                         float highlightWidth = -2.0f, RgbColor highlight = RgbColor{0, 0, 0}, uint32_t flags = 0)
{
    return ObjectStyle{outlineWidth, outline, 0, highlightWidth, highlight, 0, 0, flags};
}

inline SceneObject* MakeObject(const std::vector<Vec3>& v, const std::vector<MeshFace>& f,
                               const ObjectStyle& style = Style())
{
    // The object comes from new and nothing here deletes it, so ownership passes to the caller.
    // The two data pointers are good only while the caller's vectors live; in MakeQuad that ends
    // at its return.
    return new SceneObject(int32_t(v.size()), v.data(), int32_t(f.size()), f.data(), style);
}

// A flat rectangle at depth z facing the viewer: two triangles, clockwise on the screen (y up).
inline SceneObject* MakeQuad(float x0, float y0, float x1, float y1, float z, ColourWord colour,
                             const ObjectStyle& style = Style())
{
    // The corners run (x0, y0), (x0, y1), (x1, y1), (x1, y0), which is clockwise only if x0 < x1
    // and y0 < y1. Swapping one pair reverses the winding while the normal stays at -1.
    const std::vector<Vec3> v = {{x0, y0, z}, {x0, y1, z}, {x1, y1, z}, {x1, y0, z}};
    const std::vector<MeshFace> f = {Face(0, 1, 2, 0, 0, -1, colour), Face(0, 2, 3, 0, 0, -1, colour)};
    return MakeObject(v, f, style);
}

// Orthographic, scale 1, distance 1: a model point (x, y, z) lands on the screen at (x, y, z + 2).
inline EngineView FlatView(float extent = 10000.0f)
{
    EngineView view;
    view.projection = 0.0f;
    view.scale = 1.0f;
    view.distance = 1.0f;
    view.extentX = extent;
    view.extentY = extent;
    return view;
}

inline ScreenPolygon Polygon(const Vec3& a, const Vec3& b, const Vec3& c, ColourWord colour = 0)
{
    ScreenPolygon p;
    p.p0 = a;
    p.p1 = b;
    p.p2 = c;
    p.boxMin = Vec3{std::fmin(a.x, std::fmin(b.x, c.x)), std::fmin(a.y, std::fmin(b.y, c.y)),
                    std::fmin(a.z, std::fmin(b.z, c.z))};
    p.boxMax = Vec3{std::fmax(a.x, std::fmax(b.x, c.x)), std::fmax(a.y, std::fmax(b.y, c.y)),
                    std::fmax(a.z, std::fmax(b.z, c.z))};
    p.boxWidth = p.boxMax.x - p.boxMin.x;
    p.boxHeight = p.boxMax.y - p.boxMin.y;
    // Takes the winding into account: a (0, 0, 0), b (0, 10, 0), c (10, 10, 0) is clockwise and
    // gives (0, 0, -100), scaled to (0, 0, -1), the same as Face's default.
    const Vec3 n = Cross(Subtract(b, a), Subtract(c, a));
    const float length = std::sqrt(Dot(n, n));
    // Three points on a line have a zero cross product; they get a zero normal instead of a
    // division by zero.
    p.normal = length > 0 ? Scale(n, 1.0f / length) : Vec3{0, 0, 0};
    // Set whatever the winding, so a test that wants a polygon facing away must change the flag
    // itself.
    p.polygonFlags = kFacingFlag;
    // The mean of the corners, not the middle of the box: x values 0, 0 and 9 give 3, where the
    // box middle is 4.5.
    p.centre = Vec3{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
    p.colour = colour;
    return p;
}

// Remembers what it was asked to draw.
class RecordingDevice : public VectorDevice {
public:
    struct Fill {
        std::vector<Vec2> points;
        RgbColor colour;
    };
    void DrawLine(float x0, float y0, float x1, float y1) override
    {
        lines.push_back({Vec2{x0, y0}, Vec2{x1, y1}});
    }
    void DrawStroke(const Stroke& stroke) override
    {
        // Copies the points, because the stroke only lends a pointer and a count. Nothing else of
        // the stroke is kept.
        std::vector<Vec3> points(stroke.points, stroke.points + stroke.count);
        strokes.push_back(points);
    }
    // Like every device, draws nothing for fewer than 3 vertices.
    void FillPolygon(const MapCell& region, RgbColor colour) override
    {
        // Leaves no entry at all, so the size of fills counts only regions with an area to draw.
        if (region.vertices.count < 3)
            return;
        Fill fill;
        for (int32_t i = 0; i < region.vertices.count; ++i)
            fill.points.push_back(Vec2{region.vertices[i].x, region.vertices[i].y});
        fill.colour = colour;
        fills.push_back(fill);
    }

    std::vector<std::vector<Vec2>> lines;
    std::vector<std::vector<Vec3>> strokes;
    std::vector<Fill> fills;
};

// A top-down 32-bit DIB section selected into a memory context, white at first.
class Dib {
public:
    Dib(int width, int height) : w(width), h(height)
    {
        BITMAPINFO info;
        ZeroMemory(&info, sizeof info);
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height puts the top row first in memory, which is what lets Pixel find a
        // point at y * w + x. Rows of 32-bit pixels need no padding, so the stride is exactly w.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        // The pixel memory belongs to the bitmap: it is never freed separately, and the pointer
        // dies with DeleteObject.
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels = static_cast<uint32_t*>(bits);
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, bitmap);
        for (int i = 0; i < width * height; ++i)
            pixels[i] = 0xFFFFFF;
    }
    ~Dib()
    {
        // GDI won't delete a bitmap that is still selected into a context, so the old one goes
        // back in first.
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // A copy would hold the same handles, and both destructors would delete them.
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;

    // 0xRRGGBB.
    uint32_t Pixel(int x, int y)
    {
        // GDI may batch drawing calls, so they must be finished before the memory is read
        // directly.
        GdiFlush();
        // The top byte is not part of the colour and GDI may leave anything there, so it is masked
        // off before comparing. The caller keeps x and y inside the bitmap.
        return pixels[y * w + x] & 0xFFFFFFu;
    }
    // Rows of column x, from y0 to y1, that are not white.
    int InkInColumn(int x, int y0, int y1)
    {
        // Both ends count: y0 = 2 and y1 = 5 looks at four rows, and y1 below y0 gives 0.
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            if (Pixel(x, y) != 0xFFFFFFu)
                ++n;
        return n;
    }

    int w, h;
    HBITMAP bitmap = nullptr;
    uint32_t* pixels = nullptr;
    HDC dc = nullptr;
    HGDIOBJ previous = nullptr;
};

}  // namespace vector_test
