/*
 * Carries out a settings load, a settings insert, a duration change and a track rename as undoable
 * actions. Each keeps what it needs to go back: the load a stream of the whole effect, the
 * duration change the old frame count, the rename the old name. The insert is a track paste with
 * another menu text, so its snapshot and the freeing of its handle come from the paste action. The
 * load and the rename record the old state anew at each redo, the duration change once, when it is
 * built.
 */
#include "editor/undo/SettingsActions.h"
#include "editor/document/RenderTree.h"
#include "editor/document/TrackArchitect.h"
#include "editor/undo/SnapshotStream.h"
#include "base/Host.h"
#include "engine/EffectContext.h"
#include "engine/EffectTrack.h"
#include "engine/RenderTreeNode.h"
#include "port/LException.h"
#include <cstring>

// ---- COpenSettingsAction ----

COpenSettingsAction::COpenSettingsAction(EffectContext* effect, Handle settings)
    : CZFXBaseAction(kUndoTextList, kLoadSettingsText, false), mEffect(effect), mSettings(settings)
{
}

COpenSettingsAction::~COpenSettingsAction()
{
    // The settings stay allocated until here because each redo reads them again.
    FreeSnapshot(mSnapshot);
    FreeSnapshot(mSettings);
}

bool COpenSettingsAction::ReplacesWholeEffect() const
{
    return true;
}

void COpenSettingsAction::RedoSelf()
{
    EffectContext& effect = *ThrowIfNil(mEffect);
    // Taken first: if the snapshot cannot be written, this throws while the effect, the pending
    // move and the name counters are still untouched.
    TakeSnapshot(mSnapshot, [&effect](Stream& stream) { EffectContext::Write(stream, effect); });
    // No track move can be pending over an effect that is replaced.
    ResetTrackClipboardState();
    ResetTrackNameCounters();
    effect.ReadFromHandle(mSettings);
    CZFXBaseAction::RedoSelf();
}

void COpenSettingsAction::UndoSelf()
{
    if (mEffect == nullptr || mSnapshot == nullptr)
        return;
    ResetTrackClipboardState();
    RestoreSnapshot(mSnapshot, [this](Stream& stream) { EffectContext::Read(stream, *mEffect); });
    CZFXBaseAction::UndoSelf();
}

// ---- CInsertSettingsAction ----

CInsertSettingsAction::CInsertSettingsAction(RenderTree* document, Handle settings)
    : CPasteTrackAction(document, ThrowIfNil(document)->GetSelectionParentPath(), 0, RenderTreeNode::kMixedScrap,
                        settings)
{
    mStringIndex = kInsertSettingsText;
}

// ---- CDurationChangeAction ----

CDurationChangeAction::CDurationChangeAction(int32_t newFrameCount, RenderTree* document)
    : CZFXBaseAction(kUndoTextList, kDurationChangeText, false),
      mDocument(ThrowIfNil(document)),
      mOldFrameCount(document->GetHost()->GetFrameCount()),
      mNewFrameCount(newFrameCount)
{
}

void CDurationChangeAction::RedoSelf()
{
    mDocument->SetDuration(mNewFrameCount);
    CZFXBaseAction::RedoSelf();
}

void CDurationChangeAction::UndoSelf()
{
    mDocument->SetDuration(mOldFrameCount);
}

// ---- CTrackNameChangeAction ----

CTrackNameChangeAction::CTrackNameChangeAction(ConstStr255Param newName, RenderTree* document, const NodePath& path)
    : CZFXBaseAction(kUndoTextList, kNameChangeText, false), mDocument(document), mPath(path)
{
    // A Pascal string starts with its length byte, so "Abc" copies 4 bytes and the longest, 255
    // characters, just fills mNewName. A null name leaves it empty.
    if (newName != nullptr)
        std::memcpy(mNewName, newName, size_t(newName[0]) + 1);
}

void CTrackNameChangeAction::RedoSelf()
{
    RenderTree& document = *ThrowIfNil(mDocument);
    // Read before the rename, or undo would get the new name.
    document.GetNodeNameAt(mPath, mOldName);
    document.GetArchitect().RenameTrack(mPath, mNewName);
    CZFXBaseAction::RedoSelf();
}

void CTrackNameChangeAction::UndoSelf()
{
    if (mDocument == nullptr)
        return;
    mDocument->GetArchitect().RenameTrack(mPath, mOldName);
    CZFXBaseAction::UndoSelf();
}
