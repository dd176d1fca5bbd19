// The settings of an effect as the stand-in keyframing program keeps them: a block of its own
// (placed so that it ends at a no-access page, so that a read past it faults), reached through a
// master pointer, its size stated in the effect record. The engine never made this block.
#pragma once
#include "sdk/motionist/MotionistPlugin.h"
#include "tests/support/GuardedBuffer.h"

#include <cstdint>
#include <vector>

class StandInMotionistSettings {
public:
    explicit StandInMotionistSettings(const std::vector<uint8_t>& bytes) : mGuard(bytes.size() + 1)
    {
        mBlock = const_cast<uint8_t*>(mGuard.Place(bytes));
        mMaster = reinterpret_cast<char*>(mBlock);
        mSize = int32_t(bytes.size());
    }
    StandInMotionistSettings(const StandInMotionistSettings&) = delete;
    StandInMotionistSettings& operator=(const StandInMotionistSettings&) = delete;

    // Hands the block to the record; statesSize false leaves the size unknown (0).
    void Into(PrEffectRecord& record, bool statesSize)
    {
        record.settings = &mMaster;
        motionist::SetSettingsSize(record, statesSize ? mSize : 0);
    }
    const uint8_t* Bytes() const { return mBlock; }

private:
    GuardedBuffer mGuard;
    uint8_t* mBlock = nullptr;
    char* mMaster = nullptr;
    int32_t mSize = 0;
};
