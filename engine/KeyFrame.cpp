/*
 * Keeps the parameter values of one key, looked up by parameter id, together with the key's time
 * and its settings record. Setters look the id up first and, when its value is locked, repeat the
 * change on the other members of its ring, so locked parameters move together. A parameter is
 * keyed while it has an entry; SetInterpolation creates and removes entries, and SetValue and the
 * handle setters ignore an id without one. ReadStream accepts older record layouts, upgrades their
 * values and replaces the key's contents only after a complete read, while WriteStream writes the
 * current layout.
 */
#include "engine/KeyFrame.h"
#include "base/Stream.h"
#include "base/Host.h"
#include <cmath>
#include <utility>

namespace {

// WriteStream still stores this word in each record, but its bits are tested only when a record of
// version 7 or older is read.
constexpr int16_t kLegacyLockDefault = 0x383;
constexpr int32_t kValueRecordMinBytes = 8;  // value, interpolation, locked

}  // namespace

KeyFrame::KeyFrame(Host* host)
    : HostDependent(host), mSelected(0), mSpare(0), mLegacyLockBits(kLegacyLockDefault), mTime(0.5f)
{
}

KeyFrame::KeyFrame(const KeyFrame& other) = default;
KeyFrame& KeyFrame::operator=(const KeyFrame& other) = default;
KeyFrame::~KeyFrame() = default;

int16_t KeyFrame::DefaultInterpolation() const
{
    return GetHost()->GetDefaultInterpolation();
}

const ParamValue* KeyFrame::FindValue(int32_t id) const
{
    auto it = mValues.find(id);
    return it != mValues.end() ? &it->second : nullptr;
}

ParamValue* KeyFrame::FindValue(int32_t id)
{
    auto it = mValues.find(id);
    return it != mValues.end() ? &it->second : nullptr;
}

// ---- Values ----

float KeyFrame::GetFloatValue(int32_t id)
{
    const ParamValue* value = FindValue(id);
    return value ? value->GetFloatValue() : 0.0f;
}

uint32_t KeyFrame::GetColorValue(int32_t id)
{
    const ParamValue* value = FindValue(id);
    return value ? value->GetValue() : 0;
}

uint32_t KeyFrame::GetValue(int32_t id)
{
    const ParamValue* value = FindValue(id);
    return value ? value->GetValue() : 0;
}

// A parameter without an entry answers kInterpNone, the same kind that removes an entry when
// passed to SetInterpolation.
int16_t KeyFrame::GetInterpolation(int32_t id) const
{
    const ParamValue* value = FindValue(id);
    return value ? value->GetInterpolation() : kInterpNone;
}

// Adds, changes or removes the entry for id. Passing kInterpNone removes it, and with it the
// entire ring when the value is locked; another kind creates the entry if needed. Only the kind is
// spread to the ring here: a member created on the way keeps its constructor's value until
// SetValue is called.
void KeyFrame::SetInterpolation(int32_t id, int16_t kind)
{
    ParamValue* value = FindValue(id);
    if (kind == kInterpNone) {
        if (value == nullptr)
            return;
        if (value->IsLocked())
            ForEachRingMember(id, [this](int32_t member) { mValues.erase(member); });
        mValues.erase(id);
        return;
    }
    if (value == nullptr) {
        // The lock state of a new entry comes from the ParamValue constructor, so it has to be
        // compared with the members already keyed.
        value = &mValues.emplace(id, ParamValue(id, kind)).first->second;
        if (value->IsLocked()) {
            // A ring already keyed unlocked keeps its members independent.
            bool unlockedMember = false;
            ForEachRingMember(id, [&](int32_t member) {
                const ParamValue* other = FindValue(member);
                if (other != nullptr && !other->IsLocked())
                    unlockedMember = true;
            });
            if (unlockedMember) {
                value->SetInterpolation(kind);
                value->SetLocked(0);
                return;
            }
        }
    }
    value->SetInterpolation(kind);
    if (value->IsLocked()) {
        // Adding members does not disturb value, since map insertion leaves pointers to existing
        // entries valid. Members without an entry are created, so a locked ring is keyed as a
        // whole.
        ForEachRingMember(id, [&](int32_t member) {
            auto it = mValues.find(member);
            if (it == mValues.end())
                mValues.emplace(member, ParamValue(member, kind));
            else
                it->second.SetInterpolation(kind);
        });
    }
}

void KeyFrame::ToggleParam(int32_t id)
{
    if (HasParam(id))
        SetInterpolation(id, kInterpNone);
    else
        SetInterpolation(id, DefaultInterpolation());
}

// Does nothing for an id without an entry. In a locked ring the same bits go to each member that
// has one; absent members are not created.
void KeyFrame::SetValue(int32_t id, uint32_t bits)
{
    ParamValue* value = FindValue(id);
    if (value == nullptr)
        return;
    value->SetValue(bits);
    if (value->IsLocked()) {
        ForEachRingMember(id, [&](int32_t member) {
            if (ParamValue* other = FindValue(member))
                other->SetValue(bits);
        });
    }
}

// The order matters: SetInterpolation creates the missing entry, and SetValue would ignore the id
// without it.
void KeyFrame::SetValueWithDefaultInterpolation(int32_t id, uint32_t bits)
{
    SetInterpolation(id, DefaultInterpolation());
    SetValue(id, bits);
}

// Sets one entry without looking at locks or its ring. The old entry is erased first because
// emplace does not replace an existing one, so its handles and lock state are dropped too.
void KeyFrame::PutValue(int32_t id, uint32_t bits)
{
    ParamValue value(id, DefaultInterpolation());
    value.SetValue(bits);
    mValues.erase(id);
    mValues.emplace(id, value);
}

// The entry's own flag decides. Without an entry, the first ring member that has one answers for
// the ring, and with none keyed the result falls back to GetLockFlag.
bool KeyFrame::IsLocked(int32_t id) const
{
    if (const ParamValue* value = FindValue(id))
        return value->IsLocked();
    const ParamValue* first = nullptr;
    ForEachRingMember(id, [&](int32_t member) {
        if (first == nullptr)
            first = FindValue(member);
    });
    return first != nullptr ? first->IsLocked() : GetLockFlag(id);
}

// Both locking and unlocking copy the kind and value of id to the ring members that have entries,
// so id is the one whose settings survive. Handles are not copied, and absent members stay absent.
void KeyFrame::SetLocked(int32_t id, bool locked)
{
    ParamValue* value = FindValue(id);
    if (value == nullptr)
        return;
    value->SetLocked(locked ? 1 : 0);
    ForEachRingMember(id, [&](int32_t member) {
        if (ParamValue* other = FindValue(member)) {
            other->SetLocked(locked ? 1 : 0);
            other->SetInterpolation(value->GetInterpolation());
            other->SetValue(value->GetValue());
        }
    });
}

void KeyFrame::SnapToFrame()
{
    int32_t frames = GetHost()->GetFrameCount();
    if (frames == 0)
        return;  // no frame grid to snap to; a division here would store NaN
    // Rounds to the nearest frame: with 30 frames, 0.34 becomes 10.2, then frame 10, and is stored
    // as 10/30. Adding or subtracting a half before the cut sends halves away from zero.
    float f = float(frames) * mTime;
    f = std::trunc(f > 0.0f ? f + 0.5f : f - 0.5f);
    float t = f / float(frames);
    // A key at 0 rounds to -0: held to +0 so that a record read and written again keeps its bytes.
    mTime = t <= 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// ---- Handles ----

float KeyFrame::GetHandle(int32_t id, int16_t index) const
{
    const ParamValue* value = FindValue(id);
    return value ? value->GetHandle(index, mTime) : 0.0f;
}

float KeyFrame::GetHandleOffset(int32_t id, int16_t index) const
{
    const ParamValue* value = FindValue(id);
    return value ? value->GetHandleOffset(index) : 0.0f;
}

// Held members of a locked ring get the same coordinate, measured against this key's time.
void KeyFrame::SetHandle(int32_t id, int16_t index, float coordinate)
{
    ParamValue* value = FindValue(id);
    if (value == nullptr)
        return;
    value->SetHandle(index, coordinate, mTime);
    if (value->IsLocked()) {
        ForEachRingMember(id, [&](int32_t member) {
            if (ParamValue* other = FindValue(member))
                other->SetHandle(index, coordinate, mTime);
        });
    }
}

void KeyFrame::SetHandleOffset(int32_t id, int16_t index, float offset)
{
    ParamValue* value = FindValue(id);
    if (value == nullptr)
        return;
    value->SetHandleOffset(index, offset);
    if (value->IsLocked()) {
        ForEachRingMember(id, [&](int32_t member) {
            if (ParamValue* other = FindValue(member))
                other->SetHandleOffset(index, offset);
        });
    }
}

// Changes id alone, even when it is locked, unlike SetHandle and SetHandleOffset.
void KeyFrame::SetMirroredHandle(int32_t id, int16_t index, float offset)
{
    if (ParamValue* value = FindValue(id))
        value->SetMirroredHandle(index, offset);
}

// Moves one handle of a value curve and, in the smooth and symmetric modes, turns the opposite one
// to match. Index 0 or 1 names the value part and index + 2 the time part, so handle 0 uses slots
// 0 and 2 and its opposite slots 1 and 3. The HasParam test also protects the lookup below, whose
// result is used without a null test.
void KeyFrame::SetCurveHandle(int32_t id, int16_t index, float timeCoordinate, float valueCoordinate, int16_t mode)
{
    if (index < 0 || index > 1 || !HasParam(id))
        return;
    SetHandle(id, int16_t(index + 2), timeCoordinate);
    SetHandle(id, index, valueCoordinate);
    if (mode != kHandleSmooth && mode != kHandleSymmetric)
        return;
    const int16_t o = int16_t((index + 1) % 2);
    // Value offsets are divided by the display range before they are combined with time offsets,
    // so that the length does not depend on the parameter's units; the new value offset is
    // multiplied back.
    const float range = GetDisplayMax(id) - GetDisplayMin(id);
    const ParamValue* value = FindValue(id);
    const float tA = value->GetHandleOffset(int16_t(index + 2));
    const float vA = value->GetHandleOffset(index) / range;
    float newTime, newValue;
    if (mode == kHandleSmooth) {
        const float tB = value->GetHandleOffset(int16_t(o + 2));
        const float vB = value->GetHandleOffset(o) / range;
        // Smooth keeps the opposite handle's length and changes its direction only. With tA = 0.3,
        // vA = 0.4 and an opposite length of 1, k is 2, which gives -0.6 in time and -0.8 of the
        // range in value.
        const float k = std::sqrt((tB * tB + vB * vB) / (tA * tA + vA * vA));
        newTime = -tA * k;
        newValue = -vA * k * range;
    } else {
        newTime = -tA;
        newValue = -vA * range;
    }
    // A handle dragged onto its key (zero length) or a parameter without a display range has no
    // direction to follow: the opposite handle stays as it was rather than becoming NaN.
    if (!std::isfinite(newTime) || !std::isfinite(newValue))
        return;
    SetHandleOffset(id, int16_t(o + 2), newTime);
    SetHandleOffset(id, o, newValue);
}

// The counterpart of SetCurveHandle for a point, whose two coordinates are separate parameters.
// Both offsets are combined unscaled: a handle at (3, 4) facing one of length 10 gives k = 2 and
// turns the opposite one to (-6, -8) in smooth mode, or (-3, -4) in symmetric mode.
void KeyFrame::SetPointHandle(int16_t index, int32_t horzId, int32_t vertId, float horzCoordinate,
                              float vertCoordinate, int16_t mode)
{
    if (index < 0 || index > 1)
        return;
    SetHandle(horzId, index, horzCoordinate);
    SetHandle(vertId, index, vertCoordinate);
    if (mode != kHandleSmooth && mode != kHandleSymmetric)
        return;
    const int16_t o = int16_t((index + 1) % 2);
    const float hx = GetHandleOffset(horzId, index);
    const float hy = GetHandleOffset(vertId, index);
    float newX, newY;
    if (mode == kHandleSmooth) {
        const float ox = GetHandleOffset(horzId, o);
        const float oy = GetHandleOffset(vertId, o);
        const float k = std::sqrt((ox * ox + oy * oy) / (hx * hx + hy * hy));
        newX = -hx * k;
        newY = -hy * k;
    } else {
        newX = -hx;
        newY = -hy;
    }
    // Same as SetCurveHandle: a zero-length handle leaves the opposite one alone.
    if (!std::isfinite(newX) || !std::isfinite(newY))
        return;
    SetHandleOffset(horzId, o, newX);
    SetHandleOffset(vertId, o, newY);
}

// ---- Records ----

namespace {

// Upgrades of values kept by records older than version 8.
void ScaleHeld(KeyFrame::ValueMap& values, int32_t id, double factor)
{
    auto it = values.find(id);
    if (it != values.end())
        it->second.SetFloatValue(float(double(it->second.GetFloatValue()) * factor));
}

// Both ends of the id range are included, and ids the record did not hold are not created.
void SetLockedWhereHeld(KeyFrame::ValueMap& values, int32_t first, int32_t last, bool locked)
{
    for (int32_t id = first; id <= last; ++id) {
        auto it = values.find(id);
        if (it != values.end())
            it->second.SetLocked(locked ? 1 : 0);
    }
}

// The steps add up: a version 2 record passes through all of them, a version 5 record through the
// lock step alone, and from version 8 on nothing changes.
void UpgradeValues(KeyFrame::ValueMap& values, int16_t version, int16_t lockBits)
{
    if (version <= 2) {
        ScaleHeld(values, 86, -1.0);
        ScaleHeld(values, 78, -1.0);
    }
    if (version <= 3)
        ScaleHeld(values, 67, 0.5);
    if (version <= 4)
        ScaleHeld(values, 210, 0.1);
    if (version <= 7) {
        SetLockedWhereHeld(values, 1, 2, (lockBits & 1) != 0);
        // The first of each pair leads. A record with id 4 but no id 9 gains a 9 with the kind and
        // value of 4; without a 4, an existing 9 is left alone. When this bit is clear the pairs
        // keep their lock states, whereas the other groups are explicitly unlocked.
        if (lockBits & 2) {
            static const int32_t kPairs[3][2] = {{4, 9}, {5, 10}, {20, 18}};
            for (const auto& pair : kPairs) {
                auto first = values.find(pair[0]);
                if (first == values.end())
                    continue;
                first->second.SetLocked(1);
                auto second = values.find(pair[1]);
                if (second == values.end())
                    second = values.emplace(pair[1], ParamValue(pair[1], first->second.GetInterpolation())).first;
                second->second.SetInterpolation(first->second.GetInterpolation());
                second->second.SetValue(first->second.GetValue());
            }
        }
        SetLockedWhereHeld(values, 24, 27, (lockBits & 4) != 0);
        SetLockedWhereHeld(values, 28, 31, (lockBits & 8) != 0);
        SetLockedWhereHeld(values, 32, 35, (lockBits & 16) != 0);
        SetLockedWhereHeld(values, 36, 39, (lockBits & 32) != 0);
    }
}

// One value record for id; dropped when it holds nothing or names an id no parameter has.
bool ReadEntry(Stream& stream, KeyFrame::ValueMap& values, int32_t id)
{
    // The value is read even if it is then dropped, because the stream has to stand at the next
    // entry afterwards. When an id occurs twice, the later entry wins.
    ParamValue value(id, kInterpNone);
    if (!value.ReadStream(stream))
        return false;
    if (value.GetInterpolation() != kInterpNone && IsKnownParamId(id)) {
        values.erase(id);
        values.emplace(id, value);
    }
    return true;
}

}  // namespace

// Returns false on a refused version or a failed read, with the key's fields and values as they
// were.
bool KeyFrame::ReadStream(Stream& stream)
{
    StreamVersionGuard guard(stream, kVersion);
    if (!guard.CheckAccepted(this))
        return false;
    const int16_t version = guard.GetVersion();

    uint8_t spare = 0, selected = 0;
    int16_t lockBits = 0;
    uint32_t time = 0;
    if (stream.ReadUInt8(spare) != noErr || stream.ReadInt16(lockBits) != noErr || stream.ReadUInt32(time) != noErr)
        return false;
    // Records before version 7 have no selected byte, so their keys come in unselected.
    if (version >= 7 && stream.ReadUInt8(selected) != noErr)
        return false;

    // Everything is read aside and kept only when the whole record was there.
    ValueMap values;
    if (version == 1) {
        int16_t size = 0;
        if (stream.ReadInt16(size) != noErr)
            return false;
        // Version 1 stores a size in bytes and no ids; the position gives the id. A size of 40
        // means five entries, ids 1 to 5, and a size below 8 means none.
        const int32_t count = size / 8;
        if (count > 0 && !stream.CheckCount(count, kValueRecordMinBytes))
            return false;
        for (int32_t i = 0; i < count; ++i)
            if (!ReadEntry(stream, values, i + 1))
                return false;
    } else {
        // Later versions have no count and run up to an end marker. Ids take 16 bits up to version
        // 5 and 32 bits after that, and up to version 12 a stored 66 means id 67. The addition is
        // done unsigned so that the largest id cannot overflow a signed integer.
        for (;;) {
            int32_t id = 0;
            if (version <= 5) {
                int16_t shortId = 0;
                if (stream.ReadInt16(shortId) != noErr)
                    return false;
                id = shortId;
            } else if (stream.ReadInt32(id) != noErr) {
                return false;
            }
            // Older records store each id one less, so their end marker is -1.
            if (version <= 12)
                id = int32_t(uint32_t(id) + 1u);
            if (id == kNoParam)
                break;
            if (!ReadEntry(stream, values, id))
                return false;
        }
    }
    // Upgrading comes before the loop below because it can change values and add entries, which
    // the loop has to cover as well.
    UpgradeValues(values, version, lockBits);
    for (auto& entry : values)
        entry.second.HoldStoredValue();

    // No read can fail from here on, so the fields and values change together.
    mSpare = spare;
    mLegacyLockBits = lockBits;
    mTime = BitsToFloat(time);
    mSelected = selected;
    mValues.swap(values);
    return true;
}

// The order and widths of the fields must match what ReadStream expects for kVersion. Ids are
// written unshifted, without the offset of older records.
void KeyFrame::WriteStream(Stream& stream) const
{
    stream.WriteInt16(kVersion);
    stream.WriteUInt8(mSpare);
    stream.WriteInt16(mLegacyLockBits);
    // The time is stored as its bit pattern, so reading it back restores exactly the same number.
    stream.WriteUInt32(FloatToBits(mTime));
    stream.WriteUInt8(mSelected);
    for (const auto& entry : mValues) {
        // Id 0 would end the list early and leave the rest of the record to be misread.
        if (entry.first == kNoParam)
            continue;
        stream.WriteInt32(entry.first);
        entry.second.WriteStream(stream);
    }
    // ReadStream stops only at this marker or on a failed read, so it is needed even when the key
    // holds no values.
    stream.WriteInt32(0);
}
