// The source rows that an angled kernel's tap pairs read, as their lanes take them (each pixel
// beside its partner, see TapPairLanes.h), in a ring of one row per grid row: as the destination
// row moves down by one, one new row is made. Pixels beyond the image are 0 and weigh nothing.
// Taken down, an odd row's entries hold the partner first: two pairs whose rows differ in parity
// and whose weights are each other's swapped then share their weights (see TwoDConvolution).
#pragma once
#include "filters/convolution/Convolution.h"
#include "imaging/PixWorld.h"

#include <cstdint>

class TapPairWindow {
public:
    TapPairWindow() = default;
    ~TapPairWindow();
    TapPairWindow(const TapPairWindow&) = delete;
    TapPairWindow& operator=(const TapPairWindow&) = delete;

    // A ring of `slots` rows of `span` entries, each entry a source pixel from column firstColumn
    // on, beside the pixel one row down (down; the lower pixel first in odd rows) or one column
    // across; scratch for `pairs` pairs and `sums` totals. False when the memory could not be had.
    bool Allocate(int32_t slots, int32_t span, int32_t firstColumn, bool down, int32_t pairs, int32_t sums);

    // The entries of source row `row`, made now unless the ring holds them; null when neither the
    // row nor its partner row lies in the image. opaque is cleared when a pixel the entries took
    // from the image is not opaque.
    const int16_t* Row(const PixWorld& source, int32_t row, bool* opaque);

    // Scratch of the row being summed: the entries of pairs summed two by two and the weights of
    // each two, those of pairs taken one by one and their weights, and the totals.
    const int16_t** pairEntries = nullptr;
    int32_t* pairWeights = nullptr;
    const int16_t** singleEntries = nullptr;
    int32_t* singleWeights = nullptr;
    ChannelSums* sums = nullptr;

private:
    void Free();
    // count pixels of a source row from `column` on into `to`, 0 beyond the image; false when one
    // taken from the image is not opaque.
    bool CopyRow(const PixWorld& source, int32_t row, int32_t column, int32_t count, uint32_t* to) const;

    void* mBlock = nullptr;        // a kept block
    int16_t* mEntries = nullptr;   // in it, from its first cache line boundary
    int32_t* mHeld = nullptr;  // the source row in each slot, or none yet
    bool* mEmpty = nullptr;
    bool* mOpaque = nullptr;
    uint32_t* mFirst = nullptr;
    uint32_t* mPartner = nullptr;
    int32_t mSlots = 0;
    int32_t mSpan = 0;
    int32_t mFirstColumn = 0;
    bool mDown = true;
};
