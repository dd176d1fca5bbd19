// The pass of a TwoDConvolution with its taps two at a time: each destination row sums its pairs'
// entries of the rows a TapPairWindow keeps, sixteen-bit channels weighed by a multiply-add.
#include "filters/convolution/TwoDConvolution.h"

#include "base/Host.h"
#include "filters/convolution/TapPairLanes.h"
#include "filters/convolution/TapPairWindow.h"
#include "imaging/PixWorld.h"

#include <algorithm>

namespace {

// A job's window may not take more than this; the row-by-row pass needs none.
const int64_t kMostWindowBytes = int64_t(16) << 20;

int32_t RoundedToBlock(int32_t n)
{
    return (n + kTapPairBlock - 1) / kTapPairBlock * kTapPairBlock;
}

}  // namespace

void TwoDConvolution::PairTaps()
{
    int32_t lowest = 0, highest = 0;
    for (int32_t i = 0; i < tapCount; ++i) {
        lowest = std::min(lowest, weights[i]);
        highest = std::max(highest, weights[i]);
    }
    if (lowest < -32768 || highest > 32767 || (alphaWeighted && !smallWeights))
        return;
    // Row by row, each tap not yet taken with the one below (or beside) it.
    auto pairUp = [&](bool down, std::vector<int32_t>& rows, std::vector<int32_t>& columns,
                      std::vector<int32_t>& packed) {
        std::vector<bool> taken(size_t(tapCount), false);
        for (int32_t r = 0; r < kernelHeight; ++r)
            for (int32_t c = 0; c < kernelWidth; ++c) {
                const int32_t w = weightRows[r][c];
                if (w == 0 || taken[size_t(r * kernelWidth + c)])
                    continue;
                const int32_t pr = down ? r + 1 : r, pc = down ? c : c + 1;
                int32_t partner = 0;
                if (pr < kernelHeight && pc < kernelWidth && !taken[size_t(pr * kernelWidth + pc)]) {
                    partner = weightRows[pr][pc];
                    taken[size_t(pr * kernelWidth + pc)] = true;
                }
                rows.push_back(r);
                columns.push_back(c);
                packed.push_back(int32_t(uint32_t(uint16_t(w)) | uint32_t(uint16_t(partner)) << 16));
            }
    };
    std::vector<int32_t> acrossRows, acrossColumns, acrossWeights;
    pairUp(true, pairRows, pairColumns, pairWeights);
    pairUp(false, acrossRows, acrossColumns, acrossWeights);
    pairsDown = pairWeights.size() <= acrossWeights.size();
    if (!pairsDown) {
        pairRows.swap(acrossRows);
        pairColumns.swap(acrossColumns);
        pairWeights.swap(acrossWeights);
    }
}

bool TwoDConvolution::ConvolveRowsInPairs(PixWorld* source, PixWorld* destination, int32_t first, int32_t last,
                                          bool pollAbort) const
{
    if (pairWeights.empty())
        return false;
    // Pair (r, c) of destination column x reads entry x - region.left + c of its row.
    const int32_t span = RoundedToBlock(regionWidth) + kernelWidth;
    if (int64_t(kernelHeight) * span * 16 > kMostWindowBytes)
        return false;
    TapPairWindow window;
    if (!window.Allocate(kernelHeight, span, region.left + columnOffset, pairsDown, int32_t(pairWeights.size()),
                         imageWidth + kTapPairBlock))
        return false;
    Host* host = GetHost();
    for (int32_t y = first; y <= last; ++y) {
        if (pollAbort && (y & 15) == 0 && host->CheckAbort(0, 0) != 0)
            return true;
        ConvolveRowInPairs(window, source, destination->PixelRow(y), y);
        if (pollAbort && (y & 15) == 0 && host->CheckAbort(0, 0) != 0)
            return true;
    }
    return true;
}

void TwoDConvolution::ConvolveRowInPairs(TapPairWindow& window, PixWorld* source, uint32_t* destinationRow,
                                         int32_t y) const
{
    const int32_t top = y + rowOffset;
    int32_t taking = 0;
    bool opaque = true;
    for (size_t k = 0; k < pairWeights.size(); ++k) {
        const int16_t* entries = window.Row(*source, top + pairRows[k], &opaque);
        if (entries == nullptr)
            continue;
        window.pairEntries[taking] = entries + size_t(pairColumns[k]) * 8;
        window.pairWeights[taking] = pairWeights[k];
        ++taking;
    }
    // Over opaque pixels alpha x weight / 255 is the weight: the plain lanes give the same totals.
    const bool weighAlpha = alphaWeighted && !opaque;
    ChannelSums* sums = window.sums + region.left;
    SumTapPairs(window.pairEntries, window.pairWeights, taking, regionWidth, weighAlpha, sums);
    const uint32_t* sourceRow = source->PixelRow(y);
    std::copy(sourceRow, sourceRow + region.left, destinationRow);
    std::copy(sourceRow + region.right, sourceRow + imageWidth, destinationRow + region.right);
    WriteRow(window.sums, destinationRow, y);
}
