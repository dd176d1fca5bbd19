#include "shapes/PolygonPainter.h"
#include "imaging/BlendPixelOver.h"
#include "imaging/PixWorld.h"
#include "imaging/PixWorldBands.h"
#include "imaging/WorkCost.h"
#include "shapes/PolygonStripScan.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

PolygonPainter::PolygonPainter(Host* host, PixWorld* destination, const FloatPoint* points, int32_t count,
                               uint32_t colour, int16_t opacity, PixWorld* mask, bool colourMode)
    : HostDependent(host)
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

    // Only the rows the polygon reaches are cut into bands. Each strip writes the one row its top
    // lies in, and a walk from any row is the walk from the first with the strips above passed
    // over, so every band gets the same stores as one walk of all the rows.
    float vMin = points[0].v, vMax = points[0].v;
    for (int32_t i = 1; i < count; ++i) {
        vMin = std::min(vMin, points[i].v);
        vMax = std::max(vMax, points[i].v);
    }
    if (!std::isfinite(vMin) || !std::isfinite(vMax))
        return;
    const int first = int(std::min<double>(rowEnd, std::max<double>(rowBegin, std::floor(double(vMin)))));
    const int last = int(std::max<double>(rowBegin, std::min<double>(rowEnd, std::ceil(double(vMax)))));
    if (first >= last)
        return;
    static WorkCost cost;
    RunRowsInBands(host, cost, last - first, right - left, [&](int from, int to) {
        Strip strip = {opacity, colour, colourMode, 0, 0, 0, 0, 0};
        PolygonStripWalker walker(points, count);
        walker.Walk(first + from, first + to, [&](int row, float dv, const EdgeCrossing* top, const EdgeCrossing* bottom) {
            strip.stripHeight = dv;
            strip.aTop = top[0].column;
            strip.aBottom = bottom[0].column;
            strip.bTop = top[1].column;
            strip.bBottom = bottom[1].column;
            strip.FillStrip(destination->PixelRow(row), mask != nullptr ? mask->PixelRow(row) : nullptr, left, right);
        });
    });
}

PolygonPainter::~PolygonPainter() {}

void PolygonPainter::Strip::FillStrip(uint32_t* row, const uint32_t* maskRow, int left, int right)
{
    if (StripEdgesCoincide(aTop, aBottom, bTop, bBottom))
        return;
    const StripGeometry g = MakeStripGeometry(aTop, aBottom, bTop, bBottom);
    auto put = [&](int column, float area, float, float, uint8_t) {
        PutPixel(row + column, maskRow != nullptr ? maskRow + column : nullptr, CoverageOf(opacity, area));
    };
    CoverStripColumnRuns(g, stripHeight, left, right, put, [&](int first, int end, float area) {
        // One coverage for the whole run; a run of none writes nothing.
        const int32_t coverage = CoverageOf(opacity, area);
        if (coverage == 0)
            return;
        if (colourMode || maskRow != nullptr) {
            for (int x = first; x < end; ++x)
                PutPixel(row + x, maskRow != nullptr ? maskRow + x : nullptr, coverage);
            return;
        }
        // The inside of a strip in alpha only: one alpha over the whole run, four pixels a store.
        const uint32_t alpha = uint32_t(coverage) << 24;
        const __m128i keep = _mm_set1_epi32(0x00FFFFFF);
        const __m128i four = _mm_set1_epi32(int32_t(alpha));
        int x = first;
        for (; x + 4 <= end; x += 4) {
            __m128i* p = reinterpret_cast<__m128i*>(row + x);
            _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(p), keep), four));
        }
        for (; x < end; ++x)
            row[x] = (row[x] & 0x00FFFFFFu) | alpha;
    });
}

void PolygonPainter::Strip::PutPixel(uint32_t* target, const uint32_t* maskPixel, int32_t coverage)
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
