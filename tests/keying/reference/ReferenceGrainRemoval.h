// The row loops as they stood before they were made fast, kept as a slow reference: the product
// must give the same bytes.
// Grain removal: a matte pass marks the pixels that are nothing but backing within a tolerance
// (the filter area), then a filter pass replaces each of them by the mean of the widest
// neighbourhood around it that lies wholly inside the area; other pixels pass unchanged.
#pragma once
#include "keying/grain/GrainRecord.h"

#include <cstddef>
#include <cstdint>

namespace keying {
namespace grain {
namespace reference {

// Pictures of one run; pixels are 4 bytes blue, green, red, alpha.
struct GrainFrame {
    const uint8_t* source = nullptr;
    ptrdiff_t sourceStride = 0;
    uint8_t* output = nullptr;       // filtered colours; in a render its alpha holds the flags
    ptrdiff_t outputStride = 0;
    uint8_t* matteView = nullptr;    // preview only: the backing level as grey
    uint8_t* areaView = nullptr;     // preview only: the filter area, its alpha the flags
    ptrdiff_t viewStride = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool preview = false;

    // Where the filter pass reads a pixel's in-area flag (byte 3).
    const uint8_t* FlagBase() const { return preview ? areaView : output; }
    ptrdiff_t FlagStride() const { return preview ? viewStride : outputStride; }
};

class GrainRemoval {
public:
    // The reference excess and the integer tolerances, from a clamped copy of the record.
    void Prepare(const CntrlRecord& record);
    void MattePass(const GrainFrame& frame, int32_t firstRow, int32_t rows) const;
    // Reads flags of rows up to two beyond its band: every matte pass must be done first.
    void FilterPass(const GrainFrame& frame, int32_t firstRow, int32_t rows) const;

    float Scale() const { return mScale; }

private:
    CntrlRecord mRecord{};
    int mDom = 2, mO1 = 1, mO2 = 0;  // channel (red 0, green 1, blue 2) of dominant and others
    float mScale = 0.1f;
    int mTolerance[3] = {};          // red, green, blue
};

}  // namespace reference
}  // namespace grain
}  // namespace keying
