#include "editor/undo/CMultipleUndoer.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/RenderTree.h"
#include "editor/undo/CZFXBaseAction.h"
#include "framework/LAction.h"
#include "framework/LEditField.h"
#include "port/Resources.h"
#include <climits>
#include <cstring>

namespace {

bool ReplacesEffect(const LAction* action)
{
    const CZFXBaseAction* ours = dynamic_cast<const CZFXBaseAction*>(action);
    return ours != nullptr && ours->ReplacesWholeEffect();
}

// The target when it is a field holding typed text not yet committed.
LEditField* FieldWithTypedText()
{
    auto* field = dynamic_cast<LEditField*>(LCommander::GetTarget());
    return field != nullptr && field->HoldsTypedText() ? field : nullptr;
}

// Typed text is an edit of its own: leaving the field commits it, before the history moves, so
// that Undo takes it back first and no commit posted later drops the steps Redo would redo.
void CommitTypedText()
{
    if (LEditField* field = FieldWithTypedText())
        LCommander::SwitchTarget(field->GetSuperCommander());
}

void SetStatusText(SCommandStatus& status, const unsigned char* text)
{
    if (status.name != nullptr)
        std::memcpy(status.name, text, size_t(text[0]) + 1);
}

void SetListStatus(SCommandStatus& status, bool enabled, int16_t list, int16_t item)
{
    *status.enabled = enabled;
    Str255 text;
    LoadIndexedString(text, list, item);
    SetStatusText(status, text);
}

}  // namespace

CMultipleUndoer::CMultipleUndoer(RenderTree* document) : mDocument(document)
{
    if (document != nullptr)
        document->AddListener(this);
}

CMultipleUndoer::~CMultipleUndoer()
{
    ClearHistory();
}

LAction* CMultipleUndoer::GetActionAt(int32_t index) const
{
    LAction* action = nullptr;
    mActions.FetchItemAt(index, action);
    return action;
}

void CMultipleUndoer::ExecuteSelf(MessageT message, void* parameter)
{
    SetExecuteHost(true);
    if (message == msg_PostAction) {
        PostAction(static_cast<LAction*>(parameter));
        SetExecuteHost(false);
    } else if (message == msg_CommandStatus) {
        SCommandStatus* status = static_cast<SCommandStatus*>(parameter);
        if (status == nullptr)
            return;
        // Undo takes back the typed text even with nothing in the history yet; committing it is
        // a new edit, which leaves nothing to redo.
        const bool typed = FieldWithTypedText() != nullptr;
        if (status->command == cmd_Undo) {
            if (typed)
                SetListStatus(*status, true, kCantUndoList, kUndoTypingItem);
            else
                FindUndoStatus(*status);
            SetExecuteHost(false);
        } else if (status->command == cmd_Redo) {
            if (typed)
                SetListStatus(*status, false, kCantRedoList, 1);
            else
                FindRedoStatus(*status);
            SetExecuteHost(false);
        }
    } else if (message == cmd_Undo) {
        CommitTypedText();
        Undo();
        SetExecuteHost(false);
    } else if (message == cmd_Redo) {
        CommitTypedText();
        Redo();
        SetExecuteHost(false);
    }
}

void CMultipleUndoer::PostAction(LAction* action)
{
    if (action == nullptr)
        return;
    if (!action->IsPostable()) {
        RunUnkept(action);
        return;
    }
    LCommander::SetUpdateCommandStatus(true);
    try {
        action->Redo();
    } catch (...) {
        DropAndRethrow(action);
    }
    if (!action->IsPostable()) {
        // It handed its work to another action, which makes the undo step; nothing holds it.
        RunFinalizeAndDelete(action);
        return;
    }
    DeleteActions(mCurrent + 1, INT32_MAX);
    mActions.AddItem(action);
    mCurrent = mActions.GetCount();
    if (ReplacesEffect(action)) {
        DeleteActions(1, mCurrent - 1);
        mCurrent = mActions.GetCount();
    }
}

void CMultipleUndoer::FindUndoStatus(SCommandStatus& status)
{
    LAction* action = GetActionAt(mCurrent);
    if (action != nullptr && action->CanUndo()) {
        Str255 redoText, undoText;
        action->GetDescription(redoText, undoText);
        *status.enabled = true;
        SetStatusText(status, undoText);
        return;
    }
    SetListStatus(status, false, kCantUndoList, 1);
}

void CMultipleUndoer::FindRedoStatus(SCommandStatus& status)
{
    LAction* action = GetActionAt(mCurrent + 1);
    if (action != nullptr && action->CanRedo()) {
        Str255 redoText, undoText;
        action->GetDescription(redoText, undoText);
        *status.enabled = true;
        SetStatusText(status, redoText);
        return;
    }
    SetListStatus(status, false, kCantRedoList, 1);
}

void CMultipleUndoer::Undo()
{
    LAction* action = GetActionAt(mCurrent);
    if (action == nullptr || !action->CanUndo())
        return;
    action->Undo();
    mCurrent = mCurrent > 0 ? mCurrent - 1 : 0;
    LCommander::SetUpdateCommandStatus(true);
    if (ReplacesEffect(action))
        AnnounceReplacedEffect(action);
}

void CMultipleUndoer::Redo()
{
    LAction* action = GetActionAt(mCurrent + 1);
    if (action == nullptr || !action->CanRedo())
        return;
    action->Redo();
    ++mCurrent;
    LCommander::SetUpdateCommandStatus(true);
    if (ReplacesEffect(action))
        AnnounceReplacedEffect(action);
}

void CMultipleUndoer::DeleteActions(int32_t first, int32_t last)
{
    if (last > mActions.GetCount())
        last = mActions.GetCount();
    if (first < 1)
        first = 1;
    for (int32_t i = last; i >= first; --i) {
        LAction* action = GetActionAt(i);
        mActions.RemoveItemsAt(1, i);
        if (i <= mCurrent)
            --mCurrent;
        delete action;
    }
}

void CMultipleUndoer::ClearHistory()
{
    DeleteActions(1, INT32_MAX);
    mCurrent = 0;
}

void CMultipleUndoer::KeepFrom(LAction* replacing)
{
    int32_t index = 0;
    if (replacing != nullptr) {
        for (int32_t i = 1; i <= mActions.GetCount() && index == 0; ++i) {
            if (GetActionAt(i) == replacing && ReplacesEffect(replacing))
                index = i;
        }
    }
    // Undone actions above the replacing one are its redo history (an Undo of it has just made
    // them): they go only when something new is posted.
    if (index == 0)
        ClearHistory();
    else
        DeleteActions(1, index - 1);
    LCommander::SetUpdateCommandStatus(true);
}

void CMultipleUndoer::AnnounceReplacedEffect(LAction* action)
{
    KeepFrom(action);
    // Only once the undo or redo is over: the views' answers may post actions of their own.
    if (mDocument != nullptr)
        mDocument->BroadcastMessage(msg_EffectReplaced, action);
}

void CMultipleUndoer::ListenToMessage(MessageT message, void* parameter)
{
    if (message == msg_EffectReplaced)
        KeepFrom(static_cast<LAction*>(parameter));
}
