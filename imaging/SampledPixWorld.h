// A read-only sampling view of a source image: the source's pixels, a table of row addresses that
// hides the row order, the limits that may be sampled and the sampling mode of its users.
#pragma once
#include "imaging/PixWorld.h"

#include <cstdint>

class SampledPixWorld : public PixWorld {
public:
    enum : uint8_t { kAreaSampling = 0, kBilinearSampling = 1, kNearestSampling = 2 };

    // Empty: may be passed along and destroyed, never sampled.
    SampledPixWorld();
    // Limits are the source's size.
    SampledPixWorld(const PixWorld& source, uint8_t edge, uint8_t mode);
    // Limits are clamped to the source's size (none when the source has no pixels).
    SampledPixWorld(const PixWorld& source, int32_t height, int32_t width, uint8_t edge, uint8_t mode);
    ~SampledPixWorld() override;

    SampledPixWorld(const SampledPixWorld&) = delete;
    SampledPixWorld& operator=(const SampledPixWorld&) = delete;

    // Position {v, h} in 24.8; any position. Outside the limits reads transparent black; a sample
    // straddling an edge takes no colour from outside while its alpha fades over the last pixel.
    void SampleBilinear(const int32_t position[2], uint32_t* out) const;
    // Column first; the caller guarantees the four neighbours lie inside the table.
    void SampleBilinearFast(int32_t h, int32_t v, uint32_t* out) const;
    // The source pixel nearest to {row, column} in 24.8 (rounded by (x + 128) / 256, truncating
    // towards zero), transparent black outside the limits. Needs the row table (mode not 0).
    void SampleNearest(int32_t row, int32_t column, uint32_t* out) const
    {
        const int32_t r = int32_t(uint32_t(row) + 128u) / 256;  // wraps rather than overflows
        const int32_t c = int32_t(uint32_t(column) + 128u) / 256;
        *out = (r >= 0 && r < sampleHeight && c >= 0 && c < sampleWidth) ? rowTable[r][c] : 0u;
    }

    int32_t sampleWidth = 0;
    int32_t sampleHeight = 0;
    uint8_t edgeMode = 0;
    uint8_t sampleMode = 0;
    int32_t sampleHeight256 = 0;
    int32_t sampleWidth256 = 0;
    uint8_t ok = 0;
    uint32_t** rowTable = nullptr;

private:
    void Init(int32_t height, int32_t width, uint8_t edge, uint8_t mode);
};
