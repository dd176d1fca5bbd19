// The editor's undo history: unlimited and linear. An attachment of the application that takes the
// posted actions (message 816), answers the status of Undo (command 11) and Redo (1009) with the
// actions' own texts (815), and performs them. Actions 1 to the current position are done,
// the ones above it undone; posting after an undo discards the undone ones.
//
// When the whole effect is replaced, the history below no longer applies (its actions name nodes of
// the old effect): an action that replaces the effect is the first one the history keeps. Message
// 17 from the document clears the history below the action it names, or all of it when it names
// none (New); after undoing or redoing such an action the undoer sends message 17 itself, naming
// it. The actions above it stay: they edit the effect it loads, and Redo loads it again first.
#pragma once
#include "framework/LBroadcaster.h"
#include "framework/LUndoer.h"
#include "framework/TArray.h"
#include <cstdint>

class LAction;
class RenderTree;

class CMultipleUndoer : public LUndoer, public LListener {
public:
    enum : CommandT { cmd_Redo = 1009 };
    enum : int16_t { kCantRedoList = 150, kCantUndoList = 151 };
    // "Undo Typing" in the undo list.
    enum : int16_t { kUndoTypingItem = 7 };

    // With a document, the undoer listens for the effect being replaced.
    explicit CMultipleUndoer(RenderTree* document = nullptr);
    ~CMultipleUndoer() override;

    void PostAction(LAction* action) override;
    void FindUndoStatus(SCommandStatus& status) override;
    virtual void FindRedoStatus(SCommandStatus& status);
    virtual void Undo();
    virtual void Redo();

    // Deletes actions first..last (clamped to the history), last first.
    void DeleteActions(int32_t first, int32_t last);
    // Forgets every action, done or undone.
    void ClearHistory();
    int32_t CountActions() const { return mActions.GetCount(); }
    int32_t GetCurrentPosition() const { return mCurrent; }
    LAction* GetActionAt(int32_t index) const;

    void ListenToMessage(MessageT message, void* parameter) override;

protected:
    void ExecuteSelf(MessageT message, void* parameter) override;

private:
    // Drops the actions below the given one when it is in the history and replaces the effect;
    // else drops them all.
    void KeepFrom(LAction* replacing);
    // The history from the action on, then message 17 on the document.
    void AnnounceReplacedEffect(LAction* action);

    RenderTree* mDocument;
    TArray<LAction*> mActions;
    int32_t mCurrent = 0;
};
