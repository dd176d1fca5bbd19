// The divider of the timeline window as its resource builds it: 'Left' 201 wide at 0, 'Rght' 805
// wide at 205, minimums 200 and 300.
#include "editor/timeline/CViewDivider.h"
#include "tests/editor/ControlsFixture.h"
#include "tests/editor/TimelineFixture.h"

namespace {

class ViewDividerTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        URegistrar::Register<CViewDivider>();
        window->Show();
        window->ResizeWindowBy(700, 0);
        ViewStreamWriter w;
        ByteWriter data;
        data.Pane('divV', 1009, 384, 0, 0, 0, true, true, 0xF).View(0, 0);
        data.I32('Left').I16(200).U8(0).I32('Rght').I16(300).U8(0);
        w.Object('Dviw', data).Begin();
        w.Object('pane', ByteWriter().Pane('Left', 201, 384, 0, 0, 0, true, true, 0xB));
        w.Object('pane', ByteWriter().Pane('Rght', 805, 384, 205, 0, 0, true, true, 0xA));
        w.End();
        divider.reset(dynamic_cast<CViewDivider*>(Read(w)));
        ASSERT_NE(divider, nullptr);
        divider->AddListener(&heard);
    }
    void TearDown() override
    {
        XTrackable::CancelTracking();
        divider.reset();
        TimelineFixture::TearDown();
    }
    int Width(PaneIDT id)
    {
        SDimension16 size;
        divider->FindPaneByID(id)->GetFrameSize(size);
        return size.width;
    }
    int Left(PaneIDT id)
    {
        SPoint32 at;
        divider->FindPaneByID(id)->GetFrameLocation(at);
        Point origin = {0, 0};
        divider->LocalToPortPoint(origin);
        return at.h - origin.h;
    }
    EventRecord At(int32_t h)
    {
        Point p = {100, int16_t(h)};
        divider->LocalToPortPoint(p);
        divider->PortToGlobalPoint(p);
        EventRecord e;
        e.InitWithPoint(p);
        return e;
    }

    std::unique_ptr<CViewDivider> divider;
    HeardMessages heard;
};

TEST_F(ViewDividerTest, DragStopsAtBothMinimums)
{
    EXPECT_TRUE(divider->IsSideBySide());
    EXPECT_NEAR(divider->GetRatio(), 201.0f / 1009.0f, 1e-6f);

    // A press in the gap, then the mouse well left of the first pane's limit: ignored there.
    SMouseDownEvent press = {};
    press.whereLocal = Point{100, 202};
    divider->ClickSelf(press);
    XTrackable::DispatchMouseMove(At(150));
    EXPECT_EQ(Width('Left'), 201);
    XTrackable::DispatchMouseMove(At(201));  // 200 < 201 < 1009 - 300: one pixel left
    EXPECT_EQ(Width('Left'), 200);
    EXPECT_EQ(Width('Rght'), 806);
    EXPECT_EQ(Left('Rght'), 204);
    ASSERT_EQ(heard.messages.size(), 1u);
    EXPECT_EQ(heard.messages[0].first, MessageT('DBdg'));
    XTrackable::DispatchMouseUp(At(201));

    // A step clamped to nothing broadcasts nothing.
    heard.messages.clear();
    divider->TrackDivider(-30, 0, true);
    EXPECT_EQ(Width('Left'), 200);
    EXPECT_TRUE(heard.messages.empty());

    divider->TrackDivider(1000, 0, true);
    EXPECT_EQ(Width('Rght'), 300);
    EXPECT_EQ(Width('Left'), 706);
    EXPECT_EQ(Left('Rght'), 710);
}

TEST_F(ViewDividerTest, ResizingSharesTheChange)
{
    // Wider: all to the right side.
    divider->AdaptToSuperFrameSize(100, 0, false);
    EXPECT_EQ(Width('Rght'), 905);
    EXPECT_EQ(Width('Left'), 201);
    divider->TrackDivider(50, 0, true);
    ASSERT_EQ(Width('Left'), 251);

    // Narrower: the right side first, while it stays above 300 ...
    divider->AdaptToSuperFrameSize(-500, 0, false);
    EXPECT_EQ(Width('Rght'), 355);
    EXPECT_EQ(Width('Left'), 251);
    // ... then exactly 300, the rest from the left side ...
    divider->AdaptToSuperFrameSize(-60, 0, false);
    EXPECT_EQ(Width('Rght'), 300);
    EXPECT_EQ(Width('Left'), 246);
    EXPECT_EQ(Left('Rght'), 250);
    // ... but only while the left side stays above its minimum; else neither changes.
    divider->AdaptToSuperFrameSize(-100, 0, false);
    EXPECT_EQ(Width('Rght'), 300);
    EXPECT_EQ(Width('Left'), 246);
}

TEST_F(ViewDividerTest, ExpandButtonWidensTheLeftSide)
{
    int32_t on = 1;
    divider->ListenToMessage('expD', &on);
    EXPECT_EQ(Width('Left'), 257);
    EXPECT_EQ(Width('Rght'), 749);
    EXPECT_EQ(divider->GetFirstMinimum(), 256);
    int32_t off = 0;
    divider->ListenToMessage('expD', &off);
    EXPECT_EQ(Width('Left'), 201);
    EXPECT_EQ(divider->GetFirstMinimum(), 200);
}

}  // namespace

namespace {

// The divider's side-by-side and stacked cursors and the mini timeline's open hand: 32 x 32, each
// with its point at (8, 8), white over black, with see-through corners.
TEST(TimelineCursors, ComeFromTheResourcesWithTheirHotSpots)
{
    OwnResourceModule own;
    for (int16_t id : {1128, 1129, 2000}) {
        HCURSOR cursor = LoadCursorA(GetResourceModule(), MAKEINTRESOURCEA(id));
        ASSERT_NE(cursor, nullptr) << id;
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(cursor, &info)) << id;
        EXPECT_FALSE(info.fIcon) << id;
        EXPECT_EQ(info.xHotspot, 8u) << id;
        EXPECT_EQ(info.yHotspot, 8u) << id;
        BITMAP mask = {};
        GetObjectA(info.hbmMask, sizeof(mask), &mask);
        EXPECT_EQ(mask.bmWidth, 32) << id;
        if (info.hbmMask != nullptr)
            DeleteObject(info.hbmMask);
        if (info.hbmColor != nullptr)
            DeleteObject(info.hbmColor);
    }
}

}  // namespace
