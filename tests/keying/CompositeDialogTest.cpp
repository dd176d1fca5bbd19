// The compositing set-up dialog, opened by the stand-in host under Xvfb and worked by a script
// of messages from another thread; the host's settings record shows what it did.
#include "keying/composite/CompositeRecord.h"
#include "testhosts/keying/StandInKeyingHost.h"
#include "tests/keying/KeyingTestSupport.h"
#include "tests/support/BoundedRun.h"
#include "testhosts/MessageBoxWatcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

using namespace keying_test;
using keying::composite::CntrlRecord;

namespace {

// Works the dialog from both sides: a test puts a settings record into the host, RunSetup makes
// the set-up call under a time limit while a DialogDriver runs the test's script on the window,
// and RecordOf reads back what the call left. Scripts pass what they saw out through captured
// variables, which are checked once the call has ended. Each script has to leave the dialog, or
// the call does not return: command 20 accepts with result 0, command 19 cancels with result 1.
// Controls are addressed by their numbers.
CntrlRecord Defaults()
{
    CntrlRecord r;
    // Clears padding as well as fields, because SameSettings compares records byte by byte.
    std::memset(&r, 0, sizeof r);
    keying::composite::CompositeSetDefaults(r);
    return r;
}

// If the host holds a record of another size, the answer is all zeros instead of a partial copy.
CntrlRecord RecordOf(const StandInKeyingHost& host)
{
    CntrlRecord r;
    std::memset(&r, 0, sizeof r);
    const std::vector<uint8_t> bytes = host.SettingsBytes(int32_t(sizeof r));
    if (bytes.size() == sizeof r)
        std::memcpy(&r, bytes.data(), sizeof r);
    return r;
}

// Every byte but the matte level, which each run of the effect writes.
bool SameSettings(const CntrlRecord& a, const CntrlRecord& b)
{
    // Changes copies, so the callers' records keep their matte level.
    CntrlRecord x = a, y = b;
    x.backingMatteLevel = y.backingMatteLevel = 0;
    return std::memcmp(&x, &y, sizeof x) == 0;
}

// Runs a set-up call with the script working the dialog; answers the call's result (-1 when the
// call did not end).
int32_t RunSetup(StandInKeyingHost& host, std::function<void(HWND)> script)
{
    int32_t result = -1;
    // The driver has to exist before the call, which does not return while the dialog is open.
    DialogDriver driver("VOSKAR", std::move(script));
    // The limit turns a dialog that never closes into a failure instead of a hang.
    const bool ended = bounded_run::FinishesWithin(30000, [&] { result = host.Call(1); });
    EXPECT_TRUE(ended);
    // Without this, a call that returned without opening the dialog could pass for a success.
    EXPECT_TRUE(driver.Ran());
    return result;
}

// Types Enter into the dialog (the keyboard hook applies the panel's fields on it) until the
// field shows `wanted`.
bool PressEnterUntil(HWND dialog, int field, const std::string& wanted)
{
    // Up to three tries of about a second each (100 waits of 10 ms).
    for (int attempt = 0; attempt < 3; ++attempt) {
        // keybd_event feeds the system's input, which goes to the window in front and not to a
        // chosen one. A key typed before the dialog is in front is lost to it, hence the retries.
        SetForegroundWindow(dialog);
        keybd_event(VK_RETURN, 0, 0, 0);
        keybd_event(VK_RETURN, 0, KEYEVENTF_KEYUP, 0);
        for (int wait = 0; wait < 100; ++wait) {
            // The key is handled on the dialog's own thread some time later, so the field is
            // polled. A field that already shows the wanted text counts at once.
            if (ItemText(dialog, field) == wanted)
                return true;
            Sleep(10);
        }
    }
    return false;
}

}  // namespace

TEST(CompositeDialog, BackingColourFromTheSampleSetsTypeAndLabels)
{
    struct Case {
        uint8_t r, g, b;
        int16_t type;
        const char* first;
        const char* second;
    };
    // The type follows the strongest channel: red gives 0, green 1. The middle case is a tie of
    // red and green at 150, which gives 2 even though blue is the weakest. The labels name the two
    // channels other than the type's own.
    const Case cases[] = {{200, 60, 50, 0, "Blue Density", "Green Density"},
                          {150, 150, 40, 2, "Red Density", "Green Density"},
                          {40, 180, 60, 1, "Red Density", "Blue Density"}};
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        StandInKeyingHost host(Preminfo(), WindowsPath(ZFX_FX_VOSKR), 64, 48);
        host.Source1().Fill(c.r, c.g, c.b);
        std::string first, second;
        bool enabledBefore = true, enabledAfter = false;
        const int32_t result = RunSetup(host, [&](HWND d) {
            // The button that takes over the sample stays disabled until the preview has been
            // clicked.
            enabledBefore = IsWindowEnabled(GetDlgItem(d, 15)) != FALSE;
            Click(d, PreviewPoint(d, 100, 100));
            enabledAfter = IsWindowEnabled(GetDlgItem(d, 15)) != FALSE;
            Command(d, 15);
            // The labels can only be read while the dialog is open, so before command 20.
            first = ItemText(d, 194);
            second = ItemText(d, 195);
            Command(d, 20);
        });
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(enabledBefore);
        EXPECT_TRUE(enabledAfter);
        const CntrlRecord r = RecordOf(host);
        EXPECT_EQ(r.backingType, c.type) << int(c.r);
        EXPECT_EQ(r.backingRed, c.r);
        EXPECT_EQ(r.backingGreen, c.g);
        EXPECT_EQ(r.backingBlue, c.b);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        // A green backing brings Gate 2 up from 0.
        EXPECT_EQ(r.gate2, c.type == 1 ? 0.5f : 0.0f);
    }
}

TEST(CompositeDialog, ClickOnALabelResetsItsParameter)
{
    ScratchDirectory scratch;
    StandInKeyingHost host(Preminfo(), WindowsPath(ZFX_FX_VOSKR), 64, 48);
    CntrlRecord start = Defaults();
    // Two settings are off their defaults, to show that the click resets its own parameter and
    // leaves the other alone.
    start.shadowNoise = 0.9f;
    start.cleanUp = 0.5f;
    host.SetSettings(&start, int32_t(sizeof start));
    std::string before, after;
    int scroll = -1;
    const int32_t result = RunSetup(host, [&](HWND d) {
        // Brings up the panel that holds the Shadow Noise controls before they are read and
        // clicked.
        ChooseComboItem(d, 12, 1);  // "White Matte"
        before = ItemText(d, 109);
        Click(d, ControlCentre(d, 199));  // "Shadow Noise"
        after = ItemText(d, 109);
        // The slider has to follow along with the field. For the parameters used in this and the
        // next test, the slider's number is the field's plus 45 and the label's is the field's
        // plus 90: 109, 154, 199.
        scroll = GetScrollPos(GetDlgItem(d, 154), SB_CTL);
        Command(d, 20);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(before, "0");
    EXPECT_EQ(after, "50");
    EXPECT_EQ(scroll, 50);
    const CntrlRecord r = RecordOf(host);
    // The field's number is not the stored value: 0.9 showed as 0, and 0.95 shows as 50.
    EXPECT_EQ(r.shadowNoise, 0.95f);
    EXPECT_EQ(r.cleanUp, 0.5f);
}

TEST(CompositeDialog, TypedValueBeyondTheSliderIsTakenAsItsEnd)
{
    ScratchDirectory scratch;
    StandInKeyingHost host(Preminfo(), WindowsPath(ZFX_FX_VOSKR), 64, 48);
    CntrlRecord start = Defaults();
    host.SetSettings(&start, int32_t(sizeof start));
    bool applied = false;
    int scroll = -1;
    const int32_t result = RunSetup(host, [&](HWND d) {
        SetDlgItemTextA(d, 101, "999");  // Matte Density
        // 999 is past the slider's end, so Enter brings the field to 100, which the record stores
        // as 2.0.
        applied = PressEnterUntil(d, 101, "100");
        scroll = GetScrollPos(GetDlgItem(d, 146), SB_CTL);
        Command(d, 20);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(applied);
    EXPECT_EQ(scroll, 100);
    EXPECT_EQ(RecordOf(host).matteDensity, 2.0f);
}

namespace {

// Ways out of the dialog besides its buttons.
enum : int { kCloseBox = -1, kAltF4 = -2, kEscape = -3 };

// Types the keys (held in order, let go in reverse) into the dialog until it is gone.
void PressUntilClosed(HWND dialog, std::initializer_list<BYTE> keys)
{
    // Gives up quietly after five tries; a dialog still open then shows up as RunSetup's time
    // limit running out.
    for (int attempt = 0; attempt < 5 && IsWindow(dialog); ++attempt) {
        SetForegroundWindow(dialog);
        for (BYTE k : keys)
            keybd_event(k, 0, 0, 0);
        // The iterator is stepped back before it is read, because end() itself points past the
        // last key.
        for (auto k = keys.end(); k != keys.begin();)
            keybd_event(*--k, 0, KEYEVENTF_KEYUP, 0);
        for (int wait = 0; wait < 100 && IsWindow(dialog); ++wait)
            Sleep(10);
    }
}

// Negative values are the ways out named above; any other value is sent as a button's number.
void LeaveDialog(HWND dialog, int how)
{
    switch (how) {
    case kCloseBox:
        SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    // KF_ALTDOWN shifted up by 16 is the Alt flag of the message's parameter, and the 1 is the
    // repeat count; the shift binds before the or.
    case kAltF4:
        // The key as the system delivers it with Alt held: a system key with the Alt flag.
        PostMessageA(dialog, WM_SYSKEYDOWN, VK_F4, LPARAM(1 | KF_ALTDOWN << 16));
        break;
    case kEscape:
        PressUntilClosed(dialog, {VK_ESCAPE});
        break;
    default:
        Command(dialog, how);
        break;
    }
}

}  // namespace

TEST(CompositeDialog, OkKeepsTheEditsAndEveryOtherWayOutRestoresTheStart)
{
    struct Case {
        int how;
        bool factoryReset;
        int32_t result;
    };
    for (const Case& c : {Case{20, false, 0}, Case{19, false, 1}, Case{19, true, 1}, Case{kCloseBox, false, 1},
                          Case{kAltF4, false, 1}, Case{kEscape, false, 1}}) {
        // A new folder for each case, so a preference file written by one factory reset cannot
        // affect the next case.
        ScratchDirectory scratch;
        StandInKeyingHost host(Preminfo(), WindowsPath(ZFX_FX_VOSKR), 64, 48);
        CntrlRecord start = Defaults();
        // Values unlike the defaults, so that a record put back to the start can be told from one
        // that was reset. No edit in the script touches the background level, which shows that OK
        // keeps what was not edited.
        start.matteDensity = 1.5f;
        start.bgLevel[2] = 0.5f;
        start.matteOutEnable = 1;
        host.SetSettings(&start, int32_t(sizeof start));
        const int32_t result = RunSetup(host, [&](HWND d) {
            Click(d, ControlCentre(d, 191));  // "Matte Density" back to 1.0
            // Setting the check mark does not notify the dialog, so the command has to follow for
            // it to be noticed.
            CheckDlgButton(d, 53, BST_UNCHECKED);
            Command(d, 53);
            if (c.factoryReset)
                Command(d, 33);
            LeaveDialog(d, c.how);
        });
        EXPECT_EQ(result, c.result) << "way out " << c.how;
        const CntrlRecord r = RecordOf(host);
        if (c.how == 20) {
            EXPECT_EQ(r.matteDensity, 1.0f);
            EXPECT_EQ(r.matteOutEnable, 0);
            EXPECT_EQ(r.bgLevel[2], 0.5f);
        } else {
            EXPECT_TRUE(SameSettings(r, start)) << "way out " << c.how << ", factory reset " << c.factoryReset;
        }
        // Cancelling brings back the host's record but not the file: the preferences written by
        // the factory reset stay at the defaults.
        if (c.factoryReset) {
            CntrlRecord defaults = Defaults();
            const std::vector<uint8_t> file = ScratchDirectory::Read(scratch.PathOf("Preference.vkc"));
            // Has to hold before the copy, which reads a whole record from the file's bytes.
            ASSERT_EQ(file.size(), sizeof defaults);
            CntrlRecord written;
            std::memcpy(&written, file.data(), sizeof written);
            EXPECT_TRUE(SameSettings(written, defaults));
        }
    }
}

TEST(CompositeDialog, WorkingSizeFallsBackWhenTheHostHasNoRoom)
{
    ScratchDirectory scratch;
    StandInKeyingHost host(Preminfo(), WindowsPath(ZFX_FX_VOSKR), 64, 48);
    // Room for 307200 pixels: 640 x 480 just fits, while 720 x 540 needs 388800.
    host.SetImageLimit(640 * 480);
    // Has to be watching before the call: the message box would otherwise wait for an answer and
    // hold up the script.
    MessageBoxWatcher boxes("RESOLUTION", IDOK);
    int chosen = -1;
    const int32_t result = RunSetup(host, [&](HWND d) {
        ChooseComboItem(d, 37, 2);  // "720 x 540"
        // Read back after the choice, to see the entry the dialog fell back to and not the one
        // asked for.
        chosen = int(SendDlgItemMessageA(d, 37, CB_GETCURSEL, 0, 0));
        Command(d, 20);
    });
    host.SetImageLimit(0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(chosen, 1);  // "640 x 480"
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.LastText(), "Unable to set the resoultion per user request.");
    // Everything the dialog took from the host library went back.
    const StandInKeyingState state = host.KeyingState();
    EXPECT_EQ(state.liveImages, 0);
    EXPECT_EQ(state.livePointers, 0);
    EXPECT_EQ(state.lockedHandles, 0);
}

TEST(CompositeDialog, NoHookOutlivesTheCall)
{
    // The calls run on this thread, so its hooks are the ones that count.
    ScratchDirectory scratch;
    {
        // The inner block ends the host before the wait below, so that the plug-in can be
        // unloaded.
        StandInKeyingHost host(Preminfo(), WindowsPath(ZFX_FX_VOSKR), 64, 48);
        {
            // Each driver has its own block, so the first is gone before the second looks for a
            // window of the same title.
            DialogDriver cancel("VOSKAR", [](HWND d) { Command(d, 19); });
            EXPECT_EQ(host.Call(1), 1);
        }
        {
            DialogDriver ok("VOSKAR", [](HWND d) { Command(d, 20); });
            EXPECT_EQ(host.Call(1), 0);
        }
    }
    ASSERT_TRUE(WaitUntilUnloaded("FX-VOSKR.prm"));
    EXPECT_TRUE(KeyReachesThisThread());
    // Asked again after the key press, which must not have brought the module back.
    EXPECT_EQ(GetModuleHandleA("FX-VOSKR.prm"), nullptr);
}

TEST(CompositeDialog, MatteOnlyShowsInTheCompositeViewWhatTheRenderWrites)
{
    ScratchDirectory scratch;
    StandInKeyingHost host(Preminfo(), WindowsPath(ZFX_FX_VOSKR), 64, 48);
    // A blue backing on the left, a grey subject on the right, an orange background.
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            x < 32 ? host.Source1().Set(x, y, 40, 90, 210) : host.Source1().Set(x, y, 150, 140, 130);
    host.Source2().Fill(200, 120, 40);
    CntrlRecord start = Defaults();
    // The left half's exact colour, with type 2 because blue is its strongest channel.
    start.backingRed = 40;
    start.backingGreen = 90;
    start.backingBlue = 210;
    start.backingType = 2;
    host.SetSettings(&start, int32_t(sizeof start));
    COLORREF shown[2][2] = {};  // before and after Matte Only; backing, subject
    const int32_t result = RunSetup(host, [&](HWND d) {
        const POINT points[2] = {PreviewPoint(d, 60, 120), PreviewPoint(d, 260, 120)};
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                // The panel with the "Matte Only" box has to be chosen before the box is clicked.
                // BM_CLICK also notifies the dialog, unlike setting the check mark.
                ChooseComboItem(d, 12, 13);  // "External Matte"
                SendDlgItemMessageA(d, 55, BM_CLICK, 0, 0);  // "Matte Only"
            }
            // A message sent to another thread's window returns only when that thread has handled
            // it. So the earlier work is finished before the repaint is forced, and the repaint
            // before the pixels are read.
            SendMessageA(d, WM_NULL, 0, 0);
            UpdateWindow(d);
            SendMessageA(d, WM_NULL, 0, 0);
            HDC dc = GetDC(d);
            for (int i = 0; i < 2; ++i)
                shown[pass][i] = GetPixel(dc, points[i].x, points[i].y);
            ReleaseDC(d, dc);
        }
        Command(d, 20);
    });
    ASSERT_EQ(result, 0);
    EXPECT_EQ(RecordOf(host).matteOnly, 1);
    // The render of the same settings.
    ASSERT_EQ(host.Call(0), 0);
    // Columns 10 and 54 lie on either side of the edge at 32. The frame stores blue first, so the
    // bytes are turned round for RGB below.
    const uint8_t* backing = host.Destination().At(10, 24);
    const uint8_t* subject = host.Destination().At(54, 24);
    EXPECT_NE(shown[0][0], RGB(backing[2], backing[1], backing[0]));  // the composite before
    EXPECT_EQ(shown[1][0], RGB(backing[2], backing[1], backing[0]));
    EXPECT_EQ(shown[1][1], RGB(subject[2], subject[1], subject[0]));
    // A matte: grey, the backing light and the subject dark.
    EXPECT_EQ(backing[0], backing[1]);
    EXPECT_EQ(backing[1], backing[2]);
    EXPECT_GT(backing[0], subject[0]);
}
