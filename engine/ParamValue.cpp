#include "engine/ParamValue.h"
#include "base/Stream.h"

#include <algorithm>
#include <cmath>

ParamValue::ParamValue()
    : mHandles{-0.2f, 0.2f, 0.1f, -0.1f}, mInterpolation(kInterpNone), mLocked(0), mParamId(kNoParam), mValue(0)
{
}

ParamValue::ParamValue(int32_t paramId, int16_t interpolation)
    : mHandles{0.0f, 0.0f, 0.1f, -0.1f},
      mInterpolation(interpolation),
      mLocked(GetLockFlag(paramId) ? 1 : 0),
      mParamId(paramId),
      mValue(GetDefaultBits(paramId))
{
}

float ParamValue::GetHandleOffset(int16_t index) const
{
    return index >= 0 && index < 4 ? mHandles[index] : 0.0f;
}

void ParamValue::SetHandleOffset(int16_t index, float offset)
{
    if (index >= 0 && index < 4)
        mHandles[index] = offset;
}

float ParamValue::HandleBase(int16_t index, float time) const
{
    return index < kHandleTimeAfter ? GetFloatValue() : time;
}

float ParamValue::GetHandle(int16_t index, float time) const
{
    if (index < 0 || index >= 4)
        return 0.0f;
    float base = HandleBase(index, time);
    return mInterpolation == kInterpEaseInOut ? base + mHandles[index] : base;
}

void ParamValue::SetHandle(int16_t index, float coordinate, float time)
{
    if (index < 0 || index >= 4)
        return;
    mHandles[index] = coordinate - HandleBase(index, time);
    // The after-handle never points back in time, the before-handle never forward.
    if (index == kHandleTimeAfter && mHandles[index] < 0.0f)
        mHandles[index] = 0.0f;
    else if (index == kHandleTimeBefore && mHandles[index] > 0.0f)
        mHandles[index] = 0.0f;
}

void ParamValue::SetMirroredHandle(int16_t index, float offset)
{
    if (index < 0 || index >= 4)
        return;
    mHandles[index] = offset;
    mHandles[(index + 1) % 2] = -offset;
}

// Floats and colour words are both four bytes reversed. They move as integers so that no bit
// pattern passes through a floating-point register, where a swapped float could be altered.
bool ParamValue::ReadStream(Stream& stream)
{
    uint32_t value;
    int16_t interpolation, locked;
    uint32_t handles[4];
    if (stream.ReadUInt32(value) != noErr || stream.ReadInt16(interpolation) != noErr ||
        stream.ReadInt16(locked) != noErr)
        return false;
    bool withHandles = uint16_t(interpolation) >= uint16_t(kInterpEaseInOut);
    if (withHandles) {
        for (uint32_t& h : handles)
            if (stream.ReadUInt32(h) != noErr)
                return false;
    }
    mValue = value;
    mInterpolation = interpolation;
    mLocked = locked;
    // A record without handles keeps this value's own offsets.
    if (withHandles)
        for (int i = 0; i < 4; ++i)
            mHandles[i] = BitsToFloat(handles[i]);
    return true;
}

void ParamValue::WriteStream(Stream& stream) const
{
    stream.WriteUInt32(mValue);
    stream.WriteInt16(mInterpolation);
    stream.WriteInt16(mLocked);
    if (uint16_t(mInterpolation) >= uint16_t(kInterpEaseInOut))
        for (float h : mHandles)
            stream.WriteUInt32(FloatToBits(h));
}

void ParamValue::HoldStoredValue()
{
    static const float kFreshHandles[4] = {0.0f, 0.0f, 0.1f, -0.1f};
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(mHandles[i]))
            mHandles[i] = kFreshHandles[i];
    // Without a description the kind is not known: a colour word may look like any float, so the
    // bits stay until the description exists and the value is judged again.
    const ParamDescription* row = mDescriptions->Find(mParamId);
    if (row == nullptr || row->type == kParamColor)
        return;
    float value = GetFloatValue();
    if (!std::isfinite(value)) {
        SetFloatValue(row->defaultValue);
        return;
    }
    const float low = std::min(row->min, row->defaultValue);
    const float high = std::max(row->max, row->defaultValue);
    if (value < low)
        SetFloatValue(low);
    else if (value > high)
        SetFloatValue(high);
}
