// The shape track: a shape covered with the media of its channels (one per face), placed and
// animated by its keyframes, masked by its mask channel and followed by the shape's own filter
// tracks. The state is the shape kind (0 and 5 flat, 1 cube, 2 sphere, 3 cylinder, 4 page turn,
// 6 text, 7 flat 2D, 8 3D container).
//
// Record (version 10): int16 version; v1-9: int16 (dropped); v3-9: int8 (dropped); v4+: name;
// v6-9: mask mode byte, switched-on byte; keyframe list; v1-6: six channel records; v7+: channel
// list; v6+: shape kind, shape block; v10: node flags, mask channel.
#pragma once
#include "engine/BaseTrack.h"
#include "engine/TrackShape.h"
#include "port/MacTypes.h"

class BaseShape;
class Channel;
class ChannelList;
class EffectTrackList;
class MediaNode;
class MetaFrame;
class Stream;

class EffectTrack : public BaseTrack {
public:
    static constexpr int16_t kVersion = 10;
    static constexpr int32_t kViewId = 12100;

    // No stream: a shape of the kind with its defaults. During a set-up call an unnamed track is
    // named "Track " and the next number of the engine-wide shape-track counter.
    EffectTrack(const ContextDependent& owner, EffectTrackList* parentList, int8_t shapeKind, Stream* stream);
    ~EffectTrack() override;

    // The factory's shape for the state's kind; the channel count follows its face count.
    void CreateShape(Stream* stream);
    BaseShape* GetShape() const { return mShape != nullptr ? mShape->GetBaseShape() : nullptr; }
    ChannelList& GetChannelList() { return *mChannels; }
    Channel* GetChannel(int16_t n) const;  // 1-based; null outside the list

    // A change of kind keeps the shape's filter chain (as copies) and resets the shape's settings.
    void SetState(int8_t kind) override;
    void RenderFrame() override;
    void RenderMaskAndShape();
    bool HasCropParams();
    // The parent list's current-values frame.
    MetaFrame* GetListFrame() const;
    void MarkMediaChanged();
    void SetName(ConstStr255Param name) override;
    // False for a name the next read would replace by a numbered default (empty, or the bare base).
    bool KeepsName(ConstStr255Param name) const;
    void SetParentList(EffectTrackList* list) override;
    void PurgeImages(bool reload) override;
    OSType GetScrapType() override { return kShapeScrap; }
    TrackAction* GetTrackAction() override;

    Stream& WriteStream(Stream& stream) override;
    Stream& ReadStream(Stream& stream) override;

    // Node operations.
    int32_t GetViewPPobID() override { return kViewId; }
    void GetName(Str255 out) override;
    bool CanRename() override { return true; }
    bool IsSelectable() override { return true; }
    bool HasPreviewImage() override { return true; }
    bool HasShape() override { return true; }
    PixWorld* GetPixWorld() override;
    MediaNode* GetMediaNode() override;
    EffectTrackList* GetTrackList() override;  // the shape's filter chain
    bool AcceptsScrapType(OSType scrap) override { return scrap == kFilterScrap; }
    int16_t CountChildren() override;
    RenderTreeNode* GetChild(int16_t i) override;
    bool RemoveChild(int16_t i) override;

protected:
    ChannelList* mChannels;  // owned
    Str255 mName = {0};
    unsigned char mNameBase[32] = {0};  // "Track " or "3D Container "
    TrackShape* mShape = nullptr;  // owned
};

// Both default-name counters back to 0 (effect reset, settings file opened).
void ResetTrackNameCounters();
