// The keyframes of one track along the effect's normalised time axis, and the value of any of its
// parameters at any time. The array is not kept in time order: every query that needs order scans
// all keyframes, and keyframes that are read, moved or pasted keep their array position.
#pragma once
#include "engine/ContextDependent.h"
#include "engine/ParamDescription.h"
#include "engine/ParamValue.h"
#include "port/MemoryHandles.h"
#include <cstdint>
#include <vector>

class BaseTrack;
class KeyFrame;
class Stream;

class KeyFrameList : public ContextDependent, public ParamDescriptionOwner {
public:
    static constexpr int16_t kVersion = 3;
    static constexpr OSType kScrapType = 'ZEkf';
    static constexpr OSType kNoScrap = 0x3F3F3F3F;  // "????": nothing copied
    // Smallest keyframe record of any version (version, spare, lock bits, time, end of entries).
    static constexpr int32_t kMinKeyFrameRecordBytes = 11;

    // Links to the track code, which knows the track tree: the keyframe list of the container
    // track whose list holds `track` (null when there is none), and the value registered under
    // an id in the track's parameter block.
    typedef KeyFrameList* (*ContainerListFinder)(BaseTrack* track);
    typedef int32_t (*ActionParamReader)(BaseTrack* track, int32_t id);
    static void SetTrackLinks(ContainerListFinder containerList, ActionParamReader actionParam);
    static ContainerListFinder GetContainerListFinder();
    static ActionParamReader GetActionParamReader();

    KeyFrameList(const ContextDependent& owner, BaseTrack* track, Stream* stream = nullptr);
    ~KeyFrameList() override;
    KeyFrameList(const KeyFrameList&) = delete;
    KeyFrameList& operator=(const KeyFrameList&) = delete;

    // Storage. A record that cannot be read (refused version, short or inconsistent) leaves the
    // list empty with the stream's error word set.
    void ReadStream(Stream& stream);
    void WriteStream(Stream& stream) const;
    OSType CopyKeyFramesToHandle(Handle* data, int32_t id);
    void PasteKeyFramesFromHandle(Handle data, int32_t id);

    // Access and search; indexes are 1-based.
    int32_t Count() const { return int32_t(mKeys.size()); }
    int32_t GetCurrentIndex() const { return mCurrent; }
    void SetCurrentIndex(int32_t index) { mCurrent = index; }
    BaseTrack* GetOwningTrack() const { return mTrack; }
    KeyFrame* GetKeyFrame(int32_t index) const;  // null outside 1..count
    int32_t FindKeyFrameAtTime(float t, int32_t firstIndex = 1) const;
    int32_t FindNearest(float t) const;
    void GetTimeRange(float& first, float& last) const;
    bool IsInRange(float t) const;
    float GetFirstTime() const;
    float GetLastTime() const;
    float FindAdjacentTime(float t, bool forward) const;
    void FindBracket(int32_t id, float t, bool exactCounts, int32_t& before, int32_t& after) const;
    bool KeyFrameHasParam(int32_t index, int32_t id) const;
    float GetValueOrDefault(int32_t index, int32_t id) const;
    int16_t GetInterpolationAt(int32_t index, int32_t id) const;
    void SetInterpolationAtIndex(int32_t index, int32_t id, int16_t kind);
    int16_t GetInterpolationAtTime(int32_t id, float t) const;
    float GetHandleAt(float t, int32_t id, int16_t index) const;
    bool IsSelectedAtTime(float t) const;
    int32_t HasSelection() const;

    // Values.
    ParamValue GetCurrentParamValue(int32_t id);
    float GetValueAtTime(float t, int32_t id);
    float GetValueNow(int32_t id);
    float GetDisplayValue(int32_t id);
    float ScaleToPixels(int32_t id, float value) const;
    float GetParamDefault(int32_t id, bool toPixels) const;
    float GetParamMin(int32_t id, bool toPixels) const;
    float GetParamMax(int32_t id, bool toPixels) const;
    float GetParamDisplayMin(int32_t id, bool toPixels) const;
    float GetParamDisplayMax(int32_t id, bool toPixels) const;
    int32_t GetActionParam(int32_t id) const;
    bool SetValueChecked(int32_t id, float value, float t);
    bool SetValueAtTime(int32_t id, float value, bool fromPixels, float t);
    bool SetValueOnSelection(int32_t id, float value, bool fromPixels);
    bool SetPairAtTime(int32_t idA, float valueA, int32_t idB, float valueB, float t);
    int32_t EnsureKeyAt(int32_t id, float t, int16_t kind);
    int16_t GetCurrentInterpolation(int32_t id) const;
    void SetInterpolationAt(int32_t id, int16_t kind, float t);
    void SetInterpolationOnSelection(int32_t id, int16_t kind);
    void SetLockedAt(int32_t id, bool locked, float t);
    void SetLockedOnSelection(int32_t id, bool locked);
    bool IsLockedNow(int32_t id) const;
    void SetPointHandleAt(float t, int16_t index, int32_t horzId, int32_t vertId, float horzCoordinate,
                          float vertCoordinate, int16_t mode);
    void SetCurveHandleAt(float t, int32_t id, int16_t index, float timeCoordinate, float valueCoordinate,
                          int16_t mode);

    // Evaluates id at t into result, which the caller makes from the description: outside the
    // keyframes' time range it is left as it is. A keyframe at excludedTime is skipped unless
    // includeExcluded is set.
    void Evaluate(float t, int32_t id, ParamValue& result, float excludedTime, bool includeExcluded) const;

    // Motion-path smoothing: makes the point of the two coordinates at t an Ease In/Out key whose
    // value handles follow the chord between the neighbouring keys.
    void SmoothPointAt(int32_t horzId, int32_t vertId, float t);
    void SmoothPointOnSelection(int32_t horzId, int32_t vertId);

    // Keyframes.
    int32_t AddKeyFrameAtTime(float t);
    void DeleteAtTime(float t, int32_t id);
    void DeleteSelected(int32_t id);
    void ResetToDefault();
    void ResetParam(int32_t id);
    void ResetSelected(int32_t id);
    void SelectAtTime(float t, bool extend);
    void DeselectAll();
    void MoveKeyTo(int32_t index, float t);
    void MoveSelected(float t, bool rescaleOthers, bool rescaleBothSides);

    // The host's current time (current frame / frame count) and the host's settings used here.
    float GetNow() const;
    int32_t GetFrameCount() const;
    int16_t GetDefaultInterpolation() const;

private:
    void DeleteAll();
    void RemoveAt(int32_t index);
    void InsertAt(int32_t index, KeyFrame* key);
    float CurrentKeyTimeOrNow() const;
    template <typename Apply>
    void ApplyOnSelection(Apply apply);

    std::vector<KeyFrame*> mKeys;  // owned; index i - 1 holds keyframe i
    int32_t mCurrent = 0;
    BaseTrack* mTrack;

    static ContainerListFinder sContainerList;
    static ActionParamReader sActionParam;
};
