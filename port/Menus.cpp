/*
 * Wraps native menus for callers that number items from 1 and pass Pascal strings: the item calls
 * step from the outer handle to its first popup and work there by position. A pop-up runs through
 * one replaceable tracker; commands deferred meanwhile are queued and posted again when the
 * outermost pop-up ends. Selection by item lends temporary commands to items numbered 0, so that
 * choosing one differs from cancelling. Menus that are only read come from a store shared under a
 * lock, with a private load as the fallback. The pop-up depth and queue have no lock, so their
 * users must share one thread.
 */
#include "port/Menus.h"
#include "port/ErrorBox.h"
#include "port/KeptResources.h"
#include "port/LException.h"
#include "port/MemoryHandles.h"
#include "port/StringHelpers.h"
#include <cstring>
#include <new>
#include <vector>

static HMENU ItemsMenu(MenuHandle menu)
{
    HMENU items = GetSubMenu(menu, 0);
    // A missing popup is reported here and null still goes back, so the caller's native call fails
    // in turn.
    if (items == nullptr)
        ShowApiError(int32_t(GetLastError()));
    return items;
}

MenuHandle GetMenuResource(int16_t resourceId)
{
    return LoadMenuA(GetResourceModule(), MAKEINTRESOURCEA(uint16_t(resourceId)));
}

MenuHandle GetMenuHandle(int16_t menuId)
{
    // Loads a new menu rather than finding an existing one, so each answer needs its own
    // DisposeMenu.
    return GetMenuResource(menuId);
}

void DisposeMenu(MenuHandle menu)
{
    DestroyMenu(menu);
}

int16_t CountMenuItems(MenuHandle menu)
{
    return int16_t(GetMenuItemCount(ItemsMenu(menu)));
}

void GetMenuItemText(MenuHandle menu, int16_t item, StringPtr text)
{
    char buffer[256] = {};
    if (GetMenuStringA(ItemsMenu(menu), item - 1, buffer, 255, MF_BYPOSITION) <= 0)
        buffer[0] = 0;
    // The move takes the NUL along: "&Open" moves 5 bytes and becomes "Open", and "Cut && Paste"
    // becomes "Cut & Paste".
    if (char* ampersand = std::strchr(buffer, '&'))
        std::memmove(ampersand, ampersand + 1, std::strlen(ampersand + 1) + 1);
    CopyCToPascal(text, buffer);
}

void SetMenuItemText(MenuHandle menu, int16_t item, ConstStr255Param text)
{
    char buffer[256];
    CopyPascalToC(buffer, text);
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    // The mask covers type and text only, so the item keeps its command and check mark.
    info.fMask = MIIM_TYPE;
    info.fType = MFT_STRING;
    info.dwTypeData = buffer;
    SetMenuItemInfoA(ItemsMenu(menu), item - 1, TRUE, &info);
}

void AppendMenuText(MenuHandle menu, ConstStr255Param text)
{
    HMENU items = ItemsMenu(menu);
    char buffer[256];
    CopyPascalToC(buffer, text);
    // The first item of an empty menu gets command 0, which StandInCommands below has to tell from
    // a cancelled menu.
    const int count = GetMenuItemCount(items);
    AppendMenuA(items, MF_STRING, UINT_PTR(count), buffer);
}

void InsertMenuItemText(MenuHandle menu, ConstStr255Param text, int16_t afterItem)
{
    HMENU items = ItemsMenu(menu);
    char buffer[256];
    CopyPascalToC(buffer, text);
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_TYPE;
    info.fType = MFT_STRING;
    info.wID = UINT(GetMenuItemCount(items));
    info.dwTypeData = buffer;
    // The number of the item before is also the new item's native position: afterItem 2 inserts at
    // position 2, making it item 3.
    InsertMenuItemA(items, afterItem < 0 ? 0 : afterItem, TRUE, &info);
}

void CheckItem(MenuHandle menu, int16_t item, int16_t mark)
{
    HMENU items = ItemsMenu(menu);
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STATE;
    // The state is read first so that the other flags, such as grayed, survive the write below.
    if (!GetMenuItemInfoA(items, item - 1, TRUE, &info))
        return;
    if (mark != 0)
        info.fState |= MFS_CHECKED;
    else
        info.fState &= ~UINT(MFS_CHECKED);
    SetMenuItemInfoA(items, item - 1, TRUE, &info);
}

void GetItemMark(MenuHandle menu, int16_t item, int16_t* mark)
{
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STATE;
    const bool checked = GetMenuItemInfoA(ItemsMenu(menu), item - 1, TRUE, &info) && (info.fState & MFS_CHECKED);
    *mark = checked ? 18 : 0;
}

void DisableMenuItem(MenuHandle menu, int16_t item)
{
    EnableMenuItem(ItemsMenu(menu), item - 1, MF_BYPOSITION | MF_GRAYED);
}

void EnableMenuItemAt(MenuHandle menu, int16_t item)
{
    EnableMenuItem(ItemsMenu(menu), item - 1, MF_BYPOSITION);
}

static int32_t TrackWithSystem(HMENU items, int32_t x, int32_t y, HWND owner)
{
    // TPM_RETURNCMD makes the result the chosen command instead of a success flag, and
    // TPM_NONOTIFY keeps the menu's notifications from the owner.
    return TrackPopupMenu(items, TPM_NONOTIFY | TPM_RETURNCMD, x, y, 0, owner, nullptr);
}

static PopupMenuTracker gPopupTracker = TrackWithSystem;

PopupMenuTracker SetPopupMenuTracker(PopupMenuTracker tracker)
{
    PopupMenuTracker previous = gPopupTracker;
    gPopupTracker = tracker != nullptr ? tracker : TrackWithSystem;
    return previous;
}

namespace {
int gPopupDepth = 0;
std::vector<MSG> gDeferredCommands;

struct StPopupUp {
    StPopupUp() { ++gPopupDepth; }
    ~StPopupUp()
    {
        if (--gPopupDepth > 0)
            return;
        std::vector<MSG> kept;
        // The queue is emptied before posting, so a command deferred again by a later pop-up
        // starts a fresh one. Order of arrival is kept, and commands whose window is gone are
        // dropped.
        kept.swap(gDeferredCommands);
        for (const MSG& m : kept)
            if (IsWindow(m.hwnd))
                PostMessageA(m.hwnd, m.message, m.wParam, m.lParam);
    }
};
}  // namespace

bool DeferWhilePopupMenuIsUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (gPopupDepth == 0)
        return false;
    MSG m = {};
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    gDeferredCommands.push_back(m);
    return true;
}

int32_t PopUpMenuSelectCommand(MenuHandle menu, int16_t top, int16_t left, int16_t, HWND owner)
{
    // Lives until the tracker has answered, so deferred commands are posted only after the choice
    // is known, and also when an exception leaves the call.
    StPopupUp up;
    return gPopupTracker(ItemsMenu(menu), left, top, owner);
}

namespace {

// The system answers 0 both for a dismissed menu and for an item whose command is 0 (the items of
// a menu built at run time, such as a hosted plug-in's choices), so while the menu is up each such
// item carries a command of its own above every command of the menu, and gets 0 back afterwards.
class StandInCommands {
public:
    explicit StandInCommands(HMENU items) : mItems(items)
    {
        const int count = items != nullptr ? GetMenuItemCount(items) : 0;
        UINT highest = 0;
        bool anyZero = false;
        for (int position = 0; position < count; ++position) {
            const UINT id = GetMenuItemID(items, position);
            if (id == 0)
                anyZero = true;
            else if (id != UINT(-1) && id > highest)
                highest = id;
        }
        // Commands stay within 16 bits, as the system keeps them.
        if (!anyZero || highest + UINT(count) > 0xFFFFu)
            return;
        mBase = highest + 1;
        for (int position = 0; position < count; ++position)
            if (GetMenuItemID(items, position) == 0 && SetId(position, mBase + UINT(position)))
                mChanged.push_back(position);
    }
    ~StandInCommands()
    {
        for (int position : mChanged)
            SetId(position, 0);
    }
    StandInCommands(const StandInCommands&) = delete;
    StandInCommands& operator=(const StandInCommands&) = delete;

    // The 1-based item that carried the command as a stand-in; 0 for any other command.
    int16_t ItemOf(int32_t command) const
    {
        for (int position : mChanged)
            if (UINT(command) == mBase + UINT(position))
                return int16_t(position + 1);
        return 0;
    }

private:
    bool SetId(int position, UINT id)
    {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_ID;
        info.wID = id;
        return SetMenuItemInfoA(mItems, UINT(position), TRUE, &info) != 0;
    }

    HMENU mItems;
    UINT mBase = 0;
    std::vector<int> mChanged;
};

}  // namespace

int16_t PopUpMenuSelect(MenuHandle menu, int16_t top, int16_t left, int16_t popupItem, HWND owner)
{
    int32_t command = 0;
    {
        StandInCommands standIns(GetSubMenu(menu, 0));
        command = PopUpMenuSelectCommand(menu, top, left, popupItem, owner);
        if (const int16_t item = standIns.ItemOf(command))
            return item;
    }
    if (command == 0)
        return 0;
    HMENU items = GetSubMenu(menu, 0);
    const int count = GetMenuItemCount(items);
    // When items 2 and 4 share a command, the answer is 2.
    for (int position = 0; position < count; ++position)
        if (int32_t(GetMenuItemID(items, position)) == command)
            return int16_t(position + 1);
    return 0;
}

void CalcMenuSize(MenuHandle) {}
void InsertMenuInList(MenuHandle, int16_t) {}
void DeleteMenuFromList(int16_t) {}
void DeleteMenuItem(MenuHandle, int16_t) {}
void InsertResMenu(MenuHandle, ResType, int16_t) {}
void AppendResMenu(MenuHandle, ResType) {}
void SetItemCmd(MenuHandle, int16_t, int16_t) {}

XMenu::XMenu(int16_t menuId, ConstStr255Param title) : mMenuId(menuId)
{
    mMenu = CreateMenu();
    mItems = CreatePopupMenu();
    char buffer[256];
    CopyPascalToC(buffer, title);
    // From here the outer menu owns the popup. The pair has the shape of a loaded menu, so the
    // item calls above accept it.
    AppendMenuA(mMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(mItems), buffer);
}

XMenu::~XMenu()
{
    if (mMenu != nullptr)
        DestroyMenu(mMenu);  // the items menu goes with it
    mMenu = nullptr;
    mItems = nullptr;
}

void XMenu::InsertItem(ConstStr255Param text, int32_t command, int16_t position)
{
    char buffer[256];
    CopyPascalToC(buffer, text);
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_TYPE;
    info.fType = MFT_STRING;
    info.wID = UINT(command);
    info.dwTypeData = buffer;
    if (!InsertMenuItemA(mItems, position < 0 ? 0 : position, TRUE, &info))
        throw LException('asrt');
}

namespace {

// Copies share the handle, and the list releases it once. A null menu is recorded too, so an
// absent one is not looked for again.
struct KeptMenu {
    HINSTANCE module;
    int16_t id;
    HMENU menu;  // null: the module has none
    void Release() const
    {
        if (menu != nullptr)
            DestroyMenu(menu);
    }
};

// The menus MenuResource reads, loaded once per module and ID: loading a menu makes a handle for
// it and for each submenu, and reading one took a load and a destruction each time.
KeptResources<KeptList<KeptMenu>> gKeptMenus;

// The kept menu, or null with *own set when the caller must load and destroy its own.
HMENU KeptMenuResource(int16_t menuId, bool* own)
{
    const HINSTANCE module = GetResourceModule();
    // Held over the search, the load and the keeping, so that two readers cannot both load the
    // same menu.
    KeptResources<KeptList<KeptMenu>>::Hold hold(gKeptMenus);
    KeptList<KeptMenu>* menus = hold.Get();
    *own = menus == nullptr;
    if (*own)
        return nullptr;
    if (const KeptMenu* kept = menus->Find(module, menuId))
        return kept->menu;
    try {
        // Only the handle leaves, copied while the lock is held, because records move when the
        // list grows. If keeping fails, Keep has already destroyed the menu, and the caller loads
        // its own.
        return menus->Keep(KeptMenu{module, menuId, LoadMenuA(module, MAKEINTRESOURCEA(uint16_t(menuId)))}).menu;
    } catch (const std::bad_alloc&) {
        *own = true;
        return nullptr;
    }
}

}  // namespace

// Relies on mOwned being declared before mMenu: its initial false is set first, then
// KeptMenuResource writes the real value through the pointer. With the declarations swapped, the
// false would overwrite that answer.
MenuResource::MenuResource(int16_t menuId) : mMenu(KeptMenuResource(menuId, &mOwned))
{
    if (mOwned)
        mMenu = LoadMenuA(GetResourceModule(), MAKEINTRESOURCEA(uint16_t(menuId)));
}

MenuResource::~MenuResource()
{
    if (mOwned && mMenu != nullptr)
        DestroyMenu(mMenu);
}

int32_t MenuResource::GetCommandAt(int16_t item) const
{
    return int32_t(GetMenuItemID(GetSubMenu(mMenu, 0), item - 1));
}

int16_t MenuResource::FindCommand(int16_t command) const
{
    const int16_t count = int16_t(GetMenuItemCount(GetSubMenu(mMenu, 0)));
    // Commands are compared as signed 16-bit values: an item ID of 40000 reads as -25536 and is
    // found by that number.
    for (int16_t i = count; i >= 1; --i)
        if (int16_t(GetCommandAt(i)) == command)
            return i;
    // A menu that could not be loaded counts -1, and that is answered instead of 0.
    return count < 0 ? count : 0;
}
