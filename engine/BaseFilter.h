// The plain filter, base of every filter of the catalogue: a track action with a host that renders
// nothing. Its state lives in the owner track: the filter number.
//
// Defined here in full, except for the render helpers that only filters call: the track code in
// the engine library creates plain filters, and the engine library must not depend on the filter
// library.
#pragma once
#include "engine/BaseTrack.h"
#include "base/HostDependent.h"
#include "engine/KeyFrameList.h"
#include "engine/TrackAction.h"
#include "imaging/FilterGeneralSettings.h"
#include "port/StringHelpers.h"
#include <cstdint>
#include <cstring>

class Host;
class PixWorld;
class Stream;

class BaseFilter : public TrackAction, public HostDependent {
public:
    static constexpr int16_t kNameList = 414;      // item n + 1 names filter number n
    static constexpr int16_t kCategoryList = 413;  // item n + 1 is its category
    // Numbers from here on are filed under "General" by GetCategory.
    static constexpr uint8_t kFirstGeneralNumber = 37;
    static constexpr int32_t kMixParam = 116;  // "Mix With Original", 0..100

    // Reads the parameter block from the stream when one is given. A null host throws 'nilP'.
    BaseFilter(Host* host, Stream* stream, BaseTrack* owner) : TrackAction(stream, owner), HostDependent(host) {}
    ~BaseFilter() override = default;

    // The owner track's state; 0 without an owner.
    uint8_t GetFilterNumber() const { return mOwner != nullptr ? uint8_t(mOwner->GetState()) : 0; }

    void GetName(Str255 out) override
    {
        out[0] = 0;
        GetIndexedString(kNameList, int16_t(GetFilterNumber() + 1), out, 255);
    }

    virtual void GetCategory(Str255 out)
    {
        out[0] = 0;
        const uint8_t number = GetFilterNumber();
        if (number < kFirstGeneralNumber) {
            GetIndexedString(kCategoryList, int16_t(number + 1), out, 255);
            return;
        }
        static const char kGeneral[] = "General";
        out[0] = uint8_t(sizeof(kGeneral) - 1);
        std::memcpy(out + 1, kGeneral, sizeof(kGeneral) - 1);
    }

    // The image the filter changes: the image of the owner of the track list holding its track.
    PixWorld* GetTargetWorld() const { return mOwner != nullptr ? mOwner->GetParentImage() : nullptr; }

    // The "PixelChooser" page at the current time for the target's size; answers out.
    FilterGeneralSettings* GetGeneralSettings(FilterGeneralSettings* out, PixWorld* target);

    // A parameter at the current time from the owner track's keyframes: as a float (sliders,
    // angles) or as its 32 bits (colours, B, G, R, A like a pixel). The description's default
    // without an owner. Every read is counted.
    float ParamFloat(int32_t code) { return BitsToFloat(ParamBits(code)); }
    uint32_t ParamBits(int32_t code)
    {
        ++mParamReads;
        if (KeyFrameList* list = GetKeyFrameList())
            return list->GetCurrentParamValue(code).GetValue();
        return ParamValue(code, kInterpLinear).GetValue();
    }
    uint32_t CountParamReads() const { return mParamReads; }

    // The low byte of a popup or check-box setting; 0 when absent.
    uint8_t SettingByte(uint32_t id) const { return uint8_t(mParams.Find(id)); }

private:
    uint32_t mParamReads = 0;
};
