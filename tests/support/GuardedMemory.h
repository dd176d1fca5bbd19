// Test memory placed against a no-access page, so that a read or write one byte outside it faults
// at once under Wine instead of passing unseen.
//
// GuardedBytes: a copy of some bytes ending exactly at a no-access page (and, with kGuardBefore,
// starting exactly after one). GuardedWorld: an image whose pixel block is laid against the guard
// the same way, in either row order; its header shares the block, which the helper frees.
#pragma once
#include "imaging/PixWorld.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum GuardSide { kGuardAfter, kGuardBefore };

class GuardedBlock {
public:
    GuardedBlock(size_t size, GuardSide side);
    ~GuardedBlock();
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;

    uint8_t* Data() const { return mData; }
    size_t Size() const { return mSize; }
    bool Ok() const { return mBase != nullptr; }

private:
    uint8_t* mBase = nullptr;
    uint8_t* mData = nullptr;
    size_t mSize = 0;
};

class GuardedBytes {
public:
    explicit GuardedBytes(const std::vector<uint8_t>& bytes, GuardSide side = kGuardAfter);
    const uint8_t* Data() const { return mBlock.Data(); }
    int32_t Size() const { return int32_t(mBlock.Size()); }

private:
    GuardedBlock mBlock;
};

class GuardedWorld {
public:
    GuardedWorld(int width, int height, bool bottomUp = true, GuardSide side = kGuardAfter);
    PixWorld& World() { return mWorld; }
    PixWorld* operator->() { return &mWorld; }

private:
    GuardedBlock mBlock;
    PixWorld mWorld;
};
