// The framework's one-level undoer: an attachment of the application that takes the posted actions
// (message 816), answers the Undo item's status (815 for command 11) and performs Undo (command 11),
// which takes the last action back or does it again. Posting a new action finalizes and deletes
// the one it held.
#pragma once
#include "framework/LAttachable.h"
#include "framework/LCommander.h"

class LAction;
class LStream;

class LUndoer : public LAttachment {
public:
    enum : uint32_t { class_ID = 'undo' };
    LUndoer();
    // From a view resource: the attachment data (message, execute host, host flag); whatever
    // message it names, an undoer has to see posts, command statuses and Undo alike.
    explicit LUndoer(LStream* stream);
    ~LUndoer() override;

    virtual void PostAction(LAction* action);
    // Undoes the held action when it is done, else does it again.
    virtual void ToggleAction();
    virtual void FindUndoStatus(SCommandStatus& status);

    LAction* GetAction() const { return mAction; }

protected:
    void ExecuteSelf(MessageT message, void* parameter) override;

    // Done once, finalized and deleted; history unchanged. An exception from Redo or Finalize passes
    // on after the delete (a memory failure as an LException of -108).
    static void RunUnkept(LAction* action);
    // Inside a handler: Finalize (its exception dropped) and delete, then the caught failure again.
    [[noreturn]] static void DropAndRethrow(LAction* action);
    // Inside a handler: the caught failure again, a memory failure as an LException of -108.
    [[noreturn]] static void RethrowAsLException();
    // An action that is not kept: Finalize (its exception dropped), then delete.
    static void RunFinalizeAndDelete(LAction* action);

private:
    LAction* mAction = nullptr;
};
