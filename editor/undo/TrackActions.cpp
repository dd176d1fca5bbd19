/*
 * Performs track edits as undoable actions that go back and forth by streaming the whole effect.
 * The base class swaps between two snapshots, one taken before the change and one taken by undo,
 * so a derived class supplies just PerformChange: snapshot first, then the edit through the
 * architect or the document. A drag is shared through one global pointer: a move action registers
 * itself when built, a paste performed meanwhile hands its data to it instead of pasting, and the
 * move later pastes and deletes as a single undo step.
 */
#include "editor/undo/TrackActions.h"
#include "editor/document/KeyFrameShepherd.h"
#include "editor/document/RenderTree.h"
#include "editor/document/TrackArchitect.h"
#include "editor/undo/SnapshotStream.h"
#include "engine/EffectContext.h"
#include "engine/RenderTreeNode.h"
#include "port/LException.h"

namespace {

// Not owned. It is cleared when the move is performed or destroyed, or by
// ResetTrackClipboardState; a newer move simply takes the place of an older one.
CMoveTrackAction* gPendingTrackMove = nullptr;

constexpr int32_t kPositionX = 4;
constexpr int32_t kPositionY = 5;
constexpr int32_t kTextShapeKind = 6;

void FreeHandle(Handle& handle)
{
    if (handle != nullptr)
        DisposeMemHandle(handle);
    handle = nullptr;
}

}  // namespace

CMoveTrackAction* GetPendingTrackMove()
{
    return gPendingTrackMove;
}

void ResetTrackClipboardState()
{
    gPendingTrackMove = nullptr;
}

// ---- CTrackAction ----

CTrackAction::CTrackAction(TrackArchitect& architect, const NodePath& path, int16_t textIndex)
    : CZFXBaseAction(kUndoTextList, textIndex, false), mDocument(architect.GetRenderTree()), mPath(path), mIndex(-1)
{
}

CTrackAction::CTrackAction(RenderTree* document, const NodePath& path, int32_t index, int16_t textIndex)
    : CZFXBaseAction(kUndoTextList, textIndex, false), mDocument(document), mPath(path), mIndex(index)
{
}

CTrackAction::~CTrackAction()
{
    FreeSnapshot(mSnapshot);
    FreeSnapshot(mRedoSnapshot);
}

RenderTree& CTrackAction::Document() const
{
    return *ThrowIfNil(mDocument);
}

TrackArchitect& CTrackAction::Architect() const
{
    return Document().GetArchitect();
}

// Must run before the edit, since undo puts back exactly what is streamed here. Without an effect
// no snapshot is made, and undo then restores nothing.
void CTrackAction::SaveTrackSnapshot()
{
    EffectContext* effect = mDocument != nullptr ? mDocument->GetContext() : nullptr;
    if (effect == nullptr)
        return;
    TakeSnapshot(mSnapshot, [effect](Stream& stream) { EffectContext::Write(stream, *effect); });
}

void CTrackAction::PerformChange()
{
    CZFXBaseAction::RedoSelf();
}

// The first redo performs the change. Undo then fills mRedoSnapshot, so the next redo reads that
// state back instead of repeating the edit, whose path or selection might mean something else by
// then. If undo had nothing to restore, mRedoSnapshot is still null and the change is performed
// again.
void CTrackAction::RedoSelf()
{
    if (mRedoSnapshot == nullptr) {
        PerformChange();
        return;
    }
    EffectContext* effect = Document().GetContext();
    if (effect != nullptr)
        RestoreSnapshot(mRedoSnapshot, [effect](Stream& stream) { EffectContext::Read(stream, *effect); });
    Architect().NotifyTracksRestored();
    CZFXBaseAction::RedoSelf();
}

void CTrackAction::UndoSelf()
{
    EffectContext* effect = mDocument != nullptr ? mDocument->GetContext() : nullptr;
    if (effect != nullptr && mSnapshot != nullptr) {
        // The present state has to be streamed before the old one overwrites it. If that fails,
        // the throw leaves the effect as it was and the redo snapshot unchanged.
        TakeSnapshot(mRedoSnapshot, [effect](Stream& stream) { EffectContext::Write(stream, *effect); });
        RestoreSnapshot(mSnapshot, [effect](Stream& stream) { EffectContext::Read(stream, *effect); });
    }
    Architect().NotifyTracksRestored();
    CZFXBaseAction::UndoSelf();
}

// ---- New tracks ----

CNewTrackAction::CNewTrackAction(RenderTree* document, const NodePath& path, int32_t index, OSType trackType,
                                 int32_t kind)
    : CTrackAction(document, path, index, kNewTrackText), mTrackType(trackType), mKind(kind)
{
}

void CNewTrackAction::PerformChange()
{
    SaveTrackSnapshot();
    Architect().CreateTrack(mPath, mIndex, mTrackType, mKind);
    CZFXBaseAction::RedoSelf();
}

CNewTextTrackAction::CNewTextTrackAction(RenderTree* document, const NodePath& path, float vertical, float horizontal,
                                         Handle text)
    : CNewTrackAction(document, path, 0, RenderTreeNode::kShapeScrap, kTextShapeKind),
      mVertical(vertical),
      mHorizontal(horizontal),
      mText(text)
{
}

CNewTextTrackAction::~CNewTextTrackAction()
{
    FreeHandle(mText);
}

// The base call takes the snapshot before it creates the track, so one undo removes the track
// together with its text and position.
void CNewTextTrackAction::PerformChange()
{
    CNewTrackAction::PerformChange();
    NodePath track(mPath);
    // Creation uses index 0 while path entries count from 1: with mPath {2}, the new first track
    // is {2, 1}.
    track.push_back(1);
    Architect().SetTrackText(track, mText);
    KeyFrameShepherd& shepherd = Document().GetShepherd();
    shepherd.SetParamValue(track, kPositionX, mHorizontal, true);
    shepherd.SetParamValue(track, kPositionY, mVertical, true);
    CZFXBaseAction::RedoSelf();
}

// ---- Track settings and switches ----

CChangeTrackAction::CChangeTrackAction(TrackArchitect& architect, const NodePath& path, int16_t shapeKind)
    : CTrackAction(architect, path, kShapeChangeText), mShapeKind(shapeKind)
{
}

void CChangeTrackAction::PerformChange()
{
    SaveTrackSnapshot();
    Architect().SetTrackState(mPath, mShapeKind);
    CZFXBaseAction::RedoSelf();
}

COptionChangeAction::COptionChangeAction(TrackArchitect& architect, const NodePath& path, int32_t optionId,
                                         int32_t value, bool broadcastStructure)
    : CTrackAction(architect, path, kOptionChangeText),
      mOptionId(optionId),
      mValue(value),
      mBroadcastStructure(broadcastStructure)
{
}

void COptionChangeAction::PerformChange()
{
    SaveTrackSnapshot();
    Architect().SetTrackOption(mPath, mOptionId, mValue);
    // Concerns the first redo only; undo and a redo from the snapshot notify in any case.
    if (mBroadcastStructure)
        Architect().NotifyTracksRestored();
    CZFXBaseAction::RedoSelf();
}

CTrackOnAction::CTrackOnAction(TrackArchitect& architect, const NodePath& path, bool value)
    : CTrackAction(architect, path, kOptionChangeText), mValue(value)
{
}

void CTrackOnAction::PerformChange()
{
    SaveTrackSnapshot();
    Architect().SetNodeRendered(mPath, mValue);
    CZFXBaseAction::RedoSelf();
}

CMultiChannelOnAction::CMultiChannelOnAction(TrackArchitect& architect, const NodePath& path, bool value)
    : CTrackAction(architect, path, kOptionChangeText), mValue(value)
{
}

void CMultiChannelOnAction::PerformChange()
{
    SaveTrackSnapshot();
    Architect().SetMultiChannel(mPath, mValue);
    CZFXBaseAction::RedoSelf();
}

CEffectsOnAction::CEffectsOnAction(TrackArchitect& architect, const NodePath& path, bool value)
    : CTrackAction(architect, path, kOptionChangeText), mValue(value)
{
}

void CEffectsOnAction::PerformChange()
{
    SaveTrackSnapshot();
    Architect().SetNodeFlags(mPath, RenderTreeNode::kOwnTracks, mValue);
    CZFXBaseAction::RedoSelf();
}

// ---- Drag and paste ----

CMoveTrackAction::CMoveTrackAction(RenderTree* document)
    : CTrackAction(document, NodePath(), -1, kShapeChangeText), mKind(RenderTreeNode::kNoScrap)
{
    // Document() throws on a null document, so mDocument can be used directly below, and no move
    // is registered for a failed construction.
    mPath = Document().GetSelectedPath();
    mDocument->LockSelection(true);
    gPendingTrackMove = this;
}

CMoveTrackAction::~CMoveTrackAction()
{
    // A newer move may have registered since, and it must stay pending.
    if (gPendingTrackMove == this)
        gPendingTrackMove = nullptr;
    FreeHandle(mData);
}

// Only notes that the source is to go; the tracks are deleted in PerformChange.
void CMoveTrackAction::MarkSourceRemoved()
{
    mSourceRemoved = true;
}

void CMoveTrackAction::SetPasteTarget(RenderTree* targetDocument, const NodePath& targetPath, int32_t targetIndex,
                                      OSType kind, Handle data)
{
    // The action owns the data, so an earlier handle is freed here, except when the same one is
    // passed again: freeing it would leave mData pointing at released memory.
    if (data != mData)
        FreeHandle(mData);
    mTargetDocument = targetDocument;
    mTargetPath = targetPath;
    mTargetIndex = targetIndex;
    mKind = kind;
    mData = data;
}

bool CMoveTrackAction::IsPostable() const
{
    // Either half is enough to post; a drag that neither removes its source nor received data has
    // nothing to do.
    return mSourceRemoved || mData != nullptr;
}

void CMoveTrackAction::PerformChange()
{
    // Unregistered before anything else, so that a later paste works on its document again instead
    // of handing its data to a move already performed.
    if (gPendingTrackMove == this)
        gPendingTrackMove = nullptr;
    if (mSourceRemoved && mData != nullptr)
        mStringIndex = kMoveTrackText;
    else if (mSourceRemoved)
        mStringIndex = kDeleteText;
    else if (mData != nullptr)
        mStringIndex = kPasteTrackText;
    RenderTree& document = Document();
    // The drag's locks go before the snapshot: undo gives back the tracks as they were before the
    // drag, not locked against the next paste or delete.
    document.LockSelection(false);
    SaveTrackSnapshot();
    if (mTargetDocument != nullptr && mData != nullptr) {
        // Within one document, a move needs the dragged tracks to stay selected, because
        // DeleteSelection below finds them that way. When the source stays, or the target is
        // another document, the target's old selection is dropped first, so that the unlocking at
        // the end does not reach it.
        if (!(mTargetDocument == mDocument && mSourceRemoved))
            mTargetDocument->DeselectAll(true);
        mTargetDocument->PasteAt(mTargetPath, mTargetIndex, mKind, mData);
    }
    // The pasted copies are locked, so only the dragged tracks go.
    if (mSourceRemoved)
        document.DeleteSelection(false);
    // Has to follow the delete: the lock is what keeps the pasted copies from being deleted with
    // the dragged tracks.
    if (mTargetDocument != nullptr)
        mTargetDocument->LockSelection(false);
    CZFXBaseAction::RedoSelf();
}

CPasteTrackAction::CPasteTrackAction(RenderTree* document, const NodePath& path, int32_t index, OSType kind,
                                     Handle data)
    : CTrackAction(document, path, index, kPasteTrackText), mKind(kind), mData(data)
{
}

CPasteTrackAction::~CPasteTrackAction()
{
    FreeHandle(mData);
}

bool CPasteTrackAction::IsPostable() const
{
    // Also false once the data has gone to a pending move, so the paste does not count as a step
    // beside the move.
    return mData != nullptr;
}

void CPasteTrackAction::PerformChange()
{
    if (CMoveTrackAction* move = gPendingTrackMove) {
        Handle data = mData;
        // Ownership passes to the move; with mData still set, both destructors would free the same
        // handle. The early return takes no snapshot and leaves the document and its change flags
        // alone.
        mData = nullptr;
        move->SetPasteTarget(mDocument, mPath, mIndex, mKind, data);
        return;
    }
    SaveTrackSnapshot();
    RenderTree& document = Document();
    // With the old selection gone, the unlocking below applies to the pasted tracks and not to
    // tracks that were selected before.
    document.DeselectAll(true);
    document.PasteAt(mPath, mIndex, mKind, mData);
    document.LockSelection(false);
    CZFXBaseAction::RedoSelf();
}
