// The Motionist keyframing program calls the engine directly through xMotionist, with the
// calling convention, selectors and effect record of the Premiere interface.
#pragma once
#include "sdk/premiere/PremiereRecords.h"

#include <windows.h>

namespace motionist {

enum : WORD { kOrdMotionist = 33 };

// (selector: 0 render, 1 set-up, 2 idle; record handle) -> the result, sign-extended from 16 bits.
typedef int32_t(PR_CALL* MotionistProc)(int16_t selector, PrEffectRecord** record);

// The program keeps the effect's settings in a block of its own, reached through the record's
// settings handle (a master pointer to the bytes), and states the block's size in the record's
// int32 at offset 68, which Premiere hosts leave reserved. 0 or less: no size is known.
inline int32_t GetSettingsSize(const PrEffectRecord& record)
{
    return record.reserved68;
}
inline void SetSettingsSize(PrEffectRecord& record, int32_t size)
{
    record.reserved68 = size;
}

}  // namespace motionist
