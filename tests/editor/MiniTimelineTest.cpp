// The mini timeline on the window's 789 x 20 strip with D = 100: the marker, the view box of the
// track table, the box drag, and the red progress line of a RAM preview, worked by hand from the
// strip of 773 pixels starting at x = 8.
#include "editor/timeline/CMiniTimelineControl.h"
#include "editor/timeline/CTrackViewPaneTable.h"
#include "framework/LTableGeometry.h"
#include "tests/editor/ControlsFixture.h"
#include "tests/editor/TimelineFixture.h"

namespace {

class MiniTimelineTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        URegistrar::Register<CMiniTimelineControl>();
        URegistrar::Register<CTrackViewPaneTable>();
        window->Show();
        window->ResizeWindowBy(500, 0);  // room for the whole strip
        ViewStreamWriter w;
        w.Object('mtlC', ByteWriter().Pane('mtlC', 789, 20, 0, 0).Control(0, 0, 0, 0));
        strip.reset(dynamic_cast<CMiniTimelineControl*>(Read(w)));
        ASSERT_NE(strip, nullptr);
        strip->SetTickCounter(counter.get());
        strip->AddListener(&heard);
    }
    void TearDown() override
    {
        XTrackable::CancelTracking();
        strip.reset();
        table.reset();
        TimelineFixture::TearDown();
    }
    // A track table of image width 1616, scrolled to 404, 789 pixels wide.
    void MakeTable()
    {
        ViewStreamWriter w;
        ByteWriter data;
        data.Pane('tdTB', 789, 100, 0, 40).View(0, 0);
        data.I32(800).I32(20).I32(0).I16(0).I32(0).U8(0).Colour(0x3851, 0x7332, 0x947A);
        w.Object('OPTb', data);
        table.reset(dynamic_cast<CTrackViewPaneTable*>(Read(w)));
        table->SetRenderTree(document.get());
        table->InsertCols(1, 0);
        table->InsertRows(1, 0);
        table->SetColWidth(1616, 1, 1);
        table->ScrollImageTo(404, 0, false);
        strip->SetTrackTable(table.get());
    }
    EventRecord At(int32_t h, int32_t v = 5)
    {
        Point p = {int16_t(v), int16_t(h)};
        strip->LocalToPortPoint(p);
        strip->PortToGlobalPoint(p);
        EventRecord e;
        e.InitWithPoint(p);
        return e;
    }
    DibSurface& Drawn()
    {
        DibSurface& s = BeginDrawing(800, 30);
        strip->DrawSelf();
        return s;
    }

    std::unique_ptr<CMiniTimelineControl> strip;
    std::unique_ptr<CTrackViewPaneTable> table;
    HeardMessages heard;
};

const COLORREF kMarker = RGB(0xD7, 0x91, 0x91);
const COLORREF kRed = RGB(0xFF, 0, 0);
const COLORREF kStrip = RGB(0x73, 0x9C, 0xB5);

TEST_F(MiniTimelineTest, MarkerSitsOnTheCurrentFrame)
{
    const Rect s = strip->GetStripRect();
    EXPECT_EQ(s.left, 8);
    EXPECT_EQ(s.right, 781);
    EXPECT_EQ(s.top, 9);
    EXPECT_EQ(s.bottom, 11);

    host.SetCurrentFrameForTest(50);  // 773 x 0.5 = 386
    DibSurface& half = Drawn();
    EXPECT_EQ(half.Pixel(394, 0), kMarker);
    EXPECT_EQ(half.Pixel(394, 18), kMarker);
    EXPECT_EQ(half.Pixel(395, 10), RGB(0x70, 0x70, 0x70));
    EXPECT_EQ(half.Pixel(393, 10), kStrip);

    host.SetCurrentFrameForTest(100);  // 773 is pulled back to 771
    DibSurface& end = Drawn();
    EXPECT_EQ(end.Pixel(8 + 771, 5), kMarker);
    EXPECT_EQ(end.Pixel(8 + 772, 5), RGB(0x70, 0x70, 0x70));

    // Outside the strip the marker drag clamps to 0 and D.
    EXPECT_EQ(strip->PositionToStripFrame(-20), 0u);
    EXPECT_EQ(strip->PositionToStripFrame(2000), 100u);
    EXPECT_EQ(strip->PositionToStripFrame(8 + 387), 50u);  // 387 / 773 x 100 = 50.06
}

TEST_F(MiniTimelineTest, ViewBoxFollowsTheTrackTable)
{
    MakeTable();
    DibSurface& s = Drawn();
    // 773 x 404 / 1616 = 193.25 and 773 x 1193 / 1616 = 570.67.
    EXPECT_EQ(strip->GetViewBox().left, 201);
    EXPECT_EQ(strip->GetViewBox().right, 578);
    EXPECT_EQ(s.Pixel(201, 3), RGB(0xC5, 0xC5, 0xC5));
    EXPECT_EQ(s.Pixel(577, 16), RGB(0xC5, 0xC5, 0xC5));
    EXPECT_EQ(s.Pixel(578, 3), RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(s.Pixel(200, 3), RGB(0xFF, 0xFF, 0xFF));

    // Dragging the box 10 pixels scrolls by 10 x 1616 / 773 = 20.9, truncated.
    SMouseDownEvent press = {};
    press.macEvent = At(300);
    strip->ClickSelf(press);
    EXPECT_EQ(strip->GetHitPart(), 3);
    heard.messages.clear();
    XTrackable::DispatchMouseMove(At(310));
    XTrackable::DispatchMouseUp(At(310));
    ASSERT_EQ(heard.messages.size(), 1u);
    EXPECT_EQ(heard.messages[0], std::make_pair(MessageT('ScrH'), int32_t(20)));

    // The marker wins where it lies in the box; while playing it is not taken.
    host.SetCurrentFrameForTest(50);
    press.macEvent = At(394);
    strip->ClickSelf(press);
    EXPECT_EQ(strip->GetHitPart(), 0);
    XTrackable::DispatchMouseMove(At(8 + 100));  // 100 / 773 x 100 = 12.9
    EXPECT_EQ(host.GetCurrentFrame(), 13);
    XTrackable::DispatchMouseUp(At(8 + 100));
    strip->started = true;
    press.macEvent = At(8 + 100);
    strip->ClickSelf(press);
    EXPECT_EQ(strip->GetHitPart(), -1);  // outside the box too
}

TEST_F(MiniTimelineTest, ProgressLineOfARamPreview)
{
    // (90, 9) runs past the end and on from frame 0: 773 x 0.9 = 695.7, 773 x 0.09 = 69.57.
    strip->CacheProgressRange(90, 9);
    EXPECT_TRUE(strip->started);
    DibSurface& s = Drawn();
    // 695 and 696 carry the marker, which shows the range's first frame.
    for (int x : {697, 770})
        EXPECT_EQ(s.Pixel(8 + x, 10), kRed) << x;
    for (int x : {0, 68})
        EXPECT_EQ(s.Pixel(8 + x, 10), kRed) << x;
    EXPECT_EQ(s.Pixel(8 + 69, 10), kStrip);
    EXPECT_EQ(s.Pixel(8 + 694, 10), kStrip);
    EXPECT_EQ(s.Pixel(8 + 771, 10), kStrip);
    EXPECT_EQ(s.Pixel(8 + 300, 9), kStrip);  // only row 10
    EXPECT_EQ(s.Pixel(8 + 695, 2), kMarker);

    // (5, 5) shows nothing and hands the marker back to the current frame.
    strip->CacheProgressRange(5, 5);
    EXPECT_FALSE(strip->started);
    DibSurface& none = Drawn();
    EXPECT_EQ(none.Pixel(8 + 300, 10), kStrip);
    EXPECT_EQ(none.Pixel(8, 2), kMarker);
}

}  // namespace
