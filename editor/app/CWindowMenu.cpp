/*
 * Appends the program's visible regular windows to the end of a menu and hands them out as a list.
 * GetWindowList rebuilds both from the windows open at that moment, leaving out those in
 * mExcluded. The menu keeps plain window pointers, so a window entering either list gets a
 * WindowWatch attached to it, whose destruction removes the pointers again.
 */
#include "editor/app/CWindowMenu.h"

#include "framework/LWindow.h"
#include "framework/UDesktop.h"
#include "port/LException.h"
#include "port/Resources.h"
#include "port/WindowManager.h"
#include <algorithm>
#include <vector>

// A watch ends in one of two ways. If it goes with its window, mMenu is still set and the menu
// forgets the window. If the menu deletes it, mMenu is cleared first and the destructor stays
// silent.
class CWindowMenu::WindowWatch : public LAttachment {
public:
    WindowWatch(CWindowMenu* menu, LWindow* window) : LAttachment(msg_Nothing, true), mMenu(menu), mWindow(window) {}
    ~WindowWatch() override
    {
        if (mMenu != nullptr)
            mMenu->WindowDeleted(this);
    }
    CWindowMenu* mMenu;  // null once the menu let go of the watch
    LWindow* const mWindow;
};

namespace {
// Only the first window menu counts the menu's own items.
bool gWindowMenuExists = false;
int16_t gFixedItemCount = 0;

HMENU ItemsOf(MenuHandle menu)
{
    // A menu whose first entry opens a submenu keeps its items there; otherwise the menu holds
    // them itself.
    HMENU items = GetSubMenu(menu, 0);
    return items != nullptr ? items : menu;
}

bool IsListable(LWindow* window)
{
    return window != nullptr && window->HasAttribute(windAttr_Regular) && window->GetNativeWindow() != nullptr &&
           IsWindowVisible(window->GetNativeWindow());
}

// The program's visible regular windows from front to back. The walk goes over the program's
// own windows: a step through the desktop ends early where another program's window closes.
std::vector<LWindow*> RegularWindowsFrontToBack()
{
    std::vector<LWindow*> windows;
    LWindow* top = UDesktop::FetchTopRegular();
    if (top == nullptr || top->GetNativeWindow() == nullptr)
        return windows;
    for (HWND h = top->GetNativeWindow(); h != nullptr; h = GetNextProgramWindow(h)) {
        // IsListable also turns away a null from this lookup.
        LWindow* window = LWindow::FetchWindowObject(h);
        if (IsListable(window))
            windows.push_back(window);
    }
    return windows;
}
}  // namespace

CWindowMenu::CWindowMenu(int16_t menuId) : LAttachment(msg_AnyMessage, true), mMenuId(menuId)
{
    mMenu = GetMenuHandle(menuId);
    if (mMenu == nullptr) {
        const int32_t error = ResError();
        // The fallback keeps the exception from carrying 0 when ResError reports nothing.
        throw LException(error != 0 ? error : -192);
    }
    if (!gWindowMenuExists) {
        gWindowMenuExists = true;
        mCountsFixedItems = true;
        gFixedItemCount = CountMenuItems(mMenu);
    }
    mFixedItemCount = gFixedItemCount;
}

CWindowMenu::~CWindowMenu()
{
    for (WindowWatch* watch : mWatches) {
        // Cleared first, so that the watch's destructor does not call WindowDeleted and change
        // mWatches during this loop.
        watch->mMenu = nullptr;
        delete watch;  // leaves its window
    }
    // Only the menu that did the counting lowers the flag; the next one made then counts afresh.
    if (mCountsFixedItems)
        gWindowMenuExists = false;
    if (mMenu != nullptr)
        DisposeMenu(mMenu);
}

void CWindowMenu::ExecuteSelf(MessageT, void*)
{
    mExecuteHost = true;
}

void CWindowMenu::AddWindow(LWindow* window)
{
    if (window == nullptr)
        return;
    // Windows given here are kept out of the list. One already listed disappears at the next
    // RebuildMenu.
    mExcluded.AddItem(window);
    WatchWindow(window);
}

void CWindowMenu::RemoveWindow(LWindow* window)
{
    mExcluded.Remove(window);
    mListed.Remove(window);
    UnwatchUnlisted(window);
}

void CWindowMenu::WatchWindow(LWindow* window)
{
    // One watch per window is enough, even if it is in both lists.
    for (WindowWatch* watch : mWatches)
        if (watch->mWindow == window)
            return;
    auto* watch = new WindowWatch(this, window);
    mWatches.push_back(watch);
    window->AddAttachment(watch);
}

void CWindowMenu::UnwatchUnlisted(LWindow* window)
{
    // An index of 0 means absent. Callers take the window out of a list first, since the watch
    // stays while either list holds it.
    if (mExcluded.FetchIndexOf(window) != 0 || mListed.FetchIndexOf(window) != 0)
        return;
    for (auto at = mWatches.begin(); at != mWatches.end(); ++at) {
        if ((*at)->mWindow == window) {
            WindowWatch* watch = *at;
            mWatches.erase(at);
            watch->mMenu = nullptr;
            delete watch;
            return;
        }
    }
}

void CWindowMenu::WindowDeleted(WindowWatch* watch)
{
    // Called from the watch's own destructor, so the watch is only forgotten, not deleted. Its
    // window may be half destroyed, and the pointer is only compared.
    mWatches.erase(std::remove(mWatches.begin(), mWatches.end(), watch), mWatches.end());
    // AddWindow does not look for an earlier entry, so the same window can be here more than once.
    while (mExcluded.FetchIndexOf(watch->mWindow) != 0)
        mExcluded.Remove(watch->mWindow);
    mListed.Remove(watch->mWindow);
}

const TArray<LWindow*>& CWindowMenu::GetWindowList()
{
    RebuildMenu();
    return mListed;
}

void CWindowMenu::RebuildMenu()
{
    HMENU items = ItemsOf(mMenu);
    // Removes the old separator and titles from the end: with 3 fixed items and 6 in all,
    // positions 5, 4 and 3 go.
    while (GetMenuItemCount(items) > mFixedItemCount)
        RemoveMenu(items, UINT(GetMenuItemCount(items) - 1), MF_BYPOSITION);

    std::vector<LWindow*> open = RegularWindowsFrontToBack();
    std::vector<LWindow*> shown;
    for (LWindow* window : open)
        if (mExcluded.FetchIndexOf(window) == 0)
            shown.push_back(window);
    // A listed window keeps its place while it stays open; new ones follow in front-to-back order.
    for (int32_t i = mListed.GetCount(); i >= 1; --i) {
        // Going backwards, a removal does not shift the entries still to be visited.
        LWindow* listed = mListed[i];
        if (std::find(shown.begin(), shown.end(), listed) == shown.end()) {
            mListed.RemoveItemsAt(1, i);
            UnwatchUnlisted(listed);
        }
    }
    for (LWindow* window : shown) {
        if (mListed.FetchIndexOf(window) == 0) {
            mListed.AddItem(window);
            WatchWindow(window);
        }
    }
    // An empty list gets no separator either.
    if (mListed.GetCount() == 0)
        return;

    AppendMenuA(items, MF_SEPARATOR, 0, nullptr);
    // Taken from all open windows, not just those shown: when the front one is excluded, no entry
    // is checked.
    LWindow* active = open.empty() ? nullptr : open.front();
    for (int32_t i = 1; i <= mListed.GetCount(); ++i) {
        Str255 title = {0};
        mListed[i]->GetDescriptor(title);
        // Room for the longest title, 255 characters, and the closing zero.
        char text[260];
        const int length = title[0];
        for (int c = 0; c < length; ++c)
            text[c] = char(title[c + 1]);
        text[length] = 0;
        // No command is sent: choosing a window is not offered, the list is what counts.
        AppendMenuA(items, MF_STRING | (mListed[i] == active ? MF_CHECKED : 0), 0, text);
    }
}
