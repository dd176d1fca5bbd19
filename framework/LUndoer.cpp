/*
 * Keeps the last undoable action and toggles it between done and undone. As an attachment it sees
 * the host's messages: a posted action is carried out and kept in place of the previous one, the
 * undo command toggles it, and a status request gets the fitting menu text. A posted action
 * belongs to this class, which deletes it on success and failure alike.
 */
#include "framework/LUndoer.h"
#include "framework/LAction.h"
#include "port/LException.h"
#include "port/MacTypes.h"
#include "port/Resources.h"
#include <cstring>
#include <new>

namespace {
constexpr int16_t kCantUndoList = 151;  // item 1 "Can't Undo"
}  // namespace

LUndoer::LUndoer() : LAttachment(msg_AnyMessage, true) {}

LUndoer::LUndoer(LStream* stream) : LAttachment(stream)
{
    // Overrides the message from the stream, since ExecuteSelf must see several different ones.
    mMessage = msg_AnyMessage;
}

LUndoer::~LUndoer()
{
    delete mAction;
}

void LUndoer::ExecuteSelf(MessageT message, void* parameter)
{
    // Reset for each message, because handling an earlier one may have left it false. Messages not
    // handled below go on to the host.
    SetExecuteHost(true);
    if (message == msg_PostAction) {
        PostAction(static_cast<LAction*>(parameter));
        SetExecuteHost(false);
    } else if (message == msg_CommandStatus) {
        SCommandStatus* status = static_cast<SCommandStatus*>(parameter);
        if (status != nullptr && status->command == cmd_Undo) {
            FindUndoStatus(*status);
            SetExecuteHost(false);
        }
    } else if (message == cmd_Undo) {
        ToggleAction();
        SetExecuteHost(false);
    }
}

// Call it only while an exception is being handled, as the bare throw needs one. A bad_alloc
// becomes an LException with memFullErr; other exceptions pass through unchanged.
void LUndoer::RethrowAsLException()
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        throw LException(memFullErr);
    }
}

void LUndoer::DropAndRethrow(LAction* action)
{
    // An error from Finalize is swallowed here, so that the exception being handled by the caller
    // is the one rethrown.
    try {
        action->Finalize();
    } catch (...) {
    }
    delete action;
    RethrowAsLException();
}

// Carries out an action that can't be undone and deletes it at once, leaving the kept action in
// place.
void LUndoer::RunUnkept(LAction* action)
{
    try {
        action->Redo();
    } catch (...) {
        DropAndRethrow(action);
    }
    // A separate try, so that a failing Finalize is not called a second time through
    // DropAndRethrow. Its error is reported to the caller.
    try {
        action->Finalize();
    } catch (...) {
        delete action;
        RethrowAsLException();
    }
    delete action;
}

void LUndoer::PostAction(LAction* action)
{
    if (action == nullptr)
        return;
    if (!action->IsPostable()) {
        RunUnkept(action);
        return;
    }
    LCommander::SetUpdateCommandStatus(true);
    try {
        // Done before mAction is touched: if Redo throws, the previous action is still there to
        // undo.
        action->Redo();
    } catch (...) {
        DropAndRethrow(action);
    }
    // Asked again because Redo may have changed the answer.
    if (!action->IsPostable()) {
        // It handed its work on to another action, which keeps the undo step; nothing holds it.
        RunFinalizeAndDelete(action);
        return;
    }
    // The new action is in place before the old one is finalized, so anything reached from
    // Finalize finds the new one.
    LAction* old = mAction;
    mAction = action;
    if (old != nullptr)
        RunFinalizeAndDelete(old);
}

void LUndoer::ToggleAction()
{
    if (mAction == nullptr)
        return;
    // Undo has precedence; once undone, an action that answers CanRedo is redone by the next call.
    if (mAction->CanUndo())
        mAction->Undo();
    else if (mAction->CanRedo())
        mAction->Redo();
    LCommander::SetUpdateCommandStatus(true);
}

// Errors from Finalize are dropped, as the newer work has already been carried out.
void LUndoer::RunFinalizeAndDelete(LAction* action)
{
    try {
        action->Finalize();
    } catch (...) {
    }
    delete action;
}

void LUndoer::FindUndoStatus(SCommandStatus& status)
{
    if (mAction != nullptr && (mAction->CanUndo() || mAction->CanRedo())) {
        Str255 redoText, undoText;
        mAction->GetDescription(redoText, undoText);
        const unsigned char* text = mAction->CanUndo() ? undoText : redoText;
        *status.enabled = true;
        // The first byte of a Pascal string is its length, so length plus 1 bytes copy it whole. A
        // null name means only the enabled flag is wanted.
        if (status.name != nullptr)
            std::memcpy(status.name, text, size_t(text[0]) + 1);
        return;
    }
    *status.enabled = false;
    if (status.name != nullptr)
        LoadIndexedString(status.name, kCantUndoList, 1);
}
