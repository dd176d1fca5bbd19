/*
 * Derives a sampler's pixel and 24.8 fixed-point constants from the source's size, and releases
 * the column buffers it owns.
 */
#include "imaging/SamplerScratch.h"

#include "imaging/PixWorld.h"

SamplerScratch::~SamplerScratch()
{
    FreeBuffers();
}

// Each pointer is nulled after its delete, so the call can be repeated and the destructor may
// follow it.
void SamplerScratch::FreeBuffers()
{
    delete[] insideFlagsA;
    insideFlagsA = nullptr;
    delete[] insideFlagsB;
    insideFlagsB = nullptr;
    delete[] columnMin;
    columnMin = nullptr;
    delete[] columnMax;
    columnMax = nullptr;
}

// Later values build on the extents set first. A source 100 wide gives right = 25600, centreX24 =
// 12800 and foldLimit24 = 38400.
void SamplerScratch::SetUp(PixWorld* sourceWorld, PixWorld* destinationWorld, int32_t destinationWidth)
{
    const int32_t sw = sourceWorld->Width();
    const int32_t sh = sourceWorld->Height();
    firstColumn = 0;
    firstRow = 0;
    endColumn = sw;
    rowCount = sh;
    left = 0;
    top = 0;
    right = sw << 8;
    bottom = sh << 8;
    height24 = bottom - top;
    width24 = right - left;
    source = sourceWorld;
    destination = destinationWorld;
    width = endColumn - firstColumn;
    lastColumn = width - 1;
    halfWidth24 = (sw << 8) / 2;
    centreX24 = ((firstColumn + endColumn) << 8) / 2;
    height = rowCount - firstRow;
    halfHeight24 = (sh << 8) / 2;
    centreY24 = ((firstRow + rowCount) << 8) / 2;
    sourceWidth24 = int32_t(double(sw) * 256.0);
    foldLimit24 = centreX24 + sourceWidth24;
    rowWidth = destinationWidth;
}
