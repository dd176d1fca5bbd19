/*
 * Checks how a control pane and its implementation object work together: value changes, creation
 * from a stream, and mouse tracking. A noting implementation and a control subclass append to one
 * global call list, so each test can compare the exact order of calls across both objects. Changes
 * to the control's value are also caught by a listener. The implementation class must be
 * registered before a control asks for it by ID, which the fixture does ahead of each test.
 */
#include "FrameworkFixture.h"
#include "framework/LControlPane.h"
#include "framework/LStream.h"
#include "tests/support/ViewStreamWriter.h"
#include <memory>
#include <string>
#include <vector>

namespace {

// Shared by the implementation and the control, so entries from both stand in true call order. The
// fixture empties it before each test, and tests with several parts empty it between them.
std::vector<std::string> gCalls;

// An implementation that notes what its control tells it.
class NotingImp : public LControlImp {
public:
    enum : uint32_t { class_ID = 'nimp' };
    explicit NotingImp(LStream* stream) : LControlImp(stream) {}
    void Init(LControlPane* pane, int16_t kind, ConstStr255Param title, int16_t traits, int32_t refCon) override
    {
        LControlImp::Init(pane, kind, title, traits, refCon);
        // The title is a Pascal string: byte 0 is the length and the characters start at byte 1,
        // without a closing NUL to rely on.
        gCalls.push_back("init " + std::to_string(kind) + " " + std::string(reinterpret_cast<const char*>(title + 1), title[0]) +
                         " " + std::to_string(traits));
    }
    void FinishCreateSelf() override { gCalls.push_back("finish"); }
    void DrawSelf() override { gCalls.push_back("draw"); }
    void SetValue(int32_t value) override
    {
        // Reads the pane's value before the pane has stored the new one. Going from 5 to 8
        // therefore logs "value 8 was 5"; if the pane stored first, it would log "was 8".
        gCalls.push_back("value " + std::to_string(value) + " was " + std::to_string(mControlPane->GetValue()));
    }
    void SetPushedState(bool pushed) override
    {
        // Logs only a change of state, so repeated calls with the same state while the mouse moves
        // add no entries.
        if (pushed != mPushed)
            gCalls.push_back(pushed ? "push" : "release");
        mPushed = pushed;
    }

private:
    bool mPushed = false;
};

class ResultControl : public LControlPane {
public:
    // Starts at value 5 in the range 0 to 10, with message 'Valu'. The title's "\2" is its Pascal
    // length byte, which is why Init logs "init 7 Go 3".
    ResultControl(const SPaneInfo& pane, ClassIDT impId)
        : LControlPane(pane, impId, 7, reinterpret_cast<const unsigned char*>("\2Go"), 3, 'Valu', 5, 0, 10)
    {
    }
    void HotSpotResult(int16_t hotSpot) override { gCalls.push_back("result " + std::to_string(hotSpot)); }
};

struct Heard : public LListener {
    std::vector<std::pair<MessageT, int32_t>> messages;
    void ListenToMessage(MessageT message, void* parameter) override
    {
        // The parameter points to the value and is read during the call; a message without a
        // parameter is noted as -1.
        messages.emplace_back(message, parameter != nullptr ? *static_cast<int32_t*>(parameter) : -1);
    }
};

class ControlTest : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        URegistrar::Register<NotingImp>();
        gCalls.clear();
    }
};

// Builds a mouse event from a position in the pane's local coordinates, going through port to
// global coordinates because events carry global points. Point lists v before h, the reverse of
// this function's arguments.
EventRecord MouseAt(LPane* pane, int16_t h, int16_t v, UINT message)
{
    Point where = {v, h};
    pane->LocalToPortPoint(where);
    pane->PortToGlobalPoint(where);
    EventRecord event;
    event.InitWithPoint(where);
    event.message = message;
    return event;
}

}  // namespace

TEST_F(ControlTest, ValueIsHeldInItsRangeToldToTheImplementationFirstAndBroadcastWhenItChanges)
{
    SPaneInfo info;
    info.width = 40;
    info.height = 20;
    ResultControl control(info, 'nimp');
    Heard heard;
    control.AddListener(&heard);
    control.SetValue(8);
    control.SetValue(8);    // no change: nothing
    control.SetValue(50);   // held at 10
    control.SetValue(-3);   // held at 0
    // The range was 0 to 10 and the value 0. A maximum of -1 pulls the value down to -1, and this
    // counts as a change: the implementation is told and the message is sent.
    control.SetMaxValue(-1);  // the value follows a range that leaves it behind
    EXPECT_EQ(control.GetValue(), -1);
    EXPECT_EQ(heard.messages, (std::vector<std::pair<MessageT, int32_t>>{
                                  {'Valu', 8}, {'Valu', 10}, {'Valu', 0}, {'Valu', -1}}));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"init 7 Go 3", "value 8 was 5", "value 10 was 8", "value 0 was 10",
                                                "value -1 was 0"}));
    // A value message of 0 broadcasts nothing.
    control.SetValueMessage(msg_Nothing);
    control.SetMinValue(-5);
    // The value moves from -1 to -4 inside the widened range, so it does change; the listener's
    // count stays at 4 only because the value message is 0.
    control.SetValue(-4);
    EXPECT_EQ(heard.messages.size(), 4u);
}

TEST_F(ControlTest, StreamMadeControlReadsItsFieldsAndItsImplementationsAndFinishesThroughIt)
{
    ViewStreamWriter w;
    ByteWriter data;
    // The stream's value of 40 lies above its maximum of 20 on purpose, to show that reading does
    // not hold it in the range.
    data.Pane(9, 30, 12, 0, 0).Control('Ctrl', 40, 0, 20).Imp(12, 130, "Title");
    w.Object('view', ByteWriter().Pane(1, 100, 100, 0, 0).View(100, 100)).Begin();
    w.Object('ctlp', data).End();
    URegistrar::RegisterClass('ctlp', ClassCreatorFunc([](LStream* s) -> LPane* { return new LControlPane(s, 'nimp'); }));
    LDataStream stream = w.Finish();
    std::unique_ptr<LPane> top(UReanimator::ReadObjects(&stream));
    auto* control = dynamic_cast<LControlPane*>(top->FindPaneByID(9));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetValueMessage(), MessageT('Ctrl'));
    EXPECT_NE(dynamic_cast<NotingImp*>(control->GetControlImp()), nullptr);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"init 12 Title 130", "finish"}));
    EXPECT_EQ(control->GetValue(), 40);  // as the stream gives it, until it is set
    // Setting the same 40 again is enough to bring it into the range, giving 20.
    control->SetValue(control->GetValue());
    EXPECT_EQ(control->GetValue(), 20);
    // An implementation ID with no class leaves a control that draws nothing.
    SPaneInfo info;
    LControlPane plain(info, 'none', 0, nullptr, 0, 0, 0, 0, 1);
    ASSERT_NE(plain.GetControlImp(), nullptr);
    EXPECT_EQ(plain.FindHotSpot(Point{0, 0}), 1);
}

TEST_F(ControlTest, AClickTracksItsHotSpotUntilTheReleaseAndOnlyAReleaseInsideGivesTheResult)
{
    std::unique_ptr<LWindow> window(LWindow::CreateWindow(128, nullptr));
    SPaneInfo info;
    info.width = 40;
    info.height = 20;
    info.left = 30;
    info.top = 30;
    info.superView = window.get();
    auto* control = new ResultControl(info, 'nimp');
    for (bool releaseInside : {true, false}) {
        gCalls.clear();
        // The control covers 30 to 70 across and 30 to 50 down in these coordinates. So (35, 35)
        // is inside, while 90 and 100 across are outside.
        SMouseDownEvent down = {MouseAt(control, 35, 35, WM_LBUTTONDOWN), {35, 35}, {35, 35}, false};
        control->ClickSelf(down);
        EXPECT_TRUE(control->IsTrackingHotSpot());
        EXPECT_TRUE(XTrackable::IsAnyTracking());
        XTrackable::DispatchMouseMove(MouseAt(control, 90, 35, WM_MOUSEMOVE));   // out
        XTrackable::DispatchMouseMove(MouseAt(control, 36, 36, WM_MOUSEMOVE));   // back in
        const int16_t h = releaseInside ? 40 : 100;
        XTrackable::DispatchMouseUp(MouseAt(control, h, 40, WM_LBUTTONUP));
        EXPECT_FALSE(control->IsTrackingHotSpot());
        EXPECT_FALSE(XTrackable::IsAnyTracking());
        std::vector<std::string> expected = {"push", "release", "push"};
        // The button is released in both cases, and before the result is reported; only the result
        // entry depends on where the mouse went up.
        if (releaseInside) {
            expected.push_back("release");
            expected.push_back("result 1");
        } else {
            expected.push_back("release");
        }
        EXPECT_EQ(gCalls, expected) << releaseInside;
    }
    // A capture lost in the middle gives no result.
    gCalls.clear();
    SMouseDownEvent down = {MouseAt(control, 35, 35, WM_LBUTTONDOWN), {35, 35}, {35, 35}, false};
    control->ClickSelf(down);
    // Cancelling must still log a release, or the control would stay drawn as pushed.
    XTrackable::CancelTracking();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"push", "release"}));
    EXPECT_FALSE(control->IsTrackingHotSpot());
    // Without the mouse: pushed, released, the result.
    gCalls.clear();
    control->SimulateHotSpotClick(1);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"push", "release", "result 1"}));
}
