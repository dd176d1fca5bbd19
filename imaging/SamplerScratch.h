// Per-worker state of the source samplers of the row processes: the source's extent in pixels
// and in 24.8 fixed point, and four buffers of one entry per destination column edge.
// Never shared between workers.
#pragma once
#include <cstdint>

class PixWorld;

// A source position in 24.8 fixed point, row first.
struct MappedPoint {
    int32_t v;
    int32_t h;
};

class SamplerScratch {
public:
    SamplerScratch() = default;
    ~SamplerScratch();

    // The constants over the whole source; buffers are not touched.
    void SetUp(PixWorld* sourceWorld, PixWorld* destinationWorld, int32_t destinationWidth);
    void FreeBuffers();

    int32_t firstColumn = 0;
    int32_t firstRow = 0;
    int32_t endColumn = 0;
    int32_t rowCount = 0;
    int32_t left = 0;  // 24.8 from here to foldLimit24
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t height24 = 0;
    int32_t width24 = 0;
    int32_t sourceWidth24 = 0;
    int32_t foldLimit24 = 0;
    PixWorld* source = nullptr;
    PixWorld* destination = nullptr;
    int32_t width = 0;
    int32_t lastColumn = 0;
    int32_t halfWidth24 = 0;
    int32_t centreX24 = 0;
    int32_t height = 0;
    int32_t halfHeight24 = 0;
    int32_t centreY24 = 0;
    int32_t rowWidth = 0;
    uint8_t ok = 0;
    uint8_t* insideFlagsA = nullptr;  // rowWidth + 1 entries each
    uint8_t* insideFlagsB = nullptr;
    int32_t previousFirst = 0;
    int32_t previousLast = 0;
    int32_t edgeMax = 0;
    int32_t edgeMin = 0;
    int32_t* columnMin = nullptr;  // rowWidth + 1 entries each
    int32_t* columnMax = nullptr;
    uint8_t wrapHandling = 0;
    uint8_t insideTest = 0;

    SamplerScratch(const SamplerScratch&) = delete;
    SamplerScratch& operator=(const SamplerScratch&) = delete;
};
