// One point on a track's normalised time axis (0 first frame, 1 last) holding keyed values for
// any subset of the parameters.
#pragma once
#include "base/HostDependent.h"
#include "engine/ParamDescription.h"
#include "engine/ParamValue.h"
#include <cstdint>
#include <map>

class Host;
class Stream;

// SetCurveHandle / SetPointHandle: how the opposite handle follows the one moved.
constexpr int16_t kHandleSmooth = 0;     // opposite direction, opposite handle keeps its length
constexpr int16_t kHandleSymmetric = 2;  // exact mirror

class KeyFrame : public HostDependent, public ParamDescriptionOwner {
public:
    static constexpr int16_t kVersion = 13;
    typedef std::map<int32_t, ParamValue> ValueMap;

    // Unselected, legacy lock bits 0x383, time 0.5, no values.
    explicit KeyFrame(Host* host);
    KeyFrame(const KeyFrame& other);
    KeyFrame& operator=(const KeyFrame& other);
    ~KeyFrame() override;

    // Reads (0 when the id is not held). A MetaFrame fills itself on demand, hence not const.
    virtual float GetFloatValue(int32_t id);
    virtual uint32_t GetColorValue(int32_t id);  // the pixel word, blue in the low byte
    virtual uint32_t GetValue(int32_t id);

    bool HasParam(int32_t id) const { return mValues.count(id) != 0; }
    int16_t GetInterpolation(int32_t id) const;
    // Adds, changes or (kind 0) removes the id's value, with its lock ring.
    void SetInterpolation(int32_t id, int16_t kind);
    void ToggleParam(int32_t id);
    // Sets a held value (and the held members of its ring when locked); ignores ids not held.
    void SetValue(int32_t id, uint32_t bits);
    void SetFloatValue(int32_t id, float value) { SetValue(id, FloatToBits(value)); }
    void SetValueWithDefaultInterpolation(int32_t id, uint32_t bits);
    // Stores a fresh value with the host's default interpolation; no lock ring.
    void PutValue(int32_t id, uint32_t bits);
    void PutFloatValue(int32_t id, float value) { PutValue(id, FloatToBits(value)); }
    bool IsLocked(int32_t id) const;
    void SetLocked(int32_t id, bool locked);
    void ClearValues() { mValues.clear(); }
    void SnapToFrame();

    // Handles (ids not held answer 0 or are ignored).
    float GetHandle(int32_t id, int16_t index) const;
    float GetHandleOffset(int32_t id, int16_t index) const;
    void SetHandle(int32_t id, int16_t index, float coordinate);
    void SetHandleOffset(int32_t id, int16_t index, float offset);
    void SetMirroredHandle(int32_t id, int16_t index, float offset);
    void SetCurveHandle(int32_t id, int16_t index, float timeCoordinate, float valueCoordinate, int16_t mode);
    void SetPointHandle(int16_t index, int32_t horzId, int32_t vertId, float horzCoordinate, float vertCoordinate,
                        int16_t mode);

    // Direct access to the held values, ascending by id.
    const ValueMap& GetValues() const { return mValues; }
    const ParamValue* FindValue(int32_t id) const;
    ParamValue* FindValue(int32_t id);

    float GetTime() const { return mTime; }
    void SetTime(float time) { mTime = time; }
    bool IsSelected() const { return mSelected != 0; }
    void SetSelected(bool selected) { mSelected = selected ? 1 : 0; }
    uint8_t GetSpare() const { return mSpare; }
    void SetSpare(uint8_t spare) { mSpare = spare; }
    int16_t GetLegacyLockBits() const { return mLegacyLockBits; }
    void SetLegacyLockBits(int16_t bits) { mLegacyLockBits = bits; }

    // Records of versions 1 to 13. A refused version or a short or inconsistent record leaves the
    // keyframe as it was, with the stream's error word non-zero; ReadStream then answers false.
    bool ReadStream(Stream& stream);
    void WriteStream(Stream& stream) const;

protected:
    int16_t DefaultInterpolation() const;

    ValueMap mValues;

private:
    uint8_t mSelected;
    uint8_t mSpare;
    int16_t mLegacyLockBits;
    float mTime;
};
