// Curve controls driven by synthetic mouse messages: the parameter curve of the filter track's
// Opacity row (values 0 to 100 over a plot 100 pixels high), and a point path with a crosshair over
// the sphere track's position. Pixels are worked from the mapping by hand: x = 8 + w t, y = 4 + 92
// (1 - v / 100) in a control 100 pixels high.
#include "editor/curves/CParamControlPoint.h"
#include "editor/curves/CParamCurveControl.h"
#include "editor/timeline/CBaseTrackView.h"
#include "editor/undo/CMultipleUndoer.h"
#include "editor/undo/KeyFrameActions.h"
#include "engine/KeyFrame.h"
#include "engine/TrackAction.h"
#include "tests/editor/TimelineFixture.h"
#include <cmath>
#include <memory>

namespace {

const NodePath kFilter = {1};
const NodePath kCurveRow = {1, 1, 1};
const NodePath kSphere = {2};
constexpr int32_t kOpacity = 3;
constexpr int32_t kPositionX = 4;
constexpr int32_t kPositionY = 5;

bool gShiftDown = false;
bool gAltDown = false;

SHORT WINAPI FakeKeys(int key)
{
    const bool down = (key == VK_SHIFT && gShiftDown) || (key == VK_MENU && gAltDown);
    return down ? SHORT(0x8000) : SHORT(0);
}

// A point path over the sphere's position, 200 pixels to the unit, with the crosshair only: the
// drag rule of the composite preview's overlay.
class PointPathCurve : public CCurveControl {
public:
    PointPathCurve(const SPaneInfo& pane, const SViewInfo& view, RenderTree* document)
        : CCurveControl(pane, view, document)
    {
    }
    ~PointPathCurve() override { delete pending; }
    NodePath GetNodePath() override { return kSphere; }
    int32_t HorizontalToPixel(float x) override { return int32_t(x * 200.0f); }
    int32_t VerticalToPixel(float y) override { return int32_t(y * 200.0f); }
    float TimeToHorizontal(float t) override { return GetKeyFrameList()->GetValueAtTime(t, kPositionX); }
    float TimeToVertical(float t) override { return GetKeyFrameList()->GetValueAtTime(t, kPositionY); }
    int32_t HandleHorizontalPixel(float, int32_t) override { return 0; }
    int32_t HandleVerticalPixel(float, int32_t) override { return 0; }
    float GetVerticalScale() override { return 1.0f / 200.0f; }
    float GetHorizontalScale() override { return 1.0f / 200.0f; }
    int32_t GetHandleComponentBase() override { return 0; }
    int32_t GetHorizontalParam() override { return kPositionX; }
    int32_t GetVerticalParam() override { return kPositionY; }
    void BuildControlPoints() override
    {
        ClearControlPoints();
        AddPositionTracker();
        ++builds;
    }
    void SetPointValues(float x, int32_t xId, float y, int32_t yId, float time) override
    {
        KeyFrameShepherd& shepherd = GetDocument()->GetShepherd();
        if (!mActionPending) {
            mActionPending = true;
            pending = new CXYParamChangeAction(kSphere, &shepherd, time, x, xId, y, yId);
        }
        shepherd.SetPointParamValue(kSphere, xId, x, yId, y, time);
        pending->SetValues(x, y);
    }
    void SetHandleValues(float, float, float, int32_t) override {}
    void PostPendingActions() override
    {
        LAction* action = pending;
        pending = nullptr;
        if (action != nullptr)
            LCommander::PostAnAction(action);
    }

    CXYParamChangeAction* pending = nullptr;
    int builds = 0;
};

struct Heard : LListener {
    void ListenToMessage(MessageT message, void*) override { messages.push_back(message); }
    std::vector<MessageT> messages;
};

class CurveControlsTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        MakeFixtureEffect();
        host.GetUserPrefs().showTransformTracks = 1;
        BaseTrack* filter = Tracks().GetTrack(1);
        auto* tree = dynamic_cast<ParamTabNode*>(filter->GetTrackAction()->GetParamTree());
        ASSERT_NE(tree, nullptr);
        // Two rows: a tree of one row would stand in the track's place.
        tree->AddChild(new ParamNode(filter->GetKeyFrameList(), kOpacity));
        tree->AddChild(new ParamNode(filter->GetKeyFrameList(), 12));
        ASSERT_NE(dynamic_cast<ParamCurveNode*>(Node(kCurveRow)), nullptr);
        ASSERT_NE(dynamic_cast<ParamNode*>(Node({1, 1})), nullptr);
        ASSERT_NE(Keys(kCurveRow), nullptr);
        window->Show();
        application.reset(new LCommander(nullptr));
        undoer = new CMultipleUndoer(document.get());
        application->AddAttachment(undoer);
        LCommander::SwitchTarget(application.get());
        savedKeys = SetKeyStateReader(FakeKeys);
    }
    void TearDown() override
    {
        gShiftDown = gAltDown = false;
        SetKeyStateReader(savedKeys);
        XTrackable::CancelTracking();
        row.reset();
        LCommander::SwitchTarget(nullptr);
        application.reset();
        TimelineFixture::TearDown();
    }

    KeyFrameList& List() { return *Keys(kFilter); }
    // A keyframe of the Opacity parameter alone.
    void Key(float t, float value, int16_t kind)
    {
        List().SetInterpolationAt(kOpacity, kind, t);
        ASSERT_TRUE(List().SetValueChecked(kOpacity, value, t));
    }
    // The curve row of D frames at p pixels a frame, its control `height` pixels high.
    CParamCurveControl* MakeCurve(int32_t frames, float pixelsPerFrame, int16_t height = 100)
    {
        host.SetFrameCountForTest(frames);
        counter.reset(new CTickCounter(document.get(), pixelsPerFrame));
        row.reset(new CBaseTrackView(counter.get(), kCurveRow, document.get()));
        row->PutInside(window.get(), true);
        row->ResizeFrameTo(300, int16_t(height + 8), false);
        row->PlaceInSuperImageAt(0, 0, false);
        row->Show();
        SPaneInfo pane;
        pane.paneID = 1;
        pane.width = 300;
        pane.height = height;
        pane.top = 4;
        pane.superView = row.get();
        SViewInfo view;
        view.imageSize = {300, height};
        curve = new CParamCurveControl(pane, view, row.get(), document.get(), counter.get());
        curve->FinishCreate();
        return curve;
    }
    // A mouse message at a point of a control (its local coordinates), in screen coordinates.
    static EventRecord At(LView& control, int32_t h, int32_t v)
    {
        Point p = {int16_t(v), int16_t(h)};
        control.LocalToPortPoint(p);
        control.PortToGlobalPoint(p);
        EventRecord e;
        e.InitWithPoint(p);
        return e;
    }
    static void Press(CParamControlPoint* point, const EventRecord& where)
    {
        SMouseDownEvent event = {};
        event.macEvent = where;
        point->ClickSelf(event);
    }
    static Point CentreOf(CParamControlPoint* point)
    {
        Rect r;
        point->CalcLocalFrameRect(r);
        return Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)};
    }
    template <typename T>
    T* PointAt(CCurveControl& control, float time, int32_t selector = -1)
    {
        for (CParamControlPoint* p : control.GetControlPoints()) {
            T* typed = dynamic_cast<T*>(p);
            auto* handle = dynamic_cast<CBezierControlPoint*>(p);
            if (typed == nullptr || (selector < 0) != (handle == nullptr))
                continue;
            if (dynamic_cast<CPositionControlPoint*>(p)->GetKeyTime() == time &&
                (handle == nullptr || handle->GetSelector() == selector))
                return typed;
        }
        return nullptr;
    }
    float ValueAt(float t) { return List().GetValueOrDefault(List().FindKeyFrameAtTime(t, 1), kOpacity); }

    std::unique_ptr<LCommander> application;
    CMultipleUndoer* undoer = nullptr;
    KeyStateReader savedKeys = nullptr;
    std::unique_ptr<CBaseTrackView> row;
    CParamCurveControl* curve = nullptr;  // owned by the row
};

TEST_F(CurveControlsTest, ValuesAndTimesMapOntoThePlotAndTheTimelineScale)
{
    Key(0.0f, 50.0f, 5);
    CParamCurveControl* c = MakeCurve(100, 2.0f);  // w = 200
    EXPECT_FLOAT_EQ(c->GetValueMin(), 0.0f);
    EXPECT_FLOAT_EQ(c->GetValueRange(), 100.0f);
    // The display minimum on the plot's bottom line (top + 4 + (h - 8)), the maximum on its top.
    const struct {
        float value;
        int32_t v;
    } values[] = {{0.0f, 96}, {100.0f, 4}, {50.0f, 50}, {25.0f, 73}, {60.0f, 40}};
    for (const auto& c2 : values)
        EXPECT_EQ(c->VerticalToPixel(c2.value), c2.v) << c2.value;
    const struct {
        float time;
        int32_t h;
    } times[] = {{0.0f, 8}, {0.5f, 108}, {1.0f, 208}, {0.333f, 74}};
    for (const auto& c2 : times)
        EXPECT_EQ(c->HorizontalToPixel(c2.time), c2.h) << c2.time;
    EXPECT_FLOAT_EQ(c->GetVerticalScale(), -100.0f / 92.0f);
    EXPECT_FLOAT_EQ(c->GetHorizontalScale(), 1.0f / 200.0f);
    EXPECT_EQ(c->GetHandleComponentBase(), 2);
}

TEST_F(CurveControlsTest, ClicksCountWithinTheSquaredToleranceOfASampledFrame)
{
    // Four frames 50 pixels apart on a flat curve at 50: samples at x = 8, 58, 108, 158, 208, y = 50.
    Key(0.0f, 50.0f, 5);
    Key(1.0f, 50.0f, 5);
    CParamCurveControl* c = MakeCurve(4, 50.0f);
    const struct {
        int16_t dh, dv;
        bool wide, narrow;  // within 25² + 4² = 641, within 4² + 4² = 32
    } cases[] = {
        {4, 3, true, true},   {4, 4, true, false},  {5, 2, true, true},   {24, 5, true, false},
        {25, 4, false, false}, {25, 3, true, false}, {0, -5, true, true},  {0, 26, false, false},
    };
    for (const auto& k : cases) {
        float time = -1.0f;
        EXPECT_EQ(c->FindCurveTime(Point{int16_t(50 + k.dv), int16_t(108 + k.dh)}, time), k.wide) << k.dh << "," << k.dv;
        if (k.wide) {
            EXPECT_FLOAT_EQ(time, 0.5f);  // of two equal distances the earlier frame
        }
    }
    c->firstHitTolerance = 4;
    for (const auto& k : cases) {
        float time = -1.0f;
        EXPECT_EQ(c->FindCurveTime(Point{int16_t(50 + k.dv), int16_t(108 + k.dh)}, time), k.narrow)
            << k.dh << "," << k.dv;
    }

    // Alt-click on the curve adds an Ease In/Out keyframe there as one undo step; a plain click
    // adds nothing.
    SMouseDownEvent click = {};
    click.whereLocal = Point{52, 60};
    c->ClickSelf(click);
    EXPECT_EQ(undoer->CountActions(), 0);
    gAltDown = true;
    SMouseDownEvent onCurve = {};
    onCurve.whereLocal = Point{52, 60};  // nearest to frame 1 (x = 58)
    EXPECT_EQ(List().FindKeyFrameAtTime(0.25f, 1), 0);
    c->ClickSelf(onCurve);
    ASSERT_EQ(undoer->CountActions(), 1);
    EXPECT_NE(dynamic_cast<CNewKeyFrameOnCurveAction*>(undoer->GetActionAt(1)), nullptr);
    EXPECT_EQ(List().GetInterpolationAtTime(kOpacity, 0.25f), 8);
    EXPECT_NE(PointAt<CPositionControlPoint>(*c, 0.25f), nullptr);  // rebuilt by the document's message
}

TEST_F(CurveControlsTest, PointsStandForKeyFramesOfTheParameterAndTheHandlesOfEaseInOut)
{
    Key(0.0f, 20.0f, 5);
    Key(0.5f, 60.0f, 8);
    Key(1.0f, 80.0f, 8);
    List().AddKeyFrameAtTime(0.25f);  // holds nothing of Opacity: no point
    CParamCurveControl* c = MakeCurve(100, 2.0f);
    // Three keyframe points, both handles in the middle, only the incoming one at the end.
    EXPECT_EQ(c->GetControlPoints().size(), 6u);
    EXPECT_EQ(PointAt<CPositionControlPoint>(*c, 0.25f), nullptr);
    EXPECT_EQ(PointAt<CBezierControlPoint>(*c, 0.0f, 0), nullptr);
    EXPECT_EQ(PointAt<CBezierControlPoint>(*c, 1.0f, 0), nullptr);
    ASSERT_NE(PointAt<CBezierControlPoint>(*c, 1.0f, 1), nullptr);
    CPositionControlPoint* middle = PointAt<CPositionControlPoint>(*c, 0.5f);
    ASSERT_NE(middle, nullptr);
    Rect r;
    middle->CalcLocalFrameRect(r);
    EXPECT_EQ(r.left, 105);  // centred on (108, 40), 6 x 6
    EXPECT_EQ(r.top, 37);
    EXPECT_EQ(r.right - r.left, 6);
    PointAt<CPositionControlPoint>(*c, 0.0f)->CalcLocalFrameRect(r);
    EXPECT_EQ(r.left, 5);  // (8, 77): 4 + 92 x 0.8 = 77.6
    EXPECT_EQ(r.top, 74);
    // A handle sits on its absolute time and value.
    CBezierControlPoint* out = PointAt<CBezierControlPoint>(*c, 0.5f, 0);
    ASSERT_NE(out, nullptr);
    const float handleTime = List().GetHandleAt(0.5f, kOpacity, 2);
    const float handleValue = List().GetHandleAt(0.5f, kOpacity, 0);
    EXPECT_GT(handleTime, 0.5f);
    EXPECT_EQ(CentreOf(out).h, int32_t(double(200.0f * handleTime) + 8.0));
    EXPECT_EQ(CentreOf(out).v, int32_t(4.0f + 92.0f * (1.0f - handleValue / 100.0f)));

    // A value change moves the same points; a new keyframe rebuilds them; 20 is passed on.
    Heard heard;
    c->AddListener(&heard);
    List().SetValueChecked(kOpacity, 25.0f, 0.5f);
    c->ListenToMessage(msg_ValueChanged, nullptr);
    EXPECT_EQ(PointAt<CPositionControlPoint>(*c, 0.5f), middle);
    EXPECT_EQ(CentreOf(middle).v, 73);
    // A taller control places the same points on its taller plot: 4 + 184 x 0.75.
    c->ResizeFrameTo(300, 192, false);
    EXPECT_EQ(PointAt<CPositionControlPoint>(*c, 0.5f), middle);
    EXPECT_EQ(CentreOf(middle).v, 142);
    c->ResizeFrameTo(300, 100, false);
    Shepherd().AddKeyFrame(kFilter, 0.75f, kOpacity);
    EXPECT_EQ(c->GetControlPoints().size(), 7u);
    c->ListenToMessage(CCurveControl::msg_CurveSpanChanged, nullptr);
    EXPECT_EQ(heard.messages, std::vector<MessageT>({CCurveControl::msg_CurveSpanChanged}));
}

TEST_F(CurveControlsTest, AKeyFrameDraggedAboveThePlotStopsAtTheMaximumInOneUndoStep)
{
    Key(0.0f, 20.0f, 5);
    Key(0.5f, 60.0f, 5);
    Key(1.0f, 80.0f, 5);
    CParamCurveControl* c = MakeCurve(100, 2.0f);
    CPositionControlPoint* point = PointAt<CPositionControlPoint>(*c, 0.5f);
    ASSERT_NE(point, nullptr);

    // A press and release without movement leaves nothing.
    Press(point, At(*c, 108, 40));
    XTrackable::DispatchMouseUp(At(*c, 108, 40));
    EXPECT_EQ(undoer->CountActions(), 0);
    EXPECT_FALSE(c->IsDragging());

    Press(point, At(*c, 108, 40));
    EXPECT_TRUE(List().IsSelectedAtTime(0.5f));  // the press selects its keyframe
    XTrackable::DispatchMouseMove(At(*c, 108, 30));  // 10 pixels up: 60 + 10 x 100 / 92
    EXPECT_NEAR(ValueAt(0.5f), 60.0f + 1000.0f / 92.0f, 1e-3f);
    XTrackable::DispatchMouseMove(At(*c, 140, -50));  // sideways and far above the plot
    XTrackable::DispatchMouseMove(At(*c, 150, -60));
    XTrackable::DispatchMouseUp(At(*c, 150, -60));
    EXPECT_FLOAT_EQ(ValueAt(0.5f), 100.0f);
    EXPECT_EQ(List().Count(), 3);  // the keyframe kept its time
    ASSERT_EQ(undoer->CountActions(), 1);
    EXPECT_NE(dynamic_cast<CFrameParamChangeAction*>(undoer->GetActionAt(1)), nullptr);
    EXPECT_FALSE(c->IsDragging());

    application->ProcessCommand(cmd_Undo, nullptr);
    EXPECT_FLOAT_EQ(ValueAt(0.5f), 60.0f);
    application->ProcessCommand(CMultipleUndoer::cmd_Redo, nullptr);
    EXPECT_FLOAT_EQ(ValueAt(0.5f), 100.0f);

    // Below the plot it stops at the minimum.
    point = PointAt<CPositionControlPoint>(*c, 0.5f);
    Press(point, At(*c, 108, 4));
    XTrackable::DispatchMouseMove(At(*c, 108, 400));
    XTrackable::DispatchMouseUp(At(*c, 108, 400));
    EXPECT_FLOAT_EQ(ValueAt(0.5f), 0.0f);
    EXPECT_EQ(undoer->CountActions(), 2);

    // The row closed in the middle of a drag takes its points and the mouse with it.
    point = PointAt<CPositionControlPoint>(*c, 0.5f);
    Press(point, At(*c, 108, 96));
    const EventRecord up = At(*c, 108, 90);
    XTrackable::DispatchMouseMove(up);
    row.reset();
    EXPECT_EQ(XTrackable::CurrentTracker(), nullptr);
    EXPECT_FALSE(XTrackable::DispatchMouseUp(up));
}

TEST_F(CurveControlsTest, AHandleDragMovesTheOtherHandleByTheModifierKeys)
{
    Key(0.0f, 20.0f, 8);
    Key(0.5f, 60.0f, 8);
    Key(1.0f, 80.0f, 8);
    CParamCurveControl* c = MakeCurve(100, 2.0f);
    const float inTime = List().GetHandleAt(0.5f, kOpacity, 3);
    const float inValue = List().GetHandleAt(0.5f, kOpacity, 1);

    // Alt: the incoming handle stays where it was.
    gAltDown = true;
    CBezierControlPoint* out = PointAt<CBezierControlPoint>(*c, 0.5f, 0);
    ASSERT_NE(out, nullptr);
    const Point start = CentreOf(out);
    const float outTime = List().GetHandleAt(0.5f, kOpacity, 2);
    const float outValue = List().GetHandleAt(0.5f, kOpacity, 0);
    Press(out, At(*c, start.h, start.v));
    XTrackable::DispatchMouseMove(At(*c, start.h + 10, start.v - 23));
    XTrackable::DispatchMouseUp(At(*c, start.h + 10, start.v - 23));
    gAltDown = false;
    EXPECT_NEAR(List().GetHandleAt(0.5f, kOpacity, 2), outTime + 10.0f / 200.0f, 1e-5f);
    EXPECT_NEAR(List().GetHandleAt(0.5f, kOpacity, 0), outValue + 23.0f * 100.0f / 92.0f, 1e-3f);
    EXPECT_FLOAT_EQ(List().GetHandleAt(0.5f, kOpacity, 3), inTime);
    EXPECT_FLOAT_EQ(List().GetHandleAt(0.5f, kOpacity, 1), inValue);
    ASSERT_EQ(undoer->CountActions(), 1);
    EXPECT_NE(dynamic_cast<CParamControlChangeAction*>(undoer->GetActionAt(1)), nullptr);

    // Shift: the drag keeps to its row and the incoming handle mirrors the outgoing one.
    gShiftDown = true;
    out = PointAt<CBezierControlPoint>(*c, 0.5f, 0);
    const Point again = CentreOf(out);
    Press(out, At(*c, again.h, again.v));
    XTrackable::DispatchMouseMove(At(*c, again.h + 6, again.v + 30));
    XTrackable::DispatchMouseUp(At(*c, again.h + 6, again.v + 30));
    gShiftDown = false;
    const float newOutValue = List().GetHandleAt(0.5f, kOpacity, 0);
    EXPECT_NEAR(newOutValue, outValue + 23.0f * 100.0f / 92.0f, 1e-3f);  // the row was kept
    EXPECT_NEAR(List().GetHandleAt(0.5f, kOpacity, 1) - 60.0f, -(newOutValue - 60.0f), 1e-3f);
    EXPECT_NEAR(List().GetHandleAt(0.5f, kOpacity, 3) - 0.5f, -(List().GetHandleAt(0.5f, kOpacity, 2) - 0.5f), 1e-5f);
    EXPECT_EQ(undoer->CountActions(), 2);
}

TEST_F(CurveControlsTest, TheCurveIsDrawnOncePerFrameBetweenTheFirstAndLastKeyFrame)
{
    // A straight line from 0 at frame 0 to 100 at frame 100: frame f at (8 + 2f, 4 + 92 (1 - f / 100)).
    Key(0.0f, 0.0f, 5);
    Key(1.0f, 100.0f, 5);
    CParamCurveControl* c = MakeCurve(100, 2.0f);
    DibSurface& s = BeginDrawing(320, 120);
    Point o = {0, 0};
    c->LocalToPortPoint(o);
    c->Draw(nullptr);
    const COLORREF ground = RGB(0x11, 0x22, 0x33);
    const struct {
        int h, v;
        bool curve;
    } probes[] = {{108, 50, true}, {48, 77, true}, {168, 22, true}, {108, 20, false}, {108, 80, false}, {250, 50, false}};
    for (const auto& p : probes)
        EXPECT_EQ(s.Pixel(o.h + p.h, o.v + p.v) == RGB(0, 0, 0), p.curve) << p.h << "," << p.v;
    EXPECT_EQ(s.Pixel(o.h + 250, o.v + 50), ground);

    // A single keyframe at time 0 leaves the last frame 0: no curve, only its point.
    EndDrawing();
    List().DeleteAtTime(1.0f, 0);
    c->ListenToMessage(msg_KeyFramesDeleted, nullptr);
    ASSERT_EQ(c->GetControlPoints().size(), 1u);
    DibSurface& again = BeginDrawing(320, 120);
    c->Draw(nullptr);
    EXPECT_EQ(again.Pixel(o.h + 108, o.v + 50), ground);
    EXPECT_EQ(again.Pixel(o.h + 8, o.v + 96), Shown(0xCCCC, 0xCCCC, 0xCCCC));  // the point's grey fill
}

TEST_F(CurveControlsTest, TheRowKeepsItsHeightInTheCurveNode)
{
    Key(0.0f, 20.0f, 5);
    MakeCurve(100, 2.0f, 142);
    row.reset();
    // The plot's frame and the band's margins: the rebuilt row is as high as this one.
    EXPECT_EQ(static_cast<ParamCurveNode*>(Node(kCurveRow))->GetSetting(), 150);
}

TEST_F(CurveControlsTest, ARowThatIsNotACurveIsRefused)
{
    host.SetFrameCountForTest(100);
    CBaseTrackView other(counter.get(), kSphere, document.get());
    SPaneInfo pane;
    SViewInfo view;
    EXPECT_THROW(CParamCurveControl(pane, view, &other, document.get(), counter.get()), LException);
    EXPECT_THROW(CParamCurveControl(pane, view, nullptr, document.get(), counter.get()), LException);
}

TEST_F(CurveControlsTest, ACrosshairDragWhereNoKeyFrameIsMakesOneAndOneUndoStep)
{
    host.SetCurrentFrameForTest(37);
    Keys(kSphere)->SetPairAtTime(kPositionX, 0.5f, kPositionY, 0.5f, 0.0f);
    ASSERT_EQ(Keys(kSphere)->FindKeyFrameAtTime(0.37f, 1), 0);
    const int32_t before = Keys(kSphere)->Count();
    row.reset(new CBaseTrackView(counter.get(), kSphere, document.get()));
    row->PutInside(window.get(), true);
    row->ResizeFrameTo(300, 300, false);
    SPaneInfo pane;
    pane.width = 300;
    pane.height = 300;
    pane.superView = row.get();
    SViewInfo view;
    view.imageSize = {300, 300};
    auto* path = new PointPathCurve(pane, view, document.get());
    path->FinishCreate();
    ASSERT_EQ(path->GetControlPoints().size(), 1u);
    CParamControlPoint* cross = path->GetControlPoints()[0];
    const float x0 = Keys(kSphere)->GetValueNow(kPositionX);
    const float y0 = Keys(kSphere)->GetValueNow(kPositionY);
    const Point centre = CentreOf(cross);
    EXPECT_EQ(centre.h, int32_t(x0 * 200.0f));

    Press(cross, At(*path, centre.h, centre.v));
    XTrackable::DispatchMouseMove(At(*path, centre.h + 20, centre.v - 10));
    // The keyframe made by the first step asks for a rebuild, which waits for the release.
    EXPECT_EQ(path->builds, 1);
    EXPECT_EQ(path->GetControlPoints()[0], cross);
    XTrackable::DispatchMouseMove(At(*path, centre.h + 40, centre.v - 20));
    XTrackable::DispatchMouseUp(At(*path, centre.h + 40, centre.v - 20));
    EXPECT_EQ(path->builds, 2);

    const int32_t k = Keys(kSphere)->FindKeyFrameAtTime(37.0f / 100.0f, 1);
    ASSERT_NE(k, 0);
    EXPECT_EQ(Keys(kSphere)->Count(), before + 1);
    EXPECT_NEAR(Keys(kSphere)->GetValueOrDefault(k, kPositionX), x0 + 40.0f / 200.0f, 1e-5f);
    EXPECT_NEAR(Keys(kSphere)->GetValueOrDefault(k, kPositionY), y0 - 20.0f / 200.0f, 1e-5f);
    ASSERT_EQ(undoer->CountActions(), 1);
    EXPECT_NE(dynamic_cast<CXYParamChangeAction*>(undoer->GetActionAt(1)), nullptr);
    application->ProcessCommand(cmd_Undo, nullptr);
    EXPECT_EQ(Keys(kSphere)->FindKeyFrameAtTime(37.0f / 100.0f, 1), 0);
}

}  // namespace
