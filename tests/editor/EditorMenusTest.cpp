#include "editor/app/CFilterMenuHandler.h"
#include "editor/app/CWindowMenu.h"
#include "editor/app/EditorClassRegistry.h"
#include "framework/LCommander.h"
#include "framework/LWindow.h"
#include "framework/UReanimator.h"
#include "port/NativeWindows.h"
#include "tests/support/OwnResourcesTest.h"

#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string TextAt(HMENU menu, int position)
{
    char text[256] = {0};
    GetMenuStringA(menu, UINT(position), text, sizeof(text) - 1, MF_BYPOSITION);
    return text;
}

HMENU SubmenuOf(HMENU menu, UINT item, BOOL byPosition)
{
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_SUBMENU;
    if (!GetMenuItemInfoA(menu, item, byPosition, &info))
        return nullptr;
    return info.hSubMenu;
}

UINT CommandAt(HMENU menu, int position)
{
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID;
    GetMenuItemInfoA(menu, UINT(position), TRUE, &info);
    return info.wID;
}

}  // namespace

TEST(FilterMenu, CategoriesInOrderWithFiltersSortedByTheLocale)
{
    OwnResourceModule resources;
    HMENU timeline = LoadMenuA(GetModuleHandleA(nullptr), "TIMELINE");
    ASSERT_NE(timeline, nullptr);
    {
        CFilterMenuHandler handler(timeline);
        HMENU popup = SubmenuOf(timeline, 1023, FALSE);
        ASSERT_NE(popup, nullptr);
        // The stand-alone menu shows the same popup.
        ASSERT_NE(GetFilterMenuHandle(), nullptr);
        EXPECT_EQ(SubmenuOf(GetFilterMenuHandle(), 0, TRUE), popup);

        const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
            {"Distortion", {"Bulge", "Edge Bevel", "Ripple", "Wave"}},
            {"Blur", {"Basic Blur", "Directional Blur", "Gaussian Blur", "Unsharp Mask"}},
            {"Color",
             {"Bright/Contrast", "Color Balance", "Color Correction", "Hue/Sat/Lightness", "Invert/Solarize",
              "Levels/Gamma", "MultiTone", "Posterize", "Shift Channels", "Tint", "Tritone"}},
            {"Keying",
             {"Chroma Key", "Clean Up Alpha", "Linear Color Key", "Linear Luma Key", "Luma Darker Key", "Luma Key",
              "Make Alpha Key", "Premultiplied Alpha", "RGB Difference Key", "Two Way Key"}},
            {"Noise", {"Alpha Pixel Noise", "Luma Pixel Noise", "RGB Pixel Noise", "Spray Paint Noise"}},
            {"Particles", {"2D Particles", "Advanced 2D Particles", "Scatterize"}},
        };
        ASSERT_EQ(GetMenuItemCount(popup), int(expected.size()));
        for (size_t c = 0; c < expected.size(); ++c) {
            SCOPED_TRACE(expected[c].first);
            EXPECT_EQ(TextAt(popup, int(c)), expected[c].first);
            HMENU items = SubmenuOf(popup, UINT(c), TRUE);
            ASSERT_NE(items, nullptr);
            std::vector<std::string> names;
            for (int i = 0; i < GetMenuItemCount(items); ++i) {
                names.push_back(TextAt(items, i));
                const UINT command = CommandAt(items, i);
                EXPECT_GE(command, 2001u);
                EXPECT_LE(command, 2254u);
            }
            EXPECT_EQ(names, expected[c].second);
            // Each neighbour pair in the locale's order, whatever the byte values say.
            for (size_t i = 1; i < names.size(); ++i)
                EXPECT_NE(CompareStringA(LOCALE_SYSTEM_DEFAULT, 0, names[i - 1].c_str(), -1, names[i].c_str(), -1),
                          CSTR_GREATER_THAN);
        }

        // Filter commands are enabled while the handler is attached; others are not its business.
        for (CommandT command : {2000, 2017, 2999, 3000, 1999}) {
            Boolean enabled = false, usesMark = true;
            uint16_t mark = 7;
            Str255 name = {0};
            SCommandStatus status = {command, &enabled, &usesMark, &mark, name};
            const bool hostGoesOn = handler.Execute(msg_CommandStatus, &status);
            const bool filter = command >= 2000 && command <= 2999;
            EXPECT_EQ(hostGoesOn, !filter) << command;
            EXPECT_EQ(bool(enabled), filter) << command;
            EXPECT_EQ(bool(usesMark), !filter) << command;
        }
    }
    EXPECT_EQ(GetFilterMenuHandle(), nullptr);
    // The timeline's menu lives on without the popup that was hung in it.
    EXPECT_EQ(SubmenuOf(timeline, 1023, FALSE), nullptr);
    DestroyMenu(timeline);
}

namespace {

class WindowMenuTest : public OwnResourcesTest {
protected:
    void SetUp() override
    {
        OwnResourcesTest::SetUp();
        RegisterEditorClasses();
        RegisterWindowClass(kWindowClassName, nullptr);
    }
    void TearDown() override
    {
        for (LWindow* w : windows)
            delete w;
        URegistrar::DisposeClasses();
        OwnResourcesTest::TearDown();
    }
    LWindow* Open(int16_t view)
    {
        LWindow* window = LWindow::CreateWindow(view, nullptr);
        windows.push_back(window);
        window->Show();
        window->Select();
        return window;
    }
    void Close(LWindow* window)
    {
        windows.erase(std::find(windows.begin(), windows.end(), window));
        delete window;
    }
    static std::vector<LWindow*> Listed(CWindowMenu& menu)
    {
        const TArray<LWindow*>& list = menu.GetWindowList();
        std::vector<LWindow*> out;
        for (int32_t i = 1; i <= list.GetCount(); ++i)
            out.push_back(list[i]);
        return out;
    }
    std::vector<LWindow*> windows;
};

}  // namespace

TEST_F(WindowMenuTest, ListsOnlyTheWindowsTheApplicationDidNotRegisterInTheOrderTheyCame)
{
    CWindowMenu menu(133);
    HMENU items = GetSubMenu(menu.GetMenu(), 0);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(menu.GetFixedItemCount(), 7);
    for (int16_t view : {12000, 1, 2})
        menu.AddWindow(Open(view));
    EXPECT_TRUE(Listed(menu).empty());
    EXPECT_EQ(GetMenuItemCount(items), 7);

    // A preview window of a node opened apart from the application is listed, and the one in front
    // carries the check mark.
    LWindow* first = Open(2);
    EXPECT_EQ(Listed(menu), std::vector<LWindow*>{first});
    ASSERT_EQ(GetMenuItemCount(items), 9);
    EXPECT_EQ(TextAt(items, 8), "Composite");
    EXPECT_TRUE(GetMenuState(items, 8, MF_BYPOSITION) & MF_CHECKED);

    // A second one comes after the first though it is in front; closing the first leaves the second.
    LWindow* second = Open(2);
    EXPECT_EQ(Listed(menu), (std::vector<LWindow*>{first, second}));
    EXPECT_EQ(GetMenuItemCount(items), 10);
    EXPECT_FALSE(GetMenuState(items, 8, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(items, 9, MF_BYPOSITION) & MF_CHECKED);
    Close(first);
    EXPECT_EQ(Listed(menu), std::vector<LWindow*>{second});
    EXPECT_EQ(GetMenuItemCount(items), 9);

    // A registered window that is unregistered is listed like any other.
    LWindow* timeline = windows[0];
    menu.RemoveWindow(timeline);
    EXPECT_EQ(Listed(menu), (std::vector<LWindow*>{second, timeline}));
}

// The windows the application registered leave the menu's lists when they are deleted (the
// preferences, media and tool windows are deleted without telling the application), and a
// window outliving the menu keeps nothing of it.
TEST_F(WindowMenuTest, DeletedWindowsLeaveTheListsAndTheMenuLeavesItsWindows)
{
    LWindow* kept = Open(2);
    const int32_t keptAttachments = kept->CountAttachments();
    {
        CWindowMenu menu(133);
        LWindow* prefs = Open(2);
        LWindow* media = Open(2);
        menu.AddWindow(prefs);
        menu.AddWindow(media);
        menu.AddWindow(kept);
        EXPECT_EQ(menu.GetExcludedWindows().GetCount(), 3);
        Close(prefs);
        Close(media);
        ASSERT_EQ(menu.GetExcludedWindows().GetCount(), 1);
        EXPECT_EQ(menu.GetExcludedWindows()[1], kept);
        // A window of a node, listed, then deleted: gone from the list.
        LWindow* node = Open(2);
        EXPECT_EQ(Listed(menu), std::vector<LWindow*>{node});
        Close(node);
        EXPECT_TRUE(Listed(menu).empty());
    }
    EXPECT_EQ(kept->CountAttachments(), keptAttachments);
}

// The list is read from the program's own windows: another program's window closing between two
// of ours while the menu walks them neither drops a window nor changes the order.
TEST_F(WindowMenuTest, OtherProgramsWindowsClosingBetweenOursCutNothingShort)
{
    CWindowMenu menu(133);
    LWindow* first = Open(2);
    ASSERT_EQ(Listed(menu), std::vector<LWindow*>{first});
    LWindow* second = Open(2);
    const std::vector<LWindow*> both = {first, second};
    ASSERT_EQ(Listed(menu), both);
    const HWND front = second->GetNativeWindow();
    std::atomic<bool> stop{false};
    std::thread churn([&stop, front] {
        while (!stop) {
            HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr,
                                         GetModuleHandleA(nullptr), nullptr);
            SetWindowPos(other, front, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            DestroyWindow(other);
        }
    });
    int wrong = 0;
    for (int i = 0; i < 1000; ++i)
        wrong += Listed(menu) != both;
    stop = true;
    churn.join();
    EXPECT_EQ(wrong, 0);
}
