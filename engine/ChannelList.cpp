/*
 * Keeps a shape track's channels as an array of raw pointers, owns them, and moves them to and
 * from a stream. Positions start at 1, and a channel built here gets its position as its index.
 * Growing and reading both go through AppendChannel, which takes ownership even when it fails.
 * Reading checks the head of the record first, then empties the list and builds the channels from
 * the stream one after another.
 */
#include "engine/ChannelList.h"
#include "engine/Channel.h"
#include "base/Stream.h"
#include "engine/EffectContext.h"

namespace {

// The shortest channel record a stream can hold: its version word.
constexpr int32_t kMinChannelRecordBytes = 2;

}  // namespace

ChannelList::ChannelList(EffectContext* context, BaseTrack* owningTrack)
    : ChannelList(*ThrowIfNil(context), owningTrack)
{
}

ChannelList::ChannelList(const ContextDependent& owner, BaseTrack* owningTrack)
    : ContextDependent(owner), mOwningTrack(owningTrack), mChannels(sizeof(Channel*), 4)
{
}

ChannelList::~ChannelList()
{
    RemoveAll();
}

int16_t ChannelList::CountChannels() const
{
    return int16_t(mChannels.GetCount());
}

Channel* ChannelList::GetChannel(int16_t index) const
{
    return mChannels.FetchPointer<Channel>(index);
}

void ChannelList::AppendChannel(Channel* channel)
{
    try {
        mChannels.InsertItems(1, mChannels.GetCount() + 1, &channel);
    } catch (...) {
        // Callers hand over a new channel and do not free it themselves, so a failed insertion
        // deletes it here before the exception goes on.
        delete channel;
        throw;
    }
}

void ChannelList::RemoveAll()
{
    for (int32_t i = mChannels.GetCount(); i >= 1; --i) {
        Channel* channel = mChannels.FetchPointer<Channel>(i);
        // The pointer leaves the array before the channel is destroyed, so the array holds no
        // deleted channel while the destructor runs.
        mChannels.RemoveItems(1, i);
        delete channel;
    }
    mChannels.SetCurrentIndex(0);
}

void ChannelList::SetCount(int16_t count)
{
    if (count < 0)
        count = 0;
    int16_t current = CountChannels();
    if (count > current) {
        BaseMedia* media = current > 0 ? GetChannel(current)->GetMedia() : nullptr;
        // Going from 2 to 5 builds channels 3, 4 and 5, all with the media channel 2 had at the
        // start.
        for (int16_t i = int16_t(current + 1); i <= count; ++i) {
            Channel* channel = new Channel(*this, i, mOwningTrack, nullptr);
            AppendChannel(channel);
            if (media != nullptr)
                channel->GetMediaNode()->SetMedia(media);
        }
    } else {
        while (current > count) {
            Channel* channel = GetChannel(current);
            delete channel;
            mChannels.RemoveItems(1, current);
            --current;
        }
    }
}

void ChannelList::ReadStream(Stream& stream)
{
    StreamVersionGuard guard(stream, 3);
    if (!guard.CheckAccepted(this))
        return;
    const int16_t version = guard.GetVersion();
    int16_t count = 0;
    if (stream.ReadInt16(count) != noErr)
        return;
    if (version <= 2) {
        int16_t dropped = 0;
        if (stream.ReadInt16(dropped) != noErr)
            return;
    }
    if (version >= 2) {
        // The count is outside input: a record that claims more channels than any shape has, or
        // more than the rest of the stream can hold, is refused before anything is built.
        if (count < 0 || count > kMaxChannels) {
            stream.SetError(paramErr);
            return;
        }
        if (!stream.CheckCount(count, kMinChannelRecordBytes))
            return;
    }
    // The returns above leave the existing channels as they were; from here on the old list is
    // gone.
    RemoveAll();
    if (version == 1) {
        // Six records follow whatever the count says; only the first count are kept.
        for (int16_t i = 1; i <= 6; ++i) {
            // A surplus record is still built, because constructing the channel is what moves the
            // stream past it: with a count of 4, records 5 and 6 are read and deleted.
            Channel* channel = new Channel(*this, i, mOwningTrack, &stream);
            if (stream.GetError() != noErr || i > count) {
                delete channel;
                if (stream.GetError() != noErr)
                    return;
                continue;
            }
            AppendChannel(channel);
        }
        return;
    }
    for (int16_t i = 1; i <= count; ++i) {
        AppendChannel(new Channel(*this, i, mOwningTrack, &stream));
        if (stream.GetError() != noErr)
            return;
    }
}

void ChannelList::WriteStream(Stream& stream)
{
    // Version 3 has no second word after the count, unlike the older records ReadStream accepts.
    stream.WriteInt16(3);
    stream.WriteInt16(CountChannels());
    for (int32_t i = 1; i <= mChannels.GetCount(); ++i) {
        mChannels.FetchPointer<Channel>(i)->WriteStream(stream);
        if (stream.GetError() != noErr)
            return;
    }
}
