// Loading a settings file over the effect, inserting its tracks, changing the effect's duration and
// renaming a track. Settings files hold the same effect stream that hosts keep, and the track
// clipboard formats use it too, so a file's bytes can be inserted as tracks of kind 'Kyfe'.
#pragma once
#include "editor/document/NodePath.h"
#include "editor/undo/CZFXBaseAction.h"
#include "editor/undo/TrackActions.h"
#include "port/MacTypes.h"
#include "port/MemoryHandles.h"
#include <cstdint>

class EffectContext;
class RenderTree;

// Replaces the whole effect by the settings (the default track names count from 1 again). Undo
// puts the previous effect back. The action owns the settings handle. Replacing the effect ends the
// undo history below it (those actions name nodes of the old effect); the undoer tells the views
// after each undo and redo, the application after the first.
class COpenSettingsAction : public CZFXBaseAction {
public:
    static constexpr int16_t kLoadSettingsText = 20;

    COpenSettingsAction(EffectContext* effect, Handle settings);
    ~COpenSettingsAction() override;

    bool ReplacesWholeEffect() const override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    EffectContext* mEffect;
    Handle mSettings;
    Handle mSnapshot = nullptr;
};

// The file's tracks inserted at the top of the list of the node that holds the selection, selected.
class CInsertSettingsAction : public CPasteTrackAction {
public:
    static constexpr int16_t kInsertSettingsText = 21;

    CInsertSettingsAction(RenderTree* document, Handle settings);
};

// The effect's duration in frames; undo gives the host the old count back (the change flags stay).
class CDurationChangeAction : public CZFXBaseAction {
public:
    static constexpr int16_t kDurationChangeText = 18;

    // A null document throws 'nilP'; the old count is the host's current one.
    CDurationChangeAction(int32_t newFrameCount, RenderTree* document);

    int32_t GetOldFrameCount() const { return mOldFrameCount; }

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    RenderTree* mDocument;
    int32_t mOldFrameCount;
    int32_t mNewFrameCount;
};

// Renames the track at the path; undo gives it back the name it had before the redo.
class CTrackNameChangeAction : public CZFXBaseAction {
public:
    static constexpr int16_t kNameChangeText = 17;

    CTrackNameChangeAction(ConstStr255Param newName, RenderTree* document, const NodePath& path);

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    RenderTree* mDocument;
    NodePath mPath;
    Str255 mNewName = {0};
    Str255 mOldName = {0};
};
