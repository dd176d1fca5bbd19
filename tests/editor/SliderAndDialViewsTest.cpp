/*
 * Checks the parameter rows of the editor: the slider, the dial with its turns and degrees, the
 * colour row with its picker, and the rows built from resources. The tests build a row in the
 * fixture's window, drive it by setters, typed text, keys or mouse messages, then look at its
 * fields and at the message codes its listener heard. A value set by the program must stay silent,
 * a commit is heard as 'pSet', and a drag as 'Trkg' between 'BgnT' and 'EndT'. Shift and Alt come
 * from two global flags that the fixture puts behind the key reader and clears before each test.
 */
#include "ControlsFixture.h"
#include "editor/controls/CSliderImp.h"
#include "editor/params/CBroadcastEditField.h"
#include "editor/params/CColorPickerControl.h"
#include "editor/params/CParamColorView.h"
#include "editor/params/COptionView.h"
#include "editor/params/CXYParamView.h"
#include "framework/UReanimator.h"
#include "framework/LGAColorSwatchControl.h"
#include "editor/params/CDialControl.h"
#include "editor/params/CInterpolationButton.h"
#include "editor/params/CParamDialView.h"
#include "editor/params/CParamSliderView.h"
#include "framework/LSlider.h"
#include "port/EventRecord.h"
#include "port/XTrackable.h"
#include <cstring>
#include <string>
#include <vector>

namespace {

bool gShiftDown = false, gAltDown = false;
SHORT WINAPI FakeKeys(int key)
{
    // Keys other than Shift and Alt read as up, whatever the real keyboard is doing.
    const bool down = (gShiftDown && key == VK_SHIFT) || (gAltDown && key == VK_MENU);
    // The high bit is the one Windows sets in a key state for a key that is down.
    return down ? SHORT(0x8000) : SHORT(0);
}

// Keeps the code of each message heard, in order, and ignores the parameter, so it can listen to
// rows of different kinds.
struct ViewLog : public LListener {
    std::vector<std::string> heard;
    void ListenToMessage(MessageT message, void*) override
    {
        // The code is unpacked from its highest byte down, so 'pSet' is stored as "pSet"; the
        // closing 0 ends the string.
        char code[5] = {char(message >> 24), char(message >> 16), char(message >> 8), char(message), 0};
        heard.push_back(code);
    }
};
typedef std::vector<std::string> Heard;

// Registers the view classes, swaps in the fake keyboard and offers helpers that act on a row as a
// user would.
class ParamRowViewsTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // The classes are registered before a test builds a row, since the rows are made from
        // their class ids.
        URegistrar::Register<CSliderImp>();
        URegistrar::Register<CBroadcastEditField>();
        URegistrar::Register<CInterpolationButton>();
        URegistrar::Register<CBroadcastBevelButtonImp>();
        URegistrar::Register<CDialControl>();
        URegistrar::Register<CParamSliderView>();
        URegistrar::Register<CParamDialView>();
        URegistrar::Register<CColorPickerControl>();
        URegistrar::Register<CParamColorView>();
        URegistrar::Register<CXYParamView>();
        URegistrar::Register<CBroadcastBevelButton>();
        URegistrar::Register<COptionCheckBoxView>();
        URegistrar::Register<COptionPopupView>();
        savedKeys = SetKeyStateReader(FakeKeys);
        gShiftDown = gAltDown = false;
    }
    void TearDown() override
    {
        // A drag left open by a test that stopped early is ended here, while the fake keys and the
        // fixture's window are still in place.
        XTrackable::CancelTracking();
        SetKeyStateReader(savedKeys);
        ControlsTest::TearDown();
    }
    // Writes the pane data of a row and builds the view from it. The window is the default
    // commander just for the build and is cleared again at once. The listener is added afterwards,
    // so nothing said during the build reaches the log. The result is null when the build fails.
    template <typename T>
    T* MakeRow(uint32_t classId, int16_t innerId, int16_t width, int16_t height, int32_t paramId)
    {
        ByteWriter data;
        data.Pane(int32_t(classId), width, height, 0, 0, paramId).View(width, height).I16(innerId).PStr("Ambient");
        LCommander::SetDefaultCommander(window.get());
        T* view = Make<T>(classId, data);
        LCommander::SetDefaultCommander(nullptr);
        if (view != nullptr)
            view->AddListener(&log);
        return view;
    }
    // A Str255 holds its length in byte 0 and its characters from byte 1, with no closing zero to
    // rely on.
    static std::string TextOf(LPane* field)
    {
        Str255 text;
        field->GetDescriptor(text);
        return std::string(reinterpret_cast<char*>(text + 1), text[0]);
    }
    // Puts text into the field without committing it: no 'pSet' follows until a key does. The
    // length must fit in one byte, so at most 255 characters.
    static void SetText(LPane* field, const std::string& text)
    {
        Str255 p;
        p[0] = uint8_t(text.size());
        std::memcpy(p + 1, text.data(), text.size());
        field->SetDescriptor(p);
    }
    // Character 13 is Return. The message is sent, not posted, so the commit is over when the call
    // returns.
    static void Commit(CBroadcastEditField* field) { SendMessageA(field->GetEditControl(), WM_CHAR, 13, 1); }
    static void Key(CBroadcastEditField* field, WPARAM key) { SendMessageA(field->GetEditControl(), WM_KEYDOWN, key, 1); }
    // Takes a point in the pane's own coordinates and carries it through the port to the screen,
    // in that order, because the event is built from a global point.
    static EventRecord Mouse(LPane* pane, Point where, UINT message)
    {
        pane->LocalToPortPoint(where);
        pane->PortToGlobalPoint(where);
        EventRecord event;
        event.InitWithPoint(where);
        event.message = message;
        return event;
    }
    // Calls the pane's click handler directly, with no hit test by the window; the local point
    // fills both point members.
    static void Press(LPane* pane, Point where)
    {
        SMouseDownEvent down = {Mouse(pane, where, WM_LBUTTONDOWN), where, where, false};
        pane->ClickSelf(down);
    }

    ViewLog log;
    KeyStateReader savedKeys = nullptr;
};

}  // namespace

TEST_F(ParamRowViewsTest, TheSliderShowsTwoDecimalsAndPutsTheThumbAtTheWholeValueUnclamped)
{
    auto* view = MakeRow<CParamSliderView>('SPrm', 1901, 342, 22, 12);
    ASSERT_NE(view, nullptr);
    // The thumb takes the value cut toward zero, so -2.75 gives -2 and -0.5 gives 0. It is also
    // kept in 16 bits: 40000 - 65536 is -25536.
    const struct {
        float value;
        const char* text;
        int32_t thumb;
    } cases[] = {{2.75f, "2.75", 2}, {-2.75f, "-2.75", -2}, {250.0f, "250.00", 250}, {-0.5f, "-0.50", 0}, {40000.0f, "40000.00", -25536}};
    for (const auto& c : cases) {
        view->SetValue(c.value);
        EXPECT_EQ(TextOf(view->GetValueField()), c.text) << c.value;
        EXPECT_EQ(view->GetSlider()->GetValue(), c.thumb) << c.value;
        // At -0.5 the thumb stands at 0, yet the value is still -0.5, so it does not come from the
        // thumb.
        EXPECT_EQ(view->GetValue(), std::stof(c.text)) << c.value;
    }
    // If a programmed value were broadcast, showing the document's state would count as an edit.
    EXPECT_TRUE(log.heard.empty());
    view->SetMinimum(-10.7f);
    view->SetMaximum(99.9f);
    // The limits are cut toward zero as well: -10.7 becomes -10, not -11.
    EXPECT_EQ(view->GetMinimum(), -10.0f);
    EXPECT_EQ(view->GetMaximum(), 99.0f);
    EXPECT_TRUE(log.heard.empty());  // the range moves without an edit
}

// An arrow key steps by 1, or by 10 with Shift, and each step is a commit of its own.
TEST_F(ParamRowViewsTest, TheSliderFieldCommitsAndStepsWithOneSetEach)
{
    auto* view = MakeRow<CParamSliderView>('SPrm', 1901, 342, 22, 12);
    CBroadcastEditField* field = view->GetValueField();
    SetText(field, "12.5");
    Commit(field);
    EXPECT_EQ(view->GetSlider()->GetValue(), 12);
    Key(field, VK_UP);
    EXPECT_EQ(TextOf(field), "13.50");
    // The committed value is 13.5 by now, but the next step gives 12.5 + 10 = 22.50, so it starts
    // from the text in the field.
    SetText(field, "12.5");
    gShiftDown = true;
    Key(field, VK_UP);
    EXPECT_EQ(TextOf(field), "22.50");
    Key(field, VK_DOWN);
    EXPECT_EQ(TextOf(field), "12.50");
    // One commit by Return and three by arrows; the two calls of SetText add nothing.
    EXPECT_EQ(log.heard, (Heard{"pSet", "pSet", "pSet", "pSet"}));
}

TEST_F(ParamRowViewsTest, EmptyFieldTextChangesNothing)
{
    auto* view = MakeRow<CParamSliderView>('SPrm', 1901, 342, 22, 12);
    view->SetValue(30.0f);
    CBroadcastEditField* field = view->GetValueField();
    SetText(field, "");
    Commit(field);
    // An arrow has no number to start from in an empty field, so it does nothing either.
    Key(field, VK_UP);
    SetText(field, "x");
    Commit(field);
    EXPECT_TRUE(log.heard.empty());
    EXPECT_EQ(view->GetSlider()->GetValue(), 30);
    // The rejected text is left standing; the field does not go back to 30.
    EXPECT_EQ(TextOf(field), "x");
}

TEST_F(ParamRowViewsTest, ASliderDragIsBracketedAndTheDocumentCannotMoveTheThumbMeanwhile)
{
    auto* view = MakeRow<CParamSliderView>('SPrm', 1901, 342, 22, 12);
    LSlider* slider = view->GetSlider();
    Rect frame;
    slider->CalcLocalFrameRect(frame);
    const int16_t h = int16_t(frame.left + 90), v = int16_t(frame.top + 10);  // on the thumb at 50
    Press(slider, Point{v, h});
    // The move is measured from the press, which was on the thumb, so the thumb follows without a
    // jump.
    XTrackable::DispatchMouseMove(Mouse(slider, Point{v, int16_t(h + 10)}, WM_MOUSEMOVE));
    view->SetValue(5.0f);  // ignored while the user drags
    const int32_t dragged = slider->GetValue();
    EXPECT_NE(dragged, 5);
    // The thumb moves in whole values, so the field shows zero decimals during a drag.
    EXPECT_EQ(TextOf(view->GetValueField()), std::to_string(dragged) + ".00");
    XTrackable::DispatchMouseMove(Mouse(slider, Point{v, int16_t(h + 20)}, WM_MOUSEMOVE));
    XTrackable::DispatchMouseUp(Mouse(slider, Point{v, int16_t(h + 20)}, WM_LBUTTONUP));
    // The press changes no value and the release comes at the last move's point, so each of the
    // two moves gives one 'Trkg' and there is no 'pSet'.
    EXPECT_EQ(log.heard, (Heard{"BgnT", "Trkg", "Trkg", "EndT"}));
    // The drag leaves the keyboard with the value field, ready for typing or arrows.
    EXPECT_EQ(LCommander::GetTarget(), view->GetValueField());
}

TEST_F(ParamRowViewsTest, TheInterpolationButtonShowsKindsAndAltClickAsksForTheToggle)
{
    auto* view = MakeRow<CParamSliderView>('SPrm', 1901, 342, 22, 12);
    view->SetMenuChoice(5);
    EXPECT_EQ(view->GetMenuChoice(), 5);
    view->SetMenuChoice(2);  // no item has command 3102
    // An unknown kind leaves the earlier choice in place instead of clearing it.
    EXPECT_EQ(view->GetMenuChoice(), 5);
    EXPECT_TRUE(log.heard.empty());
    // Hands the view the message directly, without a click; the view passes it on as 'pInt'.
    view->ListenToMessage('Terp', nullptr);
    // Alt has to be down before the click, because it is what turns the click into 'intT'.
    gAltDown = true;
    SMouseDownEvent click = {};
    view->GetInterpolationButton()->ClickSelf(click);
    EXPECT_EQ(log.heard, (Heard{"pInt", "intT"}));
}

TEST_F(ParamRowViewsTest, TheDialShowsTurnsAndSignedDegrees)
{
    auto* view = MakeRow<CParamDialView>('DPrm', 1903, 110, 64, 30);
    ASSERT_NE(view, nullptr);
    // Turns are the whole multiples of 360 cut toward zero, and the degrees keep the sign of the
    // value: -400 is -1 turn and -40. So -190 is 0 turns and -190, not -1 turn and 170.
    const struct {
        float value;
        const char* turns;
        const char* degrees;
    } cases[] = {{400, "1", "40.00"},   {-400, "-1", "-40.00"}, {-190, "0", "-190.00"},
                 {720, "2", "0.00"},    {359.5f, "0", "359.50"}, {-720.25f, "-2", "-0.25"}};
    for (const auto& c : cases) {
        view->SetValue(c.value);
        EXPECT_EQ(TextOf(view->GetRevolutionsField()), c.turns) << c.value;
        EXPECT_EQ(TextOf(view->GetDegreesField()), c.degrees) << c.value;
        // The dial holds the full angle with its turns, not the remainder within one turn.
        EXPECT_EQ(view->GetDial()->GetAngle(), c.value);
        EXPECT_EQ(view->GetValue(), c.value);
    }
    EXPECT_TRUE(log.heard.empty());
}

// Each field replaces its own part and takes the other from what is shown: 400 shows 1 and 40.00,
// so typing 30 degrees gives 360 + 30 = 390.
TEST_F(ParamRowViewsTest, TheDialFieldsCommitAndStepInDegreesOrTurns)
{
    auto* view = MakeRow<CParamDialView>('DPrm', 1903, 110, 64, 30);
    view->SetValue(400);
    SetText(view->GetDegreesField(), "30");
    Commit(view->GetDegreesField());
    EXPECT_EQ(view->GetValue(), 390.0f);
    SetText(view->GetRevolutionsField(), "-2");
    Commit(view->GetRevolutionsField());
    EXPECT_EQ(view->GetValue(), -690.0f);  // -2 turns and the 30 degrees shown
    // -690 is now shown as -1 turn and -330 degrees. Up adds one turn: -690 + 360 = -330.
    LCommander::SwitchTarget(view->GetRevolutionsField());
    Key(view->GetRevolutionsField(), VK_UP);
    EXPECT_EQ(view->GetValue(), -330.0f);
    // Leaving the revolutions field commits its 0 turns once more: nothing moves.
    LCommander::SwitchTarget(view->GetDegreesField());
    EXPECT_EQ(view->GetValue(), -330.0f);
    Key(view->GetDegreesField(), VK_DOWN);
    EXPECT_EQ(view->GetValue(), -331.0f);
    EXPECT_EQ(TextOf(view->GetRevolutionsField()), "0");
    EXPECT_EQ(TextOf(view->GetDegreesField()), "-331.00");
    // Leaving the degrees field commits -331 again, which changes nothing but is still heard.
    LCommander::SwitchTarget(window.get());
    EXPECT_EQ(view->GetValue(), -331.0f);
    // Two commits by Return, two by arrows and two by leaving a field.
    EXPECT_EQ(log.heard, (Heard{"pSet", "pSet", "pSet", "pSet", "pSet", "pSet"}));
}

TEST_F(ParamRowViewsTest, ADialDragReportsTrackingBetweenItsBrackets)
{
    auto* view = MakeRow<CParamDialView>('DPrm', 1903, 110, 64, 30);
    CDialControl* dial = view->GetDial();
    Rect frame;
    dial->CalcLocalFrameRect(frame);
    // The centre of the frame is the dial's pivot. Points are written v first, so the move to cv +
    // 10 goes straight down, and the angle grows clockwise.
    const int16_t ch = int16_t((frame.left + frame.right) / 2), cv = int16_t((frame.top + frame.bottom) / 2);
    Press(dial, Point{cv, int16_t(ch + 10)});  // 0 degrees
    XTrackable::DispatchMouseMove(Mouse(dial, Point{int16_t(cv + 10), ch}, WM_MOUSEMOVE));  // 90
    XTrackable::DispatchMouseUp(Mouse(dial, Point{int16_t(cv + 10), ch}, WM_LBUTTONUP));
    // The release is at the place of the last move and adds no further 'Trkg'.
    EXPECT_EQ(log.heard, (Heard{"BgnT", "Trkg", "EndT"}));
    EXPECT_EQ(view->GetValue(), 90.0f);
    EXPECT_EQ(LCommander::GetTarget(), view->GetDegreesField());
}

TEST_F(ParamRowViewsTest, TheColourViewShowsBytesAndAnswersOpaqueColours)
{
    auto* view = MakeRow<CParamColorView>('CPrm', 1904, 272, 22, 3);
    ASSERT_NE(view, nullptr);
    view->SetColor(0x00102030);  // alpha 0: ignored
    EXPECT_EQ(TextOf(view->GetChannelField(0)), "16");
    EXPECT_EQ(TextOf(view->GetChannelField(1)), "32");
    EXPECT_EQ(TextOf(view->GetChannelField(2)), "48");
    RGBColor swatch;
    view->GetSwatch()->GetSwatchColor(swatch);
    // A channel byte becomes the high byte of the 16-bit swatch channel, with zero below: 0x10
    // gives 0x1000, not 0x1010.
    EXPECT_EQ(swatch.red, 0x1000);
    EXPECT_EQ(swatch.green, 0x2000);
    EXPECT_EQ(swatch.blue, 0x3000);
    // The alpha passed in was 0, but the answer has 0xFF there.
    EXPECT_EQ(view->GetColor(), 0xFF102030u);
    EXPECT_TRUE(log.heard.empty());
}

TEST_F(ParamRowViewsTest, TypedChannelsAreHeldToAByteAndEmptyOnesKeepTheirChannel)
{
    auto* view = MakeRow<CParamColorView>('CPrm', 1904, 272, 22, 3);
    view->SetColor(0xFF102030);
    // The rows run in order on one view, each starting from the colour the row before it left.
    const struct {
        int channel;
        const char* typed;
        uint32_t colour;
        const char* shown;
    } cases[] = {
        {0, "300", 0xFFFF2030, "255"},  // held, not wrapped to 44
        {1, "0", 0xFFFF0030, "0"},
        {2, "255", 0xFFFF00FF, "255"},
        {0, "", 0xFFFF00FF, ""},        // commits nothing
        {1, "7", 0xFFFF07FF, "7"},      // the empty red field keeps red
    };
    size_t sets = 0;
    for (const auto& c : cases) {
        CBroadcastEditField* field = view->GetChannelField(c.channel);
        SetText(field, c.typed);
        Commit(field);
        EXPECT_EQ(view->GetColor(), c.colour) << c.typed;
        EXPECT_EQ(TextOf(field), c.shown) << c.typed;
        // An empty text is not a commit, so four of the five rows count.
        if (*c.typed != '\0')
            ++sets;
    }
    EXPECT_EQ(log.heard, Heard(sets, "pSet"));
}

// Arrows wrap within the byte, unlike typed numbers, which are held at 255: 255 + 1 is 0. The
// neighbouring channels are untouched; taking 10 from blue 5 borrows nothing from green.
TEST_F(ParamRowViewsTest, ArrowsStepTheTargetChannelAndWrapAround)
{
    auto* view = MakeRow<CParamColorView>('CPrm', 1904, 272, 22, 3);
    view->SetColor(0xFFFF4005);
    LCommander::SwitchTarget(view->GetChannelField(0));
    Key(view->GetChannelField(0), VK_UP);
    EXPECT_EQ(view->GetColor(), 0xFF004005u);
    EXPECT_EQ(TextOf(view->GetChannelField(0)), "0");
    LCommander::SwitchTarget(view->GetChannelField(2));
    gShiftDown = true;
    Key(view->GetChannelField(2), VK_DOWN);
    EXPECT_EQ(view->GetColor(), 0xFF0040FBu);  // 5 - 10 is 251
    EXPECT_EQ(TextOf(view->GetChannelField(2)), "251");
}

TEST_F(ParamRowViewsTest, PickedColoursAreShownLiveAndCommittedOnceAtTheEnd)
{
    auto* view = MakeRow<CParamColorView>('CPrm', 1904, 272, 22, 3);
    CColorPickerControl* picker = view->GetPicker();
    EXPECT_EQ(picker->GetColor(), 0xFF000000u);
    picker->SetColor(0xFF0A0B0C);
    picker->SetColor(0xFF112233);
    // The view follows each picked colour but stays silent, so one pick does not become a string
    // of edits.
    EXPECT_TRUE(log.heard.empty());
    EXPECT_EQ(view->GetColor(), 0xFF112233u);
    EXPECT_EQ(TextOf(view->GetChannelField(1)), "34");
    picker->EndPicking();
    EXPECT_EQ(log.heard, (Heard{"pSet"}));
}

TEST_F(ParamRowViewsTest, ThePluginPageRowsBuildTheirViews)
{
    const struct {
        int16_t resource;
        PaneIDT view;
        bool parameter;
    } rows[] = {{3601, 'SPrm', true},  {3602, 'DPrm', true},  {3603, 'XYvw', false},
                {3604, 'CPrm', true},  {3605, 'POpt', false}, {3606, 'COpt', false}};
    for (const auto& row : rows) {
        LPane* made = UReanimator::CreateView(row.resource, window.get(), window.get());
        ASSERT_NE(made, nullptr) << row.resource;
        auto* top = dynamic_cast<LView*>(made);
        ASSERT_NE(top, nullptr) << row.resource;
        LPane* view = top->FindPaneByID(row.view);
        ASSERT_NE(view, nullptr) << row.resource;
        // The row must hold a CParamView exactly where the table says so; the other three are
        // built from classes outside it.
        EXPECT_EQ(dynamic_cast<CParamView*>(view) != nullptr, row.parameter) << row.resource;
        // Each row is deleted before the next is built, so they do not pile up in the window.
        delete made;
    }
}

namespace {

// A small topmost window of one colour, painted by its class brush.
class ColourPatch {
public:
    ColourPatch(int x, int y, COLORREF colour) : mBrush(CreateSolidBrush(colour))
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = mBrush;
        wc.lpszClassName = "ZfxEyeDropPatch";
        RegisterClassA(&wc);
        // A popup without a border is client area throughout, and topmost keeps ordinary windows
        // from covering the pixels to be read.
        mWindow = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "ZfxEyeDropPatch", "", WS_POPUP | WS_VISIBLE, x, y,
                                  40, 40, nullptr, nullptr, wc.hInstance, nullptr);
        // Paints now instead of waiting for a message loop; the default window procedure fills the
        // area with the class brush.
        UpdateWindow(mWindow);
    }
    ~ColourPatch()
    {
        // The window goes before its class, since a class with a live window cannot be
        // unregistered.
        DestroyWindow(mWindow);
        UnregisterClassA("ZfxEyeDropPatch", GetModuleHandleA(nullptr));
        DeleteObject(mBrush);
    }
    HWND Window() const { return mWindow; }

private:
    HBRUSH mBrush;
    HWND mWindow = nullptr;
};

}  // namespace

TEST_F(ParamRowViewsTest, TheEyeDropperReadsTheScreenPixelUnderTheMouse)
{
    auto* view = MakeRow<CParamColorView>('CPrm', 1904, 272, 22, 3);
    CColorPickerControl* picker = view->GetPicker();
    ColourPatch patch(613, 397, RGB(0x0A, 0xC8, 0x1E));
    ASSERT_NE(patch.Window(), nullptr);
    EyeDropTracker& dropper = EyeDropTracker::Shared();
    dropper.BeginTracking(picker);
    ASSERT_TRUE(dropper.IsTracking());
    // The patch may take a moment to reach the screen: each try moves the point, so each reads.
    bool seen = false;
    for (int i = 0; i < 200 && !seen; ++i) {
        MSG message;
        // Runs the waiting messages so that windows can paint between two readings.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        EventRecord at;
        // These are screen points, 410 down and 630 across, well inside the patch that covers 613
        // to 652 by 397 to 436.
        at.InitWithPoint(Point{int16_t(410 + i % 2), int16_t(630 + i % 2)});
        XTrackable::DispatchMouseMove(at);
        // RGB puts red in the lowest byte, while the picker's colour has it above green and blue
        // under an alpha of 0xFF.
        seen = picker->GetColor() == 0xFF0AC81Eu;
        if (!seen)
            Sleep(10);
    }
    EXPECT_TRUE(seen) << std::hex << picker->GetColor();
    EventRecord up;
    up.InitWithPoint(Point{410, 630});
    XTrackable::DispatchMouseUp(up);
    EXPECT_FALSE(dropper.IsTracking());
    // The tracker is shared, so the release must also let go of the picker.
    EXPECT_EQ(dropper.GetOwner(), nullptr);
    ASSERT_FALSE(log.heard.empty());
    EXPECT_EQ(log.heard.back(), "pSet");  // the end of picking commits once
}
