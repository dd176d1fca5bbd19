// Fills a convex polygon with one colour, or writes only its coverage into the alpha, with exact
// edge coverage. All the work happens in the constructor: in bands of rows on the host's pool
// when the pool pays, with the same bytes as on one thread.
#pragma once
#include "base/HostDependent.h"
#include "imaging/FloatPoint.h"

#include <cstdint>

class Host;
class PixWorld;

class PolygonPainter : public HostDependent {
public:
    // colourMode false writes only the destination's alpha.
    PolygonPainter(Host* host, PixWorld* destination, const FloatPoint* points, int32_t count, uint32_t colour,
                   int16_t opacity, PixWorld* mask, bool colourMode);
    ~PolygonPainter() override;

    PolygonPainter(const PolygonPainter&) = delete;
    PolygonPainter& operator=(const PolygonPainter&) = delete;

private:
    // What one band paints with: the colour's alpha is replaced by each pixel's coverage.
    struct Strip {
        int16_t opacity;
        uint32_t paintColour;
        bool colourMode;
        float stripHeight;
        float aTop;
        float aBottom;
        float bTop;
        float bBottom;
        void FillStrip(uint32_t* row, const uint32_t* maskRow, int left, int right);
        void PutPixel(uint32_t* target, const uint32_t* maskPixel, int32_t coverage);
    };
};
