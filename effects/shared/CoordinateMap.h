// The result of a geometric effect for its drawing pass: for every grid point of an image (the
// corners of its pixels, (H + 1) x (W + 1) of them) the source position in 24.8 {v, h}, and per grid
// row the span of columns that take part. The light map holds one light value per grid point.
// Plain records: their owner constructs, fills and deletes them.
#pragma once
#include "imaging/SamplerScratch.h"

#include <atomic>
#include <cstdint>

class DistortionEdgePin;
class PixWorld;
class WorkerPool;

class CoordinateMap {
public:
    // rows = bottom - top + 1 and cols = right - left + 1 of the image's bounds; every row inactive.
    // ok is 0 when a buffer could not be had; such a map must not be used.
    CoordinateMap(const PixWorld& image, uint8_t field);
    ~CoordinateMap();

    MappedPoint* Row(int32_t r) { return cells + ptrdiff_t(r) * cols; }
    const MappedPoint* Row(int32_t r) const { return cells + ptrdiff_t(r) * cols; }

    // With halveRows set, the v of every cell of the active spans is halved once (one video field).
    void HalveRows();
    // Scales every active cell's displacement by the pin's weights (halving first when pending);
    // stops at a malformed span or when the map is aborted. Rows are independent: with a pool they
    // are cut into one run per share when that pays.
    void ApplyEdgePin(const DistortionEdgePin& pin, WorkerPool* pool = nullptr);
    // ApplyEdgePin's work on rows first up to (not including) end, all of them well formed.
    void PinRows(const DistortionEdgePin& pin, int32_t first, int32_t end, int32_t pinRows, int32_t pinCols);

    MappedPoint* cells = nullptr;  // rows x cols, row by row
    int32_t rows = 0;
    int32_t cols = 0;
    int32_t* rowFirst = nullptr;  // first column of each row's span
    int32_t* rowLast = nullptr;   // last column, inclusive
    uint8_t* rowActive = nullptr; // 1 when the row has a span
    uint8_t ok = 0;
    // Set by a job the host stopped; every reader then does no work with the map.
    std::atomic<uint8_t> aborted{0};
    uint8_t halveRows = 0;  // v is in frame lines while the image is one field
    uint8_t fieldMode = 0;

    CoordinateMap(const CoordinateMap&) = delete;
    CoordinateMap& operator=(const CoordinateMap&) = delete;
};

class LightMap {
public:
    // rows x cols values, not cleared; every row inactive. ok is 0 when a buffer could not be had.
    LightMap(int32_t rowCount, int32_t columnCount);
    ~LightMap();

    int32_t* Row(int32_t r) { return values + ptrdiff_t(r) * cols; }

    // Each value becomes the mean of itself and its neighbour as they were: the right neighbour for
    // a row at or above the centre row, the left one below it.
    void SmoothRow(int32_t row, int32_t centreRow);

    int32_t* values = nullptr;
    int32_t rows = 0;
    int32_t cols = 0;
    uint8_t ok = 0;
    int32_t* rowFirst = nullptr;
    int32_t* rowLast = nullptr;
    uint8_t* rowActive = nullptr;

    LightMap(const LightMap&) = delete;
    LightMap& operator=(const LightMap&) = delete;
};
