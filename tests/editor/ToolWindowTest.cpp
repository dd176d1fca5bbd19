/*
 * Checks the tool window by building it from a serialized pane tree, driving it through its public
 * calls and reading back what its panes show. Build writes the tree, has UReanimator turn it into
 * a live window and attaches the document, after which the tests send pixels, frames or tool
 * messages. A replaceable tick source, fed from g_now, lets the frame rate be worked out to exact
 * numbers. Two spies record the preference changes and the window's farewell message. SetUp swaps
 * process-wide state that TearDown has to put back.
 */
#include "EditorFixture.h"
#include "editor/app/CZFXApp.h"
#include "editor/app/EditorClassRegistry.h"
#include "editor/controls/CBumperPane.h"
#include "editor/player/CPlayerTimer.h"
#include "editor/tools/CToolWindow.h"
#include "framework/LBevelButton.h"
#include "framework/LButtonControls.h"
#include "framework/LRadioGroupView.h"
#include "framework/LStaticText.h"
#include "framework/UFrameworkRegistrations.h"
#include "framework/UReanimator.h"
#include "port/LException.h"
#include "port/NativeWindows.h"
#include "tests/support/ViewStreamWriter.h"
#include <memory>
#include <string>
#include <vector>

namespace {

// The clock that CPlayerTimer sees. SetUp doesn't reset it, so a test that measures time sets its
// own start before PlayStarted.
uint32_t g_now = 0;
uint32_t FakeTicks() { return g_now; }

struct PrefsSpy : UserPrefsListener {
    void ListenToMessage(int32_t message, void* param) override
    {
        // The parameter is read as a pointer to the changed item's number, and the number is
        // copied out at once.
        if (message == UserPrefs::ChangedMessage && param != nullptr)
            items.push_back(*static_cast<int32_t*>(param));
    }
    std::vector<int32_t> items;
};

struct GoneSpy : LListener {
    void ListenToMessage(MessageT message, void* parameter) override
    {
        // Only the address is kept for comparison. The window is being destroyed when this
        // arrives, so the pointer must not be followed later.
        if (message == CToolWindow::msg_ToolWindowGone)
            gone.push_back(parameter);
    }
    std::vector<void*> gone;
};

class ToolWindowTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // A null name yields the handle of the running executable, so the test program itself
        // becomes the module in use.
        savedInstance = SetModuleInstance(GetModuleHandleA(nullptr));
        savedTicks = CPlayerTimer::tickSource;
        CPlayerTimer::tickSource = FakeTicks;
        RegisterWindowClass(kWindowClassName, nullptr);
        // The stream names its objects by class tags, so the classes have to be registered before
        // Build reads one.
        URegistrar::Register<LPane>();
        URegistrar::Register<LView>();
        RegisterFrameworkClasses();
        URegistrar::Register<CBumperPane>();
        URegistrar::Register<CToolWindow>();
        host.GetUserPrefs().AddListener(&prefsSpy);
    }
    void TearDown() override
    {
        // The window goes first, while the host, the tick source and the module instance it was
        // built with are still in place. The spy is a member of this fixture, so it is detached
        // before it is destroyed.
        window.reset();
        host.GetUserPrefs().RemoveListener(&prefsSpy);
        CPlayerTimer::tickSource = savedTicks;
        SetModuleInstance(savedInstance);
        EditorFixture::TearDown();
    }

    // The tool window's panes; withSwatch false leaves the colour swatch out.
    void Build(bool withSwatch = true)
    {
        ByteWriter windowData;
        windowData.I16(2900).I16(1).I32(0).I16(72).I16(168).I16(72).I16(168).I16(72).I16(168).I32(0);
        // The same id goes to the pane and to the control, so one tag serves both for finding a
        // button and as the message the window acts on.
        auto radio = [](int32_t id, int16_t left, int32_t value) {
            ByteWriter d;
            d.Pane(id, 24, 24, left, 0).Control(id, value, 0, 1).Imp(0, 0, "");
            return d;
        };
        auto text = [](int32_t id, int32_t top) {
            ByteWriter d;
            d.Pane(id, 35, 14, 16, top).Control(0, 0, 0, 0).Imp(0, 0, "");
            return d;
        };
        ByteWriter group;
        // Three buttons 24 wide at left 0, 24 and 48 fill the group's width of 72.
        group.Pane('Tgrp', 72, 24, 0, 0).View(72, 24);
        ByteWriter swatch;
        swatch.Pane('CswP', 17, 66, 53, 30).Colour(0, 0, 0).Colour(0, 0, 0).Colour(0, 0, 0);
        ViewStreamWriter w;
        // Nesting follows Begin and End: the three buttons become children of the radio group,
        // while the texts and the swatch sit directly in the window. Only the arrow is written
        // with value 1, so the group starts with one button on.
        w.Object('TbWd', windowData).Begin();
        w.Object('rgpv', group).Begin();
        w.Object('rdbt', radio('Arrw', 0, 1)).Object('rdbt', radio('Hand', 24, 0)).Object('rdbt', radio('Mgfy', 48, 0));
        w.End();
        w.Object('stxt', text('RedV', 29)).Object('stxt', text('GrnV', 47)).Object('stxt', text('BluV', 64));
        w.Object('stxt', text('AlpV', 82)).Object('stxt', text('FmRt', 118)).Object('stxt', text('RndT', 149));
        if (withSwatch)
            w.Object('bmpV', swatch);
        w.End();
        LDataStream stream = w.Finish();
        window.reset(dynamic_cast<CToolWindow*>(UReanimator::ReadObjects(&stream)));
        ASSERT_NE(window, nullptr);
        // Attaching the document comes after the panes exist, because this step selects the tool
        // button that matches the preference.
        window->SetRenderTree(&Doc());
    }
    std::string Text(PaneIDT id)
    {
        // The descriptor is a length-prefixed string: s[0] holds the count and the characters
        // start at s + 1.
        Str255 s;
        window->FindPaneByID(id)->GetDescriptor(s);
        return std::string(reinterpret_cast<char*>(s + 1), s[0]);
    }

    std::unique_ptr<CToolWindow> window;
    PrefsSpy prefsSpy;
    HINSTANCE savedInstance = nullptr;
    CPlayerTimer::TickSource savedTicks = nullptr;
};

TEST_F(ToolWindowTest, PixelValuesAreReadInBlueGreenRedAlphaOrder)
{
    Build();
    // Full red with alpha 0 shows that the colour isn't scaled by alpha: the third byte, 255,
    // still appears as red, and the swatch gets 255 * 257 = 0xFFFF.
    const uint8_t clearRed[] = {0, 0, 255, 0};
    window->ShowPixelValues(clearRed);
    EXPECT_EQ(Text('RedV'), "255");
    EXPECT_EQ(Text('GrnV'), "0");
    EXPECT_EQ(Text('BluV'), "0");
    EXPECT_EQ(Text('AlpV'), "0");
    const RGBColor fill = dynamic_cast<CBumperPane*>(window->FindPaneByID('CswP'))->GetFillColor();
    EXPECT_EQ(fill.red, 0xFFFF);
    EXPECT_EQ(fill.green, 0);
    EXPECT_EQ(fill.blue, 0);

    // Four different bytes expose any swapped channel: 1, 2, 3, 4 in memory must read 3, 2, 1, 4
    // as red, green, blue, alpha. An 8-bit value widens by 257, so red 3 becomes 771.
    const uint8_t distinct[] = {1, 2, 3, 4};
    window->ShowPixelValues(distinct);
    EXPECT_EQ(Text('RedV') + Text('GrnV') + Text('BluV') + Text('AlpV'), "3214");
    EXPECT_EQ(dynamic_cast<CBumperPane*>(window->FindPaneByID('CswP'))->GetFillColor().red, 3 * 257);
}

TEST_F(ToolWindowTest, MissingPaneThrowsNilP)
{
    Build(false);
    const uint8_t pixel[] = {1, 2, 3, 4};
    try {
        window->ShowPixelValues(pixel);
        FAIL() << "no swatch, no exception";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), int32_t('nilP'));
    }
}

TEST_F(ToolWindowTest, RateChangesOnTheFifteenthFrameAndStopsAtZero)
{
    Build();
    g_now = 1000;
    // Starting play sets the beginning of the first run of 15 frames; until that run closes, the
    // rate reads 0.00.
    window->PlayStarted();
    EXPECT_EQ(Text('FmRt'), "0.00");
    for (int frame = 1; frame <= 14; ++frame) {
        g_now += 10;
        window->FramePlayed(frame);
        EXPECT_EQ(Text('FmRt'), "0.00") << frame;
    }
    // The clock stands at 1150, so 15 frames over 150 ms give 100.00.
    g_now += 10;  // 15 frames in 150 ms
    window->FramePlayed(15);
    EXPECT_EQ(Text('FmRt'), "100.00");
    // The next run of 15 takes 300 ms; the shown rate stays until it closes.
    for (int frame = 16; frame <= 29; ++frame) {
        g_now += 20;
        window->FramePlayed(frame);
    }
    EXPECT_EQ(Text('FmRt'), "100.00");
    // This closes the second run at 15 * 20 = 300 ms, which gives 50.00. An average since the
    // start would be 30 frames in 450 ms, or 66.67, so the count must begin anew with each run.
    g_now += 20;
    window->FramePlayed(30);
    EXPECT_EQ(Text('FmRt'), "50.00");
    window->ShowRenderTime(-7);
    EXPECT_EQ(Text('RndT'), "-7");
    window->PlayStopped();
    EXPECT_EQ(Text('FmRt'), "0.00");
}

TEST_F(ToolWindowTest, ToolButtonsSetTheCurrentToolPreference)
{
    Build();
    auto* hand = dynamic_cast<LControl*>(window->FindPaneByID('Hand'));
    ASSERT_NE(hand, nullptr);
    // Takes the whole path from the button through the window to the preference. The single 40
    // recorded also shows that Build announced no change of its own.
    hand->SimulateHotSpotClick(1);
    EXPECT_EQ(host.GetUserPrefs().option40, 1);
    EXPECT_EQ(prefsSpy.items, (std::vector<int32_t>{40}));
    window->ListenToMessage('Mgfy', nullptr);
    EXPECT_EQ(host.GetUserPrefs().option40, 2);
    window->ListenToMessage('Arrw', nullptr);
    EXPECT_EQ(host.GetUserPrefs().option40, 0);
    // The option is already 0, so its value alone couldn't tell an ignored message from a switch
    // to the arrow. The count of 3 settles it: one entry each for the hand, the magnifier and the
    // arrow.
    window->ListenToMessage('Junk', nullptr);
    EXPECT_EQ(host.GetUserPrefs().option40, 0);
    EXPECT_EQ(prefsSpy.items.size(), 3u);
}

TEST_F(ToolWindowTest, DocumentSelectsTheToolOfThePreference)
{
    // Set before Build, which reads it while attaching the document. The stream has the arrow on,
    // so a selected 'Mgfy' can only come from the preference.
    host.GetUserPrefs().option40 = 2;
    Build();
    EXPECT_EQ(window->GetToolGroup()->GetCurrentRadioID(), PaneIDT('Mgfy'));
}

TEST_F(ToolWindowTest, GoingAwayIsBroadcast)
{
    Build();
    // Declared outside the window's lifetime so that it is still alive when the reset below makes
    // the window broadcast.
    GoneSpy spy;
    window->AddListener(&spy);
    CToolWindow* gone = window.get();
    window.reset();
    EXPECT_EQ(spy.gone, (std::vector<void*>{gone}));
}

// The engine's own view resource 4: the three tools are sticky bevel buttons of one group, so a
// click on one turns the one that was on off, and every pane the window looks up is there.
TEST_F(ToolWindowTest, TheEnginesViewResourceHoldsAWorkingPalette)
{
    RegisterEditorClasses();
    host.GetUserPrefs().option40 = 0;
    window.reset(dynamic_cast<CToolWindow*>(LWindow::CreateWindow(CZFXApp::kToolWindowView, nullptr)));
    ASSERT_NE(window, nullptr);
    // With the option at 0, attaching the document must select the arrow.
    window->SetRenderTree(&Doc());
    LRadioGroupView* group = window->GetToolGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetCurrentRadioID(), PaneIDT('Arrw'));
    // Emptied so that the comparison below sees only what the click announces.
    prefsSpy.items.clear();
    auto* hand = dynamic_cast<LBevelButton*>(window->FindPaneByID('Hand'));
    auto* arrow = dynamic_cast<LBevelButton*>(window->FindPaneByID('Arrw'));
    ASSERT_NE(hand, nullptr);
    ASSERT_NE(arrow, nullptr);
    hand->SimulateHotSpotClick(1);
    EXPECT_EQ(group->GetCurrentRadioID(), PaneIDT('Hand'));
    EXPECT_EQ(arrow->GetValue(), 0);
    EXPECT_EQ(host.GetUserPrefs().option40, 1);
    EXPECT_EQ(prefsSpy.items, (std::vector<int32_t>{40}));
    // Read as blue 30, green 20, red 10, alpha 40, so the red text shows the third byte.
    const uint8_t pixel[] = {30, 20, 10, 40};
    EXPECT_NO_THROW(window->ShowPixelValues(pixel));
    EXPECT_EQ(Text('RedV'), "10");
    EXPECT_EQ(Text('AlpV'), "40");
    EXPECT_NO_THROW(window->ShowRenderTime(12));
    EXPECT_EQ(Text('RndT'), "12");
    // The window is destroyed before the class table is disposed of. The reset in TearDown then
    // finds an empty pointer and does nothing.
    window.reset();
    URegistrar::DisposeClasses();
}

}  // namespace
