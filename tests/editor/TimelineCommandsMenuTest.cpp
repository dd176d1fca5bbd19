// The timeline window's menu bar as the native menu resource holds it: every item's text, shortcut
// text and command, and the separators between them.
#include "tests/support/OwnResourcesTest.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// "-" is a separator, ">" opens the submenu that follows up to "<".
struct Item {
    std::string text;
    // Zero for separators, for the submenu marks and for items that open a submenu.
    UINT command;
};

// Flattens the menu depth first: a submenu's items come right after the item that opens it,
// between the marks, so that nesting can be compared as one plain list.
std::vector<Item> Walk(HMENU menu)
{
    std::vector<Item> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        // Made anew for each item because the call writes into the structure: cch goes in as the
        // room in the buffer and comes back as the length of the text.
        MENUITEMINFOA info = {};
        char text[256] = {0};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof(text) - 1;
        // TRUE looks items up by position, which also reaches separators and submenus, where an id
        // would not tell them apart.
        GetMenuItemInfoA(menu, UINT(i), TRUE, &info);
        if (info.fType & MFT_SEPARATOR) {
            items.push_back({"-", 0});
            continue;
        }
        items.push_back({text, info.wID});
        if (info.hSubMenu != nullptr) {
            // An item with a submenu sends no command, so whatever id it reports is replaced by
            // the 0 of the expected list.
            items.back().command = 0;
            items.push_back({">", 0});
            for (const Item& sub : Walk(info.hSubMenu))
                items.push_back(sub);
            items.push_back({"<", 0});
        }
    }
    return items;
}

}  // namespace

TEST(TimelineMenuBar, HoldsEveryItemWithItsShortcutAndCommand)
{
    OwnResourceModule resources;
    HMENU bar = LoadMenuA(GetModuleHandleA(nullptr), "TIMELINE");
    ASSERT_NE(bar, nullptr);
    const std::vector<Item> expected = {
        {"&File", 0}, {">", 0},
        {"&New\tCtrl+Alt+N", 2}, {"&Open Settings...\tCtrl+O", 3}, {"&Save Settings...\tCtrl+S", 5}, {"-", 0},
        {"&Insert Settings...", 1002}, {"S&ave Selected Tracks...", 1003}, {"-", 0}, {"&Exit\tAlt+F4", 10},
        {"<", 0},
        {"&Edit", 0}, {">", 0},
        {"&Undo\tCtrl+Z", 11}, {"Redo\tCtrl+Shift+Z", 1009}, {"-", 0},
        {"Cu&t\tCtrl+X", 12}, {"&Copy\tCtrl+C", 13}, {"&Paste\tCtrl+V", 14}, {"&Delete", 15}, {"-", 0},
        {"Du&plicate\tCtrl+D", 1010}, {"&Reset\tCtrl+R", 1011}, {"-", 0}, {"Pre&ferences...\tCtrl+Alt+;", 27},
        {"<", 0},
        {"&Track", 0}, {">", 0},
        {"&New KeyFrame\tCtrl+N", 1020}, {"-", 0},
        {"New &Shape", 0}, {">", 0},
        {"Flat &3D\tCtrl+K", 3001}, {"&Cube", 3002}, {"&Sphere", 3003}, {"C&ylinder", 3004}, {"&Page Turn", 3005},
        {"<", 0},
        {"New &Filter", 1023}, {"New &Container", 1024}, {"-", 0},
        {"&Preview Track", 1025}, {"&Rename Track", 1035}, {"-", 0},
        {"S&nap CTI to KeyFrame\tCtrl+L", 1030},
        {"<", 0},
        {"&Window", 0}, {">", 0},
        {"&Snap All Home\tCtrl+;", 1054}, {"-", 0}, {"&Timeline Window", 1055}, {"&Control Window", 1056},
        {"Com&posite Window", 1057}, {"&Media Files Window", 1036}, {"T&ool Window\tCtrl+1", 1058},
        {"<", 0},
        {"&Help", 0}, {">", 0}, {"&About Zelko FX...", 1}, {"<", 0},
    };
    const std::vector<Item> walked = Walk(bar);
    // Must stop the test on a difference, since the loop indexes both lists with one counter.
    ASSERT_EQ(walked.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(walked[i].text, expected[i].text) << "item " << i;
        EXPECT_EQ(walked[i].command, expected[i].command) << expected[i].text;
    }
    // The menu belongs to no window, so it has to be destroyed here; its submenus go with it.
    DestroyMenu(bar);
}
