// xMotionist (ordinal 33, caller-pops): the keyframing program's one entry. Nothing thrown may
// reach the host.
#include "base/ErrorAlerts.h"
#include "hosts/MotionistEntry.h"
#include "hosts/MotionistHost.h"
#include "engine/RunHostEffect.h"
#include "sdk/motionist/MotionistPlugin.h"

extern "C" int32_t __cdecl xMotionist(int16_t selector, PrEffectRecord** record)
{
    MotionistHost* host = nullptr;
    int32_t result = 0;
    try {
        host = new MotionistHost(selector, record);
        const bool works = selector == prSelectorExecute || selector == prSelectorSetup;
        if (works && !host->IsRecordUsable())
            result = prResultParamError;
        else
            result = int32_t(RunHostEffect(*host));
    } catch (...) {
        try {
            BeepError();  // the out-of-memory alert with its sound
        } catch (...) {
        }
        result = 0;
    }
    try {
        delete host;
    } catch (...) {
    }
    return result;
}
