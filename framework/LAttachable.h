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
    msg_DrawOrPrint = 811,    // a pane is about to draw itself: its local frame (Rect*)
    msg_Click = 812,          // a click reached a pane: the SMouseDownEvent
    msg_AdjustCursor = 813,
    msg_KeyPress = 814,       // a key for the target commander
    msg_CommandStatus = 815,  // a command-status request
    msg_PostAction = 816,     // an undoable action posted up the commander chain (the LAction)
};

class LAttachment;
class LStream;

class LAttachable {
public:
    LAttachable() = default;
    virtual ~LAttachable();
    LAttachable(const LAttachable&) = delete;
    LAttachable& operator=(const LAttachable&) = delete;

    // Adds the attachment before another one (at the end when before is null or not attached);
    // the host owns it when owns is true (deleted with the host). An attachment already
    // attached stays where it is.
    void AddAttachment(LAttachment* attachment, LAttachment* before = nullptr, bool owns = true);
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
    // View-resource data: message (4), execute host (1), host flag (1): a non-zero flag gives the
    // attachment to the object read before it.
    explicit LAttachment(LStream* stream);
    virtual ~LAttachment();
    // Runs ExecuteSelf for its message; answers whether the host may act.
    virtual bool Execute(MessageT message, void* parameter);
    MessageT GetMessage() const { return mMessage; }
    bool GetExecuteHost() const { return mExecuteHost; }
    void SetExecuteHost(bool executeHost) { mExecuteHost = executeHost; }
    LAttachable* GetOwnerHost() const { return mOwnerHost; }
    void SetOwnerHost(LAttachable* host) { mOwnerHost = host; }
    bool WantsHost() const { return mWantsHost; }

protected:
    virtual void ExecuteSelf(MessageT message, void* parameter) {}

    MessageT mMessage;
    bool mExecuteHost;
    LAttachable* mOwnerHost = nullptr;
    bool mWantsHost = false;
};
