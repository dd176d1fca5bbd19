/*
 * Serves source rows from a ring, so a row is fetched and interleaved once while its slot lasts.
 * Allocate sizes the ring and marks its slots unfilled; Row then finds a slot by modulo and hands
 * back what it holds, or fills it through CopyRow and InterleaveTapPairRow. Whether the row was
 * empty or opaque is kept with the slot, so a repeated request gets the same answer. Slots are
 * known by row number alone: Allocate must run again before another image is read.
 */
#include "filters/convolution/TapPairWindow.h"

#include "imaging/RecycledBlocks.h"
#include "filters/convolution/TapPairLanes.h"
#include "port/TryAllocate.h"

#include <algorithm>
#include <climits>
#include <cstdint>

TapPairWindow::~TapPairWindow()
{
    Free();
}

// Allocate, its failure path and the destructor may each call this in turn, so the pointers are
// nulled. mEntries points into mBlock and is not freed itself.
void TapPairWindow::Free()
{
    GiveBackRecycledBlock(mBlock);
    mBlock = nullptr;
    delete[] mHeld;
    delete[] mEmpty;
    delete[] mOpaque;
    delete[] mFirst;
    delete[] mPartner;
    delete[] pairEntries;
    delete[] pairWeights;
    delete[] singleEntries;
    delete[] singleWeights;
    delete[] sums;
    mEntries = nullptr;
    mHeld = nullptr;
    mEmpty = nullptr;
    mOpaque = nullptr;
    mFirst = mPartner = nullptr;
    pairEntries = nullptr;
    pairWeights = nullptr;
    singleEntries = nullptr;
    singleWeights = nullptr;
    sums = nullptr;
}

bool TapPairWindow::Allocate(int32_t slots, int32_t span, int32_t firstColumn, bool down, int32_t pairs,
                             int32_t sumCount)
{
    Free();
    mSlots = std::max(slots, int32_t(1));
    mSpan = std::max(span, int32_t(1));
    mFirstColumn = firstColumn;
    mDown = down;
    // Every slot's entries are made before they are read, so a kept block serves as it is. The
    // heap gives 8-byte boundaries in a 32-bit process, and the tap sums' vector loads of entries
    // that straddle 16-byte ones cost the directional blur a sixth of its time: the entries start
    // on a cache line.
    mBlock = TakeRecycledBlock(size_t(mSlots) * size_t(mSpan) * 16 + 63);
    // Rounds up to a multiple of 64 within the 63 spare bytes: a block at 0x1008 gives entries at
    // 0x1040.
    mEntries = mBlock != nullptr
                   ? reinterpret_cast<int16_t*>((reinterpret_cast<uintptr_t>(mBlock) + 63) & ~uintptr_t(63))
                   : nullptr;
    mHeld = TryNewArray<int32_t>(size_t(mSlots));
    mEmpty = TryNewArray<bool>(size_t(mSlots));
    mOpaque = TryNewArray<bool>(size_t(mSlots));
    // One more than the span, for the partner across; four more for the lanes' last group.
    mFirst = TryNewArray<uint32_t>(size_t(mSpan) + 5);
    mPartner = TryNewArray<uint32_t>(size_t(mSpan) + 5);
    pairEntries = TryNewArray<const int16_t*>(size_t(std::max(pairs, int32_t(1))));
    pairWeights = TryNewArray<int32_t>(size_t(std::max(pairs, int32_t(1))));
    singleEntries = TryNewArray<const int16_t*>(size_t(std::max(pairs, int32_t(1))));
    singleWeights = TryNewArray<int32_t>(size_t(std::max(pairs, int32_t(1))));
    sums = TryNewArray<ChannelSums>(size_t(std::max(sumCount, int32_t(1))));
    if (mEntries == nullptr || mHeld == nullptr || mEmpty == nullptr || mOpaque == nullptr || mFirst == nullptr || mPartner == nullptr ||
        pairEntries == nullptr || pairWeights == nullptr || singleEntries == nullptr || singleWeights == nullptr ||
        sums == nullptr) {
        Free();
        return false;
    }
    // INT_MIN stands for an unfilled slot, so it must not be asked for as a row.
    std::fill(mHeld, mHeld + mSlots, INT_MIN);
    return true;
}

bool TapPairWindow::CopyRow(const PixWorld& source, int32_t row, int32_t column, int32_t count, uint32_t* to) const
{
    const int32_t width = source.Width();
    if (row < 0 || row >= source.Height()) {
        std::fill(to, to + count, 0u);
        return true;
    }
    // Indices lo .. hi - 1 of `to` lie in the image. For column -2, count 10 and width 5, lo is 2
    // and hi is 7: two zeros, five pixels, three zeros.
    const int32_t lo = std::min(std::max(-column, int32_t(0)), count);
    const int32_t hi = std::min(std::max(width - column, lo), count);
    const uint32_t* from = source.PixelRow(row);
    std::fill(to, to + lo, 0u);
    std::copy(from + (column + lo), from + (column + hi), to + lo);
    std::fill(to + hi, to + count, 0u);
    return AllOpaque(to + lo, hi - lo);
}

const int16_t* TapPairWindow::Row(const PixWorld& source, int32_t row, bool* opaque)
{
    // The second modulo brings negative rows into range: with 5 slots, row -1 gives -1, then 4.
    // Rows mSlots apart share a slot, so returned entries last until such a row is asked for.
    const int32_t slot = ((row % mSlots) + mSlots) % mSlots;
    int16_t* entries = mEntries + size_t(slot) * size_t(mSpan) * 8;
    if (mHeld[slot] == row) {
        *opaque = *opaque && mOpaque[slot];
        return mEmpty[slot] ? nullptr : entries;
    }
    mHeld[slot] = row;
    const int32_t height = source.Height();
    const int32_t partnerRow = mDown ? row + 1 : row;
    mEmpty[slot] = (row < 0 || row >= height) && (partnerRow < 0 || partnerRow >= height);
    mOpaque[slot] = true;
    if (mEmpty[slot])
        return nullptr;
    mOpaque[slot] = CopyRow(source, row, mFirstColumn, mSpan + 1, mFirst);
    // CopyRow stands left of the && so that mPartner is filled even when the first row was not
    // opaque.
    if (mDown)
        mOpaque[slot] = CopyRow(source, partnerRow, mFirstColumn, mSpan, mPartner) && mOpaque[slot];
    *opaque = *opaque && mOpaque[slot];
    // Taken down, the even row's pixel comes first: row 4 gives 4 beside 5, row 5 gives 6 beside
    // 5. The weights must be packed in the same order.
    if (!mDown)
        InterleaveTapPairRow(mFirst, mFirst + 1, mSpan, entries);
    else if ((row & 1) == 0)
        InterleaveTapPairRow(mFirst, mPartner, mSpan, entries);
    else
        InterleaveTapPairRow(mPartner, mFirst, mSpan, entries);
    return entries;
}
