// Keeps the list of the editor's document windows and mirrors it into the Window menu: the
// windows the application opened itself are excluded, every other visible regular window is
// listed in the order in which it first appeared.
#pragma once
#include "framework/LAttachable.h"
#include "framework/TArray.h"
#include "port/Menus.h"

class LWindow;

class CWindowMenu : public LAttachment {
public:
    // Loads the menu; a missing one raises the resource error, or -192 when none is reported.
    explicit CWindowMenu(int16_t menuId);
    ~CWindowMenu() override;

    void AddWindow(LWindow* window);     // excluded from the list
    void RemoveWindow(LWindow* window);  // listed again when open
    // The listed windows, after a rebuild.
    const TArray<LWindow*>& GetWindowList();
    void RebuildMenu();

    MenuHandle GetMenu() const { return mMenu; }
    int16_t GetFixedItemCount() const { return mFixedItemCount; }
    const TArray<LWindow*>& GetExcludedWindows() const { return mExcluded; }

protected:
    void ExecuteSelf(MessageT message, void* parameter) override;

private:
    TArray<LWindow*> mExcluded;
    TArray<LWindow*> mListed;
    int16_t mMenuId;
    MenuHandle mMenu = nullptr;
    int16_t mFixedItemCount = 0;
    bool mCountsFixedItems = false;
};
