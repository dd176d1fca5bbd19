// The image of one face of a shape: a frame of its media, cut by its mask channel, run through its
// own tracks and softened at the crop.
#pragma once
#include "engine/MediaNode.h"
#include "engine/PixMapOwner.h"
#include "engine/RenderTreeNode.h"

class BaseTrack;
class MaskChannel;
class Stream;
struct FloatPoint;

class Channel : public PixMapOwner, public RenderTreeNode {
public:
    static constexpr int16_t kVersion = 9;

    // With a stream the channel record is read; without one the channel shows a default host input:
    // that of the owning track's position in its list, at most the host's last input.
    Channel(const ContextDependent& owner, int16_t index, BaseTrack* owningTrack, Stream* stream);
    Channel(EffectContext* context, int16_t index, BaseTrack* owningTrack, Stream* stream);
    // Deletes the mask channel and drops the media use; the image and own tracks go with PixMapOwner.
    ~Channel() override;

    // Per-frame work: media, mask, own tracks, soft crop.
    void RenderTracks() override;
    // True when RenderTracks may run later than in turn, or not at all when nothing reads the
    // channel image before it is given back: its work reaches only the channel's own images
    // (a solid colour, no mask or own tracks, no soft crop). The mask image is then freed now.
    bool DeferRefresh();
    // The channel image, given the media image's bounds and pixels when the bounds differ.
    PixWorld* GetPixWorld() override;

    // Node operations.
    int32_t GetViewPPobID() override;  // 12120
    int16_t CountChildren() override;
    RenderTreeNode* GetChild(int16_t index) override;
    void GetName(Str255 out) override;
    EffectTrackList* GetTrackList() override { return PixMapOwner::GetTrackList(); }
    MediaNode* GetMediaNode() override { return &mMediaNode; }
    bool IsSelectable() override { return true; }
    bool HasPreviewImage() override { return true; }
    Stream& ReadStream(Stream& stream) override;
    Stream& WriteStream(Stream& stream) override;

    // Frees the channel image, the media's pixels and those of the own tracks; reload updates the
    // media again.
    void PurgeImages(bool reload);
    // Whether the channel image can hold pixels that are not opaque.
    bool HasTransparency();
    // Where the cropped media sits in a frame of the given size; four {v, h} points: top left, top
    // right, bottom right, bottom left.
    void GetMediaQuad(FloatPoint* quad, float frameWidth, float frameHeight);
    // GetMediaQuad with the size of the host's frame bounds.
    void ScaleToHostFrame(FloatPoint* quad);
    void ApplySoftCrop();

    int16_t GetIndex() const { return mIndex; }
    void SetIndex(int16_t index) { mIndex = index; }
    int16_t GetOrientation() const { return mOrientation; }
    void SetOrientation(int16_t orientation) { mOrientation = orientation; }
    BaseMedia* GetMedia() const { return mMediaNode.GetMedia(); }
    MaskChannel* GetMaskChannel() const { return mMask; }
    BaseTrack* GetOwningTrack() const { return mOwningTrack; }

private:
    // GetPixWorld; without copy the image takes the media's bounds and a copy of its pixels only
    // when the media still needs an update (the caller copies the media in itself). A caller that
    // writes every pixel of the image at once, from a media already updated, takes no copy at all.
    PixWorld* SizeToMedia(bool copy, bool filledByCaller = false);
    void InstallDefaultMedia();
    void ReadOldRecord(Stream& stream, int16_t version);
    // Current value of parameter id of the owning track (0 when it has none).
    float GetTrackParam(int32_t id);

    int16_t mIndex;
    int16_t mOrientation = 0;
    MediaNode mMediaNode;
    BaseTrack* mOwningTrack;
    MaskChannel* mMask = nullptr;
};
