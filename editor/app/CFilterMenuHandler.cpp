/*
 * Builds a two-level filter popup from the rows of the filter catalogue. Each named row goes into
 * the menu of its category, made on first use, and the category lists then become submenus of one
 * popup. That popup hangs in two places at once, under item 1023 of the host menu and in a bar
 * published through SetFilterMenuHandle, while the handler goes on owning it. ReleaseMenus
 * therefore unhooks the shared parts before it destroys them. As an attachment, the handler also
 * answers status requests for the filter commands.
 */
#include "editor/app/CFilterMenuHandler.h"

#include "filters/framework/FilterCatalogueTable.h"
#include "framework/LCommander.h"
#include "port/LException.h"
#include "port/StringHelpers.h"
#include <cstring>
#include <string>

namespace {
// Indexed by the number of categories made so far: the first gets 178, the sixteenth 193.
const int16_t kCategoryMenuIds[CFilterMenuHandler::kMaxCategories] = {178, 179, 180, 181, 182, 183, 184, 185,
                                                                      186, 187, 188, 189, 190, 191, 192, 193};

std::string TextOf(ConstStr255Param text)
{
    // The first byte is the length: 3, 'A', 'B', 'C' gives "ABC".
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// An item's text without its first "&" marker.
std::string ItemText(HMENU menu, int position)
{
    char text[512] = {0};
    GetMenuStringA(menu, UINT(position), text, sizeof(text) - 1, MF_BYPOSITION);
    std::string s(text);
    const size_t amp = s.find('&');
    if (amp != std::string::npos)
        s.erase(amp, 1);
    return s;
}
}  // namespace

CCategoryMenuItem::CCategoryMenuItem(int16_t menuId, ConstStr255Param name) : mMenuId(menuId)
{
    // The length byte is copied with the text: a name of 4 characters takes 5 bytes.
    std::memcpy(mName, name, size_t(name[0]) + 1);
    mMenu = new XMenu(menuId, name);
}

CCategoryMenuItem::~CCategoryMenuItem()
{
    delete mMenu;
}

bool CCategoryMenuItem::HasName(ConstStr255Param name) const
{
    return EqualPStrings(mName, name);
}

void CCategoryMenuItem::InsertSorted(ConstStr255Param name, int32_t command)
{
    // The scan relies on the list being sorted already, and position ends as the number of items
    // that stay ahead. With "Blur" and "Glow" present, "Crop" stops at "Glow" with position 1.
    const std::string wanted = TextOf(name);
    HMENU items = mMenu->GetItemsMenu();
    const int count = GetMenuItemCount(items);
    int position = 0;
    // Items that compare equal stay ahead of the new one.
    while (position < count) {
        const std::string text = ItemText(items, position);
        // A comparison that fails returns 0, which counts as not greater, so the scan moves on.
        if (CompareStringA(LOCALE_SYSTEM_DEFAULT, 0, text.c_str(), -1, wanted.c_str(), -1) == CSTR_GREATER_THAN)
            break;
        ++position;
    }
    mMenu->InsertItem(name, command, int16_t(position));
}

CFilterMenuHandler::CFilterMenuHandler(MenuHandle menu) : LAttachment(msg_AnyMessage, true)
{
    try {
        for (int16_t row = kFilterMenuFirstRow; row < kFilterRowCount; ++row) {
            int32_t command = 0;
            Str255 name = {0};
            Str255 category = {0};
            GetFilterRowName(&row, &command, name, category);
            if (name[0] == 0)
                continue;
            CCategoryMenuItem* item = FindOrMakeCategory(category);
            // Null when the category is new and all sixteen places are taken; the filter is then
            // left out.
            if (item != nullptr)
                item->InsertSorted(name, command);
        }
        // Without a menu only the categories are built, and mPopup and mMenuBar stay null.
        if (menu != nullptr) {
            mPopup = CreatePopupMenu();
            for (int16_t i = 1; i <= mCategoryCount; ++i) {
                CCategoryMenuItem* item = mCategories[i];
                const std::string text = TextOf(item->GetName());
                AppendMenuA(mPopup, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(item->GetMenu()->GetItemsMenu()),
                            text.c_str());
            }
            MENUITEMINFOA info = {};
            info.cbSize = sizeof(info);
            info.fMask = MIIM_SUBMENU;
            info.hSubMenu = mPopup;
            // This fails when the menu has no item 1023. mHostMenu is still null then, so the
            // clean-up leaves that menu alone.
            if (!SetMenuItemInfoA(menu, UINT(1023), FALSE, &info))
                throw LException('asrt');
            mHostMenu = menu;
            mMenuBar = CreateMenu();
            AppendMenuA(mMenuBar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(mPopup), "Filters");
            SetFilterMenuHandle(mMenuBar);
        }
    } catch (...) {
        // The destructor does not run for a constructor that throws, so what was made so far is
        // released here.
        ReleaseMenus();
        throw;
    }
}

void CFilterMenuHandler::DetachFromMenu()
{
    if (mHostMenu != nullptr && IsMenu(mHostMenu)) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_SUBMENU;
        info.hSubMenu = nullptr;
        SetMenuItemInfoA(mHostMenu, UINT(1023), FALSE, &info);
    }
    // With this null, the second call that comes from ReleaseMenus does nothing.
    mHostMenu = nullptr;
}

void CFilterMenuHandler::ReleaseMenus()
{
    DetachFromMenu();
    // The published handle is withdrawn only while it is still this handler's bar; one set since
    // by another owner stays.
    if (GetFilterMenuHandle() == mMenuBar)
        SetFilterMenuHandle(nullptr);
    // Each category's item list stays its own menu's: taken out of the popup and the bar first,
    // so that destroying those does not destroy the lists as well.
    if (mMenuBar != nullptr) {
        RemoveMenu(mMenuBar, 0, MF_BYPOSITION);
        DestroyMenu(mMenuBar);
        mMenuBar = nullptr;
    }
    if (mPopup != nullptr) {
        while (GetMenuItemCount(mPopup) > 0)
            RemoveMenu(mPopup, 0, MF_BYPOSITION);
        DestroyMenu(mPopup);
        mPopup = nullptr;
    }
    for (int32_t i = 1; i <= mCategories.GetCount(); ++i)
        delete mCategories[i];
    mCategories.RemoveItemsAt(mCategories.GetCount(), 1);
    mCategoryCount = 0;
}

CFilterMenuHandler::~CFilterMenuHandler()
{
    ReleaseMenus();
}

CCategoryMenuItem* CFilterMenuHandler::GetCategory(int16_t index) const
{
    CCategoryMenuItem* item = nullptr;
    mCategories.FetchItemAt(index, item);
    return item;
}

CCategoryMenuItem* CFilterMenuHandler::FindOrMakeCategory(ConstStr255Param name)
{
    // Known names are looked up before the limit is tested, so a full table still takes more
    // filters into its existing categories.
    for (int32_t i = 1; i <= mCategories.GetCount(); ++i)
        if (mCategories[i]->HasName(name))
            return mCategories[i];
    if (mCategoryCount >= kMaxCategories)
        return nullptr;
    CCategoryMenuItem* item = new CCategoryMenuItem(kCategoryMenuIds[mCategoryCount], name);
    mCategories.AddItem(item);
    ++mCategoryCount;
    return item;
}

void CFilterMenuHandler::ExecuteSelf(MessageT message, void* parameter)
{
    // The host handles the message itself unless the range test below claims it. Both ends count:
    // 2000 and 2999 are enabled here, 3000 is left to the host.
    mExecuteHost = true;
    if (message != msg_CommandStatus || parameter == nullptr)
        return;
    SCommandStatus* status = static_cast<SCommandStatus*>(parameter);
    if (status->command >= 2000 && status->command <= 2999) {
        *status->enabled = true;
        *status->usesMark = false;
        mExecuteHost = false;
    }
}
