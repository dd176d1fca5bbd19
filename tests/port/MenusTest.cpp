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
