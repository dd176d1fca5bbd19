/*
 * Turns engine coordinates into GDI pixels and draws lines, strokes, labels and filled regions
 * into a context that the caller owns. Pens and brushes made for a single call are replaced by
 * stock objects and deleted before it returns, while the grey polygon brush lives as long as the
 * device. What a call leaves selected in the context stays in force for the next one.
 */
#include "vector3d/ScreenDevice.h"

#include <cstring>
#include <vector>

ScreenDevice::ScreenDevice(HDC targetDc, int32_t x, int32_t y, float s)
    : dc(targetDc), originX(x), originY(y), scale(s), polygonBrush(CreateSolidBrush(RGB(128, 128, 128)))
{
}

ScreenDevice::~ScreenDevice()
{
    if (polygonBrush == nullptr)
        return;
    // GDI does not delete a brush that is still selected into a context, so it is swapped out
    // first. The context must therefore outlive this device.
    if (GetCurrentObject(dc, OBJ_BRUSH) == polygonBrush)
        SelectObject(dc, GetStockObject(NULL_BRUSH));
    DeleteObject(polygonBrush);
}

POINT ScreenDevice::Map(float x, float y) const
{
    POINT p;
    p.x = originX + TruncateToInt(x * scale);
    // Engine y grows upwards and pixel rows grow downwards. With origin 100 and scale 2, y = 10.4
    // gives 20.8, cut to 20, so row 80.
    p.y = originY - TruncateToInt(y * scale);
    return p;
}

void ScreenDevice::DrawLine(float x0, float y0, float x1, float y1)
{
    const POINT a = Map(x0, y0);
    const POINT b = Map(x1, y1);
    // Drawn with the pen the context holds at the time; LineTo leaves out the end pixel.
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
}

void ScreenDevice::DrawMarker(float x, float y)
{
    const POINT p = Map(x, y);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    // GDI leaves out the right and bottom edges, so -5 and +6 give a circle 11 pixels wide centred
    // on the point.
    Ellipse(dc, p.x - 5, p.y - 5, p.x + 6, p.y + 6);
}

void ScreenDevice::DrawLabel(float x, float y, const char* text)
{
    if (text == nullptr)
        return;
    const POINT p = Map(x, y);
    TextOutA(dc, p.x, p.y, text, int(std::strlen(text)));
}

void ScreenDevice::DrawRect(float x0, float y0, float x1, float y1, int32_t)
{
    const POINT a = Map(x0, y0);
    const POINT b = Map(x1, y1);
    Rectangle(dc, a.x, a.y, b.x, b.y);
}

void ScreenDevice::DrawPolygon(const PointList& list, int32_t)
{
    if (list.count <= 0 || list.points == nullptr)
        return;
    std::vector<POINT> mapped(size_t(list.count));
    for (int32_t i = 0; i < list.count; ++i)
        mapped[size_t(i)] = Map(list.points[i].x, list.points[i].y);
    // Stays selected after the call; the destructor deals with that.
    SelectObject(dc, polygonBrush);
    Polygon(dc, mapped.data(), list.count);
}

void ScreenDevice::DrawStroke(const Stroke& stroke)
{
    if (stroke.width == 0.0f || stroke.count <= 0)
        return;
    // Rounded half up; the pen width does not follow the scale.
    const float width = stroke.width > 0.0f ? stroke.width : 0.0f;
    // 1.5 gives 2 and 2.4 gives 2. A width of 0.3 gives 0, which GDI draws as one pixel, as it
    // does for negative widths.
    const int penWidth = TruncateToInt(width + 0.5f);
    HPEN pen = CreatePen(PS_SOLID, penWidth, RGB(stroke.colour.red, stroke.colour.green, stroke.colour.blue));
    SelectObject(dc, pen);
    const POINT first = Map(stroke.points[0].x, stroke.points[0].y);
    MoveToEx(dc, first.x, first.y, nullptr);
    for (int32_t i = 1; i < stroke.count; ++i) {
        const POINT p = Map(stroke.points[i].x, stroke.points[i].y);
        LineTo(dc, p.x, p.y);
    }
    SelectObject(dc, GetStockObject(NULL_PEN));
    DeleteObject(pen);
}

void ScreenDevice::FillPolygon(const MapCell& region, RgbColor colour)
{
    const CellVertexList& v = region.vertices;
    if (v.count < 3)
        return;
    std::vector<POINT> mapped(size_t(v.count));
    for (int32_t i = 0; i < v.count; ++i) {
        // Region vertices are cut to whole pixels before scaling.
        mapped[size_t(i)].x = originX + TruncateToInt(float(TruncateToInt(v[i].x)) * scale);
        mapped[size_t(i)].y = originY - TruncateToInt(float(TruncateToInt(v[i].y)) * scale);
    }
    const COLORREF c = RGB(colour.red, colour.green, colour.blue);
    HBRUSH brush = CreateSolidBrush(c);
    // An outline of the fill's own colour leaves no gaps between neighbouring regions.
    HPEN pen = CreatePen(PS_SOLID, 0, c);
    SelectObject(dc, brush);
    SelectObject(dc, pen);
    Polygon(dc, mapped.data(), v.count);
    // Pen and brush must each be out of the context before they can be deleted.
    SelectObject(dc, GetStockObject(NULL_PEN));
    DeleteObject(pen);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    DeleteObject(brush);
}
