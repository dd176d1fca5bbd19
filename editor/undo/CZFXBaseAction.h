// Base of every undoable edit of the editor. Its texts are items of the undo string lists (1000
// redo texts, 1001 undo texts, item n of both belonging together), and doing or undoing it through
// the base marks the effect changed: the settings-modified flag (asked about before New and Open)
// and the host-update flag (asked about when the editor closes; never cleared while the engine is
// loaded).
#pragma once
#include "framework/LAction.h"

class CZFXBaseAction : public LAction {
public:
    static constexpr int16_t kUndoTextList = 1000;

    CZFXBaseAction(int16_t stringListId, int16_t stringIndex, bool alreadyDone);
    ~CZFXBaseAction() override;

    // True for an action that replaces the whole effect: the undo history below it names nodes of
    // an effect that no longer exists, and the undoer drops it.
    virtual bool ReplacesWholeEffect() const;

protected:
    // Both mark the effect changed, nothing else.
    void RedoSelf() override;
    void UndoSelf() override;
};

// Sets the settings-modified flag and the host-update flag.
void MarkEffectChanged();
