/*
 * Builds framework controls from object streams written in memory, clicks or draws them without a
 * user, and checks their values, the messages they broadcast and the pixels they leave. In the
 * fixture tests a ByteWriter composes an object's data, Make reads it into the test window, and a
 * Heard listener notes what the control says. A menu's answer comes from gChosenCommand through a
 * replaced pop-up tracker, so it has to be set before the click that opens the menu. The default
 * view, default commander, target, current port and tracker are shared by the whole program, so
 * code that changes one puts it back or clears it, in the test or in TearDown.
 */
#include "FrameworkFixture.h"
#include "framework/LBevelButton.h"
#include "framework/LButtonControls.h"
#include "framework/LCaption.h"
#include "framework/LDialogBox.h"
#include "framework/LEditField.h"
#include "framework/LFrameControls.h"
#include "framework/LGAButtonImps.h"
#include "framework/LGABevelButtonImp.h"
#include "framework/LGAColorSwatchControl.h"
#include "framework/LGAFocusBorder.h"
#include "framework/LGAGraphicImps.h"
#include "framework/LGAGroupBoxImps.h"
#include "framework/LGAPanelImps.h"
#include "framework/LGAPopupButtonImp.h"
#include "framework/LGASliderImp.h"
#include "framework/LGATabsControlImp.h"
#include "framework/LGraphicControls.h"
#include "framework/LGroupBoxes.h"
#include "framework/LIndicatorControls.h"
#include "framework/LOffscreenView.h"
#include "framework/LPaneAttachments.h"
#include "framework/LPicture.h"
#include "framework/LPopupButton.h"
#include "framework/LRadioGroupView.h"
#include "framework/LSlider.h"
#include "framework/LStaticText.h"
#include "framework/LTabsControl.h"
#include "framework/UFrameworkRegistrations.h"
#include "framework/UGAColorRamp.h"
#include "framework/UTextTraits.h"
#include "port/Menus.h"
#include "port/QuickDraw.h"
#include "tests/support/DibSurface.h"
#include "tests/support/ViewStreamWriter.h"
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Keeps messages in the order they arrive, so that a comparison with a list checks their number,
// order and values at once. It reads the parameter as a pointer to int32_t, so attach it just to
// senders whose messages carry a value that way.
struct Heard : public LListener {
    std::vector<std::pair<MessageT, int32_t>> messages;
    void ListenToMessage(MessageT message, void* parameter) override
    {
        // A message without a parameter is noted as -1, which keeps it apart from a control
        // broadcasting the value 0.
        messages.emplace_back(message, parameter != nullptr ? *static_cast<int32_t*>(parameter) : -1);
    }
};

// The pop-up "chooses" this command.
int32_t gChosenCommand = 0;
// Stands in for the pop-up menu: it shows nothing, ignores the menu and the position, and returns
// at once. 0 counts as a cancelled menu. The fixture does not reset gChosenCommand, so a choice
// made in one test is still there in the next.
int32_t ChooseCommand(HMENU, int32_t, int32_t, HWND)
{
    return gChosenCommand;
}

// A commander that notes the commands it is asked to obey.
class CommandNoter : public LCommander {
public:
    CommandNoter() : LCommander(nullptr) {}
    std::vector<CommandT> commands;
    bool ObeyCommand(CommandT command, void*) override
    {
        commands.push_back(command);
        // Claims the command as obeyed, whatever its number.
        return true;
    }
};

// A dialog handler stand-in: the super commander that hears the dialog's messages.
class Handler : public LCommander, public LListener {
public:
    Handler() : LCommander(nullptr) {}
    std::vector<MessageT> messages;
    void ListenToMessage(MessageT message, void*) override { messages.push_back(message); }
};

class StandardControlsTest : public FrameworkTest {
protected:
    // The base set-up comes first, and the classes are registered before the window and the
    // controls are made, since the reader can make an object of a class only when it knows the
    // class ID.
    void SetUp() override
    {
        FrameworkTest::SetUp();
        RegisterFrameworkClasses();
        window.reset(LWindow::CreateWindow(128, nullptr));
        // The tracker in use before is kept, so that TearDown can hand it back to later tests.
        savedTracker = SetPopupMenuTracker(ChooseCommand);
    }
    // Puts the real tracker back, then destroys the window with whatever panes are still in it,
    // and clears the target before the base class tears down the rest.
    void TearDown() override
    {
        SetPopupMenuTracker(savedTracker);
        window.reset();
        LCommander::SwitchTarget(nullptr);
        FrameworkTest::TearDown();
    }
    // Reads one object (with what is nested in it) into the window.
    template <typename T>
    T* Make(uint32_t classId, const ByteWriter& data, const std::function<void(ViewStreamWriter&)>& inside = nullptr)
    {
        // Writes the object, with nested objects between Begin and End, turns that into a stream
        // and reads it back as the framework reads a resource. The result belongs to the window's
        // view hierarchy, yet a test may delete it earlier.
        ViewStreamWriter w;
        w.Object(classId, data);
        if (inside) {
            w.Begin();
            inside(w);
            w.End();
        }
        LDataStream stream = w.Finish();
        // The default view is where a pane without a parent in the stream is put. It is cleared
        // right after the read, so that tests which read a stream themselves get a pane outside
        // the window, which they then own.
        LView::SetDefaultView(window.get());
        LPane* made = UReanimator::ReadObjects(&stream);
        LView::SetDefaultView(nullptr);
        auto* typed = dynamic_cast<T*>(made);
        // A wrong class gives a failed check and a null result but does not stop the test, since
        // GoogleTest's ASSERT macros cannot be used in a function that returns a value. A caller
        // that goes on to use the pointer checks it with ASSERT_NE.
        EXPECT_NE(typed, nullptr) << std::hex << classId;
        return typed;
    }
    // The part of the data that controls have in common: pane, control values, then implementation
    // and title. A class that reads more needs it appended in its own order, as the push button
    // needs one more byte. With the default size the frame covers columns 10 to 69 and rows 10 to
    // 29.
    static ByteWriter ControlData(int32_t id, MessageT message, int32_t value, int32_t minValue, int32_t maxValue,
                                  const std::string& title = "Title", int16_t width = 60, int16_t height = 20)
    {
        ByteWriter data;
        data.Pane(id, width, height, 10, 10).Control(message, value, minValue, maxValue).Imp(0, 0, title);
        return data;
    }
    // Bevel button data: menu ID in the value, behaviour and content in the minimum, content ID
    // in the maximum.
    static ByteWriter BevelData(int32_t id, int16_t menuId, int32_t behaviorAndContent, int16_t contentId,
                                int16_t initialItem = 0)
    {
        ByteWriter data;
        // The pane ID is also used as the message, so a list of heard messages shows which button
        // spoke: {1, 0} is button 1 with the value 0.
        data.Pane(id, 40, 20, 10, 10).Control(id, menuId, behaviorAndContent, contentId).Imp(33, 0, "Bevel");
        data.I16(0).I16(0).I16(0).I16(0).I16(initialItem);
        return data;
    }

    std::unique_ptr<LWindow> window;
    PopupMenuTracker savedTracker = nullptr;
};

}  // namespace

// Needs no window or registered classes, hence a plain TEST without the fixture.
TEST(ColorRamp, EntriesAreTheFrameworksGreys)
{
    // The first entries go down in steps of 0x1111: entry 4 is 0xFFFF - 4 * 0x1111 = 0xBBBB, and
    // entry 11 is 0x4444. Entry 12 skips 0x3333, which stands at 14 instead, and 0x1111 stands at
    // 15. The indexes 16 and -1 lie outside the ramp and have to give black.
    const struct {
        int16_t index;
        uint16_t grey;
    } cases[] = {{0, 0xFFFF}, {1, 0xEEEE}, {4, 0xBBBB}, {8, 0x7777}, {11, 0x4444}, {12, 0x2222},
                 {13, 0x0000}, {14, 0x3333}, {15, 0x1111}, {16, 0}, {-1, 0}};
    for (const auto& c : cases) {
        const RGBColor colour = UGAColorRamp::GetColor(c.index);
        EXPECT_EQ(colour.red, c.grey) << c.index;
        EXPECT_EQ(colour.green, c.grey) << c.index;
        EXPECT_EQ(colour.blue, c.grey) << c.index;
    }
    EXPECT_EQ(UGAColorRamp::GetFocusAccentColor().red, 0x7777);
}

// Runs one click per row and compares both the value and the broadcasts, because the two can
// differ: a push button speaks while its value stays 0, and a radio button that is already on
// keeps 1 and says nothing.
TEST_F(StandardControlsTest, ClickedButtonsChangeTheirValuesAndBroadcast)
{
    // For the little arrows, hot spot 1 adds one and hot spot 2 takes one away, so 5 becomes 6 or
    // 4. At the maximum of 10 the value cannot rise, and then nothing is broadcast. A mixed check
    // box goes from 2 to 0, not on to another state.
    const struct {
        const char* what;
        uint32_t classId;
        int32_t value, minValue, maxValue;
        int16_t hotSpot;
        int32_t after;
        std::vector<std::pair<MessageT, int32_t>> heard;
    } cases[] = {
        {"push button", 'push', 0, 0, 1, 1, 0, {{'Ctrl', 0}}},
        {"check box on", 'chbx', 0, 0, 1, 1, 1, {{'Ctrl', 1}}},
        {"check box off", 'chbx', 1, 0, 1, 1, 0, {{'Ctrl', 0}}},
        {"mixed check box", 'chbx', 2, 0, 2, 1, 0, {{'Ctrl', 0}}},
        {"radio button", 'rdbt', 0, 0, 1, 1, 1, {{'Ctrl', 1}}},
        {"radio already on", 'rdbt', 1, 0, 1, 1, 1, {}},
        {"disclosure opens", 'dtri', 0, 0, 1, 1, 1, {{'Ctrl', 1}}},
        {"little arrow up", 'larr', 5, 0, 10, 1, 6, {{'Ctrl', 6}}},
        {"little arrow down", 'larr', 5, 0, 10, 2, 4, {{'Ctrl', 4}}},
        {"little arrow at the top", 'larr', 10, 0, 10, 1, 10, {}},
    };
    for (const auto& c : cases) {
        ByteWriter data = ControlData(5, 'Ctrl', c.value, c.minValue, c.maxValue);
        // The push button reads one byte more than the other classes in this table; without it the
        // stream would end too early.
        if (c.classId == 'push')
            data.U8(0);
        auto* control = Make<LControl>(c.classId, data);
        ASSERT_NE(control, nullptr) << c.what;
        Heard heard;
        control->AddListener(&heard);
        control->SimulateHotSpotClick(c.hotSpot);
        EXPECT_EQ(control->GetValue(), c.after) << c.what;
        EXPECT_EQ(heard.messages, c.heard) << c.what;
        // The control goes before the listener it was given, as heard is still in scope here.
        delete control;
    }
}

// Makes one control of each listed class, checks the type of the implementation it got, and lets
// that implementation draw on a bitmap to show that it leaves something there.
TEST_F(StandardControlsTest, EveryStandardClassIsMadeWithItsImplementation)
{
    // The extra bytes are what the class reads after the common control data, such as a menu,
    // picture or string list ID.
    const struct {
        uint32_t classId;
        uint32_t impId;
        ByteWriter extra;
    } cases[] = {
        {'push', 'ipus', ByteWriter().U8(1)},
        {'chbx', 'icbx', ByteWriter()},
        {'rdbt', 'irad', ByteWriter()},
        {'dtri', 'idtr', ByteWriter()},
        {'larr', 'ilar', ByteWriter()},
        {'stxt', 'istx', ByteWriter()},
        {'slid', 'isld', ByteWriter()},
        {'plcd', 'iplc', ByteWriter()},
        {'sepl', 'isep', ByteWriter()},
        {'winh', 'iwnh', ByteWriter()},
        {'pbar', 'ipbr', ByteWriter()},
        {'carr', 'icar', ByteWriter()},
        {'ictl', 'iicl', ByteWriter().I16(138)},
        {'picd', 'ipcd', ByteWriter().I16(2007)},
        {'iwel', 'iiwl', ByteWriter().I16(3).I16(2007)},
        {'tabs', 'itab', ByteWriter().I16(220)},
        {'popb', 'ipop', ByteWriter().I16(500).I16(40)},
    };
    // dynamic_cast needs its type at compile time, so each implementation ID is paired with a
    // small function that tests for one class. The functions capture nothing, which lets them be
    // stored as plain function pointers.
    const struct {
        uint32_t impId;
        bool (*is)(LControlImp*);
    } imps[] = {
        {'ipus', [](LControlImp* i) { return dynamic_cast<LGAPushButtonImp*>(i) != nullptr; }},
        {'icbx', [](LControlImp* i) { return dynamic_cast<LGACheckBoxImp*>(i) != nullptr; }},
        {'irad', [](LControlImp* i) { return dynamic_cast<LGARadioButtonImp*>(i) != nullptr; }},
        {'idtr', [](LControlImp* i) { return dynamic_cast<LGADisclosureTriangleImp*>(i) != nullptr; }},
        {'ilar', [](LControlImp* i) { return dynamic_cast<LGALittleArrowsImp*>(i) != nullptr; }},
        {'istx', [](LControlImp* i) { return dynamic_cast<LGAStaticTextImp*>(i) != nullptr; }},
        {'isld', [](LControlImp* i) { return dynamic_cast<LGASliderImp*>(i) != nullptr; }},
        {'iplc', [](LControlImp* i) { return dynamic_cast<LGAPlacardImp*>(i) != nullptr; }},
        {'isep', [](LControlImp* i) { return dynamic_cast<LGASeparatorImp*>(i) != nullptr; }},
        {'iwnh', [](LControlImp* i) { return dynamic_cast<LGAWindowHeaderImp*>(i) != nullptr; }},
        {'ipbr', [](LControlImp* i) { return dynamic_cast<LGAProgressBarImp*>(i) != nullptr; }},
        {'icar', [](LControlImp* i) { return dynamic_cast<LGAChasingArrowsImp*>(i) != nullptr; }},
        {'iicl', [](LControlImp* i) { return dynamic_cast<LGAIconControlImp*>(i) != nullptr; }},
        {'ipcd', [](LControlImp* i) { return dynamic_cast<LGAPictureControlImp*>(i) != nullptr; }},
        {'iiwl', [](LControlImp* i) { return dynamic_cast<LGAImageWellImp*>(i) != nullptr; }},
        {'itab', [](LControlImp* i) { return dynamic_cast<LGATabsControlImp*>(i) != nullptr; }},
        {'ipop', [](LControlImp* i) { return dynamic_cast<LGAPopupButtonImp*>(i) != nullptr; }},
    };
    std::unique_ptr<XGrafPort> port(new XGrafPort);
    XGrafPort* saved = nullptr;
    GetPort(&saved);
    for (const auto& c : cases) {
        DibSurface surface(200, 100);
        // The corner lies outside the control's frame, and it is read before drawing, so it gives
        // the surface's starting colour. A new surface for each control keeps one drawing from
        // counting for the next.
        const COLORREF untouched = surface.Pixel(0, 0);
        ByteWriter data = ControlData(5, 'Ctrl', 0, 0, 5);
        data.Append(c.extra);
        auto* control = Make<LControlPane>(c.classId, data);
        ASSERT_NE(control, nullptr);
        // Starts as false, so an implementation ID that is missing from the second table fails the
        // check too.
        bool matched = false;
        for (const auto& imp : imps)
            if (imp.impId == c.impId)
                matched = imp.is(control->GetControlImp());
        EXPECT_TRUE(matched) << std::hex << c.classId;
        // Each draws on a port without a window behind it.
        port->OpenOffscreenDC(surface.Bitmap());
        control->GetControlImp()->DrawSelf();
        port->CloseOffscreenDC();
        // Something of it shows in its 60 x 20 frame at (10, 10).
        int drawn = 0;
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 70; ++x)
                drawn += surface.Pixel(x, y) != untouched ? 1 : 0;
        EXPECT_GT(drawn, 0) << std::hex << c.classId;
        delete control;
    }
    // The earlier port becomes current again before the local one is destroyed at the end of the
    // test.
    SetPort(saved);
}

// Checks that one radio button stays on through three different routes: reading the group, a click
// on a button, and a change made by the program.
TEST_F(StandardControlsTest, RadioGroupKeepsOneRadioOn)
{
    // Places the buttons below one another by their IDs: button 3 starts at row 60 and ends at 76,
    // inside the group's height of 100.
    auto radio = [](int32_t id, int32_t value) {
        ByteWriter data;
        data.Pane(id, 60, 16, 0, id * 20).Control(id, value, 0, 1).Imp(0, 0, "r");
        return data;
    };
    ByteWriter groupData;
    groupData.Pane(50, 100, 100, 0, 0).View(100, 100);
    auto* group = Make<LRadioGroupView>('rgpv', groupData, [&](ViewStreamWriter& w) {
        w.Object('rdbt', radio(1, 1)).Object('rdbt', radio(2, 0)).Object('rdbt', radio(3, 1));
    });
    ASSERT_NE(group, nullptr);
    // Two were on in the resource: the first stays.
    EXPECT_EQ(group->GetCurrentRadioID(), 1);
    // Button 3 was written with the value 1, so the group itself has switched it off after
    // reading.
    EXPECT_EQ(group->FindPaneByID(3)->GetValue(), 0);
    auto* second = dynamic_cast<LControl*>(group->FindPaneByID(2));
    second->SimulateHotSpotClick(1);
    EXPECT_EQ(group->GetCurrentRadioID(), 2);
    EXPECT_EQ(group->FindPaneByID(1)->GetValue(), 0);
    group->SetCurrentRadioID(3);
    EXPECT_EQ(second->GetValue(), 0);
    EXPECT_EQ(group->GetCurrentRadioID(), 3);
    // The radio buttons are subpanes of the group and go with it.
    delete group;
}

// Clicks the pop-up three times with different outcomes: an item is chosen, the menu is cancelled,
// and the press lands on the label. Just the first may change the value and broadcast.
TEST_F(StandardControlsTest, PopupButtonTakesTheChosenItemAsItsValue)
{
    ByteWriter data = ControlData(6, 'Type', 1, 0, 0, "Media", 170, 22);
    // The menu ID, then the width of the label, which with the pane's left edge at 10 covers
    // columns 10 to 69.
    data.I16(500).I16(60);
    auto* popup = Make<LPopupButton>('popb', data);
    ASSERT_NE(popup, nullptr);
    // The range comes from the menu and not from the stream, where both limits are 0: a menu of
    // three items gives 1 to 3.
    EXPECT_EQ(popup->GetMinValue(), 1);
    EXPECT_EQ(popup->GetMaxValue(), 3);
    EXPECT_EQ(popup->GetCurrentMenuItem(), 1);
    Str255 text;
    popup->GetMenuItemText(1, text);
    // A Str255 holds its length in byte 0 and its characters from byte 1 on. The item is "&First"
    // in the menu, and the ampersand is not part of the text returned.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "First");
    Heard heard;
    popup->AddListener(&heard);
    gChosenCommand = 5003;
    SMouseDownEvent click = {};
    // Point takes the vertical coordinate first, so this is row 20, column 100.
    click.whereLocal = Point{20, 100};  // right of the 60-pixel label
    popup->ClickSelf(click);
    EXPECT_EQ(popup->GetValue(), 3);
    EXPECT_EQ(popup->GetCurrentMenuItem(), 3);
    gChosenCommand = 0;  // cancelled
    popup->ClickSelf(click);
    click.whereLocal = Point{20, 15};  // on the label: no pop-up
    gChosenCommand = 5001;
    popup->ClickSelf(click);
    // Three clicks but a single message: neither the cancelled menu nor the press on the label is
    // heard.
    EXPECT_EQ(heard.messages, (std::vector<std::pair<MessageT, int32_t>>{{'Type', 3}}));
    delete popup;
}

TEST_F(StandardControlsTest, BevelButtonsPushToggleStickAndPopUp)
{
    Heard heard;
    // The low bits of the minimum carry the content type, here 2, beside the behaviour flag, and
    // the maximum carries the content ID. The two getters below show that the button takes them
    // apart again.
    auto* toggle = Make<LBevelButton>('bbut', BevelData(1, 0, LBevelButton::behavior_Toggles | 2, 5003));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->GetContentType(), 2);
    EXPECT_EQ(toggle->GetContentResourceID(), 5003);
    toggle->AddListener(&heard);
    toggle->SimulateHotSpotClick(1);
    toggle->SimulateHotSpotClick(1);
    auto* sticky = Make<LBevelButton>('bbut', BevelData(2, 0, LBevelButton::behavior_Sticky, 0));
    sticky->AddListener(&heard);
    sticky->SimulateHotSpotClick(1);
    sticky->SimulateHotSpotClick(1);
    auto* push = Make<LBevelButton>('bbut', BevelData(3, 0, 0, 0));
    push->AddListener(&heard);
    push->SimulateHotSpotClick(1);
    // Two clicks on the toggle give 1 and then 0. The sticky button goes to 1 and stays silent on
    // its second click, so it appears once. The plain button broadcasts 0, as its value does not
    // stay up.
    EXPECT_EQ(heard.messages, (std::vector<std::pair<MessageT, int32_t>>{{1, 1}, {1, 0}, {2, 1}, {3, 0}}));

    // A menu button: the chosen item is marked, becomes the value, and is broadcast once.
    auto* menu = Make<LBevelButton>('bbut', BevelData(4, 500, 0, 0, 1));
    ASSERT_TRUE(menu->HasMenu());
    EXPECT_EQ(menu->GetValue(), 1);
    // The list is shared with the buttons above, so it is emptied before the menu button is heard.
    heard.messages.clear();
    menu->AddListener(&heard);
    gChosenCommand = 5002;
    SMouseDownEvent click = {};
    click.whereLocal = Point{15, 15};
    menu->ClickSelf(click);
    EXPECT_EQ(menu->GetValue(), 2);
    EXPECT_EQ(menu->GetCurrentMenuItem(), 2);
    int16_t mark = 0;
    GetItemMark(menu->GetMacMenuH(), 2, &mark);
    EXPECT_NE(mark, 0);
    // The mark has to leave the item that was chosen at the start, or the menu would show two
    // current items.
    GetItemMark(menu->GetMacMenuH(), 1, &mark);
    EXPECT_EQ(mark, 0);
    menu->ClickSelf(click);  // the same item again: broadcast, value the same
    EXPECT_EQ(heard.messages, (std::vector<std::pair<MessageT, int32_t>>{{4, 2}, {4, 2}}));

    // A command bevel button sends its command to the target.
    CommandNoter target;
    LCommander::SwitchTarget(&target);
    ByteWriter data = BevelData(5, 0, 0, 0);
    // The command number follows the bevel button's own data.
    data.I32(1036);
    auto* command = Make<LCmdBevelButton>('cbbt', data);
    command->SimulateHotSpotClick(1);
    EXPECT_EQ(target.commands, (std::vector<CommandT>{1036}));
    // The target is a local object, so it is taken off before it goes out of scope.
    LCommander::SwitchTarget(nullptr);
    for (LPane* p : std::vector<LPane*>{toggle, sticky, push, menu, command})
        delete p;
}

TEST_F(StandardControlsTest, GroupBoxesShowATitleAndBroadcastTheirControls)
{
    // A group box is a view, so its view data comes between the pane and control data that
    // ControlData would write directly after each other.
    auto groupData = [](int32_t id, MessageT message, int32_t value, const std::string& title) {
        ByteWriter data;
        data.Pane(id, 150, 80, 0, 0).View(150, 80).Control(message, value, 0, 1).Imp(0, 0, title);
        return data;
    };
    auto* text = Make<LTextGroupBox>('tgbx', groupData(1, 0, 0, "Options"), [](ViewStreamWriter& w) {
        w.Object('pane', ByteWriter().Pane(11, 20, 20, 10, 20));
    });
    ASSERT_NE(text, nullptr);
    Str255 title;
    text->GetDescriptor(title);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Options");
    EXPECT_NE(text->FindPaneByID(11), nullptr);
    EXPECT_NE(dynamic_cast<LGATextGroupBoxImp*>(text->GetControlSubPane()->GetControlImp()), nullptr);

    auto* check = Make<LCheckBoxGroupBox>('cbgb', groupData(2, 'Chkd', 0, "Enable"));
    Heard heard;
    check->AddListener(&heard);
    // The click goes to the control inside the box, but the value is read from the box and the
    // message is heard by a listener on the box: it passes both on.
    check->GetControlSubPane()->SimulateHotSpotClick(1);
    EXPECT_EQ(check->GetValue(), 1);
    EXPECT_EQ(heard.messages, (std::vector<std::pair<MessageT, int32_t>>{{'Chkd', 1}}));
    // Only the title takes clicks.
    EXPECT_EQ(check->GetControlSubPane()->FindHotSpot(Point{5, 12}), 1);
    // Row 60, column 60 is well inside the box but below the title, where nested panes need the
    // clicks for themselves.
    EXPECT_EQ(check->GetControlSubPane()->FindHotSpot(Point{60, 60}), 0);

    ByteWriter popupData = groupData(3, 'Kind', 1, "Kind");
    // The menu ID follows the group data, and the value 1 in that data makes the first item
    // current.
    popupData.I16(500);
    auto* popup = Make<LPopupGroupBox>('pgbx', popupData);
    popup->AddListener(&heard);
    gChosenCommand = 5002;
    SMouseDownEvent click = {};
    click.whereLocal = Point{5, 12};
    popup->GetControlSubPane()->ClickSelf(click);
    EXPECT_EQ(popup->GetValue(), 2);
    // The listener still holds the check box group's message, so just the last entry is compared.
    EXPECT_EQ(heard.messages.back(), std::make_pair(MessageT('Kind'), int32_t(2)));
    for (LPane* p : std::vector<LPane*>{text, check, popup})
        delete p;
}

// A pop-up group box whose chosen item is wider than its title draws that item inside its
// pop-up: the box's frame line does not run through the item's text.
TEST_F(StandardControlsTest, PopupGroupBoxFramesItsChosenItemWhole)
{
    ByteWriter data;
    // The value 2 makes "Second" current beside the title "K", so the item is the wider part and
    // decides how long the gap in the frame line has to be.
    data.Pane(7, 200, 80, 0, 0).View(200, 80).Control('Kind', 2, 0, 0).Imp(0, 0, "K");
    data.I16(500);  // "&First", "Second", "Third"
    auto* popup = Make<LPopupGroupBox>('pgbx', data);
    ASSERT_NE(popup, nullptr);
    auto* imp = dynamic_cast<LGAPopupGroupBoxImp*>(popup->GetControlSubPane()->GetControlImp());
    ASSERT_NE(imp, nullptr);
    std::unique_ptr<XGrafPort> port(new XGrafPort);
    XGrafPort* saved = nullptr;
    GetPort(&saved);
    const COLORREF paper = RGB(0xFF, 0xFF, 0xFF);
    DibSurface surface(200, 80, paper);
    port->OpenOffscreenDC(surface.Bitmap());
    imp->DrawSelf();
    port->CloseOffscreenDC();
    SetPort(saved);
    // The frame's line lies 8 pixels down (and its light edge 9), as its far end shows. Above and
    // below it, the title band holds only the pop-up and the item's text: the last column they
    // reach is where the title ends.
    const COLORREF lineColor = surface.Pixel(190, 8);
    // If the line had the paper's colour, counting its pixels below would say nothing, so the test
    // stops here.
    ASSERT_NE(lineColor, paper);
    int titleEnd = 0;
    // Rows 8 and 9 are left out because the frame itself runs there and would push titleEnd to the
    // far end of the box.
    for (int y = 1; y < 16; ++y)
        for (int x = 0; x < 190 && y != 8 && y != 9; ++x)
            if (surface.Pixel(x, y) != paper)
                titleEnd = std::max(titleEnd, x);
    ASSERT_GT(titleEnd, 8 + 20);  // "Second" is drawn
    int lineInTitle = 0;
    // Along the line's own row, from the title's start to its last column, no pixel may have the
    // line's colour. A line drawn behind the item would show in the gaps between its letters.
    for (int x = 8; x <= titleEnd; ++x)
        lineInTitle += surface.Pixel(x, 8) == lineColor ? 1 : 0;
    EXPECT_EQ(lineInTitle, 0);
    // The whole pop-up takes the click that opens its menu, to its last column.
    EXPECT_EQ(imp->FindHotSpot(Point{8, int16_t(titleEnd)}), 1);
    delete popup;
}

TEST_F(StandardControlsTest, DialogBoxAnswersReturnAndEscapeWithItsButtons)
{
    URegistrar::Register<LDialogBox>();
    Handler handler;
    // The dialog takes the default commander as its super commander when it is read, so the
    // handler is set first and cleared after the read, before other commanders can end up below
    // it.
    LCommander::SetDefaultCommander(&handler);
    ByteWriter windowData;
    windowData.I16(128).I16(2).I32(0x400000).I16(0).I16(0).I16(-1).I16(-1).I16(-1).I16(-1).I32(0);
    // The IDs of the default and the cancel button, matching the two push buttons nested below.
    // They stand in the stream ahead of the buttons, so the dialog can look them up only when its
    // contents have been read.
    windowData.I32(21).I32(22);
    ViewStreamWriter w;
    w.Object('dlog', windowData).Begin();
    ByteWriter ok = ControlData(21, msg_OK, 0, 0, 1, "OK");
    ok.U8(0);
    ByteWriter cancel = ControlData(22, msg_Cancel, 0, 0, 1, "Cancel");
    cancel.U8(0);
    w.Object('push', ok).Object('push', cancel).End();
    LDataStream stream = w.Finish();
    // No default view is set at this point, so the dialog belongs to this pointer. It is declared
    // after the handler and therefore destroyed before it, while its super commander still exists.
    std::unique_ptr<LPane> top(UReanimator::ReadObjects(&stream));
    LCommander::SetDefaultCommander(nullptr);
    auto* dialog = dynamic_cast<LDialogBox*>(top.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dynamic_cast<LPushButton*>(dialog->FindPaneByID(21))->IsDefaultButton());
    dialog->Show();  // hidden buttons take no keys
    EventRecord key = {};
    key.message = WM_KEYDOWN;
    key.wParam = VK_RETURN;
    EXPECT_TRUE(dialog->HandleKeyPress(key));
    key.wParam = VK_ESCAPE;
    EXPECT_TRUE(dialog->HandleKeyPress(key));
    // Return presses button 21 and Escape button 22, and each button's message reaches the handler
    // through the dialog, in the order of the keys.
    EXPECT_EQ(handler.messages, (std::vector<MessageT>{msg_OK, msg_Cancel}));
}

TEST_F(StandardControlsTest, DisplayControlsShowTheirState)
{
    // A progress bar fills its share of the inside.
    auto* bar = Make<LProgressBar>('pbar', ControlData(1, 0, 25, 0, 100, "", 102, 10));
    auto* barImp = dynamic_cast<LGAProgressBarImp*>(bar->GetControlImp());
    // A bar 102 wide has 100 pixels to fill, so with a range of 0 to 100 the value 25 fills 25 of
    // them.
    EXPECT_EQ(barImp->FilledWidth(), 25);
    bar->SetValue(100);
    EXPECT_EQ(barImp->FilledWidth(), 100);
    // Chasing arrows turn while they are given time.
    auto* arrows = Make<LChasingArrows>('carr', ControlData(2, 0, 0, 0, 0, "", 16, 16));
    auto* arrowsImp = dynamic_cast<LGAChasingArrowsImp*>(arrows->GetControlImp());
    window->Show();
    const int16_t before = arrowsImp->GetFrame();
    EventRecord nothing = {};
    arrows->SpendTime(nothing);
    // The remainder covers a start on the last frame, after which the turning begins again at 0.
    EXPECT_EQ(arrowsImp->GetFrame(), (before + 1) % LGAChasingArrowsImp::kFrames);
    // Static text shows numbers; tabs come from a string list.
    auto* text = Make<LStaticText>('stxt', ControlData(3, 0, 0, 0, 0, "Start"));
    // Setting a number replaces the text "Start", and the same number can be read back as the
    // value.
    text->SetValue(-42);
    Str255 shown;
    text->GetDescriptor(shown);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(shown + 1), shown[0]), "-42");
    EXPECT_EQ(text->GetValue(), -42);
    ByteWriter tabsData = ControlData(4, 'TABS', 1, 0, 0, "", 300, 20);
    tabsData.I16(220);  // four items
    auto* tabs = Make<LTabsControl>('tabs', tabsData);
    EXPECT_EQ(tabs->CountTabs(), 4);
    // The stream gives a maximum of 0; the tab count takes its place.
    EXPECT_EQ(tabs->GetMaxValue(), 4);
    // Row 15, column 90 is 80 pixels into the control, past the first tab's 75, so the second tab
    // is hit.
    EXPECT_EQ(tabs->TabAt(Point{15, 10 + 80}), 2);  // four tabs of 75 pixels from h = 10
    // A picture view is its picture's size; a swatch keeps its colour without a word.
    URegistrar::Register<LPicture>();
    ByteWriter pictureData;
    pictureData.Pane(5, 50, 50, 0, 0).View(1, 1).I16(2007);
    auto* picture = Make<LPicture>('pict', pictureData);
    SDimension32 image;
    picture->GetImageSize(image);
    // The stream gave an image of 1 x 1, so the 6 x 9 can come only from the picture.
    EXPECT_EQ(image.width, 6);
    EXPECT_EQ(image.height, 9);
    ByteWriter swatchData = ControlData(6, 'Colr', 0, 0, 0, "");
    swatchData.Colour(0x1200, 0x3400, 0x5600).PStr("Select a color:");
    auto* swatch = Make<LGAColorSwatchControl>('cswt', swatchData);
    Heard heard;
    swatch->AddListener(&heard);
    swatch->SetSwatchColor(RGBColor{0xFF00, 0, 0});
    RGBColor colour;
    swatch->GetSwatchColor(colour);
    EXPECT_EQ(colour.red, 0xFF00);
    EXPECT_TRUE(heard.messages.empty());
    Str255 prompt;
    swatch->GetPrompt(prompt);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(prompt + 1), prompt[0]), "Select a color:");
    for (LPane* p : std::vector<LPane*>{bar, arrows, text, tabs, picture, swatch})
        delete p;
}

TEST_F(StandardControlsTest, FocusBorderRingsTheTargetAndAttachmentsDrawForTheirPane)
{
    URegistrar::Register<LEditField>();
    ByteWriter borderData;
    borderData.Pane(1, 100, 40, 0, 0).View(100, 40).I32(2).I16(1);
    auto* border = Make<LGAFocusBorder>('gfbd', borderData, [](ViewStreamWriter& w) {
        ByteWriter field;
        field.Pane(2, 80, 16, 10, 10).PStr("").I16(0).I16(10).U8(0).U8(3);
        w.Object('edit', field);
    });
    ASSERT_NE(border, nullptr);
    EXPECT_FALSE(border->HasFocus());
    LCommander::SwitchTarget(dynamic_cast<LCommander*>(border->FindPaneByID(2)));
    EXPECT_TRUE(border->HasFocus());
    // The field loses the target before the border deletes it, so that the target is not left
    // pointing at a deleted commander.
    LCommander::SwitchTarget(nullptr);
    delete border;

    // A border (pen 2 x 2, red) and a theme background drawn for a pane.
    ByteWriter attached;
    attached.Pane(3, 30, 20, 0, 0);
    ViewStreamWriter w;
    w.Object('pane', attached);
    ByteWriter borderAttachment;
    borderAttachment.Attachment(0, true, true).I16(2).I16(2).I16(8);
    for (int i = 0; i < 8; ++i)
        borderAttachment.U8(0xFF);
    borderAttachment.Colour(0xFFFF, 0, 0).Colour(0xFFFF, 0xFFFF, 0xFFFF);
    w.Object('wtha', ByteWriter().Attachment(0, true, true));
    // Attachments run in the order they are read. The background comes first and the border goes
    // over it; the other way round, the fill would cover the red pixels checked below.
    w.Object('brda', borderAttachment);
    // Registering after writing is early enough, as the class is looked up only when the stream is
    // read.
    URegistrar::Register<LBorderAttachment>();
    LDataStream stream = w.Finish();
    std::unique_ptr<LPane> pane(UReanimator::ReadObjects(&stream));
    ASSERT_EQ(pane->CountAttachments(), 2);
    DibSurface surface(40, 40);
    std::unique_ptr<XGrafPort> port(new XGrafPort);
    XGrafPort* saved = nullptr;
    GetPort(&saved);
    port->OpenOffscreenDC(surface.Bitmap());
    // A Rect is top, left, bottom, right, so this is 30 wide and 20 high, like the pane.
    Rect frame = {0, 0, 20, 30};
    // True means that no attachment has stopped the pane from drawing itself as well.
    EXPECT_TRUE(pane->ExecuteAttachments(msg_DrawOrPrint, &frame));
    port->CloseOffscreenDC();
    SetPort(saved);
    EXPECT_EQ(surface.Pixel(0, 0), RGB(0xFF, 0, 0));    // the border
    EXPECT_EQ(surface.Pixel(1, 1), RGB(0xFF, 0, 0));    // two pixels wide
    EXPECT_EQ(surface.Pixel(2, 2), RGB(0xDD, 0xDD, 0xDD));    // an inactive pane's theme grey
    // Column 35 lies beyond the frame's 30, so the surface's starting colour has to be left there.
    EXPECT_EQ(surface.Pixel(35, 10), RGB(0x11, 0x22, 0x33));  // outside the frame
}

TEST_F(StandardControlsTest, GraphicControlsAndTabsAnswerClicks)
{
    // The icon and the picture act like push buttons: they broadcast and their value stays 0. For
    // the tabs the hot spot is the number of the tab, so hot spot 3 gives the value 3.
    const struct {
        uint32_t classId;
        ByteWriter extra;
        int16_t hotSpot;
        std::vector<std::pair<MessageT, int32_t>> heard;
    } cases[] = {
        {'ictl', ByteWriter().I16(138), 1, {{'Ctrl', 0}}},
        {'picd', ByteWriter().I16(2007), 1, {{'Ctrl', 0}}},
        {'tabs', ByteWriter().I16(220), 3, {{'Ctrl', 3}}},
    };
    for (const auto& c : cases) {
        ByteWriter data = ControlData(5, 'Ctrl', 0, 0, 0, "", 200, 20);
        data.Append(c.extra);
        auto* control = Make<LControl>(c.classId, data);
        Heard heard;
        control->AddListener(&heard);
        control->SimulateHotSpotClick(c.hotSpot);
        EXPECT_EQ(heard.messages, c.heard) << std::hex << c.classId;
        delete control;
    }
    ByteWriter icon = ControlData(6, 'Icon', 0, 0, 0);
    icon.I16(138);
    auto* iconControl = Make<LIconControl>('ictl', icon);
    EXPECT_EQ(iconControl->GetIconID(), 138);
    iconControl->SetIconID(140);
    EXPECT_EQ(iconControl->GetIconID(), 140);
    delete iconControl;
}

TEST_F(StandardControlsTest, FrameworkSliderFollowsThePress)
{
    // 111 wide: a track of 100 pixels for the values 0 to 100, the thumb 11 wide.
    auto* slider = Make<LSlider>('slid', ControlData(7, 'Slid', 0, 0, 100, "", 111, 20));
    ASSERT_NE(dynamic_cast<LGASliderImp*>(slider->GetControlImp()), nullptr);
    Heard heard;
    slider->AddListener(&heard);
    SMouseDownEvent click = {};
    click.whereLocal = Point{20, int16_t(10 + 5 + 30)};  // the thumb's centre 30 pixels along
    // The press itself moves the thumb and sets the value, then the call returns with tracking
    // still under way. The thumb's centre is at column 45, less 10 for the pane and 5 for half the
    // thumb, which leaves 30 of 100 pixels and so the value 30.
    slider->ClickSelf(click);
    EXPECT_EQ(slider->GetValue(), 30);
    EXPECT_TRUE(XTrackable::IsAnyTracking());
    // Ends the drag in place of a mouse release, before the slider is deleted. The one message
    // checked below shows that the value is broadcast a single time for the whole press.
    XTrackable::CancelTracking();
    EXPECT_FALSE(XTrackable::IsAnyTracking());
    EXPECT_EQ(heard.messages, (std::vector<std::pair<MessageT, int32_t>>{{'Slid', 30}}));
    delete slider;
}

namespace {
// Makes DrawSelf public so that the test can draw the caption directly on its own port.
class DrawableCaption : public LCaption {
public:
    using LCaption::LCaption;
    using LCaption::DrawSelf;
};
}  // namespace

TEST_F(StandardControlsTest, CaptionClockAndPlainWindowsOfTheFramework)
{
    // Registered under the caption's own class ID, so the reader makes this class for 'capt'.
    // Without it Make would get a plain caption and its cast would give null.
    URegistrar::Register<DrawableCaption>(LCaption::class_ID);
    ByteWriter captionData;
    captionData.Pane(8, 80, 16, 0, 0).PStr("Directional Blur").I16(12000);
    auto* caption = Make<DrawableCaption>('capt', captionData);
    Str255 text;
    caption->GetDescriptor(text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Directional Blur");
    EXPECT_EQ(caption->GetTextTraitsID(), 12000);
    // The number replaces the caption's text, and it is this number that is drawn below.
    caption->SetValue(17);
    EXPECT_EQ(caption->GetValue(), 17);
    DibSurface surface(100, 20, RGB(0xFF, 0xFF, 0xFF));
    {
        // The inner block destroys the port as soon as the drawing is done and the earlier port is
        // current again; the surface is declared outside because its pixels are read afterwards.
        std::unique_ptr<XGrafPort> port(new XGrafPort);
        XGrafPort* saved = nullptr;
        GetPort(&saved);
        port->OpenOffscreenDC(surface.Bitmap());
        caption->DrawSelf();
        port->CloseOffscreenDC();
        SetPort(saved);
    }
    int dark = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 80; ++x)
            dark += surface.Pixel(x, y) == RGB(0, 0, 0);
    EXPECT_GT(dark, 0);  // the text "17" in black
    delete caption;

    auto* clock = Make<LClock>('clck', ControlData(9, 0, 0, 0, 0, ""));
    EventRecord nothing = {};
    // The clock's text is looked at after one idle call, which needs no waiting and no particular
    // time of day.
    clock->SpendTime(nothing);
    clock->GetDescriptor(text);
    // Five characters with a colon as the third, as in "09:41". The length is byte 0, so the third
    // character is at index 3; the test stops here when the length is wrong, before that index is
    // read.
    ASSERT_EQ(text[0], 5);
    EXPECT_EQ(text[3], ':');
    EXPECT_TRUE(clock->IsIdling());
    delete clock;

    URegistrar::Register<LOffscreenView>();
    auto* offscreen = Make<LOffscreenView>('offv', ByteWriter().Pane(10, 50, 50, 0, 0).View(50, 50));
    EXPECT_NE(offscreen, nullptr);
    delete offscreen;
}
