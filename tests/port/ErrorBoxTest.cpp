/*
 * Checks the message box that ShowApiError puts up for a system error number: its text, caption
 * and owner, and that zero gives no box. The watcher has to exist before the call, because the box
 * is modal and would hold up the test until something answers it; its record is read afterwards.
 */
#include "port/ErrorBox.h"
#include "tests/support/MainWindowStandIn.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/support/SystemText.h"
#include <gtest/gtest.h>
#include <string>

TEST(ErrorBox, ZeroShowsNothing)
{
    MessageBoxWatcher watcher;
    ShowApiError(0);
    EXPECT_EQ(watcher.Count(), 0);
}

TEST(ErrorBox, ShowsTheSystemTextUnderItsCaption)
{
    MessageBoxWatcher watcher("ZFX API Error", IDOK);
    ShowApiError(ERROR_NOT_ENOUGH_MEMORY);
    ASSERT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.LastCaption(), "ZFX API Error");
    std::string expected = SystemText(ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(watcher.LastText(), expected);
    // Without a main window the box is shown with no owner.
    EXPECT_EQ(watcher.LastOwner(), nullptr);
}

TEST(ErrorBox, OwnedByTheMainWindow)
{
    MainWindowStandIn mainWindow;
    const HWND owner = mainWindow.Get();
    ASSERT_NE(owner, nullptr);
    MessageBoxWatcher watcher("ZFX API Error", IDOK);
    ShowApiError(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.LastOwner(), owner);
}

TEST(ErrorBox, NumberWithoutSystemTextGivesAnEmptyBox)
{
    MessageBoxWatcher watcher("ZFX API Error", IDOK);
    // Bit 29 is set, which Windows keeps for application codes, so the system has no text for it.
    // The box still appears.
    ShowApiError(0x2FFFFFFF);
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.LastText(), "");
}

// System texts with %1 inserts are shown as they stand, never formatted with absent arguments.
TEST(ErrorBox, TextWithInsertsIsShownAsItStands)
{
    DWORD code = 0;
    std::string expected;
    // Takes the lowest code whose text has an insert, and stops there.
    for (DWORD c = 1; c < 2000 && code == 0; ++c) {
        std::string t = SystemText(c);
        if (t.find("%1") != std::string::npos) {
            code = c;
            expected = t;
        }
    }
    if (code == 0)
        GTEST_SKIP() << "no system text with inserts";
    MessageBoxWatcher watcher("ZFX API Error", IDOK);
    ShowApiError(int32_t(code));
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.LastText(), expected) << code;
}
