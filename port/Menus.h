// Menu Manager calls on native menus. A menu handle has the shape of a menu resource: its first
// item is a popup titled with the menu's title, and that popup holds the items. Items are
// numbered from 1 (item n is native position n - 1); command numbers are the native item IDs.
#pragma once
#include "port/MacTypes.h"
#include <windows.h>

typedef HMENU MenuHandle;

MenuHandle GetMenuResource(int16_t resourceId);  // a new copy each call; null when absent
MenuHandle GetMenuHandle(int16_t menuId);
void DisposeMenu(MenuHandle menu);
int16_t CountMenuItems(MenuHandle menu);
void GetMenuItemText(MenuHandle menu, int16_t item, StringPtr text);  // the first '&' removed
void SetMenuItemText(MenuHandle menu, int16_t item, ConstStr255Param text);
// The command number is the item count before appending; the text is taken literally.
void AppendMenuText(MenuHandle menu, ConstStr255Param text);
void InsertMenuItemText(MenuHandle menu, ConstStr255Param text, int16_t afterItem);
void CheckItem(MenuHandle menu, int16_t item, int16_t mark);
void GetItemMark(MenuHandle menu, int16_t item, int16_t* mark);  // 18 when checked, else 0
void DisableMenuItem(MenuHandle menu, int16_t item);
void EnableMenuItemAt(MenuHandle menu, int16_t item);
// The chosen item's position (first item carrying the command) or command; 0 when cancelled.
// PopUpMenuSelect tells apart items whose command is 0 too: each is answered by its own position.
int16_t PopUpMenuSelect(MenuHandle menu, int16_t top, int16_t left, int16_t popupItem, HWND owner);
int32_t PopUpMenuSelectCommand(MenuHandle menu, int16_t top, int16_t left, int16_t popupItem, HWND owner);
// What tracks a pop-up (TrackPopupMenu unless replaced): the items menu at a screen point,
// answering the chosen command or 0; answers the previous tracker.
typedef int32_t (*PopupMenuTracker)(HMENU items, int32_t x, int32_t y, HWND owner);
PopupMenuTracker SetPopupMenuTracker(PopupMenuTracker tracker);
// A pop-up's menu is modal, but its loop still dispatches posted messages: a command posted to a
// window meanwhile is kept (true) and posted again once the last pop-up is gone, so that it never
// rebuilds a window under the control whose menu is up.
bool DeferWhilePopupMenuIsUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Native menus need none of these.
void CalcMenuSize(MenuHandle menu);
void InsertMenuInList(MenuHandle menu, int16_t beforeId);
void DeleteMenuFromList(int16_t menuId);
void DeleteMenuItem(MenuHandle menu, int16_t item);
void InsertResMenu(MenuHandle menu, ResType type, int16_t afterItem);
void AppendResMenu(MenuHandle menu, ResType type);
void SetItemCmd(MenuHandle menu, int16_t item, int16_t command);

// A menu built at run time; owns its handles.
class XMenu {
public:
    XMenu(int16_t menuId, ConstStr255Param title);
    ~XMenu();
    XMenu(const XMenu&) = delete;
    XMenu& operator=(const XMenu&) = delete;
    // position is 0-based; a negative one is 0. A refused insertion raises 'asrt'.
    void InsertItem(ConstStr255Param text, int32_t command, int16_t position);
    MenuHandle GetMenuHandle() const { return mMenu; }
    HMENU GetItemsMenu() const { return mItems; }
    int16_t GetMenuID() const { return mMenuId; }

private:
    uint32_t mReserved = 0;
    HMENU mMenu = nullptr;
    HMENU mItems = nullptr;
    int16_t mMenuId;
    uint8_t mFlag = 0;
};

// A menu of the resource section, to read: the one loaded once per resource module and ID and
// kept for the process, so it must not be changed.
class MenuResource {
public:
    explicit MenuResource(int16_t menuId);
    ~MenuResource();
    MenuResource(const MenuResource&) = delete;
    MenuResource& operator=(const MenuResource&) = delete;
    int32_t GetCommandAt(int16_t item) const;
    // The last item carrying the command, or 0.
    int16_t FindCommand(int16_t command) const;
    MenuHandle GetMenuHandle() const { return mMenu; }

private:
    bool mOwned = false;  // loaded for this reader alone (once the kept menus are gone)
    MenuHandle mMenu;
};
