#include "shapes/PolygonPainter.h"
#include "imaging/BlendPixelOver.h"
#include "imaging/PixWorld.h"
#include "shapes/PolygonStripScan.h"

#include <algorithm>

PolygonPainter::PolygonPainter(Host* host, PixWorld* destination, const FloatPoint* points, int32_t count,
                               uint32_t colour, int16_t opacity, PixWorld* mask, bool colourMode)
    : HostDependent(host),
      opacity(opacity),
      paintColour(colour),
      stripHeight(0),
      colourMode(colourMode),
      pointCount(count),
      aTop(0),
      aBottom(0),
      bTop(0),
      bBottom(0)
{
    if (destination == nullptr || points == nullptr || count < 1 || !destination->HasPixels())
        return;
    if (mask != nullptr && !mask->HasPixels())
        return;
    // Only rows and columns of the destination's bounds that its buffer (and the mask's) holds.
    const Rect& b = destination->bounds;
    const int rowBegin = std::max<int>(b.top, 0);
    int rowEnd = std::min<int>(b.bottom, destination->Height());
    const int left = std::max<int>(b.left, 0);
    int right = std::min<int>(b.right, destination->Width());
    if (mask != nullptr) {
        rowEnd = std::min(rowEnd, mask->Height());
        right = std::min(right, mask->Width());
    }
    if (rowBegin >= rowEnd || left >= right)
        return;

    PolygonStripWalker walker(points, count);
    walker.Walk(rowBegin, rowEnd, [&](int row, float dv, const EdgeCrossing* top, const EdgeCrossing* bottom) {
        stripHeight = dv;
        aTop = top[0].column;
        aBottom = bottom[0].column;
        bTop = top[1].column;
        bBottom = bottom[1].column;
        FillStrip(destination->PixelRow(row), mask != nullptr ? mask->PixelRow(row) : nullptr, left, right);
    });
}

PolygonPainter::~PolygonPainter() {}

void PolygonPainter::FillStrip(uint32_t* row, const uint32_t* maskRow, int left, int right)
{
    if (StripEdgesCoincide(aTop, aBottom, bTop, bBottom))
        return;
    const StripGeometry g = MakeStripGeometry(aTop, aBottom, bTop, bBottom);
    CoverStripColumns(g, stripHeight, left, right, [&](int column, float area, float, float, uint8_t) {
        PutPixel(row + column, maskRow != nullptr ? maskRow + column : nullptr, CoverageOf(opacity, area));
    });
}

void PolygonPainter::PutPixel(uint32_t* target, const uint32_t* maskPixel, int32_t coverage)
{
    if (coverage == 0)
        return;
    if (maskPixel != nullptr)
        coverage = (int32_t(*maskPixel >> 24) * coverage) >> 8;
    if (!colourMode) {
        *target = (*target & 0x00FFFFFFu) | (uint32_t(coverage) << 24);
        return;
    }
    if (coverage == 0)
        return;
    paintColour = (paintColour & 0x00FFFFFFu) | (uint32_t(coverage) << 24);
    BlendPixelOver(target, &paintColour);
}
