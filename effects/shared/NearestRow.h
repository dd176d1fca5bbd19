// A row of nearest-pixel samples in draft quality.
#pragma once
#include "imaging/SampledPixWorld.h"
#include "imaging/SamplerScratch.h"

#include <cstdint>

// out[x] = the source pixel SampledPixWorld::SampleNearest gives for points[x], or transparent
// black where the point lies beyond {limitV, limitH} (24.8, compared unsigned). The sampler's
// fields are held in locals: through the pointer the 32-bit build reloads them for every pixel.
inline void SampleNearestRow(const SampledPixWorld& sampler, const MappedPoint* points, uint32_t* out, int32_t count,
                             uint32_t limitV, uint32_t limitH)
{
    uint32_t* const* rows = sampler.rowTable;
    const uint32_t height = uint32_t(sampler.sampleHeight);  // never negative
    const uint32_t width = uint32_t(sampler.sampleWidth);
    for (int32_t x = 0; x < count; ++x) {
        const MappedPoint p = points[x];
        const int32_t r = int32_t(uint32_t(p.v) + 128u) / 256;
        const int32_t c = int32_t(uint32_t(p.h) + 128u) / 256;
        const bool inside = uint32_t(p.v) <= limitV && uint32_t(p.h) <= limitH && uint32_t(r) < height &&
                            uint32_t(c) < width;
        out[x] = inside ? rows[r][c] : 0u;
    }
}
