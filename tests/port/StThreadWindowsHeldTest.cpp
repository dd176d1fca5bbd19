// The thread's windows are held from input while a box is up: by the scoped hold itself, and by
// every box and dialog of this layer, the owner left to the box.
#include "port/StThreadWindowsHeld.h"
#include "port/ErrorBox.h"
#include "port/QuestionBox.h"
#include "port/ToolboxMisc.h"
#include "tests/support/ModalBoxProbe.h"
#include "tests/support/OwnResourcesTest.h"
#include <gtest/gtest.h>
#include <functional>

namespace {

HWND Popup(bool shown, HWND parent = nullptr)
{
    const DWORD style = (parent != nullptr ? WS_CHILD : WS_POPUP) | (shown ? WS_VISIBLE : 0);
    return CreateWindowExA(0, "STATIC", "window", style, 0, 0, 40, 40, parent, nullptr, GetModuleHandleA(nullptr),
                           nullptr);
}

bool Enabled(HWND window)
{
    return IsWindowEnabled(window) != FALSE;
}

}  // namespace

TEST(StThreadWindowsHeld, HoldsTheShownWindowsButTheOwnersAndGivesBackOnlyWhatItTook)
{
    HWND other = Popup(true), owner = Popup(true), hidden = Popup(false), disabled = Popup(true);
    HWND child = Popup(true, owner);
    EnableWindow(disabled, FALSE);
    {
        // A child as the owner: the box is owned by its top window.
        StThreadWindowsHeld held(child);
        EXPECT_FALSE(Enabled(other));
        EXPECT_TRUE(Enabled(owner));
        EXPECT_TRUE(Enabled(hidden));
        EXPECT_FALSE(Enabled(disabled));
        {
            // A box over the box: the first box's windows stay held when the second goes.
            StThreadWindowsHeld inner(nullptr);
            EXPECT_FALSE(Enabled(owner));
        }
        EXPECT_TRUE(Enabled(owner));
        EXPECT_FALSE(Enabled(other));
        DestroyWindow(hidden);
    }
    EXPECT_TRUE(Enabled(other));
    EXPECT_TRUE(Enabled(owner));
    EXPECT_FALSE(Enabled(disabled));
    for (HWND w : {other, owner, disabled})
        DestroyWindow(w);
}

class PortBoxesHoldTheWindows : public OwnResourcesTest {};

TEST_F(PortBoxesHoldTheWindows, EveryBoxAndTheColourDialogHoldTheThreadsOtherWindowsUntilAnswered)
{
    uint32_t colour = 0;
    const struct {
        const char* name;
        std::function<void()> show;
    } kCases[] = {
        {"question", [] { AskYesNoCancel(MainWindowHandle, 4, nullptr); }},
        {"colour", [&colour] { PickColor(MainWindowHandle, nullptr, &colour); }},
        {"API error", [] { ShowApiError(ERROR_FILE_NOT_FOUND); }},
        {"alert", [] { Alert(0, nullptr); }},
        {"caution", [] { CautionAlert(0, nullptr); }},
    };
    const HWND saved = MainWindowHandle;
    HWND owner = Popup(true), other = Popup(true);
    MainWindowHandle = owner;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        {
            ModalBoxProbe probe({owner, other}, IDCANCEL);
            c.show();
            EXPECT_TRUE(probe.Seen());
            // The owner and the other window, neither taking input.
            EXPECT_EQ(probe.EnabledUnderBox(), std::vector<bool>({false, false}));
        }
        EXPECT_TRUE(Enabled(owner));
        EXPECT_TRUE(Enabled(other));
    }
    MainWindowHandle = saved;
    DestroyWindow(owner);
    DestroyWindow(other);
}
