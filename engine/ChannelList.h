// The ordered, 1-based list of a shape track's channels, one per face of its shape.
#pragma once
#include "engine/ContextDependent.h"
#include "engine/GrowArray.h"
#include "engine/PixMapOwner.h"

class BaseTrack;
class Channel;
class Stream;

class ChannelList : public ContextDependent {
public:
    // More channels than any record may hold; a record that claims more is refused.
    static constexpr int16_t kMaxChannels = 64;

    // Empty. `owner` is the context or any object of the effect.
    ChannelList(const ContextDependent& owner, BaseTrack* owningTrack);
    ChannelList(EffectContext* context, BaseTrack* owningTrack);
    ~ChannelList() override;
    ChannelList(const ChannelList&) = delete;
    ChannelList& operator=(const ChannelList&) = delete;

    // Record version 3 (1 and 2 read). A refused version leaves the list unchanged; a stream error
    // stops reading (the channel read last stays, except in version-1 records).
    virtual void ReadStream(Stream& stream);
    virtual void WriteStream(Stream& stream);
    virtual int16_t CountChannels() const;

    Channel* GetChannel(int16_t index) const;  // null out of range
    // The list owns the channel from now on.
    void AppendChannel(Channel* channel);
    // Deletes the channels from the last to the first.
    void RemoveAll();
    // Grows with new channels showing the media of the last one (default media when the list was
    // empty) or deletes channels from the end.
    void SetCount(int16_t count);

    BaseTrack* GetOwningTrack() const { return mOwningTrack; }

private:
    BaseTrack* mOwningTrack;
    GrowArray mChannels;
};
