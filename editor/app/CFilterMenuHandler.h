// The built-in filters as a two-level menu: a popup of categories, each opening the filters of that
// category in the locale's alphabetical order. The popup hangs under "New Filter" (1023) of the
// timeline window's menu and serves as the stand-alone filter menu of the timeline's filter cells.
// Attached to the application, the handler enables the filter commands 2000 to 2999.
#pragma once
#include "editor/timeline/FilterMenuHandle.h"
#include "framework/LAttachable.h"
#include "framework/TArray.h"
#include "port/MacTypes.h"
#include "port/Menus.h"
#include <memory>

class CCategoryMenuItem {
public:
    CCategoryMenuItem(int16_t menuId, ConstStr255Param name);
    ~CCategoryMenuItem();
    CCategoryMenuItem(const CCategoryMenuItem&) = delete;
    CCategoryMenuItem& operator=(const CCategoryMenuItem&) = delete;

    // Byte for byte, length included.
    bool HasName(ConstStr255Param name) const;
    // Inserts the filter before the first item whose text sorts strictly after its name.
    void InsertSorted(ConstStr255Param name, int32_t command);

    int16_t GetMenuID() const { return mMenuId; }
    const unsigned char* GetName() const { return mName; }
    XMenu* GetMenu() const { return mMenu; }

private:
    int16_t mMenuId;
    Str255 mName;
    XMenu* mMenu;
};

class CFilterMenuHandler : public LAttachment {
public:
    enum : int16_t { kHandlerMenuId = 176, kMaxCategories = 16, kFirstCategoryMenuId = 178 };

    // With a menu, the category popup becomes the submenu of its item 1023 and the stand-alone
    // filter menu.
    explicit CFilterMenuHandler(MenuHandle menu);
    ~CFilterMenuHandler() override;

    int16_t CountCategories() const { return mCategoryCount; }
    CCategoryMenuItem* GetCategory(int16_t index) const;  // from 1
    HMENU GetCategoryPopup() const { return mPopup; }
    // Takes the popup back from the menu it was hung under, before that menu is destroyed with
    // its window: the popup and the category menus stay this handler's.
    void DetachFromMenu();

protected:
    void ExecuteSelf(MessageT message, void* parameter) override;

private:
    CCategoryMenuItem* FindOrMakeCategory(ConstStr255Param name);
    void ReleaseMenus();

    TArray<CCategoryMenuItem*> mCategories;
    int16_t mMenuId = kHandlerMenuId;
    int16_t mCategoryCount = 0;
    MenuHandle mHostMenu = nullptr;
    HMENU mPopup = nullptr;
    HMENU mMenuBar = nullptr;
};
