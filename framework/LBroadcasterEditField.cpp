/*
 * Turns a Return key and the loss of the target into one value broadcast, whose message number
 * starts as the pane ID.
 */
#include "framework/LBroadcasterEditField.h"

LBroadcasterEditField::LBroadcasterEditField(LStream* stream) : LEditField(stream)
{
    mValueMessage = GetPaneID();
}

void LBroadcasterEditField::BroadcastValueMessage()
{
    if (mValueMessage == 0)
        return;
    int32_t value = GetValue();
    BroadcastMessage(mValueMessage, &value);
}

bool LBroadcasterEditField::HandleKeyPress(const EventRecord& event)
{
    // A Return that reaches the key handling (a multi-line field's) commits too.
    if (event.message == WM_CHAR && LOBYTE(event.wParam) == 13 && !(ModifierKeyState() & cmdKey)) {
        BroadcastValueMessage();
        return true;
    }
    return LEditField::HandleKeyPress(event);
}

void LBroadcasterEditField::DontBeTarget()
{
    // Broadcasts before the base class lets go; during a SwitchTarget the field is still the
    // current target here.
    BroadcastValueMessage();
    LEditField::DontBeTarget();
}
