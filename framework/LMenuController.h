// What a control with a pop-up menu keeps: the native menu (loaded by its ID and owned), the
// menu ID and the current item (from 1; 0 none).
#pragma once
#include "port/Menus.h"

class LMenuController {
public:
    LMenuController() = default;
    virtual ~LMenuController();
    LMenuController(const LMenuController&) = delete;
    LMenuController& operator=(const LMenuController&) = delete;

    // Loads the menu of the ID (none for 0 or a missing menu); the current item becomes 0.
    void SetMenuID(int16_t menuId);
    // Another menu in place of the present one (the menu ID stays); a menu not owned, such as one
    // the application shares among buttons, is never disposed by the controller.
    void SetMacMenuH(MenuHandle menu, bool owned);
    int16_t GetMenuID() const { return mMenuID; }
    MenuHandle GetMacMenuH() const { return mMenu; }
    bool HasMenu() const { return mMenu != nullptr; }
    int16_t CountMenuItems() const;
    int16_t GetCurrentMenuItem() const { return mCurrentItem; }
    virtual void SetCurrentMenuItem(int16_t item) { mCurrentItem = item; }
    // The item's text, without its accelerator marker; empty for an item that is not there.
    StringPtr GetMenuItemText(int16_t item, Str255 text) const;

protected:
    MenuHandle mMenu = nullptr;
    int16_t mMenuID = 0;
    int16_t mCurrentItem = 0;
    bool mOwnsMenu = true;
};
