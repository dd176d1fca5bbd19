// Objects that carry attachments: small objects that see a message before their host acts on it
// and may forbid the host's own action.
#pragma once
#include "framework/TArray.h"
#include <cstdint>
#include <windows.h>
#undef GetMessage  // an attachment operation; the Win32 call is GetMessageA

typedef int32_t MessageT;
enum : MessageT {
    msg_Nothing = 0,
    msg_AnyMessage = -1,
    msg_Event = 810,          // a message taken by the application's loop (the event record)
    msg_KeyPress = 814,       // a key for the target commander
    msg_CommandStatus = 815,  // a command-status request
};

class LAttachment;

class LAttachable {
public:
    LAttachable() = default;
    virtual ~LAttachable();
    LAttachable(const LAttachable&) = delete;
    LAttachable& operator=(const LAttachable&) = delete;

    // The host owns the attachment when owns is true (deleted with the host).
    void AddAttachment(LAttachment* attachment, bool owns = true);
    void RemoveAttachment(LAttachment* attachment);
    // True when every attachment that took the message allows the host's own action.
    bool ExecuteAttachments(MessageT message, void* parameter);
    int32_t CountAttachments() const { return mAttachments.GetCount(); }

private:
    struct Entry {
        LAttachment* attachment;
        bool owned;
        bool operator==(const Entry& other) const { return attachment == other.attachment; }
    };
    TArray<Entry> mAttachments;
};

class LAttachment {
public:
    explicit LAttachment(MessageT message = msg_AnyMessage, bool executeHost = true)
        : mMessage(message), mExecuteHost(executeHost)
    {
    }
    virtual ~LAttachment();
    // Runs ExecuteSelf for its message; answers whether the host may act.
    virtual bool Execute(MessageT message, void* parameter);
    MessageT GetMessage() const { return mMessage; }
    bool GetExecuteHost() const { return mExecuteHost; }
    void SetExecuteHost(bool executeHost) { mExecuteHost = executeHost; }
    LAttachable* GetOwnerHost() const { return mOwnerHost; }
    void SetOwnerHost(LAttachable* host) { mOwnerHost = host; }

protected:
    virtual void ExecuteSelf(MessageT message, void* parameter) {}

    MessageT mMessage;
    bool mExecuteHost;
    LAttachable* mOwnerHost = nullptr;
};
