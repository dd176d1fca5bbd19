// Replicate: fills the image with a grid of scaled copies of a rectangle cropped from it, with gaps
// filled by a colour at an opacity. No catalogue number makes one; its options (whole counts, same
// count, centre tile, square gap) live under ids 0 to 3, which the registry does not store, so
// they read 0 unless a caller sets them on the Replicate itself.
#pragma once
#include "base/HostDependent.h"
#include "engine/BaseFilter.h"

#include <cstdint>

class PixWorld;

class Replicate : public HostDependent {
public:
    static constexpr int32_t kMaxColumns = 160;
    static constexpr int32_t kMaxRows = 120;

    // Counts are tiles per row and column, possibly fractional (held to 1 .. the grid's size);
    // crop and gaps in pixels; opacity 0..100; perTileGap divides the gaps by the counts.
    Replicate(Host* host, float countX, float countY, bool integerTiles, float cropLeft, float cropTop,
              float cropRight, float cropBottom, float gapW, float gapH, uint32_t colour, float opacity, bool centre,
              bool perTileGap, uint8_t renderQuality, PixWorld* source, PixWorld* destination, float driftX,
              float driftY);

    // Lays out the grid; then the tiles into the destination.
    void Layout();
    void Run();

    PixWorld* source;
    PixWorld* destination;
    float countX, countY;
    bool integerTiles;
    float cropLeft, cropTop, cropRight, cropBottom;
    bool centre;
    bool perTileGap;
    float gapW, gapH;
    float opacity;
    uint32_t colour;
    uint8_t renderQuality;
    bool copyFast = false;
    int32_t modelX0 = 0, modelY0 = 0, modelX1 = -1, modelY1 = -1;
    int32_t nX = 0, nY = 0;
    bool ok = false;
    int32_t tileStartX[kMaxColumns] = {}, tileEndX[kMaxColumns] = {};
    int32_t tileStartY[kMaxRows] = {}, tileEndY[kMaxRows] = {};
    float tileW = 0, tileH = 0;
    float offsetX = 0, offsetY = 0;
    float edgeX[kMaxColumns + 1] = {}, edgeY[kMaxRows + 1] = {};
    int32_t destW = 0, destH = 0;
    int32_t modelColumn = -1, modelRow = -1;
    float ratioX = 1, ratioY = 1;
    float cropW = 0, cropH = 0;
    float driftX, driftY;

private:
    void DrawTile(int32_t i, int32_t j, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool drift);
    void CopyModelTo(int32_t x0, int32_t y0);
};

class ReplicateFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
};
