// Shared by the track tests: an effect on a test host with the recording filter catalogue, and a
// big-endian byte builder for hand-made records.
#pragma once
#include "engine/EffectTrackList.h"
#include "engine/FilterTrack.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"
#include "base/Stream.h"
#include "engine/EffectContext.h"
#include "tests/support/RecordingFilter.h"
#include "tests/support/TestHost.h"
#include "tests/support/WrittenBytes.h"
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// Big-endian fields, written independently of the engine's streams.
class RecordBytes {
public:
    RecordBytes& I8(int v)
    {
        bytes.push_back(uint8_t(v));
        return *this;
    }
    RecordBytes& I16(int v) { return I8(v >> 8).I8(v); }
    RecordBytes& I32(int64_t v) { return I16(int(v >> 16)).I16(int(v)); }
    RecordBytes& Code(OSType v) { return I32(int64_t(v)); }
    RecordBytes& F32(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return I32(int64_t(bits));
    }
    RecordBytes& Zeros(int n)
    {
        bytes.insert(bytes.end(), size_t(n), 0);
        return *this;
    }
    RecordBytes& Raw(const Bytes& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    // Node-flags record.
    RecordBytes& Flags(int flags) { return I16(1).I16(flags); }
    // An empty mask-channel record: version 1, empty track list, flags 0x18.
    RecordBytes& EmptyMask() { return I16(1).I16(2).I16(0).I16(0).Flags(0x18); }
    // A parameter block of version 3 with the given settings and no tree.
    RecordBytes& Block(std::initializer_list<std::pair<uint32_t, int32_t>> settings, int byteValue = 0)
    {
        I16(3).I8(byteValue).I16(1);
        for (const auto& s : settings)
            Code(s.first).I32(s.second);
        return Code(0).Code('empt');
    }
    Bytes bytes;
};

class TrackFixture : public ::testing::Test {
protected:
    TrackFixture() { host.SetFrameCountForTest(100); }

    EffectTrackList& List() { return *context.GetTrackList(); }

    FilterTrack* AddFilter(int8_t number, int32_t position)
    {
        return static_cast<FilterTrack*>(List().CreateTrack('filt', number, position));
    }

    static RecordingFilter* RecorderOf(BaseTrack* track)
    {
        FilterTrack* filter = dynamic_cast<FilterTrack*>(track);
        return filter != nullptr ? dynamic_cast<RecordingFilter*>(filter->GetFilter()) : nullptr;
    }

    // A keyframe-list record holding keys at the given times.
    Bytes KeyListRecord(std::initializer_list<float> times)
    {
        KeyFrameList keys(context, nullptr);
        for (float t : times)
            keys.AddKeyFrameAtTime(t);
        return RecordOf(keys);
    }

    static void SetKeyTimes(KeyFrameList* keys, float first, float last)
    {
        keys->ResetToDefault();
        for (int32_t i = 1; i <= keys->Count(); ++i) {
            KeyFrame* key = keys->GetKeyFrame(i);
            key->SetTime(key->GetTime() == 0.0f ? first : last);
        }
    }

    TestHost host;
    TestFilterCatalogue catalogue;
    EffectContext context{host, false};
};
