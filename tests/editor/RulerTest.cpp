// The ruler's ticks and labels, its time views, its answers to preference changes and the thumb's
// drag in whole frames; and the marker band following the timeline's width.
#include "editor/timeline/CCTIThumbControl.h"
#include "editor/timeline/CMarkerView.h"
#include "editor/timeline/CRulerView.h"
#include "framework/UTextTraits.h"
#include "tests/editor/ControlsFixture.h"
#include "tests/editor/TimelineFixture.h"

namespace {

class CountingRuler : public CRulerView {
public:
    enum : uint32_t { class_ID = 'tRul' };
    explicit CountingRuler(LStream* stream) : CRulerView(stream) {}
    void Refresh() override
    {
        ++refreshes;
        CRulerView::Refresh();
    }
    int refreshes = 0;
};

// The window's part: the document's frame change comes back to the ruler as 'CTIp'.
struct TimeRelay : public LListener {
    LListener* ruler = nullptr;
    void ListenToMessage(MessageT message, void*) override
    {
        if (message == msg_CurrentFrameChanged && ruler != nullptr)
            ruler->ListenToMessage('CTIp', nullptr);
    }
};

class RulerTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        URegistrar::Register<CountingRuler>();
        URegistrar::Register<CMarkerView>();
        window->Show();
        ViewStreamWriter w;
        w.Object('tRul', ByteWriter().Pane('rulV', 380, 33, 0, 37).View(0, 0));
        ruler.reset(dynamic_cast<CountingRuler*>(Read(w)));
        ASSERT_NE(ruler, nullptr);
        ruler->SetTickCounter(counter.get(), &host);
        ruler->AddListener(&heard);
        relay.ruler = ruler.get();
        document->AddListener(&relay);
    }
    void TearDown() override
    {
        relay.ruler = nullptr;
        ruler.reset();
        TimelineFixture::TearDown();
    }
    void Scale(float p)
    {
        counter->SetPixelsPerFrame(p);
        uint16_t width = uint16_t(counter->GetTimelineExtent());
        ruler->ListenToMessage('tvwC', &width);
    }
    std::string Label(int32_t frame)
    {
        Str255 text;
        ruler->GetLabelText(frame, text);
        return std::string(reinterpret_cast<char*>(text + 1), text[0]);
    }
    EventRecord AtThumb(int32_t h)
    {
        // A point of the ruler's image, as the thumb's local coordinates are.
        SPoint32 image = {h, 5};
        Point p;
        ruler->ImageToLocalPoint(image, p);
        ruler->LocalToPortPoint(p);
        ruler->PortToGlobalPoint(p);
        EventRecord e;
        e.InitWithPoint(p);
        return e;
    }

    std::unique_ptr<CountingRuler> ruler;
    HeardMessages heard;
    TimeRelay relay;
};

TEST_F(RulerTest, TicksAndLabelsAtOnePixelAFrame)
{
    Scale(1.0f);  // D = 100: an image of 116 pixels
    DibSurface& s = BeginDrawing(400, 80);
    UTextTraits::SetPortTextTraits(130);
    std::vector<CRulerView::Tick> ticks;
    ruler->LayOutTicks(ticks);
    std::vector<int32_t> frames, labelled;
    for (const auto& t : ticks) {
        frames.push_back(t.frame);
        if (t.labelled)
            labelled.push_back(t.frame);
    }
    // Every 6th frame; of those only the multiples of 30 are multiples of 5 and may be labelled,
    // each at least 20 pixels after the label before it and inside the image (frame 90's would
    // reach its end).
    ASSERT_EQ(frames.size(), 17u);
    EXPECT_EQ(frames[1], 6);
    EXPECT_EQ(frames.back(), 96);
    ASSERT_FALSE(labelled.empty());
    EXPECT_EQ(labelled.front(), 0);
    for (int32_t f : labelled)
        EXPECT_EQ(f % 30, 0) << f;
    EXPECT_EQ(labelled.back(), 60);
    EXPECT_EQ(ticks[5].top, 33 - 11);  // frame 30, a multiple of 15
    EXPECT_EQ(ticks[1].top, 33 - 3);

    // At 4 pixels a frame every frame has a tick, 4 pixels apart.
    Scale(4.0f);
    ruler->LayOutTicks(ticks);
    EXPECT_EQ(ticks.size(), 101u);
    EXPECT_EQ(ticks[1].x - ticks[0].x, 4);
    EXPECT_EQ(ticks[5].top, 33 - 6);

    // Drawn: the long tick of frame 15 at x = 8 + 60, from b - 11 to b - 3, in the foreground.
    ruler->Draw(nullptr);
    Point origin = {0, 0};
    ruler->LocalToPortPoint(origin);
    EXPECT_EQ(s.Pixel(origin.h + 68, origin.v + 23), RGB(0, 0, 0));
    EXPECT_EQ(s.Pixel(origin.h + 68, origin.v + 21), RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(s.Pixel(origin.h + 72, origin.v + 30), RGB(0, 0, 0));  // frame 16: b - 3 only
    EXPECT_EQ(s.Pixel(origin.h + 72, origin.v + 29), RGB(0xFF, 0xFF, 0xFF));
}

TEST_F(RulerTest, LabelsInEachTimeView)
{
    host.timeCodeFormat = 1;
    EXPECT_EQ(Label(45), "01:15");  // SS:FF
    host.timeCodeFormat = 0;
    EXPECT_EQ(Label(45), "00:01.20");  // MM:SS.FF at 25
    host.timeCodeFormat = 1;
    host.GetUserPrefs().viewTime = 2;
    host.hasTimeCode = true;
    host.startTimeCode = 10;
    EXPECT_EQ(Label(0), "00:10");
    host.GetUserPrefs().viewTime = 1;
    EXPECT_EQ(Label(0), "0");
    EXPECT_EQ(Label(30), "30");
}

TEST_F(RulerTest, OnlyTheTimeViewPreferenceRedraws)
{
    ruler->refreshes = 0;
    host.GetUserPrefs().MarkChanged(true, 12);
    EXPECT_EQ(ruler->refreshes, 0);
    host.GetUserPrefs().MarkChanged(true, 13);
    EXPECT_EQ(ruler->refreshes, 1);
}

TEST_F(RulerTest, ThumbDragsInWholeFrames)
{
    Scale(4.0f);
    CCTIThumbControl* thumb = ruler->GetThumb();
    ASSERT_NE(thumb, nullptr);
    SMouseDownEvent press = {};
    press.macEvent = AtThumb(8);
    thumb->ClickSelf(press);
    EXPECT_TRUE(thumb->IsPressed());
    XTrackable::DispatchMouseMove(AtThumb(8 + 4 * 7 + 1));
    EXPECT_EQ(host.GetCurrentFrame(), 7);
    heard.messages.clear();
    // Within frame 7 (up to half a frame either side): nothing.
    XTrackable::DispatchMouseMove(AtThumb(8 + 4 * 7 + 2));
    EXPECT_EQ(host.GetCurrentFrame(), 7);
    EXPECT_TRUE(heard.messages.empty());
    XTrackable::DispatchMouseMove(AtThumb(-50));
    EXPECT_EQ(host.GetCurrentFrame(), 0);
    XTrackable::DispatchMouseMove(AtThumb(5000));
    EXPECT_EQ(host.GetCurrentFrame(), 100);
    XTrackable::DispatchMouseUp(AtThumb(5000));
    EXPECT_FALSE(thumb->IsPressed());
    // Past the visible right edge the ruler asks the window to scroll by the overshoot.
    bool scrolled = false;
    for (auto& m : heard.messages)
        scrolled = scrolled || (m.first == MessageT('ScrH') && m.second > 0);
    EXPECT_TRUE(scrolled);

    // 'CTIp' moves the thumb to the current frame: centred on 8 + 4 x 20.
    host.SetCurrentFrameForTest(20);
    ruler->ListenToMessage('CTIp', nullptr);
    SPoint32 at, image;
    thumb->GetFrameLocation(at);
    ruler->GetImageLocation(image);
    EXPECT_EQ(at.h - image.h, 8 + 80 - 7);
}

// The thumb is icon 1003 drawn at its top-left corner: at frame 0 its frame starts at x = 8 - 7 and
// y = -1, so the pointer's tip (icon columns 7 and 8, rows 8 and 9) lies on the time line's two
// pixels x = 8 and 9 just above where the line starts at y = 10.
TEST_F(RulerTest, ThumbDrawsItsPointerOnTheTimeLine)
{
    Scale(4.0f);
    DibSurface& s = BeginDrawing(400, 80);
    ruler->Draw(nullptr);
    Point o = {0, 0};
    ruler->LocalToPortPoint(o);
    const COLORREF rim = RGB(0x3F, 0x3F, 0x3F);
    const struct {
        int h, v;
        COLORREF colour;
    } probes[] = {
        {8, 7, rim},  {9, 7, rim}, {8, 8, rim}, {9, 8, rim},  // the tip
        {6, 5, rim},                                          // the rim where the pointer narrows
        {6, 1, RGB(0xA8, 0xA8, 0xA8)},                        // the body
        {5, 0, RGB(0xDC, 0xDC, 0xDC)},                        // the light top row
        {5, 5, RGB(0xFF, 0xFF, 0xFF)},  // beside it the ruler's white band line at t + 5
        {8, 10, RGB(0xFF, 0xFF, 0xFF)}, // the time line below the tip: white, then dark
        {9, 10, Shown(10485, 8519, 10485)},
    };
    for (const auto& p : probes)
        EXPECT_EQ(s.Pixel(o.h + p.h, o.v + p.v), p.colour) << p.h << "," << p.v;
}

TEST_F(RulerTest, MarkerBandFollowsTheWidth)
{
    ViewStreamWriter w;
    w.Object('mrkV', ByteWriter().Pane('mrkV', 380, 17, 0, 20).View(0, 0));
    std::unique_ptr<CMarkerView> band(dynamic_cast<CMarkerView*>(Read(w)));
    ASSERT_NE(band, nullptr);
    EXPECT_THROW(band->SetTickCounter(nullptr), LException);
    uint16_t width = 1616;
    band->ListenToMessage('tvwC', &width);
    SDimension32 image;
    band->GetImageSize(image);
    EXPECT_EQ(image.width, 1616);
    EXPECT_EQ(image.height, 17);
}

}  // namespace
