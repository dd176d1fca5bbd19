/*
 * Drives the parameter views through streams built in memory. A test writes panes with
 * ViewStreamWriter, Read turns them into live objects inside the fixture's window, and the test
 * then calls setters or sends messages and checks state and what a ViewLog heard. The parameter ID
 * travels in each pane's user constant, which is how a group or an XY view learns what it is bound
 * to. Drawing tests bypass Read: they build a subclass with a public DrawSelf and compare pixels
 * on an offscreen surface. Classes must be registered in SetUp before Read is called.
 */
#include "ControlsFixture.h"
#include "editor/controls/CBroadcastBevelButton.h"
#include "editor/params/CMultiParamView.h"
#include "editor/params/CParamView.h"
#include "editor/params/CTextureView.h"
#include "editor/params/CAnchorMultiParamView.h"
#include "editor/params/CLockMultiParamView.h"
#include "editor/params/COptionView.h"
#include "framework/LButtonControls.h"
#include "framework/LGraphicControls.h"
#include "framework/LGroupBoxes.h"
#include "framework/LPopupButton.h"
#include "editor/params/CXYParamView.h"
#include "framework/LStaticText.h"
#include "port/LException.h"
#include "port/XGrafPort.h"
#include "tests/support/DibSurface.h"
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// What a view said: the message and the parameter it came with.
struct ViewLog : public LListener {
    // Kept in order of arrival, so comparing against a Heard list checks the order and the number
    // of messages as well as their content.
    std::vector<std::pair<MessageT, void*>> heard;
    void ListenToMessage(MessageT message, void* parameter) override { heard.emplace_back(message, parameter); }
};
// Lets an expected list be written in place. Such a list needs its own parentheses inside
// EXPECT_EQ, because the preprocessor would split the macro's arguments at the commas between the
// braces.
typedef std::vector<std::pair<MessageT, void*>> Heard;

// Takes the length from the first byte, so the string needs no terminating zero.
std::string Text(ConstStr255Param p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The inverse of Text. The length goes into a single byte, so text must not exceed 255 characters.
// Returning out allows the call to stand directly in an argument list; what the buffer held before
// is overwritten.
StringPtr P(Str255 out, const std::string& text)
{
    out[0] = uint8_t(text.size());
    std::memcpy(out + 1, text.data(), text.size());
    return out;
}

// The using declaration makes DrawSelf public, so that a test can draw the view into a port of its
// own choosing.
class DrawnParamView : public CParamView {
public:
    using CParamView::CParamView;
    using CParamView::DrawSelf;
};

class ParamViewsTest : public ControlsTest {
protected:
    // The stream names its classes by four-character codes, and UReanimator can only build those
    // found in the registry. A new view class used in a stream here needs its line below.
    void SetUp() override
    {
        ControlsTest::SetUp();
        URegistrar::Register<CParamView>();
        URegistrar::Register<CMultiParamView>();
        URegistrar::Register<CXYParamView>();
        URegistrar::Register<CBroadcastBevelButton>();
        URegistrar::Register<CBroadcastBevelButtonImp>();
        URegistrar::Register<COptionCheckBoxView>();
        URegistrar::Register<COptionPopupView>();
        URegistrar::Register<CLockMultiParamView>();
        URegistrar::Register<CAnchorMultiParamView>();
    }
    // A pane record followed by a view record, in the order the stream constructor reads them; the
    // size is written into both. The last argument ends up as GetUserCon, and 0 leaves a parameter
    // view unbound.
    static ByteWriter ViewData(PaneIDT id, int16_t width, int16_t height, int32_t left, int32_t top, int32_t userCon = 0)
    {
        ByteWriter data;
        data.Pane(int32_t(id), width, height, left, top, userCon).View(width, height);
        return data;
    }
    static ByteWriter Caption(const std::string& text)
    {
        ByteWriter data;
        data.Pane('Titl', 75, 14, 8, 5).Control(0, 0, 0, 0).Imp(0, 0, text);
        return data;
    }
    // The pane ID and the control's message are both 'Cent': the first is what FindPaneByID looks
    // for, the second is what listeners of the XY view hear.
    static ByteWriter CentreButton()
    {
        ByteWriter data;
        data.Pane('Cent', 16, 16, 150, 20).Control('Cent', 0, 0, 0).Imp(33, 0, "");
        data.I16(0).I16(0).I16(0).I16(0).I16(0).U8(0).U8(0).U8(0).Colour(0xBFFF, 0xBFFF, 0xBFFF);
        return data;
    }
    // A parameter view with a title, bound to a parameter.
    static void ParamViewWithTitle(ViewStreamWriter& w, int32_t paramId, int32_t top, const std::string& title)
    {
        w.Object('PaRm', ViewData('PaRm', 160, 22, 0, top, paramId)).Begin().Object('stxt', Caption(title)).End();
    }
    // Builds the objects in w and returns the outermost one, or null if it is not a T. The window
    // is the default view and commander only while reading, so new panes attach to it. Both
    // defaults are cleared on the throwing path too, since a pointer left behind would outlast the
    // window and reach the next test. The exception is passed on because some tests expect it.
    template <typename T>
    T* Read(ViewStreamWriter& w)
    {
        LDataStream stream = w.Finish();
        LView::SetDefaultView(window.get());
        LCommander::SetDefaultCommander(window.get());
        LPane* made = nullptr;
        try {
            made = UReanimator::ReadObjects(&stream);
        } catch (...) {
            LView::SetDefaultView(nullptr);
            LCommander::SetDefaultCommander(nullptr);
            throw;
        }
        LView::SetDefaultView(nullptr);
        LCommander::SetDefaultCommander(nullptr);
        return dynamic_cast<T*>(made);
    }
};

}  // namespace

TEST_F(ParamViewsTest, TheBaseAnswersZeroIgnoresSettersAndShowsItsTitle)
{
    ViewStreamWriter w;
    ParamViewWithTitle(w, 12, 0, "Ambient");
    auto* view = Read<CParamView>(w);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetUserCon(), 12);
    // Each setter gets a different nonzero value, so a base class that stored any of them would
    // show it in the getters below.
    view->SetFloatAttribute1(1);
    view->SetFloatAttribute2(2);
    view->SetMinimum(3);
    view->SetMaximum(4);
    view->SetMenuChoice(5);
    view->SetIntAttribute(6);
    view->SetValue(7);
    EXPECT_EQ(view->GetFloatAttribute1(), 0.0f);
    EXPECT_EQ(view->GetFloatAttribute2(), 0.0f);
    EXPECT_EQ(view->GetMinimum(), 0.0f);
    EXPECT_EQ(view->GetMaximum(), 0.0f);
    EXPECT_EQ(view->GetMenuChoice(), 0);
    EXPECT_EQ(view->GetIntAttribute(), 0);
    EXPECT_EQ(view->GetValue(), 0.0f);
    Str255 text;
    EXPECT_EQ(Text(view->GetDescriptor(text)), "Ambient");
    view->SetDescriptor(P(text, "Light X"));
    // Asks the caption pane itself, not the view, to prove that SetDescriptor reached the subpane.
    EXPECT_EQ(Text(view->GetTitleCaption()->GetDescriptor(text)), "Light X");
    // The caption is a broadcaster among its subpanes: the view hears it.
    EXPECT_TRUE(dynamic_cast<LBroadcaster*>(view->GetTitleCaption())->HasListener(view));
}

TEST_F(ParamViewsTest, AViewWithoutACaptionHasAnEmptyTitle)
{
    ViewStreamWriter w;
    w.Object('PaRm', ViewData('PaRm', 160, 22, 0, 0, 3));
    auto* view = Read<CParamView>(w);
    ASSERT_NE(view, nullptr);
    Str255 text;
    // Filling the buffer first shows that GetDescriptor writes an empty string; if it left the
    // buffer alone, the old text would come back.
    P(text, "left over");
    EXPECT_EQ(Text(view->GetDescriptor(text)), "");
    view->SetDescriptor(P(text, "Ignored"));
    EXPECT_EQ(Text(view->GetDescriptor(text)), "");
}

TEST_F(ParamViewsTest, InterpolationToggleAndCancelArePassedOn)
{
    ViewStreamWriter w;
    w.Object('PaRm', ViewData('PaRm', 160, 22, 0, 0, 3));
    auto* view = Read<CParamView>(w);
    ViewLog log;
    view->AddListener(&log);
    int button = 0;
    // Three messages go in and two come out: 'intT' keeps its parameter, 'CclE' is sent on with a
    // null parameter instead of the button, and 'Slid' is dropped.
    view->ListenToMessage('intT', &button);
    view->ListenToMessage('CclE', &button);
    view->ListenToMessage('Slid', &button);
    EXPECT_EQ(log.heard, (Heard{{'intT', &button}, {'CclE', nullptr}}));
}

TEST_F(ParamViewsTest, ThePanelIsRaisedWithSoftenedCorners)
{
    // At the window's origin, so that its local coordinates are the surface's.
    LDataStream stream = StreamOf(ViewData('PaRm', 30, 12, 0, 0));
    LView::SetDefaultView(window.get());
    // Made straight from the stream instead of through Read, because DrawnParamView is not
    // registered. The default view still has to be set around the constructor.
    auto* view = new DrawnParamView(&stream);
    LView::SetDefaultView(nullptr);
    // Larger than the 30 x 12 panel, so that drawing beyond its right edge can be noticed.
    DibSurface surface(40, 20);
    std::unique_ptr<XGrafPort> port(new XGrafPort);
    // The current port is global state. It is saved here and put back at the end, because the
    // offscreen port is destroyed with this test.
    XGrafPort* saved = nullptr;
    GetPort(&saved);
    window->Show();
    port->OpenOffscreenDC(surface.Bitmap());
    view->DrawSelf();
    // Grey k of the ramp is 0xFF - k x 0x11 in each byte.
    auto grey = [](int k) { return RGB(0xFF - k * 0x11, 0xFF - k * 0x11, 0xFF - k * 0x11); };
    // Position and grey step of each sample. With k = 4 the expected byte is 0xFF - 0x44 = 0xBB.
    // The edges are sampled in the middle of each side, the patches at the corners where two edges
    // meet.
    const struct {
        int h, v, k;
    } pixels[] = {
        {15, 6, 4},                             // the erased panel
        {15, 11, 4}, {15, 10, 7}, {15, 9, 5},   // bottom edge, outside in
        {29, 6, 4},  {28, 6, 7},  {27, 6, 5},   // right edge
        {15, 0, 3},  {15, 1, 2},  {15, 2, 3},   // top edge
        {0, 6, 3},   {1, 6, 2},   {2, 6, 3},    // left edge
        {2, 2, 2},   {1, 1, 3},                 // top-left patch
        {27, 2, 5},  {28, 2, 6},  {29, 2, 4},  {28, 1, 4},  // top-right patch
        {27, 9, 7},  {28, 9, 6},  {29, 9, 4},  {27, 10, 6}, {28, 10, 5}, {29, 11, 3},  // bottom right
        {0, 9, 3},   {2, 9, 5},   {1, 10, 5},  {2, 10, 6},  {2, 11, 4},  // bottom-left patch
    };
    for (const auto& p : pixels)
        EXPECT_EQ(surface.Pixel(p.h, p.v), grey(p.k)) << p.h << ',' << p.v;
    // Column 30 is the first one right of the panel and must still have the surface's initial
    // colour.
    EXPECT_EQ(surface.Pixel(30, 6), RGB(0x11, 0x22, 0x33));
    port->CloseOffscreenDC();
    SetPort(saved);
}

TEST_F(ParamViewsTest, AGroupCollectsItsParameterViewsAndTogglesItsLock)
{
    ViewStreamWriter w;
    // The first parameter view is a direct child, the second sits inside a plain view, and a third
    // with ID 99 is nested in the second. The search must go down through plain views but stop at
    // a parameter view.
    w.Object('Mult', ViewData('Mult', 320, 60, 0, 0)).Begin();
    ParamViewWithTitle(w, 40, 0, "Scale X");
    w.Object('view', ViewData('view', 320, 30, 0, 22)).Begin();
    // A parameter view inside a parameter view is that view's business, not the group's.
    w.Object('PaRm', ViewData('PaRm', 160, 22, 0, 0, 41)).Begin().Object('PaRm', ViewData('PaRm', 20, 10, 0, 0, 99)).End();
    w.End().End();
    auto* group = Read<CMultiParamView>(w);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetMembers().GetCount(), 2);
    // The member list counts from 1, and its order is that of the stream.
    EXPECT_EQ(group->GetMembers()[1]->GetUserCon(), 40);
    EXPECT_EQ(group->GetMembers()[2]->GetUserCon(), 41);
    EXPECT_EQ(group->GetFirstMember(), group->GetMembers()[1]);
    EXPECT_TRUE(group->GetMembers()[2]->HasListener(group));
    // The lock parameter is the ID of the first member, here 40. The group starts out locked.
    EXPECT_EQ(group->GetLockParamID(), 40);
    EXPECT_TRUE(group->IsLocked());

    ViewLog log;
    group->AddListener(&log);
    // Each 'Lock' flips the flag and is broadcast again with the group as its parameter, although
    // null came in. That tells the listener which group was toggled.
    group->ListenToMessage('Lock', nullptr);
    EXPECT_FALSE(group->IsLocked());
    group->ListenToMessage('Lock', nullptr);
    EXPECT_TRUE(group->IsLocked());
    group->ListenToMessage('pSet', group->GetMembers()[1]);  // the control window's business
    EXPECT_EQ(log.heard, (Heard{{'Lock', group}, {'Lock', group}}));
    group->SetLocked(0);
    EXPECT_FALSE(group->IsLocked());
    // Any nonzero value counts as locked, not just 1.
    group->SetLocked(2);
    EXPECT_TRUE(group->IsLocked());
    EXPECT_EQ(log.heard.size(), 2u);  // setting the flag is not a toggle
}

TEST_F(ParamViewsTest, AGroupWhoseFirstViewIsUnboundCarriesNoLockParameter)
{
    ViewStreamWriter w;
    w.Object('Mult', ViewData('Mult', 320, 60, 0, 0)).Begin();
    // Only the first member decides: its ID is 0, so the lock parameter is 0, and the search does
    // not go on to the second view's 7.
    w.Object('PaRm', ViewData('PaRm', 160, 22, 0, 0, 0));
    w.Object('PaRm', ViewData('PaRm', 160, 22, 0, 22, 7));
    w.End();
    auto* group = Read<CMultiParamView>(w);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetLockParamID(), 0);
}

TEST_F(ParamViewsTest, AGroupWithoutParameterViewsCannotBeMade)
{
    ViewStreamWriter w;
    // A caption is not a parameter view, so the group finds no members and its creation ends in an
    // exception.
    w.Object('Mult', ViewData('Mult', 320, 60, 0, 0)).Begin().Object('stxt', Caption("Alone")).End();
    try {
        Read<CMultiParamView>(w);
        // Reached only if Read returns normally; without it the test would pass when nothing is
        // thrown.
        ADD_FAILURE() << "made";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), int32_t('nilP'));
    }
}

TEST_F(ParamViewsTest, TheXYViewBindsItsTwoViewsAndPassesTheCentreButtonOn)
{
    ViewStreamWriter w;
    w.Object('XYvw', ViewData('XYvw', 330, 50, 0, 0)).Begin();
    // The two parameter views lie one level down in a plain view while the button is a direct
    // child, so both depths are covered. The first view found becomes X, the second Y.
    w.Object('view', ViewData('view', 320, 44, 0, 0)).Begin();
    ParamViewWithTitle(w, 20, 0, "X");
    ParamViewWithTitle(w, 21, 22, "Y");
    w.End();
    w.Object('Bbvb', CentreButton());
    w.End();
    auto* xy = Read<CXYParamView>(w);
    ASSERT_NE(xy, nullptr);
    EXPECT_EQ(xy->GetXParamID(), 20);
    EXPECT_EQ(xy->GetYParamID(), 21);
    // The new ID is stored in the bound view's user constant, as the two checks on GetUserCon
    // show.
    xy->SetXParamID(30);
    xy->SetYParamID(31);
    EXPECT_EQ(xy->GetXView()->GetUserCon(), 30);
    EXPECT_EQ(xy->GetYView()->GetUserCon(), 31);
    Str255 text;
    xy->SetXDescriptor(P(text, "Light X"));
    xy->SetYDescriptor(P(text, "Light Y"));
    EXPECT_EQ(Text(xy->GetXView()->GetDescriptor(text)), "Light X");
    EXPECT_EQ(Text(xy->GetYView()->GetDescriptor(text)), "Light Y");

    auto* centre = dynamic_cast<CBroadcastBevelButton*>(xy->FindPaneByID('Cent'));
    ASSERT_NE(centre, nullptr);
    EXPECT_FALSE(centre->IsSunken());
    // The XY view has two separate audiences. The button's message goes to ordinary listeners with
    // the XY view as parameter, while 'pSet' reaches the param listeners directly from the view
    // that changed, with that view as parameter. The final count of 1 shows that 'pSet' does not
    // leak into the first group.
    ViewLog log, params;
    xy->AddListener(&log);
    xy->AddParamListener(&params);
    centre->BroadcastValueMessage();
    EXPECT_EQ(log.heard, (Heard{{'Cent', xy}}));
    xy->GetXView()->BroadcastMessage('pSet', xy->GetXView());
    xy->GetYView()->BroadcastMessage('pSet', xy->GetYView());
    EXPECT_EQ(params.heard, (Heard{{'pSet', xy->GetXView()}, {'pSet', xy->GetYView()}}));
    EXPECT_EQ(log.heard.size(), 1u);
}

TEST_F(ParamViewsTest, AnXYViewMissingAPartCannotBeMade)
{
    // Three streams, each with one defect: no button, only one parameter view, and a pane of the
    // wrong class under the button's ID. All must fail with the same error code.
    ViewStreamWriter noButton;
    noButton.Object('XYvw', ViewData('XYvw', 330, 50, 0, 0)).Begin();
    ParamViewWithTitle(noButton, 20, 0, "X");
    ParamViewWithTitle(noButton, 21, 22, "Y");
    noButton.End();
    ViewStreamWriter oneView;
    oneView.Object('XYvw', ViewData('XYvw', 330, 50, 0, 0)).Begin();
    ParamViewWithTitle(oneView, 20, 0, "X");
    oneView.Object('Bbvb', CentreButton()).End();
    ViewStreamWriter wrongButton;
    wrongButton.Object('XYvw', ViewData('XYvw', 330, 50, 0, 0)).Begin();
    ParamViewWithTitle(wrongButton, 20, 0, "X");
    ParamViewWithTitle(wrongButton, 21, 22, "Y");
    // Carries the ID 'Cent' but is a static text, so finding a pane by its ID is not enough; its
    // class counts too.
    ByteWriter caption;
    caption.Pane('Cent', 16, 16, 150, 20).Control(0, 0, 0, 0).Imp(0, 0, "C");
    wrongButton.Object('stxt', caption).End();
    for (ViewStreamWriter* w : {&noButton, &oneView, &wrongButton}) {
        try {
            Read<CXYParamView>(*w);
            ADD_FAILURE() << "made";
        } catch (const LException& e) {
            EXPECT_EQ(e.GetErrorCode(), int32_t('nilP'));
        }
    }
}

namespace {
// Opens up DrawSelf in the same way as DrawnParamView.
class DrawnTextureView : public CTextureView {
public:
    using CTextureView::CTextureView;
    using CTextureView::DrawSelf;
};

// A texture view outside any window draws into whatever port is current.
std::unique_ptr<DrawnTextureView> TextureView(int16_t pictureId)
{
    ByteWriter data;
    data.Pane('TexV', 366, 14, 0, 0).View(366, 14).I16(pictureId);
    LDataStream stream = StreamOf(data);
    return std::make_unique<DrawnTextureView>(&stream);
}
}  // namespace

TEST_F(ParamViewsTest, TheTextureViewDrawsWholeTilesOnly)
{
    // 366 / 32 leaves room for 11 whole tiles. Columns 350 and 351 are the last red and the black
    // end of the eleventh, 352 and 365 lie in the unfilled rest, and row 14 is just below the
    // frame.
    auto view = TextureView(5901);  // 32 x 14: red, its last column black
    DibSurface surface(380, 20);
    std::unique_ptr<XGrafPort> port(new XGrafPort);
    XGrafPort* saved = nullptr;
    GetPort(&saved);
    port->OpenOffscreenDC(surface.Bitmap());
    view->DrawSelf();
    const COLORREF red = RGB(0xFF, 0, 0), black = RGB(0, 0, 0), untouched = RGB(0x11, 0x22, 0x33);
    // Eleven tiles end at 352; a twelfth would end at 384, past the frame's 366.
    const struct {
        int h, v;
        COLORREF colour;
    } pixels[] = {{0, 0, red},      {31, 0, black},   {32, 13, red},     {350, 7, red}, {351, 7, black},
                  {352, 7, untouched}, {365, 0, untouched}, {100, 14, untouched}};
    for (const auto& p : pixels)
        EXPECT_EQ(surface.Pixel(p.h, p.v), p.colour) << p.h << ',' << p.v;
    port->CloseOffscreenDC();

    // A fresh surface, as the tiles drawn above would hide whether the view without a picture
    // draws anything.
    DibSurface blank(380, 20);
    port->OpenOffscreenDC(blank.Bitmap());
    TextureView(CTextureView::kNoPicture)->DrawSelf();
    EXPECT_EQ(blank.Pixel(0, 0), untouched);
    try {
        TextureView(5999)->DrawSelf();
        ADD_FAILURE() << "drawn";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), int32_t('nilP'));
    }
    port->CloseOffscreenDC();
    SetPort(saved);
}

TEST_F(ParamViewsTest, OptionViewsReportOnlyTheUsersChanges)
{
    ViewStreamWriter w;
    ByteWriter box;
    box.Pane('CkBx', 80, 20, 0, 0).Control('CkBx', 0, 0, 1).Imp(0, 0, "Square Style");
    w.Object('COpt', ViewData('COpt', 80, 20, 0, 0, 10000)).Begin().Object('chbx', box).End();
    auto* check = Read<COptionCheckBoxView>(w);
    ASSERT_NE(check, nullptr);
    ViewLog log;
    check->AddListener(&log);
    // Setting the value from the program is silent, whereas a change made on the inner control is
    // reported as 'oSet' with the option view as parameter.
    check->SetValue(1);
    EXPECT_EQ(check->GetValue(), 1);
    EXPECT_TRUE(log.heard.empty());
    check->GetCheckBox()->SetValue(0);  // as a click does
    EXPECT_EQ(log.heard, (Heard{{'oSet', check}}));

    ViewStreamWriter p;
    ByteWriter popup;
    popup.Pane('PopM', 120, 20, 0, 0).Control('PopM', 1, 0, 0).Imp(0, 0, "Anchor").I16(1160).I16(40);
    p.Object('POpt', ViewData('POpt', 120, 20, 0, 20, 10001)).Begin().Object('popb', popup).End();
    auto* choice = Read<COptionPopupView>(p);
    ASSERT_NE(choice, nullptr);
    choice->AddListener(&log);
    EXPECT_EQ(choice->GetValue(), 0);  // the first item
    // The view counts from 0 and the popup from 1, so value 1 selects item 2. The log is shared
    // with the check box above and already holds one entry; it must stay at one here and grow to
    // two when the popup itself changes.
    choice->SetValue(1);
    EXPECT_EQ(choice->GetPopup()->GetValue(), 2);
    EXPECT_EQ(log.heard.size(), 1u);
    choice->GetPopup()->SetValue(1);
    EXPECT_EQ(log.heard.size(), 2u);
    EXPECT_EQ(log.heard.back().second, static_cast<void*>(choice));
}

TEST_F(ParamViewsTest, TheLockIconFollowsTheFlag)
{
    ViewStreamWriter w;
    ByteWriter icon;
    icon.Pane('Lock', 20, 20, 0, 0).Control('Lock', 0, 0, 0).Imp(0, 0, "").I16(131);
    w.Object('MPvw', ViewData('MPvw', 365, 46, 0, 0)).Begin();
    ParamViewWithTitle(w, 1, 0, "Scale X");
    ParamViewWithTitle(w, 2, 22, "Scale Y");
    w.Object('ictl', icon).End();
    auto* group = Read<CLockMultiParamView>(w);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetLockControl()->GetIconID(), 131);
    // The group starts locked with icon 131. The toggle unlocks it and shows 132, and SetLocked
    // brings 131 back, so both ways of changing the flag must update the icon.
    group->ListenToMessage('Lock', nullptr);
    EXPECT_EQ(group->GetLockControl()->GetIconID(), 132);
    group->SetLocked(1);
    EXPECT_EQ(group->GetLockControl()->GetIconID(), 131);
}

TEST_F(ParamViewsTest, ALockedAnchorDisablesThePivotsAndTheCentreButton)
{
    ViewStreamWriter w;
    ByteWriter box;
    box.Pane('Lock', 330, 70, 0, 0).View(330, 70).Control('Lock', 1, 0, 0).Imp(0, 0, "Anchor").I16(1160);
    // Pivots X and Y sit in an XY view inside the group box, while pivot Z is a direct child of
    // the anchor view. All three must be collected as members despite the different depths.
    w.Object('AmpV', ViewData('AmpV', 365, 100, 0, 0)).Begin();
    w.Object('pgbx', box).Begin();
    w.Object('XYvw', ViewData('XYvw', 320, 50, 5, 15)).Begin();
    ParamViewWithTitle(w, 9, 0, "Pivot X");
    ParamViewWithTitle(w, 10, 22, "Pivot Y");
    w.Object('Bbvb', CentreButton()).End();
    w.End();
    ParamViewWithTitle(w, 18, 72, "Pivot Z");
    w.End();
    auto* anchor = Read<CAnchorMultiParamView>(w);
    ASSERT_NE(anchor, nullptr);
    ASSERT_EQ(anchor->GetMembers().GetCount(), 3);
    LPane* centre = anchor->FindPaneByID('Cent');
    ViewLog log;
    anchor->AddListener(&log);
    // Going locked, unlocked and locked again proves that the panes are enabled again as well as
    // disabled. The lock control is a popup counting from 1: item 2 means locked, item 1 unlocked.
    for (const bool locked : {true, false, true}) {
        anchor->SetLocked(locked);
        EXPECT_EQ(anchor->GetLockControl()->GetValue(), locked ? 2 : 1);
        for (int32_t i = 1; i <= 3; ++i)
            EXPECT_EQ(anchor->GetMembers()[i]->IsEnabled(), !locked) << i;
        EXPECT_EQ(centre->IsEnabled(), !locked);
    }
    EXPECT_TRUE(log.heard.empty());  // showing the flag is no toggle
}
