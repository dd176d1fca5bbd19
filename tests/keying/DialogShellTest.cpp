// The shell's part of the keying dialogs, worked with mouse and keys as a user would: the
// buttons under the mouse, the colour read-out, typed slider values, the tool icons, the box
// behind the panel picture, the timing box and Help.
#include "keying/composite/CompositeRecord.h"
#include "keying/correction/CorrectionRecord.h"
#include "keying/grain/GrainRecord.h"
#include "testhosts/keying/StandInKeyingHost.h"
#include "tests/keying/KeyingTestSupport.h"
#include "tests/support/BoundedRun.h"
#include "testhosts/MessageBoxWatcher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace keying_test;
using keying::composite::CntrlRecord;

namespace {

// `name` begins both the title of the plug-in's Help box and the text in it; `path` is the module
// that the host loads.
struct Plugin {
    const char* name;
    const char* path;
};

const Plugin kPlugins[3] = {{"Voskar", ZFX_FX_VOSKR}, {"Specklor", ZFX_FL_SPKLR}, {"Levelux", ZFX_FX_LVLUX}};

// Cleared before the defaults go in, so bytes that CompositeSetDefaults does not set are zero and
// not stack leftovers. The record is later handed to the host as raw bytes.
CntrlRecord CompositeDefaults()
{
    CntrlRecord r;
    std::memset(&r, 0, sizeof r);
    keying::composite::CompositeSetDefaults(r);
    return r;
}

// Reads back the settings that the host holds at the moment. If their size is not exactly that of
// the record, the result is all zeros, so a matte density of 0 can also mean that there was
// nothing to read.
CntrlRecord RecordOf(const StandInKeyingHost& host)
{
    CntrlRecord r;
    std::memset(&r, 0, sizeof r);
    const std::vector<uint8_t> bytes = host.SettingsBytes(int32_t(sizeof r));
    if (bytes.size() == sizeof r)
        std::memcpy(&r, bytes.data(), sizeof r);
    return r;
}

// Opens the dialog through the host and hands its window to the script. The script has to close
// the dialog itself, by 20 (OK, result 0) or 19 (Cancel, result 1), or the call runs into the 60
// second bound. The -1 is neither result, so a call that did not come back cannot pass for one.
int32_t RunSetup(StandInKeyingHost& host, std::function<void(HWND)> script)
{
    int32_t result = -1;
    DialogDriver driver("VOSKAR", std::move(script));
    EXPECT_TRUE(bounded_run::FinishesWithin(60000, [&] { result = host.Call(1); }));
    EXPECT_TRUE(driver.Ran());
    return result;
}

// Lets the dialog's thread finish what it has in hand, paints included.
void Settle(HWND dialog)
{
    // WM_NULL does nothing by itself, but a message sent to another thread's window returns only
    // when that thread has taken it. UpdateWindow then forces a paint that is still pending.
    SendMessageA(dialog, WM_NULL, 0, 0);
    UpdateWindow(dialog);
    SendMessageA(dialog, WM_NULL, 0, 0);
}

// A press of the left button with the mouse at a point of the dialog, as the system delivers it.
void MouseClickAt(HWND dialog, POINT client)
{
    // SetCursorPos takes screen coordinates, while the point is in the dialog's client area.
    POINT screen = client;
    ClientToScreen(dialog, &screen);
    SetForegroundWindow(dialog);
    SetCursorPos(screen.x, screen.y);
    // The press goes where the cursor is: let the move arrive first.
    for (int wait = 0; wait < 100; ++wait) {
        POINT at = {};
        GetCursorPos(&at);
        if (at.x == screen.x && at.y == screen.y)
            break;
        Sleep(10);
    }
    // The wait above gives up after about a second (100 times 10 ms) and the press is sent even
    // so; a click that misses shows up in the caller's own checks.
    Sleep(50);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
}

// The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
// The answer comes from a last look at the window, not from whether the time ran out.
bool WaitGone(HWND window, DWORD ms = 10000)
{
    const DWORD start = GetTickCount();
    while (IsWindow(window) && GetTickCount() - start < ms)
        Sleep(10);
    return !IsWindow(window);
}

// The pixels of a rectangle of the dialog as the screen shows them.
std::vector<COLORREF> PixelsOf(HWND dialog, const RECT& r)
{
    // Pending paints must land first, or the comparison of two captures would depend on timing.
    Settle(dialog);
    std::vector<COLORREF> pixels;
    HDC dc = GetDC(dialog);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(dialog, dc);
    return pixels;
}

RECT ControlRect(HWND dialog, int id)
{
    // GetWindowRect answers in screen coordinates. A RECT is laid out as two points, so mapping
    // two points from the screen (nullptr) brings both corners into the dialog's client area.
    RECT r = {};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

COLORREF PixelAt(HWND dialog, POINT p)
{
    Settle(dialog);
    HDC dc = GetDC(dialog);
    const COLORREF c = GetPixel(dc, p.x, p.y);
    ReleaseDC(dialog, dc);
    return c;
}

// Types the text into an edit field of the dialog as characters, replacing what it held.
void TypeInto(HWND dialog, int id, const std::string& text)
{
    // Selecting everything and sending a backspace empties the field even when the new text is
    // empty. Nothing is applied here; that takes the Enter of PressEnterUntil.
    HWND edit = GetDlgItem(dialog, id);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SendMessageA(edit, WM_CHAR, VK_BACK, 0);
    // The cast to unsigned char keeps a character above 127 from being sign-extended into a huge
    // WPARAM.
    for (char c : text)
        SendMessageA(edit, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 0);
}

// Presses Enter (the keyboard hook applies the fields on it) until `done` holds.
bool PressEnterUntil(HWND dialog, const std::function<bool()>& done)
{
    // Up to three presses, with about a second of polling after each. The key goes to whichever
    // window has the keyboard, so the dialog is brought to the front again before every press.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SetForegroundWindow(dialog);
        keybd_event(VK_RETURN, 0, 0, 0);
        keybd_event(VK_RETURN, 0, KEYEVENTF_KEYUP, 0);
        for (int wait = 0; wait < 100; ++wait) {
            // Waits for the dialog's thread to take a message, so that `done` does not look while
            // it is busy handling the key.
            SendMessageA(dialog, WM_NULL, 0, 0);
            if (done())
                return true;
            Sleep(10);
        }
    }
    return false;
}

// Carries the owner into the EnumWindows callback and the match back out, through its one LPARAM.
struct OwnedSearch {
    HWND owner, found;
};

// Returning FALSE ends the enumeration at the first match, TRUE goes on to the next window. The
// process check keeps out windows of other programs.
BOOL CALLBACK MatchOwned(HWND w, LPARAM p)
{
    OwnedSearch* s = reinterpret_cast<OwnedSearch*>(p);
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(w) && GetWindow(w, GW_OWNER) == s->owner) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

// The first visible window of this process that `owner` owns.
HWND OwnedWindow(HWND owner)
{
    OwnedSearch search = {owner, nullptr};
    // EnumWindows calls back before it returns, so the address of a local will do. Its own result
    // is ignored because it is also FALSE when the callback stops at a match.
    EnumWindows(MatchOwned, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Looks at least once, even with a wait of 0, and returns null when the time is up.
HWND WaitOwnedWindow(HWND owner, DWORD ms = 5000)
{
    const DWORD start = GetTickCount();
    HWND w = nullptr;
    while ((w = OwnedWindow(owner)) == nullptr && GetTickCount() - start < ms)
        Sleep(10);
    return w;
}

// Gives -1 when the label is missing and 0 when no number follows it, so a check for more than 0
// catches both. strtod skips blanks and stops at the first character that is not part of the
// number: "1.25 ms" gives 1.25.
double NumberAfter(const std::string& text, const std::string& label)
{
    const size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::strtod(text.c_str() + at + label.size(), nullptr);
}

}  // namespace

TEST(KeyingDialogShell, ClicksAtTheCentresOfOkCancelAndHelpDoWhatTheySay)
{
    for (const Plugin& plugin : kPlugins) {
        // OK keeps what was done, Cancel gives back what the dialog opened with.
        for (int button : {20, 19}) {
            ScratchDirectory scratch;
            StandInKeyingHost host(Preminfo(), WindowsPath(plugin.path), 64, 48);
            // Set up before the dialog opens, so that it is already watching when Help brings up
            // its box; IDOK is the button it answers with.
            MessageBoxWatcher boxes(std::string(plugin.name) + " Help", IDOK);
            bool closedByClick = false;
            std::vector<std::string> helpTexts;
            const int32_t result = RunSetup(host, [&](HWND d) {
                // Help has to come first, since the second click is meant to close the dialog.
                MouseClickAt(d, ControlCentre(d, 23));
                boxes.WaitForCount(1, 10000);
                helpTexts = boxes.Texts();
                MouseClickAt(d, ControlCentre(d, button));
                closedByClick = WaitGone(d);
                // If the click did not close the dialog, Cancel does, so that the host's call can
                // return; closedByClick has already recorded the failure.
                if (!closedByClick)
                    Command(d, 19);
            });
            EXPECT_TRUE(closedByClick) << plugin.name << " button " << button;
            EXPECT_EQ(result, button == 20 ? 0 : 1) << plugin.name;
            // Help: the dialog's own help.
            ASSERT_EQ(helpTexts.size(), 1u) << plugin.name;
            // A position of 0 means that the text begins with the plug-in's name.
            EXPECT_EQ(helpTexts[0].find(plugin.name), 0u) << helpTexts[0];
        }
    }
}

TEST(KeyingDialogShell, TheColourReadOutShowsThePixelAndLeavesTheButtonsAlone)
{
    for (const Plugin& plugin : kPlugins) {
        ScratchDirectory scratch;
        StandInKeyingHost host(Preminfo(), WindowsPath(plugin.path), 64, 48);
        // One flat colour, so it does not matter which source pixel the preview point falls on.
        // The three values differ, so swapped channels would show.
        host.Source1().Fill(40, 90, 210);
        std::vector<COLORREF> before[3], after[3];
        std::string red, green, blue;
        RunSetup(host, [&](HWND d) {
            const int buttons[3] = {20, 19, 23};
            for (int i = 0; i < 3; ++i)
                before[i] = PixelsOf(d, ControlRect(d, buttons[i]));
            const POINT p = PreviewPoint(d, 100, 100);
            // Sent straight to the dialog without moving the cursor. The send returns once the
            // move is handled, so the fields can be read at once.
            SendMessageA(d, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
            red = ItemText(d, 27);
            green = ItemText(d, 28);
            blue = ItemText(d, 29);
            for (int i = 0; i < 3; ++i)
                after[i] = PixelsOf(d, ControlRect(d, buttons[i]));
            Command(d, 19);
        });
        EXPECT_EQ(red, "40") << plugin.name;
        EXPECT_EQ(green, "90") << plugin.name;
        EXPECT_EQ(blue, "210") << plugin.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(before[i] == after[i]) << plugin.name << ": button " << i << " was painted over";
    }
}

TEST(KeyingDialogShell, TypedSliderValuesClampOrGiveWayAndTheFieldShowsTheValueInForce)
{
    ScratchDirectory scratch;
    StandInKeyingHost host(Preminfo(), WindowsPath(ZFX_FX_VOSKR), 64, 48);
    CntrlRecord start = CompositeDefaults();
    start.matteDensity = 1.5f;  // shown 75
    host.SetSettings(&start, int32_t(sizeof start));
    // One step: the text typed into `field`, what the field and its scroll bar must then show, and
    // the matte density the settings must hold.
    struct Case {
        int field;
        const char* typed;
        const char* shown;
        float matteDensity;
    };
    // Matte Density (edit 101, 0.02 a step), then the frame number (edit 9, 30 frames).
    const Case cases[] = {{101, "0ab", "75", 1.5f}, {101, "-5", "0", 0.0f},  {101, "40", "40", 0.8f},
                          {101, "x", "40", 0.8f},   {101, "", "40", 0.8f},   {101, "999", "100", 2.0f},
                          {101, "+7", "7", 0.14f},  {9, "12", "12", 0.14f},  {9, "2x", "12", 0.14f},
                          {9, "-3", "0", 0.14f}};
    std::vector<std::string> faults;
    // The cases share one dialog and build on each other: "x" falls back to the 40 typed before
    // it, and the frame rows must leave the density at the 0.14 that "+7" set (7 x 0.02).
    const int32_t result = RunSetup(host, [&](HWND d) {
        for (const Case& c : cases) {
            TypeInto(d, c.field, c.typed);
            // Each field has its own scroll bar: 10 for the frame number, 146 for Matte Density.
            HWND bar = GetDlgItem(d, c.field == 9 ? 10 : 146);
            const bool done = PressEnterUntil(d, [&] {
                // The text alone would not prove that Enter was handled: "40" reads "40" as soon
                // as it is typed, but the bar stands at 0 from the case before until the value is
                // applied.
                return ItemText(d, c.field) == c.shown && GetScrollPos(bar, SB_CTL) == std::atoi(c.shown) &&
                       RecordOf(host).matteDensity == c.matteDensity;
            });
            const float density = RecordOf(host).matteDensity;
            // Faults are collected and reported after the dialog has closed, so one bad case stops
            // neither the later ones nor the closing command.
            if (!done)
                faults.push_back(std::string("typed \"") + c.typed + "\": field shows \"" + ItemText(d, c.field) +
                                 "\", scroll bar " + std::to_string(GetScrollPos(bar, SB_CTL)) + ", matte density " +
                                 std::to_string(density));
        }
        Command(d, 20);
    });
    EXPECT_EQ(result, 0);
    for (const std::string& f : faults)
        ADD_FAILURE() << f;
}

TEST(KeyingDialogShell, OnlyTheChosenToolIconShowsSelected)
{
    ScratchDirectory scratch;
    StandInKeyingHost host(Preminfo(), WindowsPath(ZFX_FX_VOSKR), 64, 48);
    std::vector<int> selected;
    RunSetup(host, [&](HWND d) {
        // Goes through the other three tools and back to the first, so an icon that kept its
        // selected look after losing the choice would be found.
        for (int tool : {1, 2, 3, 0})
            Click(d, ControlCentre(d, 38 + tool));
        // The selected icons have a face of their own colour.
        for (int i = 0; i < 4; ++i) {
            int face = 0;
            for (COLORREF c : PixelsOf(d, ControlRect(d, 38 + i)))
                face += c == RGB(120, 160, 200) ? 1 : 0;
            // More than 20 pixels of the face colour are asked for, so a few stray ones do not
            // count as a selection.
            if (face > 20)
                selected.push_back(i);
        }
        Command(d, 19);
    });
    EXPECT_EQ(selected, std::vector<int>({0}));
}

TEST(KeyingDialogShell, ThePanelPictureOpensABoxWithTheNameThatEscapeAndAltF4Close)
{
    ScratchDirectory scratch;
    StandInKeyingHost host(Preminfo(), WindowsPath(ZFX_FX_VOSKR), 64, 48);
    int lettering = 0;
    // Index 0 is the round closed with Escape, index 1 the one closed with Alt+F4.
    bool shown[2] = {false, false}, closed[2] = {false, false};
    RunSetup(host, [&](HWND d) {
        for (int way = 0; way < 2; ++way) {
            const POINT p = ControlCentre(d, 30);
            // Posted, not sent: a send would hold the script up if the handler stays with the box
            // until it closes.
            PostMessageA(d, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
            PostMessageA(d, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
            HWND box = WaitOwnedWindow(d);
            shown[way] = box != nullptr;
            if (box == nullptr)
                continue;
            if (way == 0) {
                RECT r;
                GetClientRect(box, &r);
                Sleep(200);
                Settle(box);
                HDC dc = GetDC(box);
                // Samples every second pixel of every second row, a quarter of the box, and counts
                // pure white.
                for (int y = 0; y < r.bottom; y += 2)
                    for (int x = 0; x < r.right; x += 2)
                        lettering += GetPixel(dc, x, y) == RGB(255, 255, 255) ? 1 : 0;
                ReleaseDC(box, dc);
            }
            // The Escape below goes to the window that has the keyboard, so the box must be in
            // front.
            SetForegroundWindow(box);
            if (way == 0) {
                keybd_event(VK_ESCAPE, 0, 0, 0);
                keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
            } else {
                // The key as the system delivers it with Alt held: a system key with the Alt flag.
                PostMessageA(box, WM_SYSKEYDOWN, VK_F4, LPARAM(1 | KF_ALTDOWN << 16));
            }
            closed[way] = WaitGone(box);
            // If the key failed, a click is posted to close the box, so that the next round and
            // the final Cancel are not blocked by it. The failure is already in `closed`.
            if (!closed[way])
                PostMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, 0);
            WaitGone(box);
        }
        Command(d, 19);
    });
    EXPECT_TRUE(shown[0] && shown[1]);
    EXPECT_GT(lettering, 100);
    EXPECT_TRUE(closed[0]) << "Escape";
    EXPECT_TRUE(closed[1]) << "Alt+F4";
}

TEST(KeyingDialogShell, ARightClickShowsTheTimesOfTheLastRun)
{
    for (const Plugin& plugin : kPlugins) {
        for (bool existing : {false, true}) {
            // A fresh load, with no times kept from an earlier test's frames.
            ASSERT_TRUE(WaitUntilUnloaded(WindowsPath(plugin.path))) << plugin.name;
            ScratchDirectory scratch;
            StandInKeyingHost host(Preminfo(), WindowsPath(plugin.path), 64, 48);
            // The inner block ends the first driver before RunSetup makes its own for the same
            // title, so the two do not both answer the second dialog.
            if (existing) {
                // Settings from before: the dialog runs the effect as it opens.
                DialogDriver first("VOSKAR", [](HWND d) { Command(d, 20); });
                host.Call(1);
            }
            MessageBoxWatcher boxes("PROCESS TIMING INFO", IDOK);
            std::string text;
            RunSetup(host, [&](HWND d) {
                // Posted, so the script can go on to wait for the timing box even if the handler
                // stays in it until it is answered.
                PostMessageA(d, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
                boxes.WaitForCount(1);
                text = boxes.LastText();
                Command(d, 19);
            });
            if (!existing) {
                EXPECT_EQ(text, "No frame has been processed yet.") << plugin.name;
            } else {
                // More than 0 also rules out a missing label, for which NumberAfter gives -1.
                EXPECT_GT(NumberAfter(text, "Time in zone 0 thread: "), 0.0) << plugin.name << ":\n" << text;
                EXPECT_GT(NumberAfter(text, "Time to process image: "), 0.0) << plugin.name << ":\n" << text;
            }
        }
    }
}
