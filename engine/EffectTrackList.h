// The ordered list of tracks that every image owner carries (the effect, channels, mask channels,
// shapes, containers). Holds one reference per track, renders them last to first into its owner's
// image, saves and reads them with their type codes, converts the oldest settings format, builds
// the default two-track effect and copies and pastes tracks through the clipboard.
//
// Record (version 2): int16 version; int16 count; int16 first selected (count when none; ignored
// when read); per track: v2 its OSType type code, then its record.
#pragma once
#include "engine/ContextDependent.h"
#include "engine/GrowArray.h"
#include "port/MacTypes.h"
#include "port/MemoryHandles.h"
#include <cstdint>

class BaseTrack;
class KeyFrameList;
class MetaFrame;
class PixMapOwner;
class PixWorld;
class Stream;

class EffectTrackList : public ContextDependent {
public:
    static constexpr int16_t kVersion = 2;
    // Keys a legacy record holds; its key counts are clamped to this.
    static constexpr int16_t kLegacyKeyCount = 20;

    // With a stream, the list reads itself (shape tracks for a version-1 record).
    EffectTrackList(const ContextDependent& owner, PixMapOwner* imageOwner, Stream* stream = nullptr,
                    BaseTrack* owningTrack = nullptr);
    ~EffectTrackList() override;
    EffectTrackList(const EffectTrackList&) = delete;
    EffectTrackList& operator=(const EffectTrackList&) = delete;

    int32_t Count() const { return mTracks.GetCount(); }
    BaseTrack* GetTrack(int32_t position) const;  // null outside 1..count
    int32_t IndexOf(const BaseTrack* track) const;  // 0 when absent

    // Inserts (beyond the end appends) and adds a reference.
    void AddTrack(BaseTrack* track, int32_t position);
    // A new track of type 'filt', 'shap' or 'cont', keyframes reset, selected, inserted at the
    // position; the list keeps the creator's reference. Another type makes nothing and answers null.
    BaseTrack* CreateTrack(OSType type, int8_t state, int32_t position);
    void RemoveTrack(int32_t position);
    void RemoveAll();  // releases last to first

    void RenderFrame();  // last track first, so the first ends on top
    void PurgeImages(bool reload);
    void NotifyTracks();  // shape tracks mark their channels' media changed
    void SelectAll(bool selected);
    int32_t FirstSelectedIndex() const;  // the count when none is selected
    KeyFrameList* GetKeyFrameListOf(int32_t position) const;
    PixWorld* GetOwnerImage() const;

    void ResetAll();
    void InitDefaultAnimation();
    // The body of a version-4 effect record: keys into the list's first two tracks, and the name.
    void ReadLegacySettings(Stream& stream);

    void WriteStream(Stream& stream);
    // Empties the list first. filterTracks tells what a version-1 record holds.
    void ReadStream(Stream& stream, bool filterTracks);

    // Clipboard.
    OSType CopySelected(Handle& data);
    OSType CollectSelected(EffectTrackList& destination);
    void PasteTracks(int32_t position, Handle data, bool select);
    bool CanInsertAt(int32_t position) const;

    // The frame each track binds to its own keyframe list while it renders.
    MetaFrame* GetListFrame() const { return mListFrame; }
    PixMapOwner* GetImageOwner() const { return mImageOwner; }
    void SetImageOwner(PixMapOwner* owner) { mImageOwner = owner; }
    BaseTrack* GetOwningTrack() const { return mOwningTrack; }
    void SetOwningTrack(BaseTrack* track) { mOwningTrack = track; }

private:
    BaseTrack* ReadTrack(Stream& stream, OSType type);
    void InsertTrack(BaseTrack* track, int32_t position);  // takes over the caller's reference

    MetaFrame* mListFrame = nullptr;
    PixMapOwner* mImageOwner;
    BaseTrack* mOwningTrack;
    GrowArray mTracks;
};
