/*
 * Keeps an ordered list of attachments and offers each message to them before the host acts. Host
 * and attachment point at each other, and either destructor undoes the link.
 */
#include "framework/LAttachable.h"
#include "framework/LStream.h"

LAttachable::~LAttachable()
{
    for (const Entry& entry : mAttachments.Snapshot()) {
        // Cleared before the delete, or the attachment's destructor would call back into this
        // host's list.
        entry.attachment->SetOwnerHost(nullptr);
        if (entry.owned)
            delete entry.attachment;
    }
}

void LAttachable::AddAttachment(LAttachment* attachment, LAttachment* before, bool owns)
{
    // Indexes start at 1, and 0 means not found. Entries compare by pointer alone, so the owned
    // flag in a search does not matter.
    if (attachment == nullptr || mAttachments.FetchIndexOf(Entry{attachment, owns}) != 0)
        return;
    const int32_t at = before != nullptr ? mAttachments.FetchIndexOf(Entry{before, false}) : 0;
    if (at != 0)
        mAttachments.InsertItemAt(at, Entry{attachment, owns});
    else
        mAttachments.AddItem(Entry{attachment, owns});
    attachment->SetOwnerHost(this);
}

void LAttachable::RemoveAttachment(LAttachment* attachment)
{
    // Does not delete, even an owned attachment.
    mAttachments.Remove(Entry{attachment, false});
    if (attachment != nullptr && attachment->GetOwnerHost() == this)
        attachment->SetOwnerHost(nullptr);
}

bool LAttachable::ExecuteAttachments(MessageT message, void* parameter)
{
    bool executeHost = true;
    for (const Entry& entry : mAttachments.Snapshot())
        if (mAttachments.FetchIndexOf(entry) != 0)  // still attached
            executeHost = entry.attachment->Execute(message, parameter) && executeHost;
    return executeHost;
}

LAttachment::LAttachment(LStream* stream)
{
    mMessage = stream->ReadInt32();
    mExecuteHost = stream->ReadUInt8() != 0;
    mWantsHost = stream->ReadUInt8() != 0;
}

LAttachment::~LAttachment()
{
    if (mOwnerHost != nullptr)
        mOwnerHost->RemoveAttachment(this);
}

bool LAttachment::Execute(MessageT message, void* parameter)
{
    if (mMessage != msg_AnyMessage && mMessage != message)
        return true;
    ExecuteSelf(message, parameter);
    return mExecuteHost;
}
