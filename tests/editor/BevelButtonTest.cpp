/*
 * Checks how a bevel button keeps its menu, value, chosen command, item mark and image in step,
 * and what a flat one paints behind itself. Each test reads its buttons from bytes laid out by
 * Data, directly or through ScalePopup, then sets items or clicks and looks at the state and the
 * messages heard. No real menu is tracked: the fixture puts ChooseCommand in place of the pop-up
 * tracker, and a test sets gChosenCommand before it calls ClickSelf. That variable is shared by
 * the tests, so a click test has to set it first.
 */
#include "ControlsFixture.h"
#include "editor/controls/CBevelButton.h"
#include "editor/controls/CBevelButtonImp.h"
#include "port/Menus.h"
#include "port/QuickDraw.h"
#include "tests/support/DibSurface.h"
#include <string>
#include <vector>

namespace {

// The command the next tracked menu will answer with; 0 stands for a menu closed without a choice.
int32_t gChosenCommand = 0;
int32_t ChooseCommand(HMENU, int32_t, int32_t, HWND)
{
    return gChosenCommand;
}

// A view standing for a timeline cell: its background colour is the button's colour source.
class CellStandIn : public LView {
public:
    CellStandIn() : LView(SPaneInfo{}, SViewInfo{}) {}
    RGBColor back = {0x9C28, 0x9C28, 0x9C28};
    void GetForeAndBackColors(RGBColor* fore, RGBColor* b) const override
    {
        // Either pointer may be null, so a caller can ask for one colour alone.
        if (fore != nullptr)
            *fore = RGBColor{0, 0, 0};
        if (b != nullptr)
            *b = back;
    }
};

class BevelButtonTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        URegistrar::Register<CBevelButton>();
        URegistrar::Register<CBevelButtonImp>();
        // The setter hands back the tracker it replaces, which TearDown needs to put back;
        // otherwise later tests would still get ChooseCommand.
        savedTracker = SetPopupMenuTracker(ChooseCommand);
    }
    void TearDown() override
    {
        SetPopupMenuTracker(savedTracker);
        ControlsTest::TearDown();
    }
    // The bevel button's data (menu ID in the value, behaviour and content in the minimum,
    // content ID in the maximum), then the three flags and the background colour.
    static ByteWriter Data(int32_t id, int16_t menuId, int32_t behaviorAndContent, int16_t contentId,
                           int16_t initialItem, bool follows, bool arrow, bool command)
    {
        ByteWriter data;
        data.Pane(id, 18, 14, 20, 20).Control(id, menuId, behaviorAndContent, contentId).Imp(33, 0, "");
        data.I16(0).I16(0).I16(0).I16(0).I16(initialItem);
        data.U8(follows).U8(arrow).U8(command).Colour(0xBFFF, 0xBFFF, 0xBFFF);
        return data;
    }
    // A nine-item pop-up that starts at item 5, whose command is 4004. Only the command flag
    // varies, so the tests can compare both kinds on the same menu.
    CBevelButton* ScalePopup(bool command = false)
    {
        return Make<CBevelButton>('Bbev', Data('Rtio', 304, LBevelButton::content_PictRes, 317, 5, false, false, command));
    }
    PopupMenuTracker savedTracker = nullptr;
};

SMouseDownEvent ClickAt(int16_t h, int16_t v)
{
    SMouseDownEvent click = {};
    // Point holds the vertical coordinate first, hence the swapped order.
    click.whereLocal = Point{v, h};
    return click;
}

}  // namespace

TEST_F(BevelButtonTest, MenuItemsAndCommandsMapBothWays)
{
    CBevelButton* button = ScalePopup();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->FirstMenuItem(), 1);
    EXPECT_EQ(button->CountMenuItems(), 9);
    // Item n carries command 4000 + n - 1, so 4003 gives item 4. 4009 lies just past the ninth
    // item and 0 is no command; both give item 0.
    const struct {
        int16_t command, item;
    } commands[] = {{4003, 4}, {4000, 1}, {4008, 9}, {4009, 0}, {0, 0}};
    for (const auto& c : commands)
        EXPECT_EQ(button->MenuItemForCommand(c.command), c.item) << c.command;
    EXPECT_EQ(button->CommandForMenuItem(6), 4005);
    EXPECT_EQ(button->CommandForMenuItem(10), 0);
    // The current item's command is the chosen one once the button is made.
    EXPECT_EQ(button->GetValue(), 5);
    EXPECT_EQ(button->GetChosenCommand(), 4004);
    // A command two items carry: the later item.
    auto* twice = Make<CBevelButton>('Bbev', Data(2, 2901, 0, 0, 1, false, false, false));
    EXPECT_EQ(twice->MenuItemForCommand(7002), 3);
    delete button;
    delete twice;
}

TEST_F(BevelButtonTest, SetMenuItemMarksAndSetsTheValueAndBroadcastsOnlyWhenAsked)
{
    CBevelButton* button = ScalePopup();
    HeardMessages heard;
    button->AddListener(&heard);
    // Items outside 1 to 9 are refused: the value stays 5 and nothing is broadcast, even though a
    // broadcast was asked for.
    for (int16_t item : {0, 10, -1}) {
        button->SetMenuItem(item, true);
        EXPECT_EQ(button->GetValue(), 5) << item;
    }
    EXPECT_TRUE(heard.messages.empty());
    button->SetMenuItem(3, false);
    EXPECT_EQ(button->GetValue(), 3);
    EXPECT_EQ(button->GetCurrentMenuItem(), 3);
    // Setting an item from code clears the chosen command; it does not become item 3's 4002.
    EXPECT_EQ(button->GetChosenCommand(), 0);
    EXPECT_TRUE(heard.messages.empty());
    button->SetMenuItem(7, true);
    // The message is the button's pane ID and the parameter its new value. The extra parentheses
    // keep the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ(heard.messages, (std::vector<std::pair<MessageT, int32_t>>{{'Rtio', 7}}));
    int16_t mark = 0;
    GetItemMark(button->GetMacMenuH(), 7, &mark);
    EXPECT_NE(mark, 0);
    // Item 3 was current until now, so its mark must go when item 7 gets one.
    GetItemMark(button->GetMacMenuH(), 3, &mark);
    EXPECT_EQ(mark, 0);
    delete button;
}

TEST_F(BevelButtonTest, CommandPopupKeepsValueAndMarksAndBroadcastsTheChoice)
{
    CBevelButton* button = ScalePopup(true);
    HeardMessages heard;
    button->AddListener(&heard);
    // 4002 belongs to item 3, so item 3 is the one that must stay unmarked below.
    gChosenCommand = 4002;
    button->ClickSelf(ClickAt(25, 25));
    EXPECT_EQ(button->GetChosenCommand(), 4002);
    EXPECT_EQ(button->GetValue(), 5);
    EXPECT_EQ(button->GetCurrentMenuItem(), 5);
    int16_t mark = 0;
    GetItemMark(button->GetMacMenuH(), 3, &mark);
    EXPECT_EQ(mark, 0);
    // The broadcast carries the unchanged value 5, not item 3, so a listener has to ask
    // GetChosenCommand what was picked.
    EXPECT_EQ(heard.messages, (std::vector<std::pair<MessageT, int32_t>>{{'Rtio', 5}}));
    // Cancelled: nothing.
    gChosenCommand = 0;
    button->ClickSelf(ClickAt(25, 25));
    EXPECT_EQ(heard.messages.size(), 1u);
    // A cancelled menu leaves the earlier choice in place instead of resetting it to 0.
    EXPECT_EQ(button->GetChosenCommand(), 4002);
    // A plain pop-up takes the item as its value and marks it.
    CBevelButton* plain = ScalePopup(false);
    plain->AddListener(&heard);
    gChosenCommand = 4001;
    plain->ClickSelf(ClickAt(25, 25));
    EXPECT_EQ(plain->GetValue(), 2);
    GetItemMark(plain->GetMacMenuH(), 2, &mark);
    EXPECT_NE(mark, 0);
    delete button;
    delete plain;
}

TEST_F(BevelButtonTest, ImageFollowsTheValueOrTheCurrentItem)
{
    // The track on/off toggle: colour icons 5030 and 5031.
    auto* toggle = Make<CBevelButton>(
        'Bbev', Data('enbC', 0, LBevelButton::behavior_Toggles | LBevelButton::content_CIconRes, 5030, 0, true, false, false));
    auto* imp = dynamic_cast<CBevelButtonImp*>(toggle->GetControlImp());
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(imp->GetContentBaseID(), 5030);
    EXPECT_EQ(toggle->GetContentResourceID(), 5030);
    // With no menu, the image is the base plus the value: 5030 + 1 = 5031.
    toggle->SetValue(1);
    EXPECT_EQ(toggle->GetContentResourceID(), 5031);
    toggle->SetValue(0);
    EXPECT_EQ(toggle->GetContentResourceID(), 5030);
    EXPECT_TRUE(toggle->IsFlat());
    // A shape pop-up: image base + item - 1; its text is the item's.
    auto* shapes = Make<CBevelButton>('Bbev', Data('shpM', 304, LBevelButton::content_CIconRes, 5003, 2, true, false, false));
    // The initial item 2 already counts when the button is made: 5003 + 2 - 1 = 5004. Item 4 then
    // gives 5006, although it is set without a broadcast.
    EXPECT_EQ(shapes->GetContentResourceID(), 5004);
    shapes->SetMenuItem(4, false);
    EXPECT_EQ(shapes->GetContentResourceID(), 5006);
    Str255 text;
    shapes->GetDescriptor(text);
    // A Str255 keeps its length in byte 0 and its characters from byte 1.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "1:2");
    // Without the flag the image stays.
    auto* fixed = Make<CBevelButton>('Bbev', Data('sSrc', 0, LBevelButton::content_CIconRes, 5032, 0, false, false, false));
    fixed->SetValue(0);
    EXPECT_EQ(fixed->GetContentResourceID(), 5032);
    delete toggle;
    delete shapes;
    delete fixed;
}

TEST_F(BevelButtonTest, FlatButtonIsErasedInItsRowsColour)
{
    auto* button = Make<CBevelButton>(
        'Bbev', Data('enbC', 0, LBevelButton::behavior_Toggles | LBevelButton::content_CIconRes, 31999, 0, true, false, false));
    EXPECT_EQ(button->GetBackgroundColor().red, 0xBFFF);  // its own, without a source
    CellStandIn cell;
    // The button is deleted at the end of the test while the cell is still in scope, so its colour
    // source outlives it.
    button->SetColorSource(&cell);
    DibSurface surface(60, 60);
    std::unique_ptr<XGrafPort> port(new XGrafPort);
    XGrafPort* saved = nullptr;
    GetPort(&saved);
    window->Show();
    port->OpenOffscreenDC(surface.Bitmap());
    // Each 16-bit channel shows as its high byte, 0x9C28 as 0x9C. The second colour is set in the
    // cell alone, which proves that the button asks its source at each drawing.
    for (const auto& c : {std::make_pair(RGBColor{0x9C28, 0x9C28, 0x9C28}, RGB(0x9C, 0x9C, 0x9C)),
                          std::make_pair(RGBColor{0xFFFF, 0x8000, 0}, RGB(0xFF, 0x80, 0))}) {
        cell.back = c.first;
        button->GetControlImp()->DrawSelf();
        // Frame 18 x 14 at (20, 20), erased one pixel wider, no bevel.
        EXPECT_EQ(surface.Pixel(19, 19), c.second);
        EXPECT_EQ(surface.Pixel(28, 26), c.second);
        EXPECT_EQ(surface.Pixel(38, 34), c.second);
        // The frame covers x 20 to 37 and y 20 to 33, so the erased area ends at (38, 34). This
        // pixel, one further each way, must keep the colour the surface had before.
        EXPECT_EQ(surface.Pixel(39, 35), RGB(0x11, 0x22, 0x33));
    }
    port->CloseOffscreenDC();
    // The offscreen port is destroyed when the test returns, so it must not be left as the current
    // one.
    SetPort(saved);
    delete button;
}
