#include "framework/LAttachable.h"

LAttachable::~LAttachable()
{
    for (const Entry& entry : mAttachments.Snapshot()) {
        entry.attachment->SetOwnerHost(nullptr);
        if (entry.owned)
            delete entry.attachment;
    }
}

void LAttachable::AddAttachment(LAttachment* attachment, bool owns)
{
    if (attachment == nullptr || mAttachments.FetchIndexOf(Entry{attachment, owns}) != 0)
        return;
    mAttachments.AddItem(Entry{attachment, owns});
    attachment->SetOwnerHost(this);
}

void LAttachable::RemoveAttachment(LAttachment* attachment)
{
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
