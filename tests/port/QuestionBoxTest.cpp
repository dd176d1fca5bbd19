// The question box reads the engine's string lists; the program's own module is the resource
// module here.
#include "port/QuestionBox.h"
#include "port/MemoryHandles.h"
#include "port/NoOpToolbox.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/support/OwnResourcesTest.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

class QuestionBox : public OwnResourcesTest {};

// EnumWindows goes through the top-level windows of other processes too, so the process is checked
// first. The class #32770 is shared by all standard dialogs, message boxes included, so the red
// field settles it. Returning FALSE ends the enumeration at the first match.
BOOL CALLBACK MatchColorDialog(HWND w, LPARAM found)
{
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    char cls[16] = {};
    GetClassNameA(w, cls, sizeof(cls));
    if (process == GetCurrentProcessId() && IsWindowVisible(w) && std::string(cls) == "#32770" &&
        GetDlgItem(w, 706) != nullptr) {
        *reinterpret_cast<HWND*>(found) = w;
        return FALSE;
    }
    return TRUE;
}

// The colour dialog is the one with the red field (706).
HWND FindColorDialog()
{
    // Stays null when nothing matches, which the driver takes as a sign to keep polling.
    HWND found = nullptr;
    EnumWindows(MatchColorDialog, LPARAM(&found));
    return found;
}

std::string ItemText(HWND dialog, int id)
{
    char text[64] = {};
    GetDlgItemTextA(dialog, id, text, sizeof(text));
    return text;
}

// Waits for the colour dialog, records its red, green and blue fields, optionally types a new
// red value, then presses the button.
class ColorDialogDriver {
public:
    // PickColor does not return until its dialog closes, so the dialog is worked from a second
    // thread. It polls up to 500 times, 20 ms apart, about ten seconds in all; if no dialog turns
    // up, seen stays false.
    ColorDialogDriver(int button, const char* newRed = nullptr)
        : mThread([this, button, newRed] {
              for (int i = 0; i < 500 && !mStop; ++i) {
                  HWND dialog = FindColorDialog();
                  if (dialog != nullptr) {
                      Sleep(100);
                      red = ItemText(dialog, 706);
                      green = ItemText(dialog, 707);
                      blue = ItemText(dialog, 708);
                      if (newRed != nullptr)
                          SetDlgItemTextA(dialog, 706, newRed);
                      seen = true;  // before the press lets PickColor return
                      // Posted, so the driver does not wait for the dialog to close. The new red
                      // value was set by a call that returns only once it is in the field, so the
                      // press finds it there.
                      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                                   LPARAM(GetDlgItem(dialog, button)));
                      return;
                  }
                  Sleep(20);
              }
          })
    {
    }
    ~ColorDialogDriver()
    {
        // Ends the polling early if no dialog was found. The thread must be joined, since
        // destroying a running std::thread terminates the program.
        mStop = true;
        mThread.join();
    }

    // Set after the three strings are written, so a test that finds it true can read them.
    std::atomic<bool> seen{false};
    std::string red, green, blue;

private:
    std::atomic<bool> mStop{false};
    // Declared last because members are initialised in order and the thread uses the others as
    // soon as it starts.
    std::thread mThread;
};

} // namespace

TEST_F(QuestionBox, AnswersAndCancelFlag)
{
    const struct {
        int button;
        bool result;
        bool cancelled;
    } cases[] = {{IDYES, true, false}, {IDNO, false, false}, {IDCANCEL, false, true}};
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    for (const auto& c : cases) {
        MessageBoxWatcher watcher("Zelko FX", c.button);
        // Starts as the opposite of the expected flag, so a flag that is not written fails the
        // check. No and Cancel both return false and differ only in this flag.
        bool cancelled = !c.cancelled;
        EXPECT_EQ(AskYesNoCancel(owner, 4, &cancelled), c.result) << c.button;
        EXPECT_EQ(cancelled, c.cancelled) << c.button;
        ASSERT_EQ(watcher.Count(), 1);
        EXPECT_EQ(watcher.LastText(), "Save effect settings with host?");
        EXPECT_EQ(watcher.LastOwner(), owner);
    }
    MessageBoxWatcher watcher("Zelko FX", IDNO);
    bool cancelled = true;
    AskYesNoCancel(nullptr, 1, &cancelled);
    EXPECT_EQ(watcher.LastText(), "Would you like to save effect settings?");
    DestroyWindow(owner);
}

TEST(PickColor, OpensOnTheColourAndKeepsAlpha)
{
    uint32_t color = 0;
    // Laid out as bytes in memory; on little-endian Windows this is the value 0x4D1E140A.
    const uint8_t preset[4] = {10, 20, 30, 77};  // blue, green, red, alpha
    std::memcpy(&color, preset, 4);
    {
        ColorDialogDriver driver(IDOK);
        EXPECT_TRUE(PickColor(nullptr, nullptr, &color));
        ASSERT_TRUE(driver.seen);
        EXPECT_EQ(driver.red, "30");
        EXPECT_EQ(driver.green, "20");
        EXPECT_EQ(driver.blue, "10");
    }
    EXPECT_EQ(std::memcmp(&color, preset, 4), 0);

    {
        ColorDialogDriver driver(IDOK, "200");
        EXPECT_TRUE(PickColor(nullptr, nullptr, &color));
        ASSERT_TRUE(driver.seen);
    }
    // Only the red byte changes, from 30 to 200. Alpha remains 77.
    const uint8_t chosen[4] = {10, 20, 200, 77};
    EXPECT_EQ(std::memcmp(&color, chosen, 4), 0);

    {
        ColorDialogDriver driver(IDCANCEL, "99");
        EXPECT_FALSE(PickColor(nullptr, nullptr, &color));
        ASSERT_TRUE(driver.seen);
        // The dialog opens on the colour left by the previous round, and Cancel discards the typed
        // 99.
        EXPECT_EQ(driver.red, "200");
    }
    EXPECT_EQ(std::memcmp(&color, chosen, 4), 0);
}

TEST(FloatToRGBColor, ScalesAndTruncates)
{
    RGBColor c = {};
    // Components are scaled by 65535 and cut off, not rounded: 0.5 gives 32767.5 and so 32767.
    FloatToRGBColor(&c, 1.0f, 0.5f, 0.0f);
    EXPECT_EQ(c.red, 65535);
    EXPECT_EQ(c.green, 32767);
    EXPECT_EQ(c.blue, 0);
    // Out of range: the low 16 bits of the truncated product (131070 and -32767).
    FloatToRGBColor(&c, 2.0f, -0.5f, 0.25f);
    // 131070 - 65536 is 65534, and 65536 - 32767 is 32769.
    EXPECT_EQ(c.red, 65534);
    EXPECT_EQ(c.green, 32769);
    EXPECT_EQ(c.blue, 16383);
}

TEST(CompareText, ComparesTheGivenLengthsAsSignedCharacters)
{
    EXPECT_EQ(CompareText("abcX", "abcY", 3, 3, nullptr), 0);
    EXPECT_EQ(CompareText("abc", "abd", 3, 3, nullptr), 'c' - 'd');
    // The shorter text ends after "ab", and its end counts as 0 against 'c', which gives 0 - 99.
    EXPECT_EQ(CompareText("abc", "abc", 2, 3, nullptr), -'c');
    EXPECT_EQ(CompareText("\x80", "a", 1, 1, nullptr), -128 - 'a');
    EXPECT_EQ(CompareText("a\0x", "a\0y", 3, 3, nullptr), 0);  // a NUL ends the text
    EXPECT_EQ(CompareText("", "", 0, 0, nullptr), 0);
}

TEST(NoOpToolbox, FixedAnswersAndNothingWritten)
{
    EXPECT_EQ(LMGetSysFontSize(), 10);
    EXPECT_EQ(LMGetSysFontFam(), 0);
    EXPECT_FALSE(HMGetBalloons());
    EXPECT_EQ(GetMainDevice(), nullptr);
    EXPECT_EQ(VisibleLength("abcdef", 4), 4);

    Str255 text = {3, 'a', 'b', 'c'};
    // The text keeps its three characters even at a width of 1, and the answer is its unchanged
    // length.
    EXPECT_EQ(TruncString(1, text, 0), 3);
    EXPECT_EQ(text[0], 3);
    EXPECT_EQ(text[3], 'c');

    RGBColor color = {1, 2, 3};
    EXPECT_EQ(GetThemeTextColor(1, 32, true, &color), 0);
    EXPECT_EQ(color.red, 1);
    EXPECT_EQ(color.blue, 3);

    // Both are passed by address with non-zero values, so any write to them would show.
    int32_t width = 5 << 16, count = 1;
    EXPECT_EQ(StyledLineBreak("hello world", 11, 0, 11, 0, &width, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(width, 5 << 16);
}
