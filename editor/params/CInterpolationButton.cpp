/*
 * Translates between interpolation kinds and menu items by way of the item's command, so the order
 * of the items is free, and turns an Alt-click into a broadcast.
 */
#include "editor/params/CInterpolationButton.h"

void CInterpolationButton::ClickSelf(const SMouseDownEvent& event)
{
    if (ModifierKeyState() & optionKey) {
        BroadcastMessage(msg_ToggleInterpolation, this);
        return;
    }
    CBroadcastBevelButton::ClickSelf(event);
}

int16_t CInterpolationButton::GetInterpolationChoice() const
{
    // An item with command 3102 gives kind 2.
    return int16_t(CommandForMenuItem(GetCurrentMenuItem()) - kFirstInterpolationCommand);
}

void CInterpolationButton::ShowInterpolationChoice(int16_t kind)
{
    const int16_t item = MenuItemForCommand(int16_t(kFirstInterpolationCommand + kind));
    if (item != 0)
        SetMenuItem(item, false);
}
