// The parameter rows of the timeline, made from their view resources over the filter track's
// parameters: Opacity (0 to 100), Center X (0 to 1 of the frame's width) and a colour, each with
// its curve row below. The value scale, the curve band and the height drag of the curve rows;
// what the colour swatch shows and commits; what the numeric field shows and the triangle opens.
#include "editor/curves/CParamCurveControl.h"
#include "editor/curves/CParamEditControl.h"
#include "editor/timeline/CColorParamCellView.h"
#include "editor/timeline/CParamCurveCellView.h"
#include "editor/timeline/CParamCurveTrackView.h"
#include "editor/timeline/CTextEditParamCellView.h"
#include "editor/undo/KeyFrameActions.h"
#include "engine/KeyFrame.h"
#include "engine/ParamValue.h"
#include "framework/LButtonControls.h"
#include "framework/LGAColorSwatchControl.h"
#include "port/LException.h"
#include "tests/editor/RowCellFixture.h"
#include <functional>
#include <set>
#include <string>

namespace {

const NodePath kFilter = {1};
const NodePath kOpacity = {1, 1}, kOpacityCurve = {1, 1, 1};
const NodePath kCenter = {1, 2}, kCenterCurve = {1, 2, 1};
const NodePath kColor = {1, 3};
constexpr int32_t kOpacityCode = 3, kCenterCode = 79, kColorCode = 13;

// What a row broadcasts, with the parameter of each message.
struct Heard : LListener {
    void ListenToMessage(MessageT message, void* parameter) override
    {
        messages.push_back(message);
        parameters.push_back(parameter);
    }
    int CountOf(MessageT message) const
    {
        int n = 0;
        for (MessageT m : messages)
            n += m == message ? 1 : 0;
        return n;
    }
    std::vector<MessageT> messages;
    std::vector<void*> parameters;
};

// The window's part in a height drag: the row takes the height its view asks for.
struct RowResizer : LListener {
    void ListenToMessage(MessageT message, void* parameter) override
    {
        if (message != 'chCH')
            return;
        ++requests;
        auto* view = static_cast<CBaseCellView*>(parameter);
        SDimension16 size;
        view->GetFrameSize(size);
        view->ResizeFrameTo(size.width, int16_t(view->GetRequestedHeight()), false);
    }
    int requests = 0;
};

std::string Text(ConstStr255Param s)
{
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

bool Dark(COLORREF c)
{
    return GetRValue(c) < 0x60 && GetGValue(c) < 0x60 && GetBValue(c) < 0x60;
}

class ParamCellsTest : public RowCellFixture {
protected:
    void SetUp() override
    {
        RowCellFixture::SetUp();
        MakeFixtureEffect();
        host.SetFrameSize(720, 486);
        // The filter's parameters show as rows under it.
        host.GetUserPrefs().showTransformTracks = 1;
        BaseTrack* filter = Tracks().GetTrack(1);
        auto* tree = dynamic_cast<ParamTabNode*>(filter->GetTrackAction()->GetParamTree());
        ASSERT_NE(tree, nullptr);
        for (int32_t code : {kOpacityCode, kCenterCode, kColorCode})
            tree->AddChild(new ParamNode(filter->GetKeyFrameList(), code));
        ASSERT_NE(dynamic_cast<ParamCurveNode*>(Node(kOpacityCurve)), nullptr);
        ASSERT_EQ(Node(kColor)->GetViewPPobID(), 12150);
        spy.Take();
    }
    void TearDown() override
    {
        XTrackable::CancelTracking();
        RowCellFixture::TearDown();
    }

    int32_t Actions() const { return undoer->CountActions(); }
    KeyFrameList& List() { return *Keys(kFilter); }
    void Key(float t, int32_t code, float value)
    {
        List().SetInterpolationAt(code, 5, t);
        ASSERT_TRUE(List().SetValueChecked(code, value, t));
    }
    uint32_t StoredColor() { return Shepherd().GetParamBits(kColor, kColorCode); }

    // A curve row's track view in the window at (0, 0), on a scale of 2 pixels a frame: time
    // span x = 8 to 208.
    CParamCurveTrackView* MakeTrackView(const NodePath& path, int16_t width, int16_t height)
    {
        counter.reset(new CTickCounter(document.get(), 2.0f));
        auto* view = new CParamCurveTrackView(counter.get(), path, document.get());
        cells.emplace_back(view);
        view->PutInside(window.get(), true);
        view->ResizeFrameTo(width, height, false);
        view->PlaceInSuperImageAt(0, 0, false);
        view->Show();
        return view;
    }

    // A mouse event at a point of the view's own coordinates, in screen coordinates.
    static EventRecord At(LView& view, int32_t h, int32_t v)
    {
        Point p = {int16_t(v), int16_t(h)};
        view.LocalToPortPoint(p);
        view.PortToGlobalPoint(p);
        EventRecord e;
        e.InitWithPoint(p);
        return e;
    }
    static SMouseDownEvent PressAt(LView& view, int32_t h, int32_t v)
    {
        SMouseDownEvent press = {};
        press.macEvent = At(view, h, v);
        press.whereLocal = Point{int16_t(v), int16_t(h)};
        press.wherePort = press.whereLocal;
        view.LocalToPortPoint(press.wherePort);
        return press;
    }
    static int16_t Height(LPane& pane)
    {
        SDimension16 size;
        pane.GetFrameSize(size);
        return size.height;
    }
    static HCURSOR ResizeCursor() { return LoadCursorA(GetResourceModule(), MAKEINTRESOURCEA(1129)); }

    // Drives a height drag over one half of a curve row, the window's part played by a resizer:
    // a press in the bottom strip, then steps down and up past both limits.
    void DragHeight(CBaseCellView& view, XRowHeightTracker& tracker)
    {
        RowResizer resizer;
        view.AddListener(&resizer);
        Heard heard;
        view.AddListener(&heard);
        const int16_t start = Height(view);
        const int16_t strip = int16_t(start - 2);
        // Just above the strip the press is not the drag's.
        static_cast<LPane&>(view).ClickSelf(PressAt(view, 100, start - 5));
        EXPECT_FALSE(tracker.IsTracking());
        static_cast<LPane&>(view).ClickSelf(PressAt(view, 100, strip));
        ASSERT_TRUE(tracker.IsTracking());
        view.AdjustMouse(Point{0, 0}, EventRecord{});
        EXPECT_EQ(GetCursor(), ResizeCursor()) << "while tracking, wherever the mouse is";

        const struct {
            int32_t v;       // the mouse, in the view's own coordinates (its top stays at 0)
            int32_t height;  // the row after the step
            int requests;    // 'chCH' broadcasts so far
        } steps[] = {
            {strip + 30, start + 30, 1},  // 30 pixels taller
            {strip + 30, start + 30, 1},  // no change asks nothing
            {strip - 500, 40, 2},         // clamped at 40
            {strip - 490, 50, 3},         // back down at once, from the height reached
            {strip + 2000, 600, 4},       // clamped at 600
            {strip + 2100, 600, 4},
            {strip + 1990, 490, 5},
        };
        for (const auto& step : steps) {
            tracker.TrackMouseMove(At(view, 100, step.v));
            EXPECT_EQ(Height(view), step.height) << step.v;
            EXPECT_EQ(resizer.requests, step.requests) << step.v;
            EXPECT_EQ(view.GetRequestedHeight(), step.height) << step.v;
        }
        ASSERT_EQ(heard.CountOf('chCH'), 5);
        for (void* p : heard.parameters)
            EXPECT_EQ(p, static_cast<void*>(&view));
        tracker.TrackMouseUp(EventRecord{});
        EXPECT_FALSE(tracker.IsTracking());
        view.RemoveListener(&resizer);
        view.RemoveListener(&heard);
    }
};

// ---- Curve rows ----

TEST_F(ParamCellsTest, CurveCellScaleHasThirteenTicksAndThreeLabels)
{
    auto* cell = MakeCell<CParamCurveCellView>(12160, kOpacityCurve);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetCellKind(), 5);
    EXPECT_EQ(cell->GetParamID(), kOpacityCode);
    ASSERT_EQ(Height(*cell), 66);
    DibSurface& s = BeginDrawing(220, 80);
    cell->Draw(nullptr);
    // y = trunc(i / 12 x 50 + 8); lengths 10 at i = 0, 6, 12, 7 at i = 3, 9, 4 otherwise, drawn
    // leftwards from the right edge (x = 200).
    const std::set<int> all = {8, 12, 16, 20, 24, 28, 33, 37, 41, 45, 49, 53, 58};
    const std::set<int> atLeast7 = {8, 20, 33, 45, 58};
    const std::set<int> long10 = {8, 33, 58};
    for (int y = 0; y < 66; ++y) {
        EXPECT_EQ(s.Pixel(197, y) == RGB(0, 0, 0), all.count(y) == 1) << y;
        EXPECT_EQ(s.Pixel(195, y) == RGB(0, 0, 0), atLeast7.count(y) == 1) << y;
        EXPECT_EQ(s.Pixel(192, y) == RGB(0, 0, 0), long10.count(y) == 1) << y;
    }
    // Each label ends 14 pixels before the right edge, its baseline at 12, 37 and 62.
    for (int baseline : {12, 37, 62}) {
        bool ink = false;
        for (int y = baseline - 9; y <= baseline; ++y)
            for (int x = 150; x < 186; ++x)
                ink = ink || Dark(s.Pixel(x, y));
        EXPECT_TRUE(ink) << baseline;
    }
    for (int y = 0; y < 66; ++y)
        for (int x = 187; x < 190; ++x)
            EXPECT_FALSE(Dark(s.Pixel(x, y))) << x << "," << y;
}

TEST_F(ParamCellsTest, ScaleLabelsShowTheDisplayRangeInPixelsForFrameMeasuredTypes)
{
    const struct {
        NodePath path;
        const char* top;
        const char* middle;
        const char* bottom;
    } cases[] = {
        {kOpacityCurve, "100.00", "50.00", "0.00"},
        // Type 2, 0 to 1 of a frame 720 pixels wide.
        {kCenterCurve, "720.00", "360.00", "0.00"},
    };
    for (const auto& c : cases) {
        auto* cell = MakeCell<CParamCurveCellView>(12160, c.path);
        ASSERT_NE(cell, nullptr);
        Str255 top, middle, bottom;
        cell->GetScaleLabels(top, middle, bottom);
        EXPECT_EQ(Text(top), c.top);
        EXPECT_EQ(Text(middle), c.middle);
        EXPECT_EQ(Text(bottom), c.bottom);
    }
}

TEST_F(ParamCellsTest, CurveCellTitleIsIndentedAndCentredAndANonCurvePathIsRefused)
{
    auto* cell = MakeCell<CParamCurveCellView>(12160, kOpacityCurve);
    // Depth 3: 24 pixels right of 20; the row's title reads "Value".
    EXPECT_EQ(LeftOf(cell, 'Titl'), 44);
    Str255 title;
    EXPECT_EQ(Text(cell->GetCellTitle(title)), "Value");
    // Put into a row 150 high, the 12-pixel title sits at 75 - 6.
    cell->ResizeFrameTo(200, 150, false);
    cell->AdaptToNewSurroundings();
    SPoint32 at, origin;
    cell->FindPaneByID('Titl')->GetFrameLocation(at);
    cell->GetFrameLocation(origin);
    EXPECT_EQ(at.v - origin.v, 69);
    EXPECT_EQ(LeftOf(cell, 'Titl'), 44);

    LPane* made = UReanimator::CreateView(12160, window.get(), window.get());
    cells.emplace_back(made);
    auto* bad = dynamic_cast<CParamCurveCellView*>(made);
    ASSERT_NE(bad, nullptr);
    for (const NodePath& path : {NodePath{1, 1}, NodePath{2, 1}, NodePath{}}) {
        bad->SetNodePath(path);
        try {
            bad->SetRenderTree(document.get());
            ADD_FAILURE() << "bound to a path of " << path.size();
        } catch (const LException& e) {
            EXPECT_EQ(e.GetErrorCode(), int32_t('nilP'));
        }
    }
}


TEST_F(ParamCellsTest, EitherHalfOfACurveRowDragsTheRowHeightWithinFortyToSixHundred)
{
    auto* cell = MakeCell<CParamCurveCellView>(12160, kOpacityCurve);
    ASSERT_NE(cell, nullptr);
    // The strip is the cell's own press; above it the row's, as on any row.
    EXPECT_EQ(cell->FindHitPart(Point{63, 100}), hitPart_Subpane);
    EXPECT_EQ(cell->FindHitPart(Point{60, 100}), Doc().IsNodeSelectableAt(kOpacityCurve) ? hitPart_Select : hitPart_Ignore);
    cell->AdjustMouse(Point{63, 100}, EventRecord{});
    EXPECT_EQ(GetCursor(), ResizeCursor());
    cell->AdjustMouse(Point{40, 100}, EventRecord{});
    EXPECT_NE(GetCursor(), ResizeCursor());
    // A press outside the strip says nothing (no 'TofD' as on other cells).
    Heard heard;
    cell->AddListener(&heard);
    static_cast<LPane*>(cell)->ClickSelf(PressAt(*cell, 100, 20));
    EXPECT_TRUE(heard.messages.empty());
    cell->RemoveListener(&heard);
    DragHeight(*cell, *cell);

    CParamCurveTrackView* track = MakeTrackView(kOpacityCurve, 300, 100);
    EXPECT_EQ(track->GetCellKind(), 5);
    EXPECT_EQ(track->FindHitPart(Point{10, 10}), hitPart_Subpane);
    DragHeight(*track, *track);
}

TEST_F(ParamCellsTest, CurveBandMarksTheKeyFrameRangeInsideTheTimeSpan)
{
    // Keyframes at 0.25 and 0.75 only: K0 = 8 + 200 x 0.25 = 58, K1 = 158; the span runs from
    // X0 = 8 to X1 = 208, the band from y = 4 to 56 in a view 60 high.
    Key(0.25f, kOpacityCode, 25.0f);
    Key(0.75f, kOpacityCode, 25.0f);
    List().DeleteAtTime(0.0f, 0);
    List().DeleteAtTime(1.0f, 0);
    ASSERT_EQ(List().Count(), 2);
    CParamCurveTrackView* view = MakeTrackView(kOpacityCurve, 300, 60);
    DibSurface& s = BeginDrawing(320, 80);
    view->Draw(nullptr);
    using V = CParamCurveTrackView;
    const struct {
        int x, y;
        RGBColor colour;
    } probes[] = {
        {4, 30, V::kMarginColor},     {250, 30, V::kMarginColor},  {100, 2, V::kMarginColor},
        {100, 58, V::kMarginColor},   {100, 20, V::kRangeColor},   {30, 20, V::kOutsideColor},
        {180, 40, V::kOutsideColor},  {100, 8, V::kGuideColor},    {100, 52, V::kGuideColor},
        {100, 30, V::kGuideColor},    {30, 30, V::kOutsideColor},  {100, 4, V::kTopEdgeColor},
        {30, 4, V::kTopEdgeOutsideColor}, {100, 56, V::kBottomEdgeColor}, {180, 56, V::kBottomEdgeOutsideColor},
    };
    for (const auto& p : probes)
        EXPECT_EQ(s.Pixel(p.x, p.y), ::Shown(p.colour.red, p.colour.green, p.colour.blue)) << p.x << "," << p.y;
    // The curve control lies over the band at the view's full width; 25 lies on its plot (44 high,
    // 4 down in the control) at 4 + 44 x 0.75 = 37, which is y = 41 in the view.
    CParamCurveControl* curve = view->GetCurveControl();
    ASSERT_NE(curve, nullptr);
    Rect r;
    curve->CalcPortFrameRect(r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 56);
    EXPECT_EQ(s.Pixel(100, 41), RGB(0, 0, 0));

    // One keyframe: no range, the whole band outside, guide lines of no length.
    EndDrawing();
    List().DeleteAtTime(0.75f, 0);
    DibSurface& one = BeginDrawing(320, 80);
    view->Draw(nullptr);
    for (int x : {30, 100, 180})
        EXPECT_EQ(one.Pixel(x, 30), ::Shown(0x4F5B, 0x828E, 0xA147)) << x;

    // Keyframes at the first and the last frame: the range fills the whole span, nothing outside.
    EndDrawing();
    Key(0.0f, kOpacityCode, 25.0f);
    Key(1.0f, kOpacityCode, 25.0f);
    DibSurface& whole = BeginDrawing(320, 80);
    view->Draw(nullptr);
    for (int x : {9, 30, 180, 206})
        EXPECT_EQ(whole.Pixel(x, 20), ::Shown(0x7332, 0x9C28, 0xB5C1)) << x;
}

TEST_F(ParamCellsTest, CurveBandFindsTheKeyFrameRangeByTimeAfterAMove)
{
    // Keyframes at 0.25 and 0.75; the one at 0.25 moved to 0.9 stays first in the list, so the
    // range runs from K0 = 8 + 200 x 0.75 = 158 to K1 = 8 + 200 x 0.9 = 188.
    Key(0.25f, kOpacityCode, 25.0f);
    Key(0.75f, kOpacityCode, 25.0f);
    List().DeleteAtTime(0.0f, 0);
    List().DeleteAtTime(1.0f, 0);
    List().SelectAtTime(0.25f, false);
    Shepherd().MoveSelectedKeyFrames(kFilter, 0.9f, false, false);
    ASSERT_FLOAT_EQ(List().GetKeyFrame(1)->GetTime(), 0.9f);
    CParamCurveTrackView* view = MakeTrackView(kOpacityCurve, 300, 60);
    DibSurface& s = BeginDrawing(320, 80);
    view->Draw(nullptr);
    using V = CParamCurveTrackView;
    const struct {
        int x;
        RGBColor colour;
    } probes[] = {
        {30, V::kOutsideColor}, {150, V::kOutsideColor}, {165, V::kRangeColor},
        {185, V::kRangeColor},  {195, V::kOutsideColor},
    };
    for (const auto& p : probes)
        EXPECT_EQ(s.Pixel(p.x, 20), ::Shown(p.colour.red, p.colour.green, p.colour.blue)) << p.x;
}

TEST_F(ParamCellsTest, CurveTrackRedrawsForCurveChangesOnlyAndFollowsTheTimelineWidth)
{
    CParamCurveTrackView* view = MakeTrackView(kOpacityCurve, 300, 60);
    HWND hwnd = view->GetTrackWindow();
    ASSERT_NE(hwnd, nullptr);
    auto invalid = [&](MessageT message) {
        ValidateRect(hwnd, nullptr);
        view->ListenToMessage(message, nullptr);
        RECT r = {0, 0, 0, 0};
        return GetUpdateRect(hwnd, &r, FALSE) ? r : RECT{0, 0, 0, 0};
    };
    const struct {
        MessageT message;
        RECT expected;
    } cases[] = {
        {msg_KeyFrameSelectionChanged, {0, 0, 0, 0}},
        {'CTIp', {0, 0, 0, 0}},
        {msg_NodeSelectionChanged, {0, 0, 0, 0}},
        // A new keyframe, or the curve control's news: the time span over the full height.
        {msg_KeyFrameCreated, {8, 0, 208, 60}},
        {CParamCurveTrackView::msg_CurveChanged, {8, 0, 208, 60}},
        // Moves, values and interpolations: the whole view.
        {msg_KeyFramesMoved, {0, 0, 300, 60}},
        {msg_ValueChanged, {0, 0, 300, 60}},
        {msg_InterpolationChanged, {0, 0, 300, 60}},
    };
    for (const auto& c : cases) {
        const RECT r = invalid(c.message);
        EXPECT_TRUE(r.left == c.expected.left && r.top == c.expected.top && r.right == c.expected.right &&
                    r.bottom == c.expected.bottom)
            << std::hex << c.message << std::dec << ": " << r.left << "," << r.top << "," << r.right << ","
            << r.bottom;
    }
    const int16_t width = 420;
    view->ListenToMessage('tvwC', const_cast<int16_t*>(&width));
    Rect frame;
    view->GetCurveControl()->CalcPortFrameRect(frame);
    EXPECT_EQ(frame.right - frame.left, 420);
    EXPECT_EQ(frame.bottom - frame.top, 52);
}

TEST_F(ParamCellsTest, ACurveRowLeavesItsHeightInItsNodeForTheNextBuild)
{
    auto* node = static_cast<ParamCurveNode*>(Node(kOpacityCurve));
    EXPECT_EQ(node->GetSetting(), 100);
    CParamCurveTrackView* view = MakeTrackView(kOpacityCurve, 300, 100);
    // Each resize lays the curve out again: 142 high, 150 with the band's margins.
    view->ResizeFrameTo(300, 150, false);
    Rect r;
    view->GetCurveControl()->CalcPortFrameRect(r);
    EXPECT_EQ(r.bottom - r.top, 142);
    cells.clear();
    EXPECT_EQ(node->GetSetting(), 150);
}

// ---- Colour and numeric parameters ----

TEST_F(ParamCellsTest, SwatchShowsTheStoredColourWithoutBroadcastingIt)
{
    auto* cell = MakeCell<CColorParamCellView>(12150, kColor);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetCellKind(), 4);
    EXPECT_EQ(cell->GetParamID(), kColorCode);
    auto* swatch = Sub<LGAColorSwatchControl>(cell, 'Colr');
    Heard heard;
    swatch->AddListener(&heard);
    // Orange, red 255, green 128, blue 0: each byte repeated in both halves of its channel.
    ASSERT_TRUE(Shepherd().SetParamBits(kColor, kColorCode, 0xFFFF8000u, true));
    RGBColor shown;
    swatch->GetSwatchColor(shown);
    EXPECT_EQ(shown.red, 0xFFFF);
    EXPECT_EQ(shown.green, 0x8080);
    EXPECT_EQ(shown.blue, 0x0000);
    // The current time moving to another colour changes the swatch too.
    Key(0.0f, kColorCode, BitsToFloat(0xFF102030u));
    Key(1.0f, kColorCode, BitsToFloat(0xFF102030u));
    host.SetCurrentFrameForTest(0);
    cell->ListenToMessage('CTIp', nullptr);
    swatch->GetSwatchColor(shown);
    EXPECT_EQ(shown.red, 0x1010);
    EXPECT_EQ(shown.green, 0x2020);
    EXPECT_EQ(shown.blue, 0x3030);
    EXPECT_EQ(heard.CountOf('Colr'), 0);
    EXPECT_EQ(Actions(), 0);
    swatch->RemoveListener(&heard);
}

TEST_F(ParamCellsTest, APickedColourIsCommittedOpaqueOnceAndAnEqualOnePostsNothing)
{
    auto* cell = MakeCell<CColorParamCellView>(12150, kColor);
    ASSERT_NE(cell, nullptr);
    auto* swatch = Sub<LGAColorSwatchControl>(cell, 'Colr');
    const uint32_t before = StoredColor();
    // What the swatch broadcasts after the dialog, reaching the cell through the control list.
    auto pick = [&](const RGBColor& colour) {
        swatch->SetSwatchColor(colour);
        RGBColor sent = colour;
        swatch->BroadcastMessage('Colr', &sent);
    };
    pick(RGBColor{0x1234, 0xABCD, 0xFF00});
    ASSERT_EQ(Actions(), 1);
    EXPECT_NE(dynamic_cast<CParamChangeAction*>(undoer->GetActionAt(1)), nullptr);
    EXPECT_EQ(UndoText(), "&Undo Parameter Change");
    // Red 0x12, green 0xAB, blue 0xFF, alpha 0xFF.
    EXPECT_EQ(StoredColor(), 0xFF12ABFFu);

    // The same colour again, however its low bytes read, posts nothing.
    pick(RGBColor{0x12FF, 0xAB00, 0xFFFF});
    EXPECT_EQ(Actions(), 1);

    // Undo brings the old colour back, and the swatch follows.
    Undo();
    EXPECT_EQ(StoredColor(), before);
    RGBColor shown;
    swatch->GetSwatchColor(shown);
    EXPECT_EQ(CColorParamCellView::SwatchToWord(shown) & 0xFFFFFFu, before & 0xFFFFFFu);

    // A stored colour that is not opaque is replaced by an opaque word of the same channels.
    ASSERT_TRUE(Shepherd().SetParamBits(kColor, kColorCode, 0x00123456u, true));
    pick(RGBColor{0x1212, 0x3434, 0x5656});
    EXPECT_EQ(StoredColor(), 0xFF123456u);
}

TEST_F(ParamCellsTest, NumericFieldShowsTheValueAtTheCurrentKeyFrameOrElseNow)
{
    Key(0.0f, kOpacityCode, 20.0f);
    Key(1.0f, kOpacityCode, 80.0f);
    host.SetCurrentFrameForTest(50);  // halfway: 50 now
    Shepherd().DeselectKeyFrames(kOpacity);
    auto* cell = MakeCell<CTextEditParamCellView>(12140, kOpacity);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetCellKind(), 4);
    auto* field = Sub<CParamEditControl>(cell, 'PrmE');
    ASSERT_EQ(field->GetCell(), static_cast<ParamEditCell*>(cell));
    Str255 text;
    EXPECT_EQ(Text(field->GetDescriptor(text)), "50.00");
    EXPECT_FLOAT_EQ(cell->GetCurrentValue(), 50.0f);

    // With the keyframe at 0 selected, its value, though the current time has not moved.
    Shepherd().SelectKeyFrame(kOpacity, 0.0f, false);
    EXPECT_FLOAT_EQ(cell->GetCurrentValue(), 20.0f);
    EXPECT_EQ(Text(field->GetDescriptor(text)), "20.00");

    // A change undone shows the old value again.
    Shepherd().DeselectKeyFrames(kOpacity);
    LCommander::PostAnAction(
        new CParamChangeAction(kOpacity, &Shepherd(), host.GetEffectTime(), 70.0f, kOpacityCode, true));
    EXPECT_EQ(Text(field->GetDescriptor(text)), "70.00");
    Undo();
    EXPECT_EQ(Text(field->GetDescriptor(text)), "50.00");

    // Center X reads in pixels of the 720-wide frame.
    auto* center = MakeCell<CTextEditParamCellView>(12140, kCenter);
    EXPECT_FLOAT_EQ(center->GetCurrentValue(), 0.5f * 720.0f);
}

TEST_F(ParamCellsTest, TriangleOpensTheCurveRowAndTheFieldEndsTextEditing)
{
    auto* cell = MakeCell<CTextEditParamCellView>(12140, kOpacity);
    ASSERT_NE(cell, nullptr);
    Heard heard;
    cell->AddListener(&heard);
    auto* triangle = Sub<LDisclosureTriangle>(cell, 'Flip');
    EXPECT_TRUE(Shown(cell, 'Flip'));  // the curve row under it
    Doc().SetNodeExpanded(kOpacity, false);
    triangle->SetValue(1);
    EXPECT_TRUE(Doc().IsNodeExpanded(kOpacity));
    triangle->SetValue(0);
    EXPECT_FALSE(Doc().IsNodeExpanded(kOpacity));
    ASSERT_EQ(heard.CountOf('Flip'), 2);
    EXPECT_EQ(heard.parameters[0], static_cast<void*>(static_cast<CBaseCellView*>(cell)));

    heard.messages.clear();
    heard.parameters.clear();
    Sub<CParamEditControl>(cell, 'PrmE')->BroadcastMessage('TofD', nullptr);
    ASSERT_EQ(heard.messages, std::vector<MessageT>{'TofD'});
    EXPECT_EQ(heard.parameters[0], nullptr);
    cell->RemoveListener(&heard);
}

TEST_F(ParamCellsTest, TitlesAndTrianglesAreIndentedByDepthAndBadBindingsAreRefused)
{
    auto* text = MakeCell<CTextEditParamCellView>(12140, kOpacity);
    auto* colour = MakeCell<CColorParamCellView>(12150, kColor);
    ASSERT_TRUE(text != nullptr && colour != nullptr);
    // Depth 2: 12 pixels right of 22 and 4; at depth 3, 24; back at 2, 12 again.
    const struct {
        NodePath path;
        int32_t title, triangle;
    } depths[] = {{{1, 1}, 34, 16}, {{1, 1, 1}, 46, 28}, {{1, 1}, 34, 16}};
    for (const auto& d : depths) {
        text->SetNodePath(d.path);
        colour->SetNodePath(d.path);
        EXPECT_EQ(LeftOf(text, 'Titl'), d.title) << d.path.size();
        EXPECT_EQ(LeftOf(text, 'Flip'), d.triangle) << d.path.size();
        EXPECT_EQ(LeftOf(colour, 'Titl'), d.title) << d.path.size();
    }
    EXPECT_EQ(LeftOf(colour, 'Colr'), 169);
    EXPECT_EQ(LeftOf(text, 'PrmE'), 147);

    auto refused = [&](int16_t resource, const NodePath& path, int32_t code) {
        LPane* made = UReanimator::CreateView(resource, window.get(), window.get());
        cells.emplace_back(made);
        auto* cell = dynamic_cast<CBaseControlView*>(made);
        ASSERT_NE(cell, nullptr);
        cell->SetNodePath(path);
        try {
            cell->SetRenderTree(document.get());
            ADD_FAILURE() << resource << " bound to a path of " << path.size();
        } catch (const LException& e) {
            EXPECT_EQ(e.GetErrorCode(), code) << resource;
        }
    };
    refused(12140, {}, 'asrt');
    refused(12140, kFilter, 'nilP');
    refused(12140, kOpacityCurve, 'nilP');
    refused(12150, kFilter, 'nilP');
}

}  // namespace
