// An undoable change. It is done once when posted (Redo), then taken back and done again from the
// Edit menu; the done flag keeps Undo and Redo from running twice in a row. Its menu texts are
// items of two string lists: the redo text in list N, the undo text at the same item of list N + 1.
#pragma once
#include "port/MacTypes.h"
#include <cstdint>

class LAction {
public:
    LAction(int16_t stringListId, int16_t stringIndex, bool alreadyDone);
    virtual ~LAction();
    LAction(const LAction&) = delete;
    LAction& operator=(const LAction&) = delete;

    // Called before an action that will not be kept is destroyed.
    virtual void Finalize();
    // RedoSelf / UndoSelf when allowed, then the done flag follows.
    virtual void Redo();
    virtual void Undo();
    // False when the action must not stay on the undo stack.
    virtual bool IsPostable() const;
    virtual bool CanRedo() const;
    virtual bool CanUndo() const;
    // An item past the end of a list gives an empty text; an item of 0 or below gives item 1.
    virtual void GetDescription(Str255 redoText, Str255 undoText) const;

    bool IsDone() const { return mIsDone; }
    int16_t GetStringListId() const { return mStringListId; }
    int16_t GetStringIndex() const { return mStringIndex; }

protected:
    virtual void RedoSelf();
    virtual void UndoSelf();

    int16_t mStringListId;
    int16_t mStringIndex;
    bool mIsDone;
};
