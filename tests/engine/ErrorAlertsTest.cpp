// The error boxes read the engine's string lists, which this test program links into itself.
#include "base/ErrorAlerts.h"
#include "port/ErrorBox.h"
#include "port/MemoryHandles.h"
#include "tests/support/MainWindowStandIn.h"
#include "tests/support/ModalBoxProbe.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/support/OwnResourcesTest.h"
#include <gtest/gtest.h>

namespace {

class ErrorAlertsTest : public OwnResourcesTest {};

TEST_F(ErrorAlertsTest, ShowsTheErrorListItemUnderTheProductCaption)
{
    struct Case {
        int16_t item;
        const char* text;
    };
    const Case cases[] = {
        {3, "Memory Allocation Failed!!!"},
        {5, "These settings are not compatible with this version of Zelko FX."},
        {17, "This host application is not supported by Zelko FX."},
        {99, "No resource string for this error"},
        {7, "No resource string for this error"},  // a number without a text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Each case gets a fresh watcher, so the count starts at zero again. It must exist before
        // the alert is raised: a message box blocks its caller until someone answers it, here with
        // IDOK, which is also the value the alert returns.
        MessageBoxWatcher watcher("", IDOK);
        EXPECT_EQ(ShowErrorAlert(c.item), IDOK);
        ASSERT_EQ(watcher.Count(), 1);
        EXPECT_EQ(watcher.LastText(), c.text);
        EXPECT_EQ(watcher.LastCaption(), "Zelko FX");
        // No main window exists in this test, so the box has no owner.
        EXPECT_EQ(watcher.LastOwner(), nullptr);
    }
}

TEST_F(ErrorAlertsTest, BeepErrorIsTheOutOfMemoryAlert)
{
    MessageBoxWatcher watcher("Zelko FX", IDOK);
    BeepError();
    ASSERT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.LastText(), "Memory Allocation Failed!!!");
}

TEST_F(ErrorAlertsTest, CaptionAndTextVariants)
{
    MessageBoxWatcher watcher("", IDOK);
    // The length byte is a literal of its own because a hex escape takes in all hex digits that
    // follow: written together, the c of clip would become part of the number.
    const unsigned char fileName[] = "\x08" "clip.mov";
    ShowErrorAlertWithCaption(10, fileName);
    ASSERT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.LastText(), "Bad or missing File.");
    EXPECT_EQ(watcher.LastCaption(), "clip.mov");

    ShowErrorText("Disk full");
    // The same watcher keeps counting, so this is its second box. Its caption shows that the file
    // name given before applied to that one alert only.
    ASSERT_EQ(watcher.Count(), 2);
    EXPECT_EQ(watcher.LastText(), "Disk full");
    EXPECT_EQ(watcher.LastCaption(), "Zelko FX");
}

TEST_F(ErrorAlertsTest, OwnedByTheMainWindow)
{
    MainWindowStandIn mainWindow;
    const HWND owner = mainWindow.Get();
    // If the window could not be created, both handles would be null and the owner check below
    // would pass without proving anything.
    ASSERT_NE(owner, nullptr);
    MessageBoxWatcher watcher("Zelko FX", IDOK);
    ShowErrorAlert(1);
    ASSERT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.LastOwner(), owner);
}

TEST_F(ErrorAlertsTest, TheThreadsOtherShownWindowsTakeNoInputUntilTheAlertIsAnswered)
{
    MainWindowStandIn mainWindow;
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    {
        // The probe looks at the other window while the box is still up and then answers it. One
        // window is passed in, so one entry comes back, and false means it was disabled.
        ModalBoxProbe probe({other}, IDOK);
        ShowErrorText("Disk full");
        EXPECT_TRUE(probe.Seen());
        EXPECT_EQ(probe.EnabledUnderBox(), std::vector<bool>({false}));
    }
    EXPECT_TRUE(IsWindowEnabled(other));
    DestroyWindow(other);
}

TEST_F(ErrorAlertsTest, WithoutTheStringListsBothFallbacksApply)
{
    // A module without the engine's lists; the platform may first report the missing list.
    SetResourceModule(GetModuleHandleA("kernel32.dll"));
    MessageBoxWatcher watcher("", IDOK);
    ShowErrorAlert(3);
    // At least one box instead of exactly one, since a report of the missing list may come first;
    // the checks below look at the last box, which is the alert itself.
    ASSERT_GE(watcher.Count(), 1);
    EXPECT_EQ(watcher.LastCaption(), "Zelko FX Error");
    EXPECT_EQ(watcher.LastText(), "No resource string for this error");
}

}  // namespace
