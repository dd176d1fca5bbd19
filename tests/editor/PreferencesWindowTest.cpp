// The preferences window built from its view resource over the test host's preferences: what set-up
// shows for each kind of host, what OK writes back and announces, and the application's command
// that opens it.
#include "base/UserPrefs.h"
#include "editor/app/EditorClassRegistry.h"
#include "editor/document/RenderTree.h"
#include "editor/document/TrackArchitect.h"
#include "editor/prefs/CPrefsWindow.h"
#include "editor/undo/KeyFrameActions.h"
#include "engine/BaseTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/TrackShape.h"
#include "framework/LButtonControls.h"
#include "framework/LEditField.h"
#include "framework/LPopupButton.h"
#include "framework/UTextTraits.h"
#include "port/NativeWindows.h"
#include "port/QuickDraw.h"
#include "imaging/WorkerPool.h"
#include "port/EventRecord.h"
#include "port/Menus.h"
#include "port/StringHelpers.h"
#include "tests/editor/EditorRunFixture.h"
#include "tests/support/PostedClick.h"
#include "testhosts/MessageBoxWatcher.h"
#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The virtual key codes a test wants held down. FakeKeyState answers from this set, so the real
// keyboard has no influence.
std::set<int> gKeysDown;
SHORT WINAPI FakeKeyState(int key)
{
    // Windows reports a held key in the top bit of the 16-bit state, hence 0x8000.
    return gKeysDown.count(key) != 0 ? SHORT(0x8000) : SHORT(0);
}

// Hears the preferences' change items in order.
class ItemSpy : public UserPrefsListener {
public:
    void ListenToMessage(int32_t message, void* parameter) override
    {
        // The parameter points to the changed item's number. The number is copied, so the list
        // does not depend on the pointer afterwards.
        if (message == UserPrefs::ChangedMessage && parameter != nullptr)
            items.push_back(*static_cast<int32_t*>(parameter));
    }
    std::vector<int32_t> items;
};

// A host whose capabilities the tests choose.
class PrefsHost : public EditorTestHost {
public:
    bool HasPixelAspect() override { return pixelAspect; }
    bool AllowsThreads() override { return threads; }
    bool pixelAspect = false;
    bool threads = true;
};

class PreferencesWindowTest : public OwnResourcesTest {
protected:
    void SetUp() override
    {
        OwnResourcesTest::SetUp();
        // The window is built from a resource by class, so the classes must be registered before
        // Open. TearDown disposes of them again.
        RegisterEditorClasses();
        // The application registers the windows' native class; these tests run without one.
        RegisterWindowClass(kWindowClassName, nullptr);
        // Replaced before a window is opened, because the window looks at the Alt key while it is
        // set up.
        savedReader = SetKeyStateReader(FakeKeyState);
        gKeysDown.clear();
        // Two processors make the multi-processor box available whatever machine runs the tests; a
        // test of the other case sets 1 before Open.
        SetProcessorCountOverride(2);
        context.reset(new EffectContext(host, false));
        // Clears the change mark while the spy is not yet listening, so a test starts with an
        // unmarked record and an empty list.
        host.GetUserPrefs().MarkChanged(false, 0);
        host.GetUserPrefs().AddListener(&spy);
    }
    void TearDown() override
    {
        // A window that closed by itself has already gone, so the native handle decides whether
        // there is still something to delete. This comes before the context is released, since
        // SetUp gave the window a pointer to it.
        if (window != nullptr && IsWindow(windowHandle))
            delete window;
        window = nullptr;
        host.GetUserPrefs().RemoveListener(&spy);
        context.reset();
        SetProcessorCountOverride(0);
        SetKeyStateReader(savedReader);
        gKeysDown.clear();
        URegistrar::DisposeClasses();
        OwnResourcesTest::TearDown();
    }

    void Open()
    {
        // The cast gives null if the resource built a different class, and the assertion then ends
        // Open before the pointer is used.
        window = dynamic_cast<CPrefsWindow*>(LWindow::CreateWindow(CPrefsWindow::kViewResource, nullptr));
        ASSERT_NE(window, nullptr);
        // Kept apart from the object so that IsWindow can still be asked after the window has
        // deleted itself.
        windowHandle = window->GetNativeWindow();
        window->SetUp(context.get(), &host);
        window->Show();
    }
    // Finds a control by ID and type. A missing pane or a wrong type throws, which GoogleTest
    // reports as a failure of the running test, so callers can use the reference without a check.
    template <typename T>
    T& Control(PaneIDT id)
    {
        T* control = dynamic_cast<T*>(window->FindPaneByID(id));
        if (control == nullptr)
            throw std::runtime_error("no such control");
        return *control;
    }
    std::string Text(PaneIDT id)
    {
        Str255 text = {0};
        window->FindPaneByID(id)->GetDescriptor(text);
        // A Str255 holds its length in the first byte and the characters after it.
        return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
    }
    void SetText(PaneIDT id, const char* text)
    {
        Str255 converted;
        CopyCToPascal(converted, text);
        // Sets the text directly, without the key messages that Type sends.
        Control<LEditField>(id).SetDescriptor(converted);
    }
    int32_t Top(PaneIDT id)
    {
        // The vertical position of the pane's frame, used to tell whether a pane has moved between
        // two openings.
        SPoint32 location;
        window->FindPaneByID(id)->GetFrameLocation(location);
        return location.v;
    }
    // Runs the loop a while, as the user's pauses between actions do.
    void Pump(int turns = 20)
    {
        MSG message;
        // Twenty turns take at least 100 ms. The loop ends early once the window is gone, as a
        // click on OK or Cancel may close it.
        for (int i = 0; i < turns && IsWindow(windowHandle); ++i) {
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            Sleep(5);
        }
    }
    // A click in the middle of the pane, taken by the window's own loop.
    void Click(PaneIDT id)
    {
        Rect frame;
        window->FindPaneByID(id)->CalcPortFrameRect(frame);
        PostClickAt(windowHandle, POINT{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2});
        // The click is merely posted, so the loop has to run before the caller can look at its
        // effect.
        Pump();
    }
    // Replaces a field's text the way the keyboard does: everything selected, then typed over.
    void Type(PaneIDT id, const char* text)
    {
        const HWND control = Control<LEditField>(id).GetEditControl();
        SendMessageA(control, EM_SETSEL, 0, -1);
        // The backspace removes the selected text, so an empty string leaves the field empty and
        // does not keep the old value.
        SendMessageA(control, WM_CHAR, VK_BACK, 1);
        // The cast to uint8_t keeps a character above 127 from being sign-extended into a
        // different code.
        for (const char* c = text; *c != 0; ++c)
            SendMessageA(control, WM_CHAR, WPARAM(uint8_t(*c)), 1);
    }
    // Lets the window's posted close run; true once it is gone.
    bool WaitUntilClosed()
    {
        MSG message;
        // Gives up after 400 rounds of 5 ms, about two seconds, so a window that stays open fails
        // the test and does not hang it.
        for (int i = 0; i < 400 && IsWindow(windowHandle); ++i) {
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            if (IsWindow(windowHandle))
                Sleep(5);
        }
        const bool closed = !IsWindow(windowHandle);
        // The object went with its native window; clearing the pointer keeps the test from using
        // it again.
        if (closed)
            window = nullptr;
        return closed;
    }

    PrefsHost host;
    std::unique_ptr<EffectContext> context;
    ItemSpy spy;
    CPrefsWindow* window = nullptr;
    HWND windowHandle = nullptr;
    KeyStateReader savedReader = nullptr;
};

TEST_F(PreferencesWindowTest, OkWithNothingTouchedMarksNothingAndClosesTheWindow)
{
    Open();
    // The default rate, shown with two decimals, must read back as the same float.
    EXPECT_EQ(Text('FPS '), "29.97");
    EXPECT_EQ(Text('Wdth'), "640");
    EXPECT_EQ(Text('UpOK'), "Force Update with Control Key");
    EXPECT_EQ(Control<LPopupButton>('DtIn').GetValue(), 2);  // linear
    EXPECT_EQ(Control<LPopupButton>('RFst').GetValue(), 2);  // half
    EXPECT_EQ(Control<LPopupButton>('RBst').GetValue(), 1);  // full
    EXPECT_EQ(Control<LPopupButton>('QBst').GetValue(), 3);  // high
    EXPECT_TRUE(Control<LCheckBox>('Mlti').IsEnabled());
    EXPECT_EQ(Control<LCheckBox>('Mlti').GetValue(), 1);

    // A copy, taken before OK, so the rate can be compared with what was stored and not with
    // itself.
    const UserPrefs before = host.GetUserPrefs();
    window->ListenToMessage(CPrefsWindow::msg_OK, nullptr);
    // OK compares before it writes: untouched controls announce nothing and leave the change mark
    // at 0.
    EXPECT_TRUE(spy.items.empty());
    EXPECT_EQ(host.GetUserPrefs().changed, 0);
    EXPECT_EQ(host.GetUserPrefs().frameRate, before.frameRate);
    EXPECT_TRUE(WaitUntilClosed());
}

// The stored setting is on, but the box shows off and is greyed. OK writes what the box shows, so
// the setting becomes 0 and is announced as item 6.
TEST_F(PreferencesWindowTest, OnAOneProcessorMachineOkTurnsMultiProcessorRenderingOff)
{
    SetProcessorCountOverride(1);
    host.GetUserPrefs().multiProcessor = 1;
    Open();
    EXPECT_EQ(Control<LCheckBox>('Mlti').GetValue(), 0);
    EXPECT_FALSE(Control<LCheckBox>('Mlti').IsEnabled());
    window->ListenToMessage(CPrefsWindow::msg_OK, nullptr);
    EXPECT_EQ(host.GetUserPrefs().multiProcessor, 0);
    EXPECT_EQ(spy.items, std::vector<int32_t>{6});
    EXPECT_TRUE(WaitUntilClosed());
}

// Two processors are not enough: the box is also greyed and cleared when the host does not allow
// threads.
TEST_F(PreferencesWindowTest, AHostWithoutThreadsGreysMultiProcessorRenderingToo)
{
    host.threads = false;
    Open();
    EXPECT_EQ(Control<LCheckBox>('Mlti').GetValue(), 0);
    EXPECT_FALSE(Control<LCheckBox>('Mlti').IsEnabled());
    // Without a quality setting of its own the host's settings cannot be followed.
    EXPECT_FALSE(Control<LCheckBox>('UHst').IsEnabled());
}

TEST_F(PreferencesWindowTest, AltAtSetUpShowsToggleInterpolationAndMovesViewTimeDown)
{
    Open();
    // The position without Alt, as the measure for the second opening.
    const int32_t restingTop = Top('PfTm');
    EXPECT_FALSE(window->FindPaneByID('TogI')->IsVisible());
    // Alt is read during set-up, so the window has to be built again for the key to count.
    delete window;
    window = nullptr;

    gKeysDown = {VK_MENU};
    // A value with no item shows none and is saved as none.
    host.GetUserPrefs().toggleInterpolation = 3;
    Open();
    EXPECT_TRUE(window->FindPaneByID('TogI')->IsVisible());
    // Making room for the extra popup moves this one down by 13.
    EXPECT_EQ(Top('PfTm'), restingTop + 13);
    EXPECT_EQ(Control<LPopupButton>('TogI').GetValue(), 0);
    // SavePrefs writes without closing the window. The value 3 matched no item, so the popup shows
    // item 0, which saves as 0; that differs from 3 and is announced as item 39.
    EXPECT_TRUE(window->SavePrefs());
    EXPECT_EQ(host.GetUserPrefs().toggleInterpolation, 0);
    EXPECT_EQ(spy.items, std::vector<int32_t>{39});
}

TEST_F(PreferencesWindowTest, OkWritesEachChangedControlAndAnnouncesItOnceInOrder)
{
    Open();
    // Popups hold item numbers, which are not the stored values: item 5 is saved as 8 here, and
    // item 3 of the resolution popup as 4.
    Control<LPopupButton>('DtIn').SetValue(5);  // ease in/out
    Control<LCheckBox>('DftR').SetValue(1);
    SetText('Wdth', "720");
    SetText('FPS ', "25");
    SetText('GCVt', "4");
    Control<LPopupButton>('RFst').SetValue(3);  // quarter
    Control<LCheckBox>('STtr').SetValue(0);
    // Cancel would have dropped all of it; OK keeps it.
    window->ListenToMessage(CPrefsWindow::msg_OK, nullptr);
    const UserPrefs& prefs = host.GetUserPrefs();
    EXPECT_EQ(prefs.defaultInterpolation, 8);
    EXPECT_EQ(prefs.draftRender, 1);
    EXPECT_EQ(prefs.frameWidth, 720);
    EXPECT_EQ(prefs.frameRate, 25.0f);
    EXPECT_EQ(prefs.gridRows, 4);
    EXPECT_EQ(prefs.fastResolution, 4);
    EXPECT_EQ(prefs.showTransformTracks, 0);
    // Seven edits give seven announcements. The order is that in which the window writes its
    // controls, not that of the numbers: the interpolation's 12 comes first, and the width's 2
    // comes before the rate's 5.
    EXPECT_EQ(spy.items, (std::vector<int32_t>{12, 8, 2, 5, 32, 28, 38}));
    EXPECT_TRUE(WaitUntilClosed());
}

TEST_F(PreferencesWindowTest, CancelDropsTheEdits)
{
    Open();
    // The box is changed in the window alone; the stored value is still 1 after Cancel.
    Control<LCheckBox>('SMsk').SetValue(0);
    window->ListenToMessage(CPrefsWindow::msg_Cancel, nullptr);
    EXPECT_TRUE(WaitUntilClosed());
    EXPECT_EQ(host.GetUserPrefs().showMaskTracks, 1);
    EXPECT_TRUE(spy.items.empty());
}

TEST_F(PreferencesWindowTest, AHostsVideoSpecsGreyTheProjectOptions)
{
    struct Case {
        bool pixelAspect;
        bool groupEnabled;
    };
    // Width, height and rate given by the host fix the project's frame, so the fields for them
    // cannot be edited.
    host.videoWidth = 720;
    host.videoHeight = 486;
    host.videoRate = 29.97f;
    // With a pixel aspect from the host the whole group is greyed. Without one the group stays
    // enabled, while its size and rate fields and their labels are greyed in both cases.
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.pixelAspect);
        host.pixelAspect = c.pixelAspect;
        Open();
        EXPECT_EQ(window->FindPaneByID('prjO')->IsEnabled(), c.groupEnabled);
        for (PaneIDT id : {PaneIDT('wdtL'), PaneIDT('Wdth'), PaneIDT('hgtL'), PaneIDT('Hght'), PaneIDT('fpsL'),
                           PaneIDT('FPS ')})
            EXPECT_FALSE(window->FindPaneByID(id)->IsEnabled());
        EXPECT_FALSE(window->FindPaneByID('43Rt')->IsVisible());
        delete window;
        // The next round opens a new window, and TearDown must not delete this one a second time.
        window = nullptr;
    }
}

TEST_F(PreferencesWindowTest, ProgramTimecodesNeedAHostWithTimeCodes)
{
    for (const bool timeCode : {false, true}) {
        host.hasTimeCode = timeCode;
        Open();
        // MF_BYPOSITION counts from 0, so position 2 is the third item of the popup's menu. The
        // item must be greyed exactly when the host has no time code.
        const UINT state = GetMenuState(GetSubMenu(Control<LPopupButton>('PfTm').GetMacMenuH(), 0), 2, MF_BYPOSITION);
        EXPECT_EQ((state & MF_GRAYED) == 0, timeCode);
        delete window;
        window = nullptr;
    }
}

// Emptying a frame size or rate, or typing one outside its range, and pressing OK: the range
// alert, the stored value back in the field, the window still open and nothing marked; OK again
// then closes it with nothing changed.
TEST_F(PreferencesWindowTest, AnEmptiedOrOutOfRangeFrameSizeOrRateIsRefusedWithTheRangeAlert)
{
    // typed goes into field, range is the text the alert must end with, and stored is what the
    // field must show again afterwards.
    struct Case {
        PaneIDT field;
        const char* typed;
        const char* range;
        const char* stored;
    };
    // The rows sit just outside the limits: 0 and 8192 for a width of 1 to 8191, 0.5 and 120.5 for
    // a rate of 1 to 120. 40000 also lies above what a signed 16-bit number holds.
    const Case cases[] = {
        {'Wdth', "", "\n1 to 8191", "640"},          {'Wdth', "0", "\n1 to 8191", "640"},
        {'Wdth', "8192", "\n1 to 8191", "640"},      {'Hght', "", "\n1 to 32767", "480"},
        {'Hght', "40000", "\n1 to 32767", "480"},    {'FPS ', "", "\n1.00 to 120.00", "29.97"},
        {'FPS ', "0.5", "\n1.00 to 120.00", "29.97"}, {'FPS ', "120.5", "\n1.00 to 120.00", "29.97"},
    };
    for (const Case& c : cases) {
        // A pane ID packs four characters into 32 bits, the first in the top byte. Taking them
        // apart gives a readable name for the failure trace.
        const char name[] = {char(c.field >> 24), char(c.field >> 16), char(c.field >> 8), char(c.field), 0};
        SCOPED_TRACE(std::string("\"") + c.typed + "\" in " + name);
        // Made anew for each case, so its count starts from 0 and the expected 1 refers to this
        // case alone.
        MessageBoxWatcher box("Zelko FX", IDOK);
        Open();
        Type(c.field, c.typed);
        // Checks that the keystrokes arrived; otherwise a refusal below could not be put down to
        // this text.
        ASSERT_EQ(Text(c.field), c.typed);
        Click('OK  ');
        ASSERT_EQ(box.Count(), 1);
        const std::string said = box.LastText();
        EXPECT_EQ(said.compare(0, 48, "The parameter value you entered is out of range."), 0) << said;
        // The limits stand at the end of the alert, so the tail of the message is compared, as
        // long as the expected range.
        EXPECT_EQ(said.substr(said.size() - std::strlen(c.range)), c.range) << said;
        EXPECT_EQ(Text(c.field), c.stored);
        EXPECT_TRUE(IsWindow(windowHandle));
        // A refused value stops the save before anything is written or announced.
        EXPECT_TRUE(spy.items.empty());
        EXPECT_EQ(host.GetUserPrefs().changed, 0);

        // The field holds the stored value again, so this OK passes without another alert, and the
        // count stays at 1.
        Click('OK  ');
        EXPECT_TRUE(WaitUntilClosed());
        EXPECT_EQ(box.Count(), 1);
        EXPECT_TRUE(spy.items.empty());
        const UserPrefs& prefs = host.GetUserPrefs();
        EXPECT_EQ(prefs.frameWidth, 640);
        EXPECT_EQ(prefs.frameHeight, 480);
        EXPECT_EQ(prefs.frameRate, 29.97f);
        spy.items.clear();
    }
}

// The limits belong to the range: 8191 and 120 at the top and 1 at the bottom are taken without an
// alert. The three changes are announced as items 2, 3 and 5.
TEST_F(PreferencesWindowTest, TypedFrameSizesAndRatesAtTheRangeEndsAreTaken)
{
    MessageBoxWatcher box("Zelko FX", IDOK);
    Open();
    Type('Wdth', "8191");
    Type('Hght', "1");
    Type('FPS ', "120");
    Click('OK  ');
    EXPECT_TRUE(WaitUntilClosed());
    EXPECT_EQ(box.Count(), 0);
    const UserPrefs& prefs = host.GetUserPrefs();
    EXPECT_EQ(prefs.frameWidth, 8191);
    EXPECT_EQ(prefs.frameHeight, 1);
    EXPECT_EQ(prefs.frameRate, 120.0f);
    EXPECT_EQ(spy.items, (std::vector<int32_t>{2, 3, 5}));
}

// A host's 30000/1001 shows as 29.97; OK without a change must not store 29.97 in its place.
TEST_F(PreferencesWindowTest, OkWithoutChangesKeepsAHostRateThatTwoDecimalsCannotShow)
{
    host.videoWidth = 720;
    host.videoHeight = 486;
    // About 29.97003, which as a float differs from 29.97f. Reading the shown text back would
    // therefore count as a change and replace the exact rate.
    host.videoRate = 30000.0f / 1001.0f;
    UserPrefs& prefs = host.GetUserPrefs();
    // Covers both states of the project options: group enabled without a pixel aspect and greyed
    // with one.
    for (const bool pixelAspect : {false, true}) {
        SCOPED_TRACE(pixelAspect);
        host.pixelAspect = pixelAspect;
        // What loading the preferences leaves: the host's values, unmarked.
        prefs.frameWidth = 720;
        prefs.frameHeight = 486;
        prefs.frameRate = host.videoRate;
        prefs.MarkChanged(false, 0);
        Open();
        EXPECT_EQ(Text('FPS '), "29.97");
        Click('OK  ');
        EXPECT_TRUE(WaitUntilClosed());
        // An exact comparison on purpose: a rate that had gone through the two-decimal text would
        // fail it.
        EXPECT_EQ(prefs.frameRate, 30000.0f / 1001.0f);
        EXPECT_TRUE(spy.items.empty());
        EXPECT_EQ(prefs.changed, 0);
    }
}

// Each popup's title fits before its box, and its items, "Absolute Timecodes" the longest, end
// before its arrow (drawn 6 to 13 pixels in from the box's right edge; the text starts 6 in from
// its left), in the popup's font.
TEST_F(PreferencesWindowTest, EveryPopupItemFitsItsButtonBesideTheArrow)
{
    gKeysDown = {VK_MENU};  // "Toggle Interpolation" shown too
    Open();
    for (PaneIDT id : {PaneIDT('DtIn'), PaneIDT('TogI'), PaneIDT('PfTm'), PaneIDT('QFst'), PaneIDT('RFst'),
                       PaneIDT('QBst'), PaneIDT('RBst')}) {
        LPopupButton& popup = Control<LPopupButton>(id);
        Rect box;
        popup.CalcPopupRect(box);
        // StringWidth measures in the current port with its current font, so the popup is focused
        // and its text traits are set before the widths are taken.
        ASSERT_TRUE(popup.FocusDraw());
        UTextTraits::SetPortTextTraits(popup.GetTextTraitsID());
        Str255 title = {0};
        popup.GetDescriptor(title);
        // The title needs four pixels more than its own width, which keeps it clear of the box.
        EXPECT_LE(StringWidth(title) + 4, popup.GetTitleWidth()) << std::string(reinterpret_cast<const char*>(title + 1), title[0]);
        // Menu items are numbered from 1, so the count itself is the last valid number.
        for (int16_t item = 1; item <= popup.CountMenuItems(); ++item) {
            Str255 text = {0};
            popup.GetMenuItemText(item, text);
            const std::string name(reinterpret_cast<const char*>(text + 1), text[0]);
            // The text starts 6 in and must end 15 before the right edge, two pixels short of the
            // arrow. A box 100 wide thus has room for 79 pixels of text.
            EXPECT_LE(box.left + 6 + StringWidth(text), box.right - 15) << name;
        }
    }
}

TEST(PrefsItemConverters, MapStoredValuesToPopupItemsAndBack)
{
    struct Case {
        int16_t value;
        int16_t item;
        int16_t back;  // the value the item saves
    };
    // Values without an item, 3 and 9 here, give item 0, and item 0 saves as 0. Going there and
    // back therefore keeps known values and turns unknown ones into 0.
    for (const Case c : {Case{0, 1, 0}, Case{4, 2, 4}, Case{8, 6, 8}, Case{3, 0, 0}, Case{9, 0, 0}}) {
        EXPECT_EQ(CPrefsWindow::ToggleInterpolationToItem(c.value), c.item) << c.value;
        EXPECT_EQ(CPrefsWindow::ItemToToggleInterpolation(c.item), c.back) << c.value;
    }
    // Resolutions are stored as 1, 2 and 4 but numbered 1, 2 and 3 in the popup, so 4 becomes item
    // 3 and the stored value 3 has no item.
    for (const Case c : {Case{1, 1, 1}, Case{2, 2, 2}, Case{4, 3, 4}, Case{3, 0, 0}, Case{8, 0, 0}}) {
        EXPECT_EQ(CPrefsWindow::ResolutionToItem(c.value), c.item) << c.value;
        EXPECT_EQ(CPrefsWindow::ItemToResolution(c.item), c.back) << c.value;
    }
    EXPECT_EQ(CPrefsWindow::DefaultInterpolationToItem(4), 1);
    EXPECT_EQ(CPrefsWindow::ItemToDefaultInterpolation(5), 8);
    // These choices are stored from 0 while items count from 1, so the two differ by one.
    EXPECT_EQ(CPrefsWindow::ChoiceToItem(2), 3);
    EXPECT_EQ(CPrefsWindow::ItemToChoice(1), 0);
}

BOOL CALLBACK CollectPrefsWindow(HWND native, LPARAM list)
{
    // Other windows of the thread fail the cast and are passed over. The list arrives through the
    // LPARAM as a pointer to the caller's vector.
    if (auto* prefs = dynamic_cast<CPrefsWindow*>(LWindow::FetchWindowObject(native)))
        reinterpret_cast<std::vector<CPrefsWindow*>*>(list)->push_back(prefs);
    // TRUE carries the enumeration on to the next window, so a second preferences window would be
    // found too.
    return TRUE;
}

std::vector<CPrefsWindow*> PrefsWindows()
{
    std::vector<CPrefsWindow*> found;
    // Covers the top-level windows of this thread, and the call returns after the last of them, so
    // the pointer to the local vector stays valid throughout.
    EnumThreadWindows(GetCurrentThreadId(), CollectPrefsWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace

// The steps run one after another inside the application's own run. The first opens the window,
// reads a field and cancels; the next counts the windows that remain; the last quits.
TEST_F(EditorRunTest, ThePreferencesCommandOpensTheWindowOverTheHostsPreferences)
{
    const Bytes original = DefaultEffectBytes();
    host.SetSettingsBytes(original.data(), int32_t(original.size()));
    size_t opened = 0;
    std::string width;
    // Starts at 1 so that the test fails if the step that counts the windows does not run.
    size_t left = 1;
    RunSetup({
        [&](CZFXApp& app) {
            app.ProcessCommand(cmd_ZFXPreferences, nullptr);
            const std::vector<CPrefsWindow*> windows = PrefsWindows();
            opened = windows.size();
            // Without exactly one window there is nothing to read. The checks after the run then
            // fail on the count.
            if (opened != 1)
                return;
            Str255 text = {0};
            windows[0]->FindPaneByID('Wdth')->GetDescriptor(text);
            width.assign(reinterpret_cast<const char*>(text + 1), text[0]);
            // Cancel closes the window by a posted message, so the step after this one does the
            // counting.
            windows[0]->ListenToMessage(CPrefsWindow::msg_Cancel, nullptr);
        },
        [&](CZFXApp&) { left = PrefsWindows().size(); },
        [](CZFXApp& app) { app.ProcessCommand(cmd_Quit, nullptr); },
    });
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(opened, 1u);
    EXPECT_EQ(width, std::to_string(int(host.GetUserPrefs().frameWidth)));
    EXPECT_EQ(left, 0u);
}

// Preferences picked again while its window is open brings that window forward: a second one
// would write its older values over the first's on OK.
TEST_F(EditorRunTest, PreferencesPickedAgainBringsTheOpenWindowForward)
{
    // The results are gathered inside the steps and checked after the run has ended.
    size_t first = 0, second = 0;
    bool inFront = false;
    RunSetup({
        [](CZFXApp& app) { PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, cmd_ZFXPreferences, 0); },
        [&](CZFXApp& app) {
            first = PrefsWindows().size();
            // Puts the timeline in front first; otherwise the preferences window would be active
            // already and the second command would prove nothing.
            app.GetTimelineWindow()->Select();
            PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, cmd_ZFXPreferences, 0);
        },
        [&](CZFXApp&) {
            const std::vector<CPrefsWindow*> windows = PrefsWindows();
            second = windows.size();
            // The count is tested first, so windows[0] is not touched when the list is empty.
            inFront = second == 1 && GetActiveWindow() == windows[0]->GetNativeWindow();
            // Closes whatever was found, even two windows, so a failed test does not leave one
            // open for the steps that follow.
            for (CPrefsWindow* w : windows)
                w->ListenToMessage(CPrefsWindow::msg_Cancel, nullptr);
        },
        [](CZFXApp&) {},
        [](CZFXApp& app) { app.ProcessCommand(cmd_Quit, nullptr); },
    });
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 1u);
    EXPECT_TRUE(inFront);
}

namespace {

// The child's number under its parent as node paths count it; 0 when it is not shown there.
int16_t ChildNumber(RenderTreeNode* parent, RenderTreeNode* child)
{
    // Children count from 1, which leaves 0 free to mean not shown. A null parent ends the loop at
    // once and gives 0 as well.
    for (int16_t i = 1; parent != nullptr && i <= parent->CountChildren(); ++i)
        if (parent->GetChild(i) == child)
            return i;
    return 0;
}

// Gives null when no preferences window is open and also when there are several; ClickPaneOf
// accepts that null and does nothing.
CPrefsWindow* TheOnePrefsWindow()
{
    const std::vector<CPrefsWindow*> windows = PrefsWindows();
    return windows.size() == 1 ? windows[0] : nullptr;
}

void ClickPaneOf(LWindow* window, PaneIDT id)
{
    LPane* pane = window != nullptr ? window->FindPaneByID(id) : nullptr;
    if (pane == nullptr)
        return;
    Rect frame;
    pane->CalcPortFrameRect(frame);
    // The click is posted and not yet handled on return, so its effect can be seen in a later step
    // and not in the one that posts it.
    PostClickAt(window->GetNativeWindow(), POINT{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2});
}

}  // namespace

// Hiding the transformation rows renumbers the tracks inside a container: an Undo made before it
// would put the first track's old keyframes into the second one. The history goes instead.
TEST_F(EditorRunTest, ChangingTheRowsThePreferencesShowClearsTheUndoHistory)
{
    const Bytes original = DefaultEffectBytes();
    host.SetSettingsBytes(original.data(), int32_t(original.size()));
    // These and the variables below carry results from one step to the next. The flags start with
    // the opposite of the expected value, so a skipped step shows as a failure.
    int16_t firstBefore = 0, firstAfter = 0;
    Bytes beforeUndo, afterUndo;
    bool undoBefore = false, undoAfter = true;
    int32_t transformRows = -1;
    RenderTreeNode* first = nullptr;
    // Asks the application for the state of Undo, as a menu would, without running it.
    auto undoEnabled = [](CZFXApp& app) {
        Boolean enabled = false, usesMark = false;
        uint16_t mark = 0;
        Str255 name = {0};
        app.ProcessCommandStatus(cmd_Undo, enabled, usesMark, mark, name);
        return enabled != 0;
    };
    // The whole effect as written bytes, so a change anywhere in what is saved shows up in one
    // comparison.
    auto effectBytes = [](CZFXApp& app) {
        return WrittenBytes([&app](Stream& out) { EffectContext::Write(out, *app.GetContext()); });
    };
    const int16_t result = RunSetup({
        [&](CZFXApp& app) {
            RenderTree& document = *app.GetRenderTree();
            // Builds a container at the top level with two flat shapes inside, so that two sibling
            // tracks are affected when the rows before them disappear.
            document.GetArchitect().CreateTrack(NodePath(), 0, 'cont', 0);
            RenderTreeNode* container = document.FindNodeByPath(NodePath{1});
            // An assertion in a step returns from that step alone; the run goes on with the next
            // one.
            ASSERT_NE(container, nullptr);
            document.GetArchitect().CreateTrack(NodePath{1}, 0, 'shap', kShapeFlat);
            document.GetArchitect().CreateTrack(NodePath{1}, 0, 'shap', kShapeFlat);
            ASSERT_NE(container->GetTrackList(), nullptr);
            // Keeps the track itself, not its number, so it can be found again after its number
            // has changed.
            first = container->GetTrackList()->GetTrack(1);
            RenderTreeNode* second = container->GetTrackList()->GetTrack(2);
            firstBefore = ChildNumber(container, first);
            const int16_t secondNumber = ChildNumber(container, second);
            ASSERT_NE(firstBefore, 0);
            ASSERT_NE(secondNumber, 0);
            KeyFrameShepherd& shepherd = document.GetShepherd();
            // The actions name their tracks by path, and the path holds the child's number at this
            // moment. That is what goes stale when the transformation rows are hidden.
            LCommander::PostAnAction(new CParamChangeAction(NodePath{1, secondNumber}, &shepherd, 0.5f, 0.3f, 4, false));
            LCommander::PostAnAction(new CParamChangeAction(NodePath{1, firstBefore}, &shepherd, 0.5f, 0.6f, 4, false));
            // Confirms that there is a history to lose, as a disabled Undo later would mean
            // nothing without it.
            undoBefore = undoEnabled(app);
            app.ProcessCommand(cmd_ZFXPreferences, nullptr);
            // The click on the box is handled before the next step presses OK, so the change is in
            // the window when it is saved.
            ClickPaneOf(TheOnePrefsWindow(), 'STtr');
        },
        [&](CZFXApp&) { ClickPaneOf(TheOnePrefsWindow(), 'OK  '); },
        [&](CZFXApp& app) {
            transformRows = host.GetUserPrefs().showTransformTracks;
            firstAfter = ChildNumber(app.GetRenderTree()->FindNodeByPath(NodePath{1}), first);
            // Taken after OK and before Undo. The command must find nothing to undo and leave the
            // effect byte for byte the same.
            beforeUndo = effectBytes(app);
            undoAfter = undoEnabled(app);
            app.ProcessCommand(cmd_Undo, nullptr);
            afterUndo = effectBytes(app);
        },
        [](CZFXApp& app) { app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr); },
    });
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(undoBefore);
    EXPECT_EQ(transformRows, 0);
    // The rows did move under the history.
    EXPECT_NE(firstAfter, firstBefore);
    EXPECT_FALSE(undoAfter);
    // Two empty results would compare equal, so the first one is checked to hold something.
    EXPECT_FALSE(beforeUndo.empty());
    EXPECT_EQ(afterUndo, beforeUndo);
    EXPECT_TRUE(PrefsWindows().empty());
}
