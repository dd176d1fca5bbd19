#include "ControlsFixture.h"
#include "editor/params/CDialControl.h"
#include "port/XTrackable.h"
#include <cmath>
#include <string>
#include <vector>

namespace {

// What the dial said, in order; a 'Dial' carries its angle.
struct DialLog : public LListener {
    std::vector<std::string> heard;
    std::vector<float> angles;
    void ListenToMessage(MessageT message, void* parameter) override
    {
        if (message == 'Dial') {
            heard.push_back("Dial");
            angles.push_back(*static_cast<float*>(parameter));
        } else {
            heard.push_back(message == 'BgnT' ? "BgnT" : message == 'EndT' ? "EndT" : "?");
        }
    }
};

class DialControlTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        URegistrar::Register<CDialControl>();
        // The angle view's dial: 38 x 38 at (3, 23), picture 149.
        ByteWriter data;
        data.Pane('Dial', 38, 38, 3, 23).Control('Dial', 0, 0, 0).I16(149);
        dial = Make<CDialControl>('Dial', data);
        dial->AddListener(&log);
    }
    void TearDown() override
    {
        XTrackable::CancelTracking();
        ControlsTest::TearDown();
    }
    // A local point at (dx, dy) from the dial's centre (22, 42).
    static Point FromCentre(int16_t dx, int16_t dy) { return Point{int16_t(42 + dy), int16_t(22 + dx)}; }
    EventRecord Mouse(Point where, UINT message) const
    {
        dial->LocalToPortPoint(where);
        dial->PortToGlobalPoint(where);
        EventRecord event;
        event.InitWithPoint(where);
        event.message = message;
        return event;
    }
    void Press(Point where)
    {
        SMouseDownEvent down = {Mouse(where, WM_LBUTTONDOWN), where, where, false};
        dial->ClickSelf(down);
    }

    CDialControl* dial = nullptr;
    DialLog log;
};

}  // namespace

TEST_F(DialControlTest, PointerAnglesCountWholeTurns)
{
    ASSERT_NE(dial, nullptr);
    EXPECT_EQ(dial->GetPictureID(), 149);
    // atan2(18, 100) is 10.2 degrees, atan2(17, -100) 170.4 and atan2(-18, 100) -10.2: each
    // truncated toward zero.
    const Point at10 = FromCentre(100, 18), at170 = FromCentre(-100, 17), atMinus10 = FromCentre(100, -18);
    const struct {
        float current;
        Point pointer;
        float expected;
    } cases[] = {
        {0, at10, 10},
        {350, at10, 370},         // across a full turn, not back to 10
        {-20, at170, -190},       // the shorter way round, below -180
        {10, atMinus10, -10},
        {370, atMinus10, 350},
        {-350, atMinus10, -370},
        {720, at170, 890},
        {180, FromCentre(-100, 0), 180},   // exactly opposite
        {-180, FromCentre(-100, 0), -180}, // the same spot one turn down: the nearer one
        {35999, at10, 35999},     // held at the clamp however far it turns on
        {35990, at10, 35999},
        {-35999, atMinus10, -35999},
    };
    for (const auto& c : cases) {
        dial->SetAngle(c.current);
        EXPECT_EQ(dial->PointToAngle(c.pointer), c.expected) << c.current;
    }
}

TEST_F(DialControlTest, ADragReportsEachNewPointBetweenItsBrackets)
{
    dial->SetAngle(350);
    Press(FromCentre(10, -2));  // atan2(-2, 10) = -11.3: -11 is 349 on this turn
    EXPECT_TRUE(dial->IsTrackingMouse());
    EXPECT_EQ(dial->GetAngle(), 349.0f);
    XTrackable::DispatchMouseMove(Mouse(FromCentre(100, 18), WM_MOUSEMOVE));
    XTrackable::DispatchMouseMove(Mouse(FromCentre(100, 18), WM_MOUSEMOVE));  // the same point
    XTrackable::DispatchMouseMove(Mouse(FromCentre(-100, 17), WM_MOUSEMOVE));
    XTrackable::DispatchMouseUp(Mouse(FromCentre(-100, 17), WM_LBUTTONUP));
    EXPECT_FALSE(dial->IsTrackingMouse());
    EXPECT_EQ(log.heard, (std::vector<std::string>{"BgnT", "Dial", "Dial", "EndT"}));
    EXPECT_EQ(log.angles, (std::vector<float>{370, 530}));
    EXPECT_EQ(dial->GetAngle(), 530.0f);
}

TEST_F(DialControlTest, APressInTheBorderIsNotTaken)
{
    const Point border[] = {{23 + 3, 3 + 20}, {23 + 20, 3 + 2}, {23 + 35, 3 + 20}, {23 + 20, 3 + 34}};
    for (const Point& where : border) {
        Press(where);
        EXPECT_FALSE(dial->IsTrackingMouse()) << where.h << ',' << where.v;
    }
    EXPECT_TRUE(log.heard.empty());
    EXPECT_EQ(dial->GetAngle(), 0.0f);
    Press(Point{23 + 4, 3 + 4});  // the first pixel inside
    EXPECT_TRUE(dial->IsTrackingMouse());
}

TEST_F(DialControlTest, SettingTheAngleBroadcastsNothing)
{
    dial->SetAngle(-400);
    EXPECT_EQ(dial->GetAngle(), -400.0f);
    EXPECT_TRUE(log.heard.empty());
}

// The angle view's picture 149 is not among the editor's resources: the dial still shows a knob
// around its needle, not a lone line on the window's background.
TEST_F(DialControlTest, TheDialShowsAKnobAroundItsNeedle)
{
    dial->SetAngle(0);  // the needle points right
    HWND hwnd = window->GetNativeWindow();
    SetWindowPos(hwnd, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE);
    window->Show();
    window->Select();
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    Rect frame;
    dial->CalcPortFrameRect(frame);
    HDC dc = GetDC(hwnd);
    const int cx = frame.left + 18, cy = frame.top + 19;
    // Left of the pivot and below it: inside the knob, off the needle.
    const COLORREF left = GetPixel(dc, cx - 8, cy);
    const COLORREF below = GetPixel(dc, cx, cy + 6);
    const COLORREF corner = GetPixel(dc, frame.left, frame.top);
    const COLORREF needle = GetPixel(dc, cx + 8, cy);
    ReleaseDC(hwnd, dc);
    EXPECT_NE(left, corner);
    EXPECT_EQ(left, below);
    EXPECT_EQ(needle, RGB(255, 255, 255));
    EXPECT_NE(left, RGB(255, 255, 255));
}
