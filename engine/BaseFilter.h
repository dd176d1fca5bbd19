// The plain filter, base of every filter of the catalogue: a track action with a host that renders
// nothing. Its state lives in the owner track: the filter number.
//
// Defined here in full: the track code in the engine library creates plain filters, and the engine
// library must not depend on the filter library.
#pragma once
#include "engine/BaseTrack.h"
#include "base/HostDependent.h"
#include "engine/TrackAction.h"
#include "port/StringHelpers.h"
#include <cstdint>

class Host;
class Stream;

class BaseFilter : public TrackAction, public HostDependent {
public:
    static constexpr int16_t kNameList = 414;  // item n + 1 names filter number n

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
};
