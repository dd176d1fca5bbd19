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

int32_t SwappedHalves(int32_t packed)
{
    return int32_t(uint32_t(packed) >> 16 | uint32_t(packed) << 16);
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
        return;
    }
    // An odd row's entries are read with the weights swapped, so two pairs weigh alike when their
    // weights as an even row would read them match; each such two goes to the front.
    auto evenRowWeights = [&](size_t k) { return (pairRows[k] & 1) == 0 ? pairWeights[k] : SwappedHalves(pairWeights[k]); };
    const size_t count = pairWeights.size();
    std::vector<bool> coupled(count, false);
    std::vector<int32_t> rows, columns, packed;
    for (size_t k = 0; k < count; ++k) {
        if (coupled[k])
            continue;
        for (size_t m = k + 1; m < count; ++m) {
            if (coupled[m] || evenRowWeights(m) != evenRowWeights(k))
                continue;
            coupled[k] = coupled[m] = true;
            for (size_t i : {k, m}) {
                rows.push_back(pairRows[i]);
                columns.push_back(pairColumns[i]);
                packed.push_back(pairWeights[i]);
            }
            break;
        }
    }
    coupledPairs = int32_t(rows.size());
    for (size_t k = 0; k < count; ++k) {
        if (coupled[k])
            continue;
        rows.push_back(pairRows[k]);
        columns.push_back(pairColumns[k]);
        packed.push_back(pairWeights[k]);
    }
    pairRows.swap(rows);
    pairColumns.swap(columns);
    pairWeights.swap(packed);
}

bool TwoDConvolution::MakePairWindow(TapPairWindow& window) const
{
    if (pairWeights.empty())
        return false;
    // Pair (r, c) of destination column x reads entry x - region.left + c of its row.
    const int32_t span = RoundedToBlock(regionWidth) + kernelWidth;
    if (int64_t(kernelHeight) * span * 16 > kMostWindowBytes)
        return false;
    return window.Allocate(kernelHeight, span, region.left + columnOffset, pairsDown, int32_t(pairWeights.size()),
                           imageWidth + kTapPairBlock);
}

bool TwoDConvolution::ConvolveRowsInPairs(PixWorld* source, PixWorld* destination, int32_t first, int32_t last,
                                          bool pollAbort) const
{
    TapPairWindow window;
    if (!MakePairWindow(window))
        return false;
    ConvolveRowsThroughWindow(window, source, destination, first, last, pollAbort);
    return true;
}

void TwoDConvolution::ConvolveRowsThroughWindow(TapPairWindow& window, PixWorld* source, PixWorld* destination,
                                                int32_t first, int32_t last, bool pollAbort) const
{
    Host* host = GetHost();
    for (int32_t y = first; y <= last; ++y) {
        if (pollAbort && (y & 15) == 0 && host->CheckAbort(0, 0) != 0)
            return;
        ConvolveRowInPairs(window, source, destination->PixelRow(y), y);
        if (pollAbort && (y & 15) == 0 && host->CheckAbort(0, 0) != 0)
            return;
    }
}

void TwoDConvolution::ConvolveRowInPairs(TapPairWindow& window, PixWorld* source, uint32_t* destinationRow,
                                         int32_t y) const
{
    const int32_t top = y + rowOffset;
    bool opaque = true;
    auto entriesOf = [&](size_t k) {
        const int16_t* entries = window.Row(*source, top + pairRows[k], &opaque);
        return entries == nullptr ? entries : entries + size_t(pairColumns[k]) * 8;
    };
    // Taken down, an odd row holds the partner first.
    auto weightsOf = [&](size_t k) {
        return pairsDown && ((top + pairRows[k]) & 1) != 0 ? SwappedHalves(pairWeights[k]) : pairWeights[k];
    };
    int32_t couples = 0, singles = 0;
    auto single = [&](const int16_t* entries, int32_t weights) {
        window.singleEntries[singles] = entries;
        window.singleWeights[singles] = weights;
        ++singles;
    };
    for (size_t k = 0; k < size_t(coupledPairs); k += 2) {
        const int16_t* a = entriesOf(k);
        const int16_t* b = entriesOf(k + 1);
        const int32_t weights = weightsOf(k);
        if (a != nullptr && b != nullptr) {
            window.pairEntries[2 * couples] = a;
            window.pairEntries[2 * couples + 1] = b;
            window.pairWeights[couples] = weights;
            ++couples;
        } else if (a != nullptr || b != nullptr) {
            single(a != nullptr ? a : b, weights);
        }
    }
    for (size_t k = size_t(coupledPairs); k < pairWeights.size(); ++k)
        if (const int16_t* entries = entriesOf(k))
            single(entries, weightsOf(k));
    // Over opaque pixels alpha x weight / 255 is the weight: the plain lanes give the same totals.
    const bool weighAlpha = alphaWeighted && !opaque;
    ChannelSums* sums = window.sums + region.left;
    if (weighAlpha) {
        // Each tap's colours are weighed by its own alpha: every pair alone.
        for (int32_t i = 0; i < 2 * couples; ++i)
            single(window.pairEntries[i], window.pairWeights[i / 2]);
        SumTapPairs(window.singleEntries, window.singleWeights, singles, regionWidth, true, sums);
    } else {
        SumTapPairCouples(window.pairEntries, window.pairWeights, couples, window.singleEntries, window.singleWeights,
                          singles, regionWidth, sums);
    }
    const uint32_t* sourceRow = source->PixelRow(y);
    std::copy(sourceRow, sourceRow + region.left, destinationRow);
    std::copy(sourceRow + region.right, sourceRow + imageWidth, destinationRow + region.right);
    WriteRow(window.sums, destinationRow, y);
}
