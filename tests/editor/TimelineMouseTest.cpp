// The timeline window's rows taken by the mouse as the system delivers it: the cursor put on the
// point, then the press, the moves and the release posted to the real window and taken by its
// message loop. Keyframe marks of a track row and of a parameter row, the points and handles of a
// curve row, Alt-click on the curve, and the value a parameter row shows as the time moves.
#include "editor/curves/CParamControlPoint.h"
#include "editor/curves/CParamCurveControl.h"
#include "editor/curves/CParamEditControl.h"
#include "editor/timeline/CKeyFrameControl.h"
#include "editor/timeline/CKeyFrameTrackView.h"
#include "editor/timeline/CParamCurveTrackView.h"
#include "editor/timeline/CPaneTable.h"
#include "editor/timeline/CRulerView.h"
#include "editor/timeline/CTextEditParamCellView.h"
#include "editor/timeline/CTimelineWindow.h"
#include "editor/timeline/CTrackViewPaneTable.h"
#include "engine/BaseTrack.h"
#include "engine/KeyFrame.h"
#include "engine/TrackAction.h"
#include "tests/editor/RowCellFixture.h"
#include "tests/support/PostedClick.h"
#include <cmath>

namespace {

const NodePath kFilter = {1}, kSphere = {2}, kOpacityRow = {1, 1}, kCurveRow = {1, 1, 1};
constexpr int32_t kOpacity = 3;

bool gAltDown = false, gShiftDown = false;

SHORT WINAPI FakeKeys(int key)
{
    const bool down = (key == VK_MENU && gAltDown) || (key == VK_SHIFT && gShiftDown);
    return down ? SHORT(0x8000) : SHORT(0);
}

class TimelineMouseTest : public RowCellFixture {
protected:
    void SetUp() override
    {
        RowCellFixture::SetUp();
        savedKeys = SetKeyStateReader(FakeKeys);
    }
    void TearDown() override
    {
        gAltDown = gShiftDown = false;
        SetKeyStateReader(savedKeys);
        XTrackable::CancelTracking();
        timeline.reset();
        RowCellFixture::TearDown();
    }

    // The filter's Opacity as a parameter row with its curve row open, then the other tracks.
    void MakeEffect(int32_t frames)
    {
        MakeFixtureEffect();
        host.SetFrameCountForTest(frames);
        host.GetUserPrefs().showTransformTracks = 1;
        BaseTrack* filter = Tracks().GetTrack(1);
        auto* tree = dynamic_cast<ParamTabNode*>(filter->GetTrackAction()->GetParamTree());
        ASSERT_NE(tree, nullptr);
        // Two rows: a tree of one row would stand in the track's place.
        tree->AddChild(new ParamNode(filter->GetKeyFrameList(), kOpacity));
        tree->AddChild(new ParamNode(filter->GetKeyFrameList(), 12));
        Node(kFilter)->SetFlag(RenderTreeNode::kExpanded, true);
        Node(kOpacityRow)->SetFlag(RenderTreeNode::kExpanded, true);
    }
    void Open()
    {
        LWindow* made = LWindow::CreateWindow(CTimelineWindow::kViewResource, application.get());
        timeline.reset(dynamic_cast<CTimelineWindow*>(made));
        ASSERT_NE(timeline, nullptr);
        timeline->SetRenderTree(document.get());
        timeline->Show();
        timeline->Select();
        LCommander::SwitchTarget(application.get());
        Pump();
    }
    // A keyframe of the Opacity parameter alone, at a frame.
    void Key(int32_t frame, float value, int16_t kind = 5)
    {
        const float t = Time(frame);
        Keys(kFilter)->SetInterpolationAt(kOpacity, kind, t);
        ASSERT_TRUE(Keys(kFilter)->SetValueChecked(kOpacity, value, t));
    }
    void Redo() { application->ProcessCommand(CMultipleUndoer::cmd_Redo, nullptr); }
    float Time(int32_t frame) const { return float(frame) / float(host.GetFrameCount()); }
    float OpacityAt(int32_t frame)
    {
        KeyFrameList& list = *Keys(kFilter);
        return list.GetValueOrDefault(list.FindKeyFrameAtTime(Time(frame), 1), kOpacity);
    }

    LPane* TrackOf(const NodePath& path)
    {
        const STableCell cell = timeline->FindRowForPath(path);
        return cell.row != 0 ? timeline->GetTrackTable()->GetCellPane(cell) : nullptr;
    }
    LPane* NameOf(const NodePath& path)
    {
        const STableCell cell = timeline->FindRowForPath(path);
        return cell.row != 0 ? timeline->GetNameTable()->GetCellPane(cell) : nullptr;
    }
    static POINT CentreOf(LPane* pane)
    {
        Rect r;
        pane->CalcPortFrameRect(r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // One mouse message as the system posts it: the cursor on the point first, then the message,
    // taken by the message loop before the next one.
    void Post(UINT message, POINT client) { PostMouseAndPump(timeline->GetNativeWindow(), message, client); }
    void Click(POINT at)
    {
        Post(WM_LBUTTONDOWN, at);
        Post(WM_LBUTTONUP, at);
    }
    void Drag(POINT from, std::initializer_list<POINT> through)
    {
        PostDragAndPump(timeline->GetNativeWindow(), from, through);
    }
    static void Pump() { PumpPostedMessages(); }

    std::unique_ptr<CTimelineWindow> timeline;
    KeyStateReader savedKeys = nullptr;
};

CKeyFrameControl* MarkAt(LPane* row, float time)
{
    auto* view = dynamic_cast<CKeyFrameTrackView*>(row);
    if (view == nullptr)
        return nullptr;
    for (CKeyFrameControl* mark : view->GetKeyFrameControls())
        if (mark->GetKeyFrameTime() == time)
            return mark;
    return nullptr;
}

// A click on a keyframe's mark selects that keyframe alone and moves the current time to it, so
// that the Delete key deletes it; a drag retimes it in whole frames as one undo step. The same on a track row and on a parameter row.
TEST_F(TimelineMouseTest, MarksTakeClicksAndDrags)
{
    MakeEffect(30);
    Key(0, 100.0f);
    Key(10, 40.0f);
    Key(20, 60.0f);
    for (int32_t f : {10, 20})
        Keys(kSphere)->AddKeyFrameAtTime(Time(f));
    Open();
    const struct {
        NodePath path;
        const char* name;
    } rows[] = {{kSphere, "track row"}, {kOpacityRow, "parameter row"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const NodePath& path = row.path;
        LPane* track = TrackOf(path);
        ASSERT_NE(track, nullptr);
        Shepherd().SelectKeyFrame(path, Time(20), false);
        host.SetCurrentFrameForTest(3);
        undoer->ClearHistory();

        CKeyFrameControl* mark = MarkAt(track, Time(10));
        ASSERT_NE(mark, nullptr);
        Click(CentreOf(mark));
        EXPECT_FALSE(XTrackable::IsAnyTracking());
        EXPECT_TRUE(Keys(path)->IsSelectedAtTime(Time(10)));
        EXPECT_FALSE(Keys(path)->IsSelectedAtTime(Time(20)));
        EXPECT_EQ(host.GetCurrentFrame(), 10);  // snap to keyframe is on
        EXPECT_EQ(undoer->CountActions(), 0);  // a plain click leaves no undo step

        // Selected alone, the keyframe goes with the Delete key, and comes back with Undo.
        auto hasKey = [&](int32_t frame) {
            const int32_t index = Keys(path)->FindKeyFrameAtTime(Time(frame), 1);
            return index != 0 && (path != kOpacityRow || Keys(path)->KeyFrameHasParam(index, kOpacity));
        };
        timeline->MakeTarget();
        PostMessageA(timeline->GetNativeWindow(), WM_KEYDOWN, VK_DELETE, 0);
        Pump();
        EXPECT_FALSE(hasKey(10));
        EXPECT_TRUE(hasKey(20));
        Undo();
        EXPECT_TRUE(hasKey(10));
        LCommander::SwitchTarget(application.get());
        undoer->ClearHistory();
        track = TrackOf(path);  // the rows may have been rebuilt
        ASSERT_NE(track, nullptr);

        // Frame 20 to frame 24: the mouse goes on by 4 frames' worth of pixels.
        const float ppf = timeline->GetTickCounter()->GetPixelsPerFrame();
        mark = MarkAt(track, Time(20));
        ASSERT_NE(mark, nullptr);
        const POINT from = CentreOf(mark);
        auto framesOn = [&](int32_t frames) { return POINT{from.x + LONG(std::lround(frames * ppf)), from.y}; };
        Drag(from, {framesOn(2), framesOn(4)});
        EXPECT_FALSE(XTrackable::IsAnyTracking());
        EXPECT_EQ(Keys(path)->FindKeyFrameAtTime(Time(20), 1), 0);
        EXPECT_NE(Keys(path)->FindKeyFrameAtTime(Time(24), 1), 0);
        EXPECT_TRUE(Keys(path)->IsSelectedAtTime(Time(24)));
        EXPECT_NE(Keys(path)->FindKeyFrameAtTime(Time(10), 1), 0);  // not selected: stays
        EXPECT_EQ(host.GetCurrentFrame(), 24);
        ASSERT_EQ(undoer->CountActions(), 1);
        EXPECT_EQ(UndoText(), "&Undo Move KeyFrame");
        const Bytes moved = EffectBytes();
        Undo();
        EXPECT_NE(Keys(path)->FindKeyFrameAtTime(Time(20), 1), 0);
        EXPECT_EQ(Keys(path)->FindKeyFrameAtTime(Time(24), 1), 0);
        Redo();
        EXPECT_EQ(EffectBytes(), moved);
    }
}

template <typename T>
T* CurvePointAt(CCurveControl& control, float time, int32_t selector = -1)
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

CParamCurveControl* CurveOf(LPane* row)
{
    auto* view = dynamic_cast<LView*>(row);
    return view != nullptr ? dynamic_cast<CParamCurveControl*>(view->FindPaneByID(1)) : nullptr;
}

// On the Opacity curve (keyframes at 0, 15 and 40 of 60 frames) the point at 15 drags up by the
// plot's scale and the drag is one undo step; an Ease In/Out handle drags; Alt-click on the curve
// adds a keyframe there.
TEST_F(TimelineMouseTest, CurvePointsAndHandlesTakeDrags)
{
    MakeEffect(60);
    Key(0, 20.0f);
    Key(15, 50.0f);
    Key(40, 80.0f);
    Open();
    CParamCurveControl* curve = CurveOf(TrackOf(kCurveRow));
    ASSERT_NE(curve, nullptr);
    Rect frame;
    curve->CalcLocalFrameRect(frame);
    const int32_t plot = frame.bottom - frame.top - 8;
    ASSERT_GT(plot, 40);
    // Opacity shows 0 to 100 over the plot's height: 20 pixels up add 20 × 100 / plot.
    auto* point = CurvePointAt<CPositionControlPoint>(*curve, Time(15));
    ASSERT_NE(point, nullptr);
    const POINT from = CentreOf(point);
    Drag(from, {POINT{from.x, from.y - 10}, POINT{from.x, from.y - 20}});
    EXPECT_FALSE(XTrackable::IsAnyTracking());
    EXPECT_NEAR(OpacityAt(15), 50.0f + 20.0f * 100.0f / float(plot), 1e-3f);
    EXPECT_FLOAT_EQ(OpacityAt(0), 20.0f);
    EXPECT_FLOAT_EQ(OpacityAt(40), 80.0f);
    EXPECT_TRUE(Keys(kFilter)->IsSelectedAtTime(Time(15)));
    ASSERT_EQ(undoer->CountActions(), 1);
    const Bytes raised = EffectBytes();
    Undo();
    EXPECT_FLOAT_EQ(OpacityAt(15), 50.0f);
    Redo();
    EXPECT_EQ(EffectBytes(), raised);

    // Ease In/Out at 15: its outgoing handle, dragged down by 20 pixels, lowers the handle's value.
    undoer->ClearHistory();
    Key(15, 50.0f, CCurveControl::kEaseInOut);
    Key(40, 80.0f, CCurveControl::kEaseInOut);
    Key(0, 20.0f, CCurveControl::kEaseInOut);
    Shepherd().BroadcastMessage(msg_InterpolationChanged, nullptr);
    Pump();
    auto* handle = CurvePointAt<CBezierControlPoint>(*curve, Time(15), 0);
    ASSERT_NE(handle, nullptr);
    const float before = Keys(kFilter)->GetHandleAt(Time(15), kOpacity, 0);
    const POINT grip = CentreOf(handle);
    undoer->ClearHistory();
    Drag(grip, {POINT{grip.x, grip.y + 10}, POINT{grip.x, grip.y + 20}});
    EXPECT_FALSE(XTrackable::IsAnyTracking());
    EXPECT_NEAR(Keys(kFilter)->GetHandleAt(Time(15), kOpacity, 0), before - 20.0f * 100.0f / float(plot), 1e-3f);
    EXPECT_FLOAT_EQ(OpacityAt(15), 50.0f);
    ASSERT_EQ(undoer->CountActions(), 1);
    // Redo works the handles out again from the state before the drag: alike to within rounding.
    std::vector<float> lowered;
    for (int16_t component = 0; component < 4; ++component)
        lowered.push_back(Keys(kFilter)->GetHandleAt(Time(15), kOpacity, component));
    Undo();
    EXPECT_FLOAT_EQ(Keys(kFilter)->GetHandleAt(Time(15), kOpacity, 0), before);
    Redo();
    for (int16_t component = 0; component < 4; ++component)
        EXPECT_FLOAT_EQ(Keys(kFilter)->GetHandleAt(Time(15), kOpacity, component), lowered[size_t(component)]);

    // Alt-click on the curve over frame 30 adds a keyframe at 30.
    ASSERT_EQ(Keys(kFilter)->FindKeyFrameAtTime(Time(30), 1), 0);
    Point onCurve = {int16_t(curve->VerticalToPixel(curve->TimeToVertical(Time(30)))),
                     int16_t(curve->HorizontalToPixel(Time(30)))};
    curve->LocalToPortPoint(onCurve);
    undoer->ClearHistory();
    gAltDown = true;
    Click(POINT{onCurve.h, onCurve.v});
    gAltDown = false;
    EXPECT_NE(Keys(kFilter)->FindKeyFrameAtTime(Time(30), 1), 0);
    EXPECT_EQ(undoer->CountActions(), 1);
}

// The Opacity row shows the value at the current time wherever a click on the ruler moves it: at
// frame 5 the value interpolated there, 100 + (30 − 100) × 5 / 15 = 76.67; at 30, 30 + 20 × 15 / 25.
TEST_F(TimelineMouseTest, ParameterRowFollowsTheCurrentTime)
{
    MakeEffect(60);
    Key(0, 100.0f);
    Key(15, 30.0f);
    Key(40, 50.0f);
    Open();
    auto* cell = dynamic_cast<CTextEditParamCellView*>(NameOf(kOpacityRow));
    ASSERT_NE(cell, nullptr);
    auto* field = dynamic_cast<CParamEditControl*>(cell->FindPaneByID(CParamEditControl::class_ID));
    ASSERT_NE(field, nullptr);
    auto text = [&] {
        Str255 t;
        field->GetDescriptor(t);
        return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
    };
    EXPECT_EQ(text(), "100.00");
    auto* ruler = dynamic_cast<LView*>(timeline->FindPaneByID('rulV'));
    ASSERT_NE(ruler, nullptr);
    const struct {
        int32_t frame;
        const char* shown;
    } cases[] = {{5, "76.67"}, {15, "30.00"}, {30, "42.00"}, {0, "100.00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        // The frame's place on the ruler's image, in the ruler's local coordinates, then the port's.
        Rect r;
        ruler->CalcLocalFrameRect(r);
        SPoint32 origin;
        ruler->LocalToImagePoint(Point{0, 0}, origin);
        const int32_t h = timeline->GetTickCounter()->FrameToPosition(uint32_t(c.frame)) - origin.h;
        Point at = {int16_t((r.top + r.bottom) / 2), int16_t(h)};
        ruler->LocalToPortPoint(at);
        Click(POINT{at.h, at.v});
        EXPECT_EQ(host.GetCurrentFrame(), c.frame);
        EXPECT_EQ(text(), c.shown);
    }
}

}  // namespace
