/*
 * Keeps a native menu and disposes it on replacement or destruction if it is owned. Without a menu
 * the item count is 0 and item texts are empty.
 */
#include "framework/LMenuController.h"

LMenuController::~LMenuController()
{
    if (mMenu != nullptr && mOwnsMenu)
        DisposeMenu(mMenu);
}

void LMenuController::SetMenuID(int16_t menuId)
{
    if (mMenu != nullptr && mOwnsMenu)
        DisposeMenu(mMenu);
    mOwnsMenu = true;
    mMenu = menuId != 0 ? GetMenuHandle(menuId) : nullptr;
    mMenuID = menuId;
    mCurrentItem = 0;
}

void LMenuController::SetMacMenuH(MenuHandle menu, bool owned)
{
    // The same handle may be passed again to change only its ownership; disposing it here would
    // leave mMenu dangling.
    if (mMenu != nullptr && mOwnsMenu && mMenu != menu)
        DisposeMenu(mMenu);
    mMenu = menu;
    mOwnsMenu = owned;
    mCurrentItem = 0;
}

int16_t LMenuController::CountMenuItems() const
{
    return mMenu != nullptr ? ::CountMenuItems(mMenu) : 0;
}

StringPtr LMenuController::GetMenuItemText(int16_t item, Str255 text) const
{
    text[0] = 0;
    if (mMenu != nullptr && item >= 1 && item <= CountMenuItems())
        ::GetMenuItemText(mMenu, item, text);
    return text;
}
