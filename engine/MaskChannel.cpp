/*
 * Keeps a mask's tracks and node flags in a versioned record and tells whether the mask takes
 * effect.
 */
#include "engine/MaskChannel.h"
#include "engine/EffectTrackList.h"
#include "base/Stream.h"
#include "engine/EffectContext.h"
#include "port/StringHelpers.h"

MaskChannel::MaskChannel(EffectContext* context, Stream* stream)
    : MaskChannel(*ThrowIfNil(context), stream)
{
}

MaskChannel::MaskChannel(const ContextDependent& owner, Stream* stream) : PixMapOwner(owner)
{
    // During construction this runs MaskChannel's own ReadStream, even when a derived object is
    // being built. mTrackList must be set by then, as ReadStream uses it without a test.
    if (stream != nullptr)
        ReadStream(*stream);
}

MaskChannel::~MaskChannel() = default;

int32_t MaskChannel::GetViewPPobID()
{
    return 12180;
}

void MaskChannel::GetName(Str255 out)
{
    GetIndexedString(580, 10, out, 255);
}

Stream& MaskChannel::ReadStream(Stream& stream)
{
    StreamVersionGuard guard(stream, 1);
    if (!guard.CheckAccepted(this))
        return stream;
    mTrackList->ReadStream(stream, false);
    // The flags follow the tracks, as in WriteStream.
    RenderTreeNode::ReadStream(stream);
    return stream;
}

Stream& MaskChannel::WriteStream(Stream& stream)
{
    stream.WriteInt16(1);
    mTrackList->WriteStream(stream);
    RenderTreeNode::WriteStream(stream);
    return stream;
}

bool MaskChannel::IsActive() const
{
    return mTrackList != nullptr && mTrackList->Count() > 0 && HasFlag(kSwitchedOn);
}
