// Backing correction: wherever the foreground shows backing, the reference frame's colour (the
// same screen without the subject) is replaced by the ideal backing colour in proportion to the
// backing the foreground pixel holds, so the screen comes out as one flat colour.
#pragma once
#include "keying/correction/CorrectionRecord.h"

#include <cstddef>
#include <cstdint>

namespace keying {
namespace correction {

// Pictures of one run; pixels are 4 bytes blue, green, red, alpha.
struct CorrectionFrame {
    const uint8_t* foreground = nullptr;
    ptrdiff_t foregroundStride = 0;
    const uint8_t* reference = nullptr;
    ptrdiff_t referenceStride = 0;
    uint8_t* output = nullptr;
    ptrdiff_t outputStride = 0;
    uint8_t* matteView = nullptr;  // preview only
    ptrdiff_t matteStride = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// What the row lanes read of one preparation.
struct CorrectionRowValues {
    int dominant = 2;            // red 0, green 1, blue 2
    float matteDensity = 1;
    float share = 0;
    int32_t gloss = 0;           // trunc(K2) as a 16-bit value
    float backingByByte[3] = {}; // blue, green, red
    bool hasScale = false;
};

// Built for AVX2; called only once the processor is known to have it.
void CorrectionRowsAvx2(const CorrectionRowValues& values, const CorrectionFrame& frame, int32_t firstRow, int32_t rows);

class BackingCorrection {
public:
    // The correction scale, from a clamped copy of the record.
    void Prepare(const CntrlRecord& record);
    void ProcessRows(const CorrectionFrame& frame, int32_t firstRow, int32_t rows) const;

    // The excess of a pixel's dominant channel over its others (0 when none).
    int Excess(const uint8_t* pixel) const;
    // False for a backing whose dominant channel is 0: the pass then changes nothing.
    bool HasScale() const { return mHasScale; }

private:
    CntrlRecord mRecord{};
    int mDom = 2, mO1 = 1, mO2 = 0;
    int mGloss = 0;           // trunc(K2)
    float mShare = 0;         // v: the largest share of the dominant value that counts as excess
    bool mHasScale = false;
    CorrectionRowValues mRow;
};

}  // namespace correction
}  // namespace keying
