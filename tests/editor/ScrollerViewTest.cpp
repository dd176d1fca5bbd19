#include "ControlsFixture.h"
#include "editor/controls/CHelpAttach.h"
#include "editor/controls/CScrollerView.h"
#include "framework/CScrollBarImp.h"
#include "port/LException.h"
#include <vector>

namespace {

// Counts the refreshes of the scrolled view.
class CountingView : public LView {
public:
    enum : uint32_t { class_ID = 'cvew' };
    explicit CountingView(LStream* stream) : LView(stream) {}
    int refreshes = 0;
    void Refresh() override
    {
        ++refreshes;
        LView::Refresh();
    }
};

class ScrollerViewTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        URegistrar::Register<CScrollBarImp>();
        URegistrar::Register<CScrollerView>();
        URegistrar::Register<CountingView>();
    }
    // A scroller of 216 x 116 with both bars, its own image 200 x 100, round a view of 200 x
    // 100 whose image is imageWidth x imageHeight in units of unitH x unitV.
    CScrollerView* MakeScroller(int32_t id, int32_t imageWidth, int32_t imageHeight, int32_t unitH, int32_t unitV,
                                int16_t top = 0)
    {
        ViewStreamWriter w;
        ByteWriter scroller;
        scroller.Pane(id, 216, 116, 0, top).View(200, 100).I16(0).I16(16).I16(0).I16(16).I32(id + 1).U8(1);
        w.Object('BASv', scroller).Begin();
        w.Object('cvew', ByteWriter().Pane(id + 1, 200, 100, 0, 0).View(imageWidth, imageHeight, unitH, unitV)).End();
        LDataStream stream = w.Finish();
        LView::SetDefaultView(window.get());
        auto* made = dynamic_cast<CScrollerView*>(UReanimator::ReadObjects(&stream));
        LView::SetDefaultView(nullptr);
        return made;
    }
    static SPoint32 Position(CScrollerView* scroller)
    {
        SPoint32 position;
        scroller->GetScrollingView()->GetScrollPosition(position);
        return position;
    }
};

}  // namespace

TEST_F(ScrollerViewTest, ProgramScrollsAreClampedToTheImageLessTheScrollersOwn)
{
    CScrollerView* scroller = MakeScroller(10, 1000, 400, 10, 10);
    ASSERT_NE(scroller, nullptr);
    auto* view = dynamic_cast<CountingView*>(scroller->GetScrollingView());
    ASSERT_NE(view, nullptr);
    view->refreshes = 0;
    // At the left edge a scroll to the left does nothing.
    EXPECT_FALSE(scroller->ScrollHorizontally(-30));
    EXPECT_EQ(view->refreshes, 0);
    // The limit is 1000 - 200.
    EXPECT_TRUE(scroller->ScrollHorizontally(5000));
    EXPECT_EQ(Position(scroller).h, 800);
    EXPECT_FALSE(scroller->ScrollHorizontally(10));
    EXPECT_TRUE(scroller->ScrollHorizontally(-50));
    EXPECT_EQ(Position(scroller).h, 750);
    EXPECT_TRUE(scroller->ScrollVertically(1000));
    EXPECT_EQ(Position(scroller).v, 300);
    // Both at once, and a position beyond the image pinned to it.
    scroller->ScrollByDelta(-1000, -10);
    EXPECT_EQ(Position(scroller).h, 0);
    EXPECT_EQ(Position(scroller).v, 290);
    scroller->ScrollToPosition(3000, 3000);
    EXPECT_EQ(Position(scroller).h, 800);
    EXPECT_EQ(Position(scroller).v, 300);
    // The bars have followed, their extents taken with the scroller's frame (216 x 116):
    // (100, 21, 80) holds the value at 79, (40, 11, 30) at 29.
    EXPECT_EQ(scroller->GetHorizontalScrollBar()->GetMaxValue(), 79);
    EXPECT_EQ(scroller->GetHorizontalScrollBar()->GetValue(), 79);
    EXPECT_EQ(scroller->GetVerticalBar()->GetValue(), 29);
    delete scroller;
}

// Made narrower and lower than its view resource, with its view, as a window's divider does:
// the limits shrink with the frame, from the scroller's own 200 x 100 to 100 x 50, so the program
// still scrolls to the end of the image: 1000 - 100 and 400 - 50.
TEST_F(ScrollerViewTest, AScrollerMadeSmallerStillScrollsToTheEndOfTheImage)
{
    CScrollerView* scroller = MakeScroller(10, 1000, 400, 10, 10);
    ASSERT_NE(scroller, nullptr);
    LView* view = scroller->GetScrollingView();
    scroller->ResizeFrameBy(-100, -50, false);
    view->ResizeFrameBy(-100, -50, false);
    EXPECT_TRUE(scroller->ScrollHorizontally(5000));
    EXPECT_TRUE(scroller->ScrollVertically(5000));
    EXPECT_EQ(Position(scroller).h, 900);
    EXPECT_EQ(Position(scroller).v, 350);
    EXPECT_FALSE(scroller->ScrollHorizontally(10));
    scroller->ScrollToPosition(0, 0);
    scroller->ScrollToPosition(3000, 3000);
    EXPECT_EQ(Position(scroller).h, 900);
    EXPECT_EQ(Position(scroller).v, 350);
    // Made wider again than it was: the limit follows, 1000 - 250.
    scroller->ResizeFrameBy(150, 0, false);
    view->ResizeFrameBy(150, 0, false);
    scroller->ScrollToPosition(3000, 0);
    EXPECT_EQ(Position(scroller).h, 750);
    delete scroller;
}

TEST_F(ScrollerViewTest, LinkedBarsShareTheExtentsAndScrollTheView)
{
    CScrollerView* tracks = MakeScroller(20, 1000, 400, 10, 5);
    CScrollerView* ruler = MakeScroller(30, 1000, 100, 10, 5, 150);
    EXPECT_THROW(ruler->SetLinkedHorizontalBar(nullptr), LException);
    EXPECT_THROW(ruler->SetLinkedVerticalBar(nullptr), LException);
    LScrollBar* shared = tracks->GetHorizontalScrollBar();
    ruler->SetLinkedHorizontalBar(shared);
    ruler->AdjustScrollBars();
    // (image width / unit, scroller's frame width / unit, position / unit): 100, 21, 0.
    EXPECT_EQ(shared->GetMaxValue(), 100 - 216 / 10);
    EXPECT_EQ(ruler->GetHorizontalScrollBar()->GetMaxValue(), 100 - 216 / 10);
    EXPECT_EQ(ruler->GetVerticalBar()->GetMaxValue(), 0);  // 20 units of image, 23 of frame: all fits
    // A thumb move of the linked bar scrolls the ruler too, which says so.
    HeardMessages heard;
    ruler->AddListener(&heard);
    shared->HandleScrollCode(SB_THUMBTRACK, 12);
    EXPECT_EQ(Position(ruler).h, 120);
    EXPECT_EQ(Position(tracks).h, 120);
    EXPECT_EQ(heard.messages, (std::vector<std::pair<MessageT, int32_t>>{{msg_HorizontalScroll, 12}}));
    // The end of the drag sets every extent again.
    shared->HandleScrollCode(SB_ENDSCROLL, 0);
    EXPECT_EQ(ruler->GetHorizontalScrollBar()->GetValue(), 12);
    delete ruler;
    delete tracks;
}

TEST_F(ScrollerViewTest, ArrowsStepThreeUnitsAndPagesAFrameLessOne)
{
    CScrollerView* scroller = MakeScroller(40, 2000, 2000, 10, 10);
    const struct {
        int16_t part;
        int32_t h;
    } steps[] = {{LScrollerView::kPartLineDown, 30},
                 {LScrollerView::kPartLineDown, 60},
                 {LScrollerView::kPartPageDown, 60 + (216 / 10 - 1) * 10},
                 {LScrollerView::kPartLineUp, 60 + 20 * 10 - 30},
                 {LScrollerView::kPartPageUp, 60 + 20 * 10 - 30 - 200}};
    for (const auto& s : steps) {
        scroller->HorizScroll(s.part);
        EXPECT_EQ(Position(scroller).h, s.h) << s.part;
    }
    // A frame smaller than one unit still pages by one unit.
    CScrollerView* small = MakeScroller(50, 2000, 2000, 500, 500);
    small->VertScroll(LScrollerView::kPartPageDown);
    EXPECT_EQ(Position(small).v, 500);
    small->VertScroll(LScrollerView::kPartPageUp);
    EXPECT_EQ(Position(small).v, 0);
    delete scroller;
    delete small;
}

TEST_F(ScrollerViewTest, HelpAttachmentsChooseTheirTextByStateAndShowNoBalloonHere)
{
    auto data = [](std::initializer_list<int16_t> items) {
        ByteWriter bytes;
        bytes.Attachment(0, true, true).I16(10000);
        for (int16_t item : items)
            bytes.I16(item);
        return bytes;
    };
    URegistrar::Register<CHelpAttach>();
    URegistrar::Register<CHelpPaneAttach>();
    URegistrar::Register<CHelpControlAttach>();
    ByteWriter plain = data({2}), pane = data({5, 6}), control = data({1, 3, 4});
    LDataStream s1 = StreamOf(plain), s2 = StreamOf(pane), s3 = StreamOf(control);
    std::unique_ptr<LAttachment> a1(URegistrar::CreateAttachment('Help', &s1));
    std::unique_ptr<LAttachment> a2(URegistrar::CreateAttachment('PHlp', &s2));
    std::unique_ptr<LAttachment> a3(URegistrar::CreateAttachment('CHlp', &s3));
    auto* help = dynamic_cast<CHelpAttach*>(a1.get());
    auto* paneHelp = dynamic_cast<CHelpPaneAttach*>(a2.get());
    auto* controlHelp = dynamic_cast<CHelpControlAttach*>(a3.get());
    ASSERT_TRUE(help && paneHelp && controlHelp);
    EXPECT_EQ(help->GetMessage(), msg_ShowHelp);  // whatever the resource says
    EXPECT_FALSE(help->BalloonHelpExists());
    ByteWriter box;
    box.Pane(1, 20, 20, 0, 0).Control(0, 1, 0, 1).Imp(0, 0, "").U8(0);
    LPane* button = Make<LPane>('push', box);
    SHelpRecord record;
    const struct {
        bool enabled;
        int32_t value;
        int16_t paneItem, controlItem;
    } cases[] = {{true, 1, 5, 1}, {true, 0, 5, 3}, {false, 1, 6, 4}};
    for (const auto& c : cases) {
        if (c.enabled)
            button->Enable();
        else
            button->Disable();
        button->SetValue(c.value);
        paneHelp->FillHelpRecord(record, button);
        EXPECT_EQ(record.item, c.paneItem);
        EXPECT_EQ(record.kind, 3);
        EXPECT_EQ(record.listId, 10000);
        controlHelp->FillHelpRecord(record, button);
        EXPECT_EQ(record.item, c.controlItem);
        help->FillHelpRecord(record, button);
        EXPECT_EQ(record.item, 2);
    }
    // The help message shows nothing: no balloon help on this platform.
    EXPECT_TRUE(help->Execute(msg_ShowHelp, button));
    EXPECT_EQ(help->GetLastPane(), nullptr);
    delete button;
}
