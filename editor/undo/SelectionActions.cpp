#include "editor/undo/SelectionActions.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/RenderTree.h"
#include "editor/undo/ScrapClipboard.h"
#include "editor/undo/SnapshotStream.h"
#include "engine/EffectContext.h"
#include "engine/RenderTreeNode.h"
#include "port/LException.h"
#include "port/StringHelpers.h"

namespace {

struct KindName {
    OSType kind;
    const char* name;
};

const KindName kKindNames[] = {
    {'ZEkf', "KeyFrame"}, {'Kyfe', "Tracks"}, {'filt', "Filter"}, {'para', "Parameter"}, {'shap', "Track"},
};

}  // namespace

bool ScrapKindName(OSType kind, Str255 name)
{
    for (const KindName& entry : kKindNames) {
        if (entry.kind == kind) {
            CopyCToPascal(name, entry.name);
            return true;
        }
    }
    return false;
}

bool AppendScrapKindName(OSType kind, Str255 text)
{
    if (kind == 0 || kind == RenderTreeNode::kNoScrap)
        return false;
    Str255 name;
    if (ScrapKindName(kind, name)) {
        static const unsigned char kBlank[] = {1, ' '};
        AppendPString(text, kBlank);
        AppendPString(text, name);
    }
    return true;
}

// ---- CSelectionAction ----

CSelectionAction::CSelectionAction(RenderTree* document, int16_t textIndex)
    : CZFXBaseAction(kUndoTextList, textIndex, false),
      mDocument(document),
      mScrapKind(document != nullptr ? document->GetSelectionScrapType() : RenderTreeNode::kNoScrap)
{
}

CSelectionAction::~CSelectionAction()
{
    FreeSnapshot(mSnapshot);
    FreeSnapshot(mRedoSnapshot);
}

RenderTree& CSelectionAction::Document() const
{
    return *ThrowIfNil(mDocument);
}

void CSelectionAction::GetDescription(Str255 redoText, Str255 undoText) const
{
    CZFXBaseAction::GetDescription(redoText, undoText);
    AppendScrapKindName(mScrapKind, redoText);
    AppendScrapKindName(mScrapKind, undoText);
}

void CSelectionAction::SaveSelection()
{
    EffectContext* effect = Document().GetContext();
    if (effect == nullptr)
        return;
    TakeSnapshot(mSnapshot, [effect](Stream& stream) { EffectContext::Write(stream, *effect); });
}

void CSelectionAction::PerformChange()
{
    CZFXBaseAction::RedoSelf();
}

void CSelectionAction::RedoSelf()
{
    if (mRedoSnapshot == nullptr) {
        PerformChange();
        return;
    }
    EffectContext* effect = Document().GetContext();
    if (effect == nullptr)
        return;
    RestoreSnapshot(mRedoSnapshot, [effect](Stream& stream) { EffectContext::Read(stream, *effect); });
    mDocument->BroadcastMessage(msg_StructureChanged);
    CZFXBaseAction::RedoSelf();
}

void CSelectionAction::UndoSelf()
{
    EffectContext* effect = mDocument != nullptr ? mDocument->GetContext() : nullptr;
    if (effect == nullptr || mSnapshot == nullptr)
        return;
    TakeSnapshot(mRedoSnapshot, [effect](Stream& stream) { EffectContext::Write(stream, *effect); });
    RestoreSnapshot(mSnapshot, [effect](Stream& stream) { EffectContext::Read(stream, *effect); });
    mDocument->BroadcastMessage(msg_StructureChanged);
    CZFXBaseAction::UndoSelf();
}

// ---- Members ----

CCopySelectionAction::CCopySelectionAction(RenderTree* document, int16_t textIndex)
    : CSelectionAction(document, textIndex)
{
}

bool CCopySelectionAction::IsPostable() const
{
    return false;
}

void CCopySelectionAction::PerformChange()
{
    Handle data = nullptr;
    OSType kind;
    try {
        kind = Document().CopySelection(&data);
    } catch (...) {
        if (data != nullptr)
            DisposeMemHandle(data);
        throw;
    }
    if (data == nullptr)
        return;  // nothing copyable ('????'), or a parameter row without keyframes
    HLock(data);
    const OSErr error = PutScrapOnClipboard(kind, data->data, GetMemHandleSize(data));
    HUnlock(data);
    DisposeMemHandle(data);
    if (error != noErr)
        throw LException(error);
}

CClearSelectionAction::CClearSelectionAction(RenderTree* document) : CClearSelectionAction(document, kDeleteText) {}

CClearSelectionAction::CClearSelectionAction(RenderTree* document, int16_t textIndex)
    : CSelectionAction(document, textIndex)
{
}

void CClearSelectionAction::PerformChange()
{
    SaveSelection();
    Document().DeleteSelection(true);
    CZFXBaseAction::RedoSelf();
}

CCutSelectionAction::CCutSelectionAction(RenderTree* document) : CClearSelectionAction(document, kCutText) {}

void CCutSelectionAction::PerformChange()
{
    {
        // A copy that fails throws here, before anything is deleted.
        CCopySelectionAction copy(mDocument, 0);
        copy.Redo();
    }
    CClearSelectionAction::PerformChange();
}

CDupSelectionAction::CDupSelectionAction(RenderTree* document) : CSelectionAction(document, kDuplicateText) {}

void CDupSelectionAction::PerformChange()
{
    SaveSelection();
    Document().DuplicateSelection();
    // The copies come in locked, as every track paste leaves them; like the other pastes, the
    // duplicate clears the locks, or the new tracks could not be deleted or pasted into.
    Document().LockSelection(false);
    CZFXBaseAction::RedoSelf();
}

CResetSelectionAction::CResetSelectionAction(RenderTree* document) : CSelectionAction(document, kResetText) {}

void CResetSelectionAction::PerformChange()
{
    SaveSelection();
    const OSType kind = Document().GetSelectionScrapType();
    if (kind == RenderTreeNode::kKeyFrameScrap)
        mStringIndex = kResetKeysText;
    else if (kind == RenderTreeNode::kContainerScrap || kind == RenderTreeNode::kFilterScrap ||
             kind == OSType('para') || kind == RenderTreeNode::kShapeScrap)
        mStringIndex = kResetText;
    Document().ResetSelection();
    CZFXBaseAction::RedoSelf();
}
