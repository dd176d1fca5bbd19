/*
 * Passes keys, commands, status queries and actions up a chain of commanders: each shows the
 * request to its attachments, then handles it or hands it to its super commander. All commanders
 * share one static target, and moving it raises sUpdateCommandStatus. A switch asks both sides,
 * tells the old target, changes duty along the two chains and then tells the new one. The links
 * between commanders do not own anything, so they are cut when a commander moves or is destroyed.
 */
#include "framework/LCommander.h"
#include "framework/LAction.h"

LCommander* LCommander::sTarget = nullptr;
LCommander* LCommander::sLeavingTarget = nullptr;
LCommander* LCommander::sDefaultCommander = nullptr;
bool LCommander::sUpdateCommandStatus = false;
CommandT LCommander::sFailedCommand = cmd_Nothing;
std::exception_ptr LCommander::sCommandFailure;

LCommander::LCommander() : LCommander(sDefaultCommander) {}

LCommander::LCommander(LCommander* superCommander)
{
    SetSuperCommander(superCommander);
}

LCommander::~LCommander()
{
    // Needs mSuperCommander still in place, because it walks up from there.
    ForgetInSuperCommanders();
    // The target moves up out of a commander that goes away.
    if (sTarget != nullptr && IsInChainOf(sTarget)) {
        // When either side refuses the switch, the target is moved without notice, since it must
        // not stay in the branch being cut off.
        if (!SwitchTarget(mSuperCommander)) {
            sTarget = mSuperCommander;
            sUpdateCommandStatus = true;
        }
    }
    // Sub commanders are not deleted; they become the tops of their own chains.
    for (LCommander* sub : mSubCommanders.Snapshot())
        sub->mSuperCommander = nullptr;
    if (mSuperCommander != nullptr)
        mSuperCommander->mSubCommanders.Remove(this);
    if (sDefaultCommander == this)
        sDefaultCommander = nullptr;
}

void LCommander::SetSuperCommander(LCommander* superCommander)
{
    // Must run before the link changes, because the commanders to clean up are found through the
    // old super commander.
    ForgetInSuperCommanders();
    if (mSuperCommander != nullptr)
        mSuperCommander->mSubCommanders.Remove(this);
    mSuperCommander = superCommander;
    if (superCommander != nullptr)
        superCommander->mSubCommanders.AddItem(this);
}

// Climbs from the target towards the top looking for this commander. The target itself counts, and
// a null target answers false.
bool LCommander::IsInChainOf(const LCommander* target) const
{
    for (const LCommander* c = target; c != nullptr; c = c->mSuperCommander)
        if (c == this)
            return true;
    return false;
}

bool LCommander::ProcessKeyPress(const EventRecord& event)
{
    // False from the attachments means that one of them took the key, so it counts as handled.
    if (!ExecuteAttachments(msg_KeyPress, const_cast<EventRecord*>(&event)))
        return true;
    return HandleKeyPress(event);
}

bool LCommander::HandleKeyPress(const EventRecord& event)
{
    return mSuperCommander != nullptr && mSuperCommander->ProcessKeyPress(event);
}

bool LCommander::ProcessCommand(CommandT command, void* parameter)
{
    try {
        // Attachments see the command as their message first (the undoer takes Undo and Redo there).
        if (!ExecuteAttachments(command, parameter))
            return true;
        return ObeyCommand(command, parameter);
    } catch (...) {
        // Written at every level on the way out, so the command the user gave is the one kept.
        sFailedCommand = command;
        sCommandFailure = std::current_exception();
        throw;
    }
}

CommandT LCommander::TakeFailedCommand(const std::exception_ptr& failure)
{
    // Two exception pointers are equal only when they refer to the same exception object, so a
    // record left by an earlier failure that was swallowed is not blamed for this one.
    const CommandT command = failure && failure == sCommandFailure ? sFailedCommand : cmd_Nothing;
    sFailedCommand = cmd_Nothing;
    sCommandFailure = nullptr;
    return command;
}

bool LCommander::ObeyCommand(CommandT command, void* parameter)
{
    return mSuperCommander != nullptr && mSuperCommander->ProcessCommand(command, parameter);
}

void LCommander::ProcessCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, uint16_t& mark,
                                      unsigned char* name)
{
    SCommandStatus status = {command, &enabled, &usesMark, &mark, name};
    if (ExecuteAttachments(msg_CommandStatus, &status))
        FindCommandStatus(command, enabled, usesMark, mark, name);
}

void LCommander::FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, uint16_t& mark,
                                   unsigned char* name)
{
    // A query that climbs past the top without an answer leaves the command disabled.
    if (mSuperCommander != nullptr)
        mSuperCommander->ProcessCommandStatus(command, enabled, usesMark, mark, name);
    else
        enabled = false;
}

void LCommander::PostAction(LAction* action)
{
    if (!ExecuteAttachments(msg_PostAction, action))
        return;
    if (mSuperCommander != nullptr)
        mSuperCommander->PostAction(action);
    else
        PerformAndDelete(action);
}

void LCommander::PostAnAction(LAction* action)
{
    if (sTarget != nullptr)
        sTarget->PostAction(action);
    else
        PerformAndDelete(action);
}

void LCommander::PerformAndDelete(LAction* action)
{
    if (action == nullptr)
        return;
    // A throw from Finalize deletes the action too, although Redo has already taken effect.
    try {
        action->Redo();
        action->Finalize();
    } catch (...) {
        delete action;
        throw;
    }
    delete action;
}

void LCommander::SetTarget(LCommander* target)
{
    mRememberedTarget = target != nullptr && IsInChainOf(target) ? target : nullptr;
}

void LCommander::RestoreTarget()
{
    SwitchTarget(mRememberedTarget != nullptr ? mRememberedTarget : this);
}

void LCommander::ForgetInSuperCommanders()
{
    for (LCommander* c = mSuperCommander; c != nullptr; c = c->mSuperCommander) {
        if (c->mRememberedTarget != nullptr && IsInChainOf(c->mRememberedTarget))
            c->mRememberedTarget = nullptr;
    }
}

bool LCommander::AttemptQuit(int32_t saveOption)
{
    // Stops at the first refusal, so the sub commanders after it are not asked. A commander
    // without any answers true.
    for (LCommander* sub : mSubCommanders.Snapshot())
        if (!sub->AttemptQuit(saveOption))
            return false;
    return true;
}

LCommander* LCommander::SetTargetDirectly(LCommander* target)
{
    LCommander* previous = sTarget;
    sTarget = target;
    sUpdateCommandStatus = true;
    return previous;
}

bool LCommander::SwitchTarget(LCommander* newTarget)
{
    if (newTarget == sTarget)
        return true;
    // Both sides are asked before anything changes, so a refusal leaves target and duties as they
    // were.
    if (sTarget != nullptr && !sTarget->AllowDontBeTarget(newTarget))
        return false;
    if (newTarget != nullptr && !newTarget->AllowBeTarget(newTarget))
        return false;
    LCommander* old = sTarget;
    if (old != nullptr) {
        LCommander* const outer = sLeavingTarget;
        // The previous value is put back on both exits, so a switch nested inside DontBeTarget
        // does not disturb the outer one. If DontBeTarget throws, sTarget has not been moved yet.
        sLeavingTarget = old;
        try {
            old->DontBeTarget();
        } catch (...) {
            sLeavingTarget = outer;
            throw;
        }
        sLeavingTarget = outer;
    }
    // Off duty: the old chain's commanders that are not on the new chain.
    for (LCommander* c = old; c != nullptr; c = c->mSuperCommander) {
        // If the old chain is A, B, C from target to top and the new one is D, C, then A and B go
        // off duty and the walk stops at C.
        if (newTarget != nullptr && c->IsInChainOf(newTarget))
            break;
        c->mOnDuty = triState_Off;
        c->TakeOffDuty();
    }
    // Set between the two walks, so TakeOffDuty still sees the old target and PutOnDuty the new
    // one.
    sTarget = newTarget;
    for (LCommander* c = newTarget; c != nullptr; c = c->mSuperCommander) {
        // The first commander already on duty ends the walk: the ones above it are shared with the
        // old chain and were left on.
        if (c->mOnDuty == triState_On)
            break;
        c->mOnDuty = triState_On;
        c->PutOnDuty(newTarget);
    }
    if (newTarget != nullptr)
        newTarget->BeTarget();
    sUpdateCommandStatus = true;
    return true;
}
