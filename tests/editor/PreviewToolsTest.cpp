// The composite preview's mouse tools on a hidden window: the hand scrolls the preview's scroller
// against the mouse, and the colour picker reads the rendered frame's pixel under the mouse
// through the zoom and the preview's resolution.
#include "editor/controls/CScrollerView.h"
#include "editor/preview/CPicturePreview.h"
#include "editor/preview/CPreviewColorPicker.h"
#include "editor/preview/HandTracker.h"
#include "editor/tools/CToolWindow.h"
#include "framework/CScrollBarImp.h"
#include "framework/UReanimator.h"
#include "port/LException.h"
#include "tests/editor/TimelineFixture.h"
#include <cstring>
#include <memory>
#include <vector>

namespace {

class PreviewStandIn : public PreviewPickSource {
public:
    LView* GetPickView() override { return view; }
    float GetScaleFactor() override { return scale; }
    RenderTreeNode* GetPreviewNode() override { return nullptr; }
    LView* view = nullptr;
    float scale = 1.0f;
};

class PreviewToolsTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        URegistrar::Register<CScrollBarImp>();
        URegistrar::Register<CScrollerView>();
        URegistrar::Register<LView>();
    }
    void TearDown() override
    {
        XTrackable::CancelTracking();
        picture.reset();
        TimelineFixture::TearDown();
    }

    // A scroller "pvuS" of 216 x 116 round a view of 200 x 100 whose image is 1000 x 400.
    CScrollerView* MakeScroller()
    {
        ViewStreamWriter w;
        ByteWriter scroller;
        scroller.Pane('pvuS', 216, 116, 0, 0).View(200, 100).I16(0).I16(16).I16(0).I16(16).I32(2).U8(1);
        w.Object('BASv', scroller).Begin();
        w.Object('view', ByteWriter().Pane(2, 200, 100, 0, 0).View(1000, 400)).End();
        return dynamic_cast<CScrollerView*>(Read(w));
    }
    static SPoint32 Position(CScrollerView* scroller)
    {
        SPoint32 position;
        scroller->GetScrollingView()->GetScrollPosition(position);
        return position;
    }
    static EventRecord AtScreen(int32_t h, int32_t v)
    {
        EventRecord e;
        e.InitWithPoint(Point{int16_t(v), int16_t(h)});
        return e;
    }
    // A point of a pane in port coordinates, as a mouse message.
    static EventRecord AtPort(LPane& pane, int32_t h, int32_t v)
    {
        Point p = {int16_t(v), int16_t(h)};
        pane.PortToGlobalPoint(p);
        EventRecord e;
        e.InitWithPoint(p);
        return e;
    }
    // The picture pane at 10, 10 of the window, 200 x 100 showing an image of 400 x 200, and the
    // host's frame of 40 x 20 whose pixel at column x, row y holds y x 1000 + x.
    void MakePicture()
    {
        ByteWriter data;
        data.Pane('prvU', 200, 100, 10, 10).View(400, 200);
        LDataStream stream = StreamOf(data);
        LView::SetDefaultView(window.get());
        picture.reset(new CPicturePreview(&stream));
        LView::SetDefaultView(nullptr);
        picture->SetRenderTree(document.get());
        pixels.assign(40 * 20, 0);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                pixels[size_t(y * 40 + x)] = uint32_t(y * 1000 + x);
        *host.GetFrameWorld() = PixWorld(40, 20, pixels.data(), 0);
    }
    static uint32_t Word(const uint8_t pixel[4])
    {
        uint32_t w;
        std::memcpy(&w, pixel, 4);
        return w;
    }

    std::unique_ptr<CPicturePreview> picture;
    std::vector<uint32_t> pixels;
};

TEST_F(PreviewToolsTest, TheHandDraggedRightAndDownScrollsTheOtherWay)
{
    CScrollerView* scroller = MakeScroller();
    ASSERT_NE(scroller, nullptr);
    scroller->ScrollToPosition(50, 50);
    ASSERT_EQ(Position(scroller).h, 50);
    HandTracker& hand = HandTracker::Shared();
    hand.BeginTracking(window.get());
    XTrackable::DispatchMouseDown(AtScreen(300, 200));
    XTrackable::DispatchMouseMove(AtScreen(310, 205));
    EXPECT_EQ(Position(scroller).h, 40);
    EXPECT_EQ(Position(scroller).v, 45);
    XTrackable::DispatchMouseMove(AtScreen(310, 205));  // no movement, no scroll
    XTrackable::DispatchMouseMove(AtScreen(290, 215));
    EXPECT_EQ(Position(scroller).h, 60);
    EXPECT_EQ(Position(scroller).v, 35);
    XTrackable::DispatchMouseUp(AtScreen(290, 215));
    EXPECT_FALSE(hand.IsTracking());
    XTrackable::DispatchMouseMove(AtScreen(200, 100));
    EXPECT_EQ(Position(scroller).h, 60);
    delete scroller;

    // Without the scroller in the view the drag has nowhere to go.
    hand.BeginTracking(window.get());
    XTrackable::DispatchMouseDown(AtScreen(300, 200));
    EXPECT_THROW(hand.TrackMouseMove(AtScreen(301, 200)), LException);
    hand.EndTracking();
}

TEST_F(PreviewToolsTest, ThePickerMapsThePointThroughTheZoomToTheFramePixel)
{
    MakePicture();
    PreviewStandIn preview;
    preview.view = window.get();
    CPreviewColorPicker& picker = CPreviewColorPicker::Shared();
    picker.BeginPicking(nullptr, &preview);  // no tool window: nothing starts
    EXPECT_FALSE(picker.IsTracking());

    // Scale 2:1 at half resolution: image pixel 40 is frame column 10 (40 / (2 x 2)).
    preview.scale = 2.0f;
    host.GetUserPrefs().previewResolution = 2;
    Rect frame;
    picture->CalcPortFrameRect(frame);
    const struct {
        int32_t h, v;     // image point
        uint32_t expect;  // 0xFFFFFFFF: left as it was
    } cases[] = {
        {40, 24, 6 * 1000 + 10}, {0, 0, 0}, {43, 27, 6 * 1000 + 10}, {159, 79, 19 * 1000 + 39},
        {160, 40, 0xFFFFFFFF},  // past the frame's last column
        {199, 99, 0xFFFFFFFF},  // on the pane, below the frame
    };
    for (const auto& c : cases) {
        uint8_t pixel[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        EXPECT_TRUE(picker.SamplePreviewPixel(AtPort(*picture, frame.left + c.h, frame.top + c.v), pixel));
        EXPECT_EQ(Word(pixel), c.expect) << c.h << "," << c.v;
    }
    // Off the pane nothing is read.
    uint8_t pixel[4] = {1, 2, 3, 4};
    picker.SamplePreviewPixel(AtPort(*picture, frame.left - 3, frame.top + 10), pixel);
    EXPECT_EQ(Word(pixel), 0x04030201u);

    // The scroll position counts: scrolled by 20, the pane's 20th column shows image pixel 40.
    picture->ScrollImageTo(20, 0, false);
    uint8_t scrolled[4] = {0, 0, 0, 0};
    picker.SamplePreviewPixel(AtPort(*picture, frame.left + 20, frame.top + 24), scrolled);
    EXPECT_EQ(Word(scrolled), 6u * 1000 + 10);

    // Without the picture pane the window is not a preview.
    picture.reset();
    EXPECT_THROW(picker.SamplePreviewPixel(AtPort(*window, 20, 20), pixel), LException);
}

}  // namespace
