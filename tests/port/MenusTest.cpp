#include "port/Menus.h"
#include "port/LException.h"
#include "tests/support/BoundedRun.h"
#include "tests/support/MainWindowStandIn.h"
#include "tests/support/OwnResourcesTest.h"
#include <gtest/gtest.h>

namespace {

class MenusTest : public OwnResourcesTest {};

const unsigned char kAlpha[] = "\x05" "Alpha";
const unsigned char kBeta[] = "\x04" "Beta";
const unsigned char kGamma[] = "\x05" "Gamma";

}  // namespace

TEST_F(MenusTest, AppendedItemsNumberTheirCommandsFromZero)
{
    XMenu menu(200, kAlpha);
    AppendMenuText(menu.GetMenuHandle(), kAlpha);
    AppendMenuText(menu.GetMenuHandle(), kBeta);
    AppendMenuText(menu.GetMenuHandle(), kGamma);
    ASSERT_EQ(CountMenuItems(menu.GetMenuHandle()), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(GetMenuItemID(menu.GetItemsMenu(), i), UINT(i));
    // Inserted first, with the item count before inserting as its command.
    InsertMenuItemText(menu.GetMenuHandle(), kBeta, 0);
    EXPECT_EQ(GetMenuItemID(menu.GetItemsMenu(), 0), 3u);
    Str255 text;
    GetMenuItemText(menu.GetMenuHandle(), 1, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Beta");
    // A negative position inserts at the top.
    menu.InsertItem(kGamma, 77, -3);
    EXPECT_EQ(GetMenuItemID(menu.GetItemsMenu(), 0), 77u);
}

TEST_F(MenusTest, MarksReadBackAsTheCheckCharacter)
{
    MenuHandle menu = GetMenuResource(30100);
    ASSERT_NE(menu, nullptr);
    const struct {
        int16_t mark, expected;
    } cases[] = {{1, 18}, {0, 0}, {18, 18}, {0, 0}};
    for (const auto& c : cases) {
        CheckItem(menu, 2, c.mark);
        int16_t mark = -1;
        GetItemMark(menu, 2, &mark);
        EXPECT_EQ(mark, c.expected) << c.mark;
    }
    DisposeMenu(menu);
}

TEST_F(MenusTest, ItemTextLosesOnlyItsFirstAmpersand)
{
    MenuHandle menu = GetMenuHandle(30100);
    MenuHandle copy = GetMenuHandle(30100);
    EXPECT_NE(menu, copy);  // a new copy each call
    Str255 text;
    GetMenuItemText(menu, 4, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Draft again");
    GetMenuItemText(menu, 9, text);
    EXPECT_EQ(text[0], 0);
    DisposeMenu(menu);
    DisposeMenu(copy);
}

TEST_F(MenusTest, FindCommandAnswersTheLastItemCarryingIt)
{
    MenuResource menu(30100);
    EXPECT_EQ(menu.GetCommandAt(1), 3700);
    EXPECT_EQ(menu.FindCommand(3701), 4);
    EXPECT_EQ(menu.FindCommand(1234), 0);
    MenuResource missing(30999);
    EXPECT_EQ(missing.GetMenuHandle(), nullptr);
    EXPECT_EQ(missing.FindCommand(3701), -1);  // no first submenu: the count itself
}

// Readers of a menu share the one loaded for their resource module: no menu is made or destroyed
// per reader, and another module answers its own.
TEST_F(MenusTest, ReadersOfAMenuShareTheOneOfTheirModule)
{
    HMENU first = nullptr;
    {
        MenuResource menu(30100);
        first = menu.GetMenuHandle();
        ASSERT_NE(first, nullptr);
    }
    EXPECT_TRUE(IsMenu(first));
    for (int i = 0; i < 20; ++i) {
        MenuResource again(30100);
        EXPECT_EQ(again.GetMenuHandle(), first);
        EXPECT_EQ(again.FindCommand(3701), 4);
    }
    const HINSTANCE own = GetResourceModule();
    SetResourceModule(GetModuleHandleA("kernel32.dll"));
    EXPECT_EQ(MenuResource(30100).GetMenuHandle(), nullptr);
    SetResourceModule(own);
    EXPECT_EQ(MenuResource(30100).GetMenuHandle(), first);
}

namespace {

void CALLBACK CancelMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    EndMenu();
}

// Walks down to the fourth item and chooses it.
void CALLBACK ChooseFourth(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    HWND menu = FindWindowA("#32768", nullptr);
    for (int i = 0; i < 4; ++i)
        PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
}

}  // namespace

TEST_F(MenusTest, PopUpAnswersZeroWhenCancelledAndTheFirstPositionOfTheCommand)
{
    HMODULE self = GetModuleHandleA(nullptr);
    ASSERT_TRUE(bounded_run::FinishesWithin(10000, [self] {
        SetResourceModule(self);
        MainWindowStandIn owner;
        MenuHandle menu = GetMenuResource(30100);
        SetTimer(nullptr, 0, 200, CancelMenu);
        EXPECT_EQ(PopUpMenuSelect(menu, 100, 100, 1, owner.Get()), 0);
        SetTimer(nullptr, 0, 200, ChooseFourth);
        EXPECT_EQ(PopUpMenuSelect(menu, 100, 100, 1, owner.Get()), 2);  // command 3701 is item 2 first
        DisposeMenu(menu);
    }));
}

namespace {

HMENU gClickedItems = nullptr;
int gClickedPosition = 0;

// Clicks the item with the mouse where the open menu shows it: the pointer put on the item, then a
// press and a release.
void CALLBACK ClickItem(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    HWND menu = FindWindowA("#32768", nullptr);
    RECT r = {};
    if (menu == nullptr || !GetMenuItemRect(nullptr, gClickedItems, UINT(gClickedPosition), &r)) {
        EndMenu();
        return;
    }
    POINT at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    SetCursorPos(at.x, at.y);
    // The menu's loop takes a mouse message's place from its lParam, in screen coordinates, as
    // the system's capture gives it.
    PostMessageA(menu, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    PostMessageA(menu, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageA(menu, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

}  // namespace

// A menu built at run time whose items all carry command 0 (as a hosted plug-in's choices do): an
// item clicked in the open menu is answered by its own position, a dismissed menu by 0, and the
// items keep their command 0.
TEST_F(MenusTest, PopUpTellsApartItemsWhoseCommandIsZero)
{
    ASSERT_TRUE(bounded_run::FinishesWithin(15000, [] {
        MainWindowStandIn owner;
        XMenu menu(10001, kAlpha);
        menu.InsertItem(kAlpha, 0, 0);
        menu.InsertItem(kBeta, 0, 1);
        menu.InsertItem(kGamma, 0, 2);
        gClickedItems = menu.GetItemsMenu();
        for (int position : {2, 0, 1}) {
            gClickedPosition = position;
            SetTimer(nullptr, 0, 200, ClickItem);
            EXPECT_EQ(PopUpMenuSelect(menu.GetMenuHandle(), 100, 100, 1, owner.Get()), position + 1);
        }
        SetTimer(nullptr, 0, 200, CancelMenu);
        EXPECT_EQ(PopUpMenuSelect(menu.GetMenuHandle(), 100, 100, 1, owner.Get()), 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(GetMenuItemID(menu.GetItemsMenu(), i), 0u) << i;
    }));
}
