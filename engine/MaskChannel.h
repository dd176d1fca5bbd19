// A list of tracks that render into a mask image whose alpha decides which parts of another image
// stay visible. Every track and every channel owns one.
#pragma once
#include "engine/PixMapOwner.h"
#include "engine/RenderTreeNode.h"

class Stream;

class MaskChannel : public PixMapOwner, public RenderTreeNode {
public:
    // Empty image, new empty track list, flags 0x18; with a stream the record is read at once.
    MaskChannel(const ContextDependent& owner, Stream* stream);
    MaskChannel(EffectContext* context, Stream* stream);
    ~MaskChannel() override;

    // Node operations; the children, copy, paste and delete work on the mask tracks.
    int32_t GetViewPPobID() override;       // 12180
    void GetName(Str255 out) override;   // "Mask"
    EffectTrackList* GetTrackList() override { return PixMapOwner::GetTrackList(); }
    bool IsSelectable() override { return true; }
    bool HasPreviewImage() override { return true; }
    PixWorld* GetPixWorld() override { return PixMapOwner::GetPixWorld(); }
    // Record version 1: mask track list (shape tracks), node flags. Another version asks for alert 5
    // and leaves the mask as it was.
    Stream& ReadStream(Stream& stream) override;
    Stream& WriteStream(Stream& stream) override;

    // Applied only while switched on (bit 4) and holding at least one track.
    bool IsActive() const;
};
