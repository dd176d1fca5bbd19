// Fills a rectangle of a destination with a rectangle of a source scaled to fit; each destination
// pixel is the box-filtered average of the source area it covers, at 1/256-pixel precision.
#pragma once
#include "base/HostDependent.h"
#include "imaging/WorkerPool.h"

#include <cstdint>

class Host;
class PixWorld;
class ScaledResample;

// Destination rows row .. lastRow of the rectangle (0 = its top row), run on the worker pool.
class ScaledResampleLine : public Job {
public:
    ~ScaledResampleLine() override;
    void Run() override;

    ScaledResample* owner = nullptr;
    int32_t row = 0;
    int32_t lastRow = -1;
};

class ScaledResample : public HostDependent {
public:
    // Destination rectangle x0, y0, x1, y1 in whole pixels, inclusive and clipped to the destination
    // (x1 = width, y1 = height stand for the whole destination); source rectangle in source pixels.
    // The caller keeps the rectangles in order, overlapping the destination and, once clipped,
    // inside the source.
    ScaledResample(Host* host, PixWorld* source, PixWorld* destination, int32_t x0, int32_t y0, int32_t x1,
                   int32_t y1, float sx0, float sy0, float sx1, float sy1);
    ~ScaledResample() override;

    // Only when ok; nothing when the source rectangle is reversed.
    void Run();
    void ResampleRow(int32_t row, uint32_t* target) const;
    // Adds one source row's share of a span starting at x (1/256) over columns first..last.
    void AccumulateSpan(const uint32_t* sourceRow, int32_t x, int32_t first, int32_t last, uint32_t sums[4]) const;

    ScaledResample(const ScaledResample&) = delete;
    ScaledResample& operator=(const ScaledResample&) = delete;

    PixWorld* source = nullptr;
    PixWorld* destination = nullptr;
    int32_t left = 0, top = 0, right = -1, bottom = -1;
    int32_t rowCount = 0;
    int32_t columnCount = 0;
    int32_t* columnStart = nullptr;
    int32_t columnStep = 0;
    int32_t* rowStart = nullptr;
    int32_t rowStep = 0;
    int32_t pixelArea = 0;
    int32_t* rowFrom = nullptr;
    int32_t* rowTo = nullptr;
    int32_t* columnFrom = nullptr;
    int32_t* columnTo = nullptr;
    bool ok = false;
    bool valid = false;
    ScaledResampleLine* lineJobs = nullptr;  // one per group of rows, with a pool
};
