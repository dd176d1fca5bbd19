/*
 * Checks the look and mouse handling that CSliderImp gives an LSlider: the mapping between values
 * and pixels, a click and drag, a drag cut short, and the drawing. The fixture builds one slider
 * of 178 x 20 with values 0 to 100, and the tests act on it through the slider, its imp and the
 * shared tracking calls. A press opens the tracking, moves and the release are dispatched to it,
 * and a log keeps the bracket and the values in the order they were sent.
 */
#include "ControlsFixture.h"
#include "editor/controls/CSliderImp.h"
#include "framework/LSlider.h"
#include "port/XTrackable.h"
#include "tests/support/DibSurface.h"
#include <memory>
#include <string>
#include <vector>

namespace {

// What a slider said, in order: its tracking bracket and its values.
struct SliderLog : public LListener {
    // Holds "BgnT" and "EndT" for the bracket and the decimal text of each value.
    std::vector<std::string> heard;
    void ListenToMessage(MessageT message, void* parameter) override
    {
        // The bracket messages are told apart first, because the parameter of the others is read
        // as a pointer to a 32-bit value.
        if (message == msg_BeginTracking)
            heard.push_back("BgnT");
        else if (message == msg_EndTracking)
            heard.push_back("EndT");
        else
            heard.push_back(std::to_string(*static_cast<int32_t*>(parameter)));
    }
};

class SliderImpTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        URegistrar::Register<CSliderImp>();  // in place of the framework's slider look
        ByteWriter data;
        // The parameter slider: 178 x 20, values 0 to 100, starting at 50.
        data.Pane('Slid', 178, 20, 0, 0).Control('Slid', 50, 0, 100).Imp(0, 0, "");
        slider = Make<LSlider>('slid', data);
        // The cast gives null if the slider was built with another look, which the geometry test
        // checks first.
        imp = dynamic_cast<CSliderImp*>(slider->GetControlImp());
        slider->AddListener(&log);
    }
    // A mouse message at a point of the slider's local coordinates.
    EventRecord Mouse(int16_t h, int16_t v, UINT message) const
    {
        Point where = {v, h};
        slider->LocalToPortPoint(where);
        slider->PortToGlobalPoint(where);
        EventRecord event;
        event.InitWithPoint(where);
        event.message = message;
        return event;
    }
    // The arguments are across then down, while Point wants v first, so they are swapped here.
    void Press(int16_t h, int16_t v)
    {
        SMouseDownEvent down = {Mouse(h, v, WM_LBUTTONDOWN), {v, h}, {v, h}, false};
        slider->ClickSelf(down);
    }

    LSlider* slider = nullptr;
    CSliderImp* imp = nullptr;
    SliderLog log;
};

}  // namespace

TEST_F(SliderImpTest, GeometryMapsValuesToTheTrackAndBack)
{
    ASSERT_NE(imp, nullptr);
    EXPECT_TRUE(imp->IsHorizontal());
    // A position is the left edge of the thumb, which is 6 wide. It runs from 5 to 178 - 9 = 169,
    // so 164 pixels carry the values, while the track is the width less 3 at each end: 172.
    EXPECT_EQ(imp->TrackStart(), 5);
    EXPECT_EQ(imp->TrackEnd(), 169);
    EXPECT_EQ(imp->TrackLength(), 172);
    // Values outside the range stop at its ends. Value 1 lies at 5 + 1.64, rounded to 7, and 99 at
    // 5 + 162.36, rounded to 167.
    const struct {
        int32_t value;
        int16_t position;
    } toPosition[] = {{0, 5}, {-7, 5}, {100, 169}, {250, 169}, {50, 87}, {1, 7}, {99, 167}};
    for (const auto& c : toPosition)
        EXPECT_EQ(imp->ValueToPosition(c.value), c.position) << c.value;
    // trunc(100 / 164 x (p - 5) + 0.5)
    const struct {
        int16_t position;
        int32_t value;
    } toValue[] = {{5, 0}, {169, 100}, {87, 50}, {6, 1}, {168, 99}, {10, 3}};
    for (const auto& c : toValue)
        EXPECT_EQ(imp->PositionToValue(c.position), c.value) << c.position;
    Rect thumb;
    imp->CalcThumbRect(thumb, imp->ValueToPosition(100));
    EXPECT_EQ(thumb.left, 178 - 9);
    EXPECT_EQ(thumb.right, 178 - 3);
    EXPECT_EQ(thumb.top, 4);
    EXPECT_EQ(thumb.bottom, 13);
    // With the value at 50 the thumb covers 87 up to 93, so 88 is on it and 20 is bare track.
    EXPECT_EQ(imp->FindHotSpot(Point{8, 88}), CSliderImp::kThumbPart);
    EXPECT_EQ(imp->FindHotSpot(Point{8, 20}), CSliderImp::kTrackPart);
}

TEST_F(SliderImpTest, ClickJumpsTheThumbAndADragFollowsLiveInsideItsSlop)
{
    Press(90, 10);  // on the thumb at 50 already
    EXPECT_EQ(slider->GetValue(), 50);
    XTrackable::DispatchMouseUp(Mouse(90, 10, WM_LBUTTONUP));
    // The thumb already centres on 90, so no value is sent between the brackets.
    EXPECT_EQ(log.heard, (std::vector<std::string>{"BgnT", "EndT"}));
    slider->SetValue(20);
    // Drops what SetValue may have sent, so that the log holds the drag alone.
    log.heard.clear();
    Press(90, 10);  // the thumb centres under the click: position 87
    EXPECT_EQ(slider->GetValue(), 50);
    EXPECT_TRUE(XTrackable::IsAnyTracking());
    // Position 97 gives 100 / 164 x 92 + 0.5 = 56.6, cut to 56.
    XTrackable::DispatchMouseMove(Mouse(100, 10, WM_MOUSEMOVE));   // +10 pixels
    EXPECT_EQ(slider->GetValue(), 56);
    // Going too far off the slider puts back the press value and sends it, but the drag stays
    // open, so coming nearer picks it up again.
    XTrackable::DispatchMouseMove(Mouse(100, 45, WM_MOUSEMOVE));   // 25 below: back to the press
    EXPECT_EQ(slider->GetValue(), 50);
    EXPECT_EQ(imp->GetThumbPosition(), 87);
    XTrackable::DispatchMouseMove(Mouse(120, 35, WM_MOUSEMOVE));   // 15 below: inside again
    EXPECT_EQ(slider->GetValue(), 68);
    // The release sets a last value of its own, sent before "EndT": position 187 is held at 169,
    // which is 100.
    XTrackable::DispatchMouseUp(Mouse(190, 10, WM_LBUTTONUP));     // clamped at the track's end
    EXPECT_EQ(slider->GetValue(), 100);
    EXPECT_FALSE(XTrackable::IsAnyTracking());
    EXPECT_FALSE(imp->IsMouseDown());
    EXPECT_EQ(log.heard, (std::vector<std::string>{"BgnT", "50", "56", "50", "68", "100", "EndT"}));
}

TEST_F(SliderImpTest, LostCaptureRestoresTheMouseDownValueAndEndsTheDrag)
{
    slider->SetValue(10);
    log.heard.clear();
    Press(60, 10);  // position 57: value 32
    const int32_t down = slider->GetValue();
    EXPECT_EQ(down, 32);
    XTrackable::DispatchMouseMove(Mouse(130, 10, WM_MOUSEMOVE));
    EXPECT_NE(slider->GetValue(), down);
    XTrackable::CancelTracking();  // what the window does on WM_CAPTURECHANGED
    // The value returns to the 32 set by the press, not to the 10 from before it.
    EXPECT_EQ(slider->GetValue(), down);
    EXPECT_EQ(imp->GetThumbPosition(), imp->ValueToPosition(down));
    EXPECT_FALSE(imp->IsMouseDown());
    EXPECT_FALSE(imp->IsTrackingThumb());
    EXPECT_FALSE(XTrackable::IsAnyTracking());
    // Guards the indexing below, which reads the last two entries: the restored value must come
    // before the end of the bracket.
    ASSERT_GE(log.heard.size(), 4u);
    EXPECT_EQ(log.heard.front(), "BgnT");
    EXPECT_EQ(log.heard[log.heard.size() - 2], "32");
    EXPECT_EQ(log.heard.back(), "EndT");
    // Later moves reach no slider.
    XTrackable::DispatchMouseMove(Mouse(10, 10, WM_MOUSEMOVE));
    EXPECT_EQ(slider->GetValue(), down);
}

TEST_F(SliderImpTest, DrawsAGreyBarWithAGrooveAndThePictureThumb)
{
    // Larger than the slider, so a margin remains around it.
    DibSurface surface(190, 30);
    std::unique_ptr<XGrafPort> port(new XGrafPort);
    XGrafPort* saved = nullptr;
    // The current port is kept and put back, so drawing into the bitmap does not leave another
    // port current for later code.
    GetPort(&saved);
    port->OpenOffscreenDC(surface.Bitmap());
    imp->DrawSelf();
    port->CloseOffscreenDC();
    SetPort(saved);
    // The bar is the frame inset by 3; the groove runs at its centre line, v = 10.
    EXPECT_EQ(surface.Pixel(4, 4), RGB(0xBB, 0xBB, 0xBB));
    // Outside the bar the surface keeps its own colour.
    EXPECT_EQ(surface.Pixel(2, 4), RGB(0x11, 0x22, 0x33));
    // The groove is light on its centre line, with a dark line above it and a dark left end; its
    // last pixel is at 167.
    EXPECT_EQ(surface.Pixel(40, 10), RGB(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(surface.Pixel(11, 10), RGB(0x77, 0x77, 0x77));
    EXPECT_EQ(surface.Pixel(40, 9), RGB(0x77, 0x77, 0x77));
    EXPECT_EQ(surface.Pixel(167, 10), RGB(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(surface.Pixel(168, 10), RGB(0xBB, 0xBB, 0xBB));
    // The thumb at 50 (position 87): picture 2007, white at its top left, black at its right.
    EXPECT_EQ(surface.Pixel(87, 4), RGB(0xFF, 0xFF, 0xFF));
    // The thumb's last column is 87 + 6 - 1 = 92; by 94 the bar shows again.
    EXPECT_EQ(surface.Pixel(92, 6), RGB(0, 0, 0));
    EXPECT_EQ(surface.Pixel(94, 6), RGB(0xBB, 0xBB, 0xBB));
}
