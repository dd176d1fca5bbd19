/*
 * Tests the scroll bar pane against the native control it wraps, and the scroller view that ties
 * two such bars to a scrolled image. Values go in through SetScrollExtent or scroll codes and are
 * read back in three places: the pane, the native SCROLLINFO and the messages a listener heard.
 * The fixture creates a window first, because the bars are made inside it. The last test builds
 * its scroller from a stream instead and follows changes in both directions, from bar to view and
 * from view to bar.
 */
#include "FrameworkFixture.h"
#include "framework/CScrollBarImp.h"
#include "framework/LScrollBar.h"
#include "framework/LScrollerView.h"
#include "tests/support/ViewStreamWriter.h"
#include <memory>
#include <vector>

namespace {

// What a bar broadcast: the message, and the value it carried (the record's, or -1 for a bar).
struct Broadcasts : public LListener {
    struct Heard {
        MessageT message;
        int16_t hotSpot;
        int32_t value;
        // Lets EXPECT_EQ compare whole vectors, so a missing, additional or reordered message
        // fails the check as well as a wrong value.
        bool operator==(const Heard& o) const { return message == o.message && hotSpot == o.hotSpot && value == o.value; }
    };
    std::vector<Heard> heard;
    void ListenToMessage(MessageT message, void* parameter) override
    {
        // The parameter is read as a SScrollBarMessage for this message only. Other messages are
        // noted with placeholder values and their parameter is left untouched.
        if (message == msg_ScrollBarAction) {
            const auto* r = static_cast<const SScrollBarMessage*>(parameter);
            heard.push_back({message, r->hotSpot, r->value});
        } else {
            heard.push_back({message, 0, -1});
        }
    }
};

class ScrollBarTest : public FrameworkTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, then the classes are registered, then the window is made.
        // LScrollerView has to be known before the last test reads one from a stream.
        FrameworkTest::SetUp();
        URegistrar::Register<CScrollBarImp>();
        URegistrar::Register<LScrollBar>();
        URegistrar::Register<LScrollerView>();
        window.reset(LWindow::CreateWindow(128, nullptr));
    }
    void TearDown() override
    {
        // The window, together with the panes in it, goes before the base fixture takes its own
        // setup down.
        window.reset();
        FrameworkTest::TearDown();
    }
    // The message is what listeners hear when the value changes. With the default 0 no such
    // message appears, so the tests of scroll codes see only the scroll bar's own action and end
    // messages.
    LScrollBar* MakeBar(int16_t width, int16_t height, MessageT message = 0)
    {
        SPaneInfo info;
        info.width = width;
        info.height = height;
        info.left = 10;
        info.top = 10;
        info.superView = window.get();
        return new LScrollBar(info, message, 0, 0, 0, true);
    }
    static SCROLLINFO NativeInfo(HWND bar)
    {
        SCROLLINFO info = {};
        // GetScrollInfo requires the size to be filled in before the call. SB_CTL is used because
        // the bar is a control window of its own and not the edge of another window.
        info.cbSize = sizeof(info);
        info.fMask = SIF_ALL;
        GetScrollInfo(bar, SB_CTL, &info);
        return info;
    }

    std::unique_ptr<LWindow> window;
};

}  // namespace

TEST_F(ScrollBarTest, ExtentMapsTotalAndPageOntoTheNativeBarAndTheControlRange)
{
    LScrollBar* bar = MakeBar(16, 100, 'Scrl');
    ASSERT_NE(bar->GetNativeBar(), nullptr);
    EXPECT_TRUE(GetWindowLongA(bar->GetNativeBar(), GWL_STYLE) & SBS_VERT);
    Broadcasts ear;
    bar->AddListener(&ear);
    // For a total of 100 and a page of 30, the native range is 0 to 99 inclusive. The thumb can
    // then go no further than 99 - 30 + 1 = 70, which is also the largest value of the pane.
    bar->SetScrollExtent(100, 30, 80);
    const SCROLLINFO native = NativeInfo(bar->GetNativeBar());
    EXPECT_EQ(native.nMin, 0);
    EXPECT_EQ(native.nMax, 99);
    EXPECT_EQ(native.nPage, 30u);
    EXPECT_EQ(bar->GetMinValue(), 0);
    EXPECT_EQ(bar->GetMaxValue(), 70);
    EXPECT_EQ(bar->GetValue(), 70);  // 80 held at the largest value
    // The value went from 0 to 70 in one step, so the listener hears the bar's message just once.
    EXPECT_EQ(ear.heard, (std::vector<Broadcasts::Heard>{{'Scrl', 0, -1}}));
    EXPECT_TRUE(IsWindowEnabled(bar->GetNativeBar()));
    // Everything fits: disabled, and all zero.
    bar->SetScrollExtent(30, 30, 10);
    EXPECT_FALSE(IsWindowEnabled(bar->GetNativeBar()));
    // The largest value is total less page, 30 - 30 = 0, and the 10 asked for is held down to it.
    EXPECT_EQ(bar->GetMaxValue(), 0);
    EXPECT_EQ(bar->GetValue(), 0);
}

TEST_F(ScrollBarTest, ScrollMessagesSetTheValueOrPassTheStepOnAndMoveTheThumb)
{
    LScrollBar* bar = MakeBar(16, 100);
    bar->SetScrollExtent(100, 30, 60);
    Broadcasts ear;
    bar->AddListener(&ear);
    // The native bar reports to its parent window, so the message goes there with this handle as
    // lParam. The low word of wParam carries the code and the high word the position.
    HWND native = bar->GetNativeBar();
    // Through the window, as the system sends them: the thumb sets the value.
    SendMessageA(window->GetNativeWindow(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 70), reinterpret_cast<LPARAM>(native));
    EXPECT_EQ(bar->GetValue(), 70);
    EXPECT_EQ(NativeInfo(native).nPos, 70);
    EXPECT_EQ(ear.heard, (std::vector<Broadcasts::Heard>{{msg_ScrollBarAction, 129, 70}}));
    ear.heard.clear();
    // The end of a scroll is announced by its own message and changes neither the value nor the
    // thumb.
    bar->HandleScrollCode(SB_ENDSCROLL, 0);
    EXPECT_EQ(ear.heard, (std::vector<Broadcasts::Heard>{{msg_ScrollBarEnd, 0, -1}}));
    EXPECT_EQ(NativeInfo(native).nPos, 70);

    // Arrows and page areas are passed on as their parts: the listener steps (here nobody does,
    // and the value stays); the thumb and the ends set the value.
    const struct {
        int16_t code, position, hotSpot;
        int32_t value;
    } cases[] = {
        {SB_LINEUP, 0, 20, 70},      {SB_LINEDOWN, 0, 21, 70},   {SB_PAGEUP, 0, 22, 70},
        {SB_PAGEDOWN, 0, 23, 70},    {SB_THUMBTRACK, 12, 129, 12},
        {SB_THUMBPOSITION, int16_t(40000 - 65536), 129, 0},  // above 32767: negative, raised to the minimum
        {SB_BOTTOM, 0, 129, 70},     {SB_TOP, 0, 129, 0},
    };
    // The rows run in order on one bar and the value carries over: 70 through the four steps, then
    // 12 from the thumb. 40000 as a signed 16-bit number is -25536, which is raised to 0.
    // SB_BOTTOM then goes to the largest value, 70, and SB_TOP back to 0.
    for (const auto& c : cases) {
        ear.heard.clear();
        bar->HandleScrollCode(c.code, c.position);
        EXPECT_EQ(bar->GetValue(), c.value) << c.code;
        EXPECT_EQ(NativeInfo(native).nPos, c.value) << c.code;
        EXPECT_EQ(ear.heard, (std::vector<Broadcasts::Heard>{{msg_ScrollBarAction, c.hotSpot, c.value}})) << c.code;
    }

    // A listener that steps on a part: the native thumb follows the value it set.
    struct Stepper : public LListener {
        void ListenToMessage(MessageT message, void* parameter) override
        {
            const auto* r = static_cast<const SScrollBarMessage*>(parameter);
            if (message == msg_ScrollBarAction && r->hotSpot == 23)
                r->scrollBar->SetValue(r->scrollBar->GetValue() + 25);
        }
    } stepper;
    bar->AddListener(&stepper);
    // The last row above left the value at 0, so the page step gives 0 + 25 = 25. The listener
    // sets it during the broadcast, and the native thumb must show it by the time the call
    // returns.
    bar->HandleScrollCode(SB_PAGEDOWN, 0);
    EXPECT_EQ(bar->GetValue(), 25);
    EXPECT_EQ(NativeInfo(native).nPos, 25);
}

TEST_F(ScrollBarTest, SquareBarIsVerticalAndAWideOneHorizontal)
{
    const struct {
        int16_t width, height;
        bool vertical;
    } cases[] = {{16, 16, true}, {100, 16, false}, {16, 17, true}};
    // Only a bar wider than it is high is horizontal; 16 x 16 and 16 x 17 both count as vertical.
    for (const auto& c : cases) {
        LScrollBar* bar = MakeBar(c.width, c.height);
        EXPECT_EQ((GetWindowLongA(bar->GetNativeBar(), GWL_STYLE) & SBS_VERT) != 0, c.vertical) << c.width;
        EXPECT_EQ(LScrollBar::FromNativeBar(bar->GetNativeBar()), bar);
        delete bar;
    }
    // The window's own handle belongs to no bar, and the lookup answers null for it.
    EXPECT_EQ(LScrollBar::FromNativeBar(window->GetNativeWindow()), nullptr);
}

TEST_F(ScrollBarTest, ScrollerKeepsItsBarsToTheScrolledImageAndScrollsWithThem)
{
    // A scroller 116 x 116 with both bars (16 wide) round a view of 100 x 100 showing an image
    // of 400 x 300 in units of 10 x 5.
    ViewStreamWriter w;
    ByteWriter scroller;
    // The 32-bit 2 among the scroller's own fields equals the ID of the view written next, the one
    // it scrolls.
    scroller.Pane(1, 116, 116, 0, 0).View(116, 116).I16(0).I16(16).I16(0).I16(16).I32(2).U8(1);
    w.Object('sclv', scroller).Begin();
    w.Object('view', ByteWriter().Pane(2, 100, 100, 0, 0).View(400, 300, 10, 5)).End();
    LDataStream stream = w.Finish();
    // The window serves as the superview for the object read at the top. The default is cleared
    // right after reading, so later reads don't end up in this window.
    LView::SetDefaultView(window.get());
    std::unique_ptr<LPane> top(UReanimator::ReadObjects(&stream));
    LView::SetDefaultView(nullptr);
    auto* view = dynamic_cast<LScrollerView*>(top.get());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetScrollingView(), nullptr);
    LScrollBar* vertical = view->GetVerticalBar();
    LScrollBar* horizontal = view->GetHorizontalBar();
    ASSERT_NE(vertical, nullptr);
    ASSERT_NE(horizontal, nullptr);
    // The bars count in scroll units. Down: 300 / 5 = 60 units less 20 visible gives 40. Across:
    // 400 / 10 = 40 less 10 gives 30.
    EXPECT_EQ(vertical->GetMaxValue(), 300 / 5 - 100 / 5);
    EXPECT_EQ(horizontal->GetMaxValue(), 400 / 10 - 100 / 10);
    Rect frame;
    vertical->CalcPortFrameRect(frame);
    // The bar starts at 116 - 16 = 100 and ends at 100, leaving the bottom 16 for the horizontal
    // bar.
    EXPECT_EQ(frame.left, 100);
    EXPECT_EQ(frame.bottom, 100);
    // A thumb move scrolls by value x unit; a scroll of the view moves the bar.
    vertical->HandleScrollCode(SB_THUMBTRACK, 7);
    SPoint32 position;
    view->GetScrollingView()->GetScrollPosition(position);
    // Value 7 times the vertical unit 5.
    EXPECT_EQ(position.v, 35);
    view->GetScrollingView()->ScrollPinnedImageTo(120, 0, false);
    // 120 / 10 = 12 across. The same scroll goes to 0 vertically, so the vertical bar must come
    // back from 7.
    EXPECT_EQ(horizontal->GetValue(), 12);
    EXPECT_EQ(vertical->GetValue(), 0);
    // The bars follow the scroller's frame.
    view->ResizeFrameBy(50, 20, false);
    horizontal->CalcPortFrameRect(frame);
    // The scroller is now 166 x 136. The horizontal bar ends 16 short of the right edge, at 150,
    // and starts 16 above the bottom, at 120.
    EXPECT_EQ(frame.right, 150);
    EXPECT_EQ(frame.top, 120);
}
