/*
 * Keeps one counted use of a media for its channel and saves the node flags and the media as one
 * record. A media read from a stream also goes through SetMedia, so it is shared and counted like
 * one set by the editor.
 */
#include "engine/MediaNode.h"
#include "engine/BaseMedia.h"
#include "engine/Channel.h"
#include "engine/MediaFactory.h"
#include "base/Stream.h"
#include "port/StringHelpers.h"

MediaNode::MediaNode(Channel* owner) : mOwner(owner) {}

MediaNode::~MediaNode()
{
    BaseMedia::RemoveUse(mMedia);
    mMedia = nullptr;
}

int32_t MediaNode::GetViewPPobID()
{
    return 12190;
}

int16_t MediaNode::CountChildren()
{
    return 0;
}

void MediaNode::GetName(Str255 out)
{
    GetIndexedString(520, 2, out, 255);
}

PixWorld* MediaNode::GetPixWorld()
{
    return mMedia != nullptr ? mMedia->GetPixWorld() : nullptr;
}

Stream& MediaNode::ReadStream(Stream& stream)
{
    StreamVersionGuard guard(stream, 1);
    if (!guard.IsAccepted())
        return stream;
    RenderTreeNode::ReadStream(stream);
    SetMedia(ReadMedia(*ThrowIfNil(mOwner), stream));
    return stream;
}

Stream& MediaNode::WriteStream(Stream& stream)
{
    stream.WriteInt16(1);
    RenderTreeNode::WriteStream(stream);
    if (mMedia != nullptr)
        mMedia->Write(stream);
    return stream;
}

void MediaNode::SetMedia(BaseMedia* m)
{
    // InternMedia may delete the media passed in and answer an equal one, so the caller's own
    // pointer must not be used after this call.
    m = InternMedia(m);
    BaseMedia::RemoveUse(mMedia);
    mMedia = m;
    BaseMedia::AddUse(mMedia);
    if (mOwner != nullptr)
        mOwner->GetImage().DisposePixels();
}

bool MediaNode::IsShown() const
{
    return HasFlag(kSwitchedOn);
}
