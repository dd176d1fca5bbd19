// The tree node under which the editor shows and edits a channel's media. Holds one use of a media
// that the context owns.
#pragma once
#include "engine/RenderTreeNode.h"

class BaseMedia;
class Channel;
class Stream;

class MediaNode : public RenderTreeNode {
public:
    explicit MediaNode(Channel* owner);  // flags 0x18, no media
    // Drops its use of the media.
    ~MediaNode() override;
    MediaNode(const MediaNode&) = delete;
    MediaNode& operator=(const MediaNode&) = delete;

    // Node operations.
    int32_t GetViewPPobID() override;  // 12190
    int16_t CountChildren() override;  // 0
    void GetName(Str255 out) override;  // "Media"
    PixWorld* GetPixWorld() override;  // the media's image
    MediaNode* GetMediaNode() override { return this; }
    bool IsSelectable() override { return true; }
    bool HasPreviewImage() override { return true; }
    // Record: int16 1, node flags, media record. A refused version is skipped silently.
    Stream& ReadStream(Stream& stream) override;
    Stream& WriteStream(Stream& stream) override;

    // The media is interned first, so an equal media already known to the context replaces m. The
    // old media loses a use, m gains one, and the owner channel's image is freed for a rebuild.
    void SetMedia(BaseMedia* m);
    BaseMedia* GetMedia() const { return mMedia; }
    Channel* GetOwnerChannel() const { return mOwner; }
    // Bit 4 of the flags.
    bool IsShown() const;

private:
    BaseMedia* mMedia = nullptr;
    Channel* mOwner;
};
