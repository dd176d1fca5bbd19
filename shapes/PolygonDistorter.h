// Maps a source image onto a convex quadrilateral of a destination image: the four corners of the
// source quad go to the four corners of the destination quad, and each destination pixel receives
// the area average of the source region it covers, weighted by how much of the pixel the quad
// covers. All the work happens in the constructor.
#pragma once
#include "base/HostDependent.h"
#include "imaging/WorkerPool.h"
#include "imaging/FloatPoint.h"
#include "shapes/PixRow.h"
#include "shapes/PolygonDistorterFootprints.h"

#include <cstdint>

class BaseLight;
class Host;
class PixWorld;
class PolygonDistorter;

// One strip of the destination, one row high at most.
class LineArea : public Job {
public:
    // One bounding edge of the strip at the strip's top and bottom: destination column and the
    // source point that maps there.
    struct EdgeEnds {
        float columnTop;
        float columnBottom;
        float sourceHTop;
        float sourceHBottom;
        float sourceVTop;
        float sourceVBottom;
    };

    LineArea() = default;
    void Run() override;

    PolygonDistorter* distorter = nullptr;
    uint32_t* destinationRow = nullptr;
    const uint32_t* maskRow = nullptr;
    float dv = 0;
    EdgeEnds edges[2] = {};  // A, B
    int32_t columns = 0;     // destination columns it spans, for cutting the work into shares

private:
    // Side by side covered columns of the strip waiting for their samples, sampled together:
    // column k lies between sides k and k + 1, so each side is found once.
    struct Pending {
        PolygonDistorterFootprints::Edge left;
        PolygonDistorterFootprints::Edge right;
        int count = 0;
        bool atLeftEdge = false;   // column 0's left side is the left edge itself
        bool atRightEdge = false;  // the last column's right side is the right edge itself
        int columns[PolygonDistorterFootprints::kRun];
        int32_t coverages[PolygonDistorterFootprints::kRun];
        float sides[PolygonDistorterFootprints::kRun + 4];
    };

    void RunNearest();
    void SampleAndPut(Pending& run) const;
    void PutPixel(int column, uint32_t pixel, int32_t coverage) const;
};

// Consecutive strips drawn as one job of the worker pool.
class StripGroup : public Job {
public:
    void Run() override;

    LineArea* strips = nullptr;
    int count = 0;
};

class PolygonDistorter : public HostDependent {
public:
    // quality 1: point-sampled, edges aliased; 2: area-sampled with exact edge coverage.
    PolygonDistorter(Host* host, const PixWorld* source, PixWorld* destination, const FloatPoint* sourceQuad,
                     const FloatPoint* destinationQuad, int16_t opacity, int16_t alphaMode, int16_t alphaOnly,
                     bool useFillColour, uint32_t fillColour, PixWorld* mask, BaseLight* light, int16_t quality);
    ~PolygonDistorter() override;

    PolygonDistorter(const PolygonDistorter&) = delete;
    PolygonDistorter& operator=(const PolygonDistorter&) = delete;

private:
    friend class LineArea;

    void Draw(const FloatPoint* sourceQuad, const FloatPoint* destinationQuad, PixWorld* destination, PixWorld* mask);

    int16_t opacity;
    int16_t alphaMode;  // 0 alpha 255, 1 kept, 2 inverted, 3 copy the pixel unchanged
    uint32_t fillColour;
    int16_t alphaOnly;
    bool lit;
    bool batchSamples;  // a strip's columns sampled a run at a time
    bool useFillColour;
    bool nearest;
    BaseLight* light;
    // Writable columns: the destination's bounds, kept inside its buffer (and the mask's).
    int16_t destinationLeft;
    int16_t destinationRight;
    int16_t sourceHeight;
    int16_t sourceWidth;
    int32_t sourceHeightFixed;
    int32_t sourceWidthFixed;
    const PixWorld* source;
    PixRow sourceRows;
    LineArea* jobs;  // the strips gathered for the pool, during the drawing only
};
