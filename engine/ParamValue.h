// The keyed value of one parameter in a keyframe: value, interpolation, lock and the four handle
// offsets that shape Ease In/Out curves.
#pragma once
#include "engine/ParamDescription.h"
#include <cstdint>
#include <cstring>

class Stream;

// Interpolation kinds (the editor's commands are 3100 plus the kind).
constexpr int16_t kInterpNone = 0;  // the key does not hold the parameter
constexpr int16_t kInterpHold = 4;
constexpr int16_t kInterpLinear = 5;
constexpr int16_t kInterpAccelerate = 6;
constexpr int16_t kInterpDecelerate = 7;
constexpr int16_t kInterpEaseInOut = 8;

// Handle offset indexes.
constexpr int16_t kHandleValueAfter = 0;
constexpr int16_t kHandleValueBefore = 1;
constexpr int16_t kHandleTimeAfter = 2;   // kept at 0 or above
constexpr int16_t kHandleTimeBefore = 3;  // kept at 0 or below

// Values travel as raw 32 bits: a float, or a colour word for type 6.
inline uint32_t FloatToBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

inline float BitsToFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

class ParamValue : public ParamDescriptionOwner {
public:
    // Empty: no parameter, interpolation 0, handles (-0.2, 0.2, 0.1, -0.1).
    ParamValue();
    // From the description: its default and lock flag, handles (0, 0, 0.1, -0.1).
    ParamValue(int32_t paramId, int16_t interpolation);
    ParamValue(const ParamValue&) = default;
    ParamValue& operator=(const ParamValue&) = default;

    int32_t GetParamId() const { return mParamId; }
    void SetParamId(int32_t id) { mParamId = id; }
    int16_t GetInterpolation() const { return mInterpolation; }
    void SetInterpolation(int16_t kind) { mInterpolation = kind; }
    bool IsLocked() const { return mLocked != 0; }
    int16_t GetLocked() const { return mLocked; }
    void SetLocked(int16_t locked) { mLocked = locked; }

    uint32_t GetValue() const { return mValue; }
    void SetValue(uint32_t bits) { mValue = bits; }
    float GetFloatValue() const { return BitsToFloat(mValue); }
    void SetFloatValue(float value) { mValue = FloatToBits(value); }

    float GetHandleOffset(int16_t index) const;
    void SetHandleOffset(int16_t index, float offset);
    // Base (value for 0 and 1, time for 2 and 3) plus the offset when Ease In/Out, else the base.
    float GetHandle(int16_t index, float time) const;
    void SetHandle(int16_t index, float coordinate, float time);
    // offset[index] = offset, offset[other value handle] = -offset.
    void SetMirroredHandle(int16_t index, float offset);

    // The value record (value, interpolation, locked, and the handles when Ease In/Out or above).
    // ReadStream answers false and leaves the value unchanged when the record is short.
    bool ReadStream(Stream& stream);
    void WriteStream(Stream& stream) const;
    // The rule for values read from outside (settings blobs, files, the clipboard): a value that is
    // not a finite number becomes the description's default, and the value is held to the range
    // (widened to take in a default that lies outside it). Handles that are not finite become the
    // fresh value's. Colours and ids without a description keep their bits; the owner of a value
    // whose description comes later (a hosted plug-in's) calls this again once it exists.
    void HoldStoredValue();

private:
    float HandleBase(int16_t index, float time) const;

    float mHandles[4];
    int16_t mInterpolation;
    int16_t mLocked;
    int32_t mParamId;
    uint32_t mValue;
};
