/*
 * Redo and Undo wrap the RedoSelf and UndoSelf hooks, which do nothing here, and use the done flag
 * to decide which of the two may run.
 */
#include "framework/LAction.h"
#include "port/Resources.h"

LAction::LAction(int16_t stringListId, int16_t stringIndex, bool alreadyDone)
    : mStringListId(stringListId), mStringIndex(stringIndex), mIsDone(alreadyDone)
{
}

LAction::~LAction() = default;

void LAction::Finalize() {}

void LAction::Redo()
{
    if (CanRedo()) {
        RedoSelf();
        // Set only after RedoSelf returns, so a hook that throws leaves the action still redoable.
        mIsDone = true;
    }
}

void LAction::Undo()
{
    if (CanUndo()) {
        UndoSelf();
        mIsDone = false;
    }
}

bool LAction::IsPostable() const
{
    return true;
}

bool LAction::CanRedo() const
{
    return !mIsDone;
}

bool LAction::CanUndo() const
{
    return mIsDone;
}

void LAction::GetDescription(Str255 redoText, Str255 undoText) const
{
    LoadIndexedString(redoText, mStringListId, mStringIndex);
    LoadIndexedString(undoText, int16_t(mStringListId + 1), mStringIndex);
}

void LAction::RedoSelf() {}

void LAction::UndoSelf() {}
