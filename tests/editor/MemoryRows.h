// The first pixel of each row of an image as the rows lie in memory, lowest address first: the
// row order a host was handed.
#pragma once
#include "imaging/PixWorld.h"
#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<uint32_t> MemoryRows(const PixWorld& image)
{
    std::vector<uint32_t> rows;
    for (int i = 0; i < image.Height(); ++i)
        rows.push_back(*reinterpret_cast<const uint32_t*>(image.pixels + ptrdiff_t(i) * image.rowBytes));
    return rows;
}
