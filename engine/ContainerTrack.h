// A shape track whose shape is a 3D container: it has no channels and holds a nested track list
// rendered into the container's image, whose values the nested shapes apply after their own.
//
// Record (version 1): int16 version; name; keyframe list; int8 shape kind (8); shape block; nested
// track list; node flags; mask channel.
#pragma once
#include "engine/EffectTrack.h"

class ContainerTrack : public EffectTrack {
public:
    static constexpr int16_t kContainerVersion = 1;
    static constexpr int32_t kContainerViewId = 12170;

    // No stream: a container shape with its defaults and an empty nested list. During a set-up call
    // an unnamed container is named "3D Container " and the next container number (the shape-track
    // counter advances too).
    ContainerTrack(const ContextDependent& owner, EffectTrackList* parentList, Stream* stream);
    ~ContainerTrack() override;

    void RenderFrame() override;
    void SetName(ConstStr255Param name) override;
    void SetParentList(EffectTrackList* list) override;
    void SetState(int8_t kind) override;  // keeps the container without channels
    void PurgeImages(bool reload) override;
    OSType GetScrapType() override { return kContainerScrap; }

    Stream& WriteStream(Stream& stream) override;
    Stream& ReadStream(Stream& stream) override;

    // Node operations: the shape's parameter tree (while parameters are shown), then the nested
    // tracks.
    int32_t GetViewPPobID() override { return kContainerViewId; }
    MediaNode* GetMediaNode() override { return nullptr; }
    EffectTrackList* GetTrackList() override { return mNested; }
    bool AcceptsScrapType(OSType scrap) override { return RenderTreeNode::AcceptsScrapType(scrap); }
    int16_t CountChildren() override;
    RenderTreeNode* GetChild(int16_t i) override;
    bool RemoveChild(int16_t i) override;
    bool CanPaste(int32_t index, OSType scrap) override;
    void Paste(int32_t index, OSType scrap, Handle data) override;

private:
    // 1 while the editor shows the shape's parameter tree as the first child, else 0.
    int16_t ParamTreeChildren();

    EffectTrackList* mNested = nullptr;  // owned; its owning track is this container
};
