/*
 * Lets edits built on it finish in one way: doing and undoing raise the same two flags, so an
 * undone edit still leaves the effect marked changed.
 */
#include "editor/undo/CZFXBaseAction.h"
#include "base/EditorSeam.h"

void MarkEffectChanged()
{
    EditorSettingsModified = 1;
    EditorDocumentChanged = 1;
}

CZFXBaseAction::CZFXBaseAction(int16_t stringListId, int16_t stringIndex, bool alreadyDone)
    : LAction(stringListId, stringIndex, alreadyDone)
{
}

CZFXBaseAction::~CZFXBaseAction() = default;

bool CZFXBaseAction::ReplacesWholeEffect() const
{
    return false;
}

void CZFXBaseAction::RedoSelf()
{
    MarkEffectChanged();
}

void CZFXBaseAction::UndoSelf()
{
    MarkEffectChanged();
}
