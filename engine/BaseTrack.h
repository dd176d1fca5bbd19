// One row of an effect's timeline: a keyframed action applied during its keyframes' time range.
// The reference-counted base of filter, shape and container tracks. Every list that holds a track
// holds one reference; the last Release deletes it.
#pragma once
#include "engine/ContextDependent.h"
#include "engine/RenderTreeNode.h"
#include "port/MacTypes.h"
#include <cstdint>

class EffectTrackList;
class KeyFrameList;
class MaskChannel;
class PixWorld;
class TrackAction;

class BaseTrack : public ContextDependent, public RenderTreeNode {
public:
    // Context and host from the owner (the owner of the parent list); flags 0x18; an empty keyframe
    // list and an empty mask channel; one reference, the creator's.
    BaseTrack(const ContextDependent& owner, EffectTrackList* parentList, int8_t state);
    ~BaseTrack() override;
    BaseTrack(const BaseTrack&) = delete;
    BaseTrack& operator=(const BaseTrack&) = delete;

    virtual int32_t AddRef();
    virtual int32_t Release();  // deletes the track at 0
    KeyFrameList* GetKeyFrameList() override;
    EffectTrackList* GetParentList() override;
    // The node's keyframe reset; without a keyframe selection also the action's settings.
    void ResetKeyFrames() override;
    virtual void RenderFrame() = 0;
    virtual OSType GetScrapType() = 0;  // 'filt', 'shap' or 'cont'
    virtual void SetState(int8_t state) = 0;
    virtual TrackAction* GetTrackAction() = 0;
    virtual void SetName(ConstStr255Param name);  // nothing in the base
    // Throws 'asrt' for a list of another context.
    virtual void SetParentList(EffectTrackList* list);
    // Frees cached pixels below the track; the base purges the mask tracks (never reloading).
    virtual void PurgeImages(bool reload);

    // The mask channel's image, or null when it holds no pixels.
    PixWorld* GetMaskImage();
    // The image the track renders into: its parent list's owner image (null without one).
    PixWorld* GetParentImage();
    MaskChannel* GetMaskChannel() const { return mMaskChannel; }
    int8_t GetState() const { return mState; }
    // Stores the state without changing the action (old records' kind 5 is a flat card, as 0).
    void StoreState(int8_t state) { mState = state; }
    int32_t GetRefCount() const { return mRefCount; }

    // Keyframe upgrade of older shape-track records: when version <= last (as unsigned 16-bit),
    // every keyframe holding the source gets target := source x scale + offset, with the source's
    // interpolation (the target created where missing).
    void UpgradeParam(int16_t version, int16_t last, int32_t source, int32_t target, float scale, float offset);

    // The current time of the call: current frame / frame count.
    float GetHostTime() const;
    // Whether t lies in the keyframes' range (both ends included); false without keyframes.
    bool IsTimeInRange(float t) const;

protected:
    // Replaces the keyframe list (reads take a new one); the old one is deleted.
    void ReplaceKeyFrameList(KeyFrameList* list);

    KeyFrameList* mKeyFrameList = nullptr;
    EffectTrackList* mParentList;
    MaskChannel* mMaskChannel = nullptr;
    int8_t mState;
    int32_t mRefCount = 1;
};
