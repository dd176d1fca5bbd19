// Keeps the list of the editor's document windows and mirrors it into the Window menu: the
// windows the application opened itself are excluded, every other visible regular window is
// listed in the order in which it first appeared. A window leaves both lists when it is deleted.
#pragma once
#include "framework/LAttachable.h"
#include "framework/TArray.h"
#include "port/Menus.h"
#include <vector>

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
    class WindowWatch;
    // Each window in either list carries a watch, owned by the window, which tells the menu when
    // the window is deleted.
    void WatchWindow(LWindow* window);
    void UnwatchUnlisted(LWindow* window);
    void WindowDeleted(WindowWatch* watch);

    std::vector<WindowWatch*> mWatches;
    TArray<LWindow*> mExcluded;
    TArray<LWindow*> mListed;
    int16_t mMenuId;
    MenuHandle mMenu = nullptr;
    int16_t mFixedItemCount = 0;
    bool mCountsFixedItems = false;
};
