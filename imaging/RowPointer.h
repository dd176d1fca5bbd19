// Cursor on one row of a pixel block: the row's first byte, the signed distance to the next row
// and the row's pixel count.
#pragma once
#include "port/XGWorld.h"
#include <cstddef>
#include <cstdint>

struct RowPointer {
    uint8_t* row;
    int16_t step;
    int16_t count;

    // row = base + y x step; a bottom-up block is addressed with the negated step and y - height + 1.
    void Set(uint8_t* base, int16_t rowStep, int16_t pixelCount, int32_t y)
    {
        row = base + ptrdiff_t(y) * rowStep;
        step = rowStep;
        count = pixelCount;
    }

    // Picture row y (0 = top) of a world in either row order.
    void SetWorldRow(const XGWorld& world, int32_t y)
    {
        const int16_t width = int16_t(world.Width());
        if (world.bottomUp)
            Set(world.pixels, int16_t(-world.rowBytes), width, y - world.Height() + 1);
        else
            Set(world.pixels, world.rowBytes, width, y);
    }

    uint8_t* Row() const { return row; }
};
