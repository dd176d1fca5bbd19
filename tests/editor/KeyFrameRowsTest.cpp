// Keyframe rows driven by synthetic mouse messages: a press on a mark selects its keyframe, a
// drag retimes the node's selected keyframes in whole frames as one undo step, and a mark past the
// visible edge asks the window to scroll. The sphere track [2] of the fixture effect is the row.
#include "editor/timeline/CKeyFrameControl.h"
#include "editor/timeline/CParamTrackView.h"
#include "editor/timeline/CShapeTrackView.h"
#include "editor/undo/CMultipleUndoer.h"
#include "engine/KeyFrame.h"
#include "tests/editor/ControlsFixture.h"
#include "tests/editor/TimelineFixture.h"
#include <cmath>

namespace {

const NodePath kSphere = {2};

struct Colour16 {
    uint16_t r, g, b;
};

bool gShiftDown = false;

SHORT WINAPI FakeKeys(int key)
{
    return key == VK_SHIFT && gShiftDown ? SHORT(0x8000) : SHORT(0);
}

class KeyFrameRowsTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        MakeFixtureEffect();
        window->Show();  // before the target is set: showing may take it
        application.reset(new LCommander(nullptr));
        undoer = new CMultipleUndoer(document.get());
        application->AddAttachment(undoer);
        LCommander::SwitchTarget(application.get());
        savedKeys = SetKeyStateReader(FakeKeys);
    }
    void TearDown() override
    {
        gShiftDown = false;
        SetKeyStateReader(savedKeys);
        XTrackable::CancelTracking();
        view.reset();
        LCommander::SwitchTarget(nullptr);
        application.reset();
        TimelineFixture::TearDown();
    }

    // D frames at 16 pixels a frame; keyframes at the given frames besides those at 0 and D.
    void MakeRow(int32_t duration, std::initializer_list<int32_t> frames, int32_t left = 0)
    {
        host.SetFrameCountForTest(duration);
        counter.reset(new CTickCounter(document.get(), 16.0f));
        for (int32_t f : frames)
            Keys(kSphere)->AddKeyFrameAtTime(float(f) / float(duration));
        view.reset(new CShapeTrackView(counter.get(), kSphere, document.get()));
        Place(*view, left);
    }
    void Place(CKeyFrameTrackView& row, int32_t left)
    {
        row.PutInside(window.get(), true);
        row.ResizeFrameTo(int16_t(counter->GetTimelineExtent()), 20, false);
        row.PlaceInSuperImageAt(left, 0, false);
        row.FinishCreate();
        row.Show();
    }
    CKeyFrameControl* MarkOf(CKeyFrameTrackView& row, float time)
    {
        for (CKeyFrameControl* mark : row.GetKeyFrameControls())
            if (mark->GetKeyFrameTime() == time)
                return mark;
        return nullptr;
    }
    // A mouse message at a point of the row (its local coordinates), in screen coordinates.
    EventRecord At(CKeyFrameTrackView& row, int32_t h, int32_t v = 10)
    {
        Point p = {int16_t(v), int16_t(h)};
        row.LocalToPortPoint(p);
        row.PortToGlobalPoint(p);
        EventRecord e;
        e.InitWithPoint(p);
        return e;
    }
    void Press(CKeyFrameControl* mark, const EventRecord& where)
    {
        SMouseDownEvent event = {};
        event.macEvent = where;
        mark->ClickSelf(event);
    }
    int32_t FrameOf(int32_t index) { return int32_t(std::lround(Keys(kSphere)->GetKeyFrame(index)->GetTime() * 30.0)); }
    std::string UndoText()
    {
        Boolean on = false, usesMark = false;
        uint16_t mark = 0;
        Str255 name = {0};
        application->ProcessCommandStatus(cmd_Undo, on, usesMark, mark, name);
        return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
    }

    std::unique_ptr<LCommander> application;
    CMultipleUndoer* undoer = nullptr;
    KeyStateReader savedKeys = nullptr;
    std::unique_ptr<CKeyFrameTrackView> view;
};

TEST_F(KeyFrameRowsTest, DragMovesTheSelectedKeyFramesAsOneUndoStep)
{
    MakeRow(30, {10, 20});
    ASSERT_EQ(view->GetKeyFrameControls().size(), 4u);
    Shepherd().SelectKeyFrame(kSphere, 10.0f / 30, false);
    Shepherd().SelectKeyFrame(kSphere, 20.0f / 30, true);
    CKeyFrameControl* mark = MarkOf(*view, 10.0f / 30);
    ASSERT_NE(mark, nullptr);

    // Frame 10 lies at 8 + 160, frame 12 at 8 + 192. Shift keeps the other keyframe selected.
    gShiftDown = true;
    Press(mark, At(*view, 168));
    gShiftDown = false;
    XTrackable::DispatchMouseMove(At(*view, 185));  // nearer frame 11
    XTrackable::DispatchMouseMove(At(*view, 200));
    XTrackable::DispatchMouseUp(At(*view, 200));
    EXPECT_EQ(FrameOf(2), 12);
    EXPECT_EQ(FrameOf(3), 22);
    EXPECT_NEAR(Keys(kSphere)->GetKeyFrame(3)->GetTime(), 22.0f / 30, 1e-6f);
    EXPECT_EQ(undoer->CountActions(), 1);
    EXPECT_EQ(UndoText(), "&Undo Move KeyFrame");
    // The mark follows its keyframe: centred on frame 12.
    SPoint32 at;
    mark->GetFrameLocation(at);
    Point origin = {0, 0};
    view->LocalToPortPoint(origin);
    EXPECT_EQ(at.h - origin.h, 200 - 8);

    application->ProcessCommand(cmd_Undo, nullptr);
    EXPECT_EQ(FrameOf(2), 10);
    EXPECT_EQ(FrameOf(3), 20);
    application->ProcessCommand(CMultipleUndoer::cmd_Redo, nullptr);
    EXPECT_EQ(FrameOf(2), 12);
    EXPECT_EQ(FrameOf(3), 22);
}

TEST_F(KeyFrameRowsTest, ClickSelectsWithoutAnUndoStep)
{
    MakeRow(30, {10, 20});
    Shepherd().SelectKeyFrame(kSphere, 10.0f / 30, false);
    CKeyFrameControl* mark = MarkOf(*view, 20.0f / 30);
    Press(mark, At(*view, 328));
    XTrackable::DispatchMouseUp(At(*view, 328));
    EXPECT_EQ(undoer->CountActions(), 0);
    EXPECT_TRUE(Keys(kSphere)->IsSelectedAtTime(20.0f / 30));
    EXPECT_FALSE(Keys(kSphere)->IsSelectedAtTime(10.0f / 30));
    // Snapping to keyframes is on: the current time jumped to the keyframe's frame.
    EXPECT_EQ(host.GetCurrentFrame(), 20);

    // A press on a mark of an unselected row selects the row first; off the marks it selects it.
    Point onMark = {10, 328}, offMarks = {10, 100};
    view->LocalToPortPoint(onMark);
    view->LocalToPortPoint(offMarks);
    EXPECT_EQ(view->FindHitPart(onMark), hitPart_SelectThenPass);
    EXPECT_EQ(view->FindHitPart(offMarks), hitPart_Select);
    EXPECT_TRUE(view->CanDragTrack(offMarks));
    EXPECT_FALSE(view->CanDragTrack(onMark));
    Doc().SelectNode(kSphere, true, false);
    EXPECT_EQ(view->FindHitPart(onMark), hitPart_Subpane);
}

TEST_F(KeyFrameRowsTest, MarkPastTheVisibleEdgeScrolls)
{
    // The row placed so that frame 24's mark (x - 8 ... x + 8) ends 5 pixels past the window.
    Rect revealed;
    window->CalcRevealedRect(revealed);
    MakeRow(30, {10, 20}, revealed.right + 5 - (8 + 24 * 16 + 8));
    HeardMessages heard;
    view->AddListener(&heard);
    CKeyFrameControl* mark = MarkOf(*view, 20.0f / 30);
    Press(mark, At(*view, 328));
    XTrackable::DispatchMouseMove(At(*view, 8 + 24 * 16));
    XTrackable::DispatchMouseUp(At(*view, 8 + 24 * 16));
    EXPECT_EQ(FrameOf(3), 24);
    ASSERT_GE(heard.messages.size(), 2u);
    EXPECT_EQ(heard.messages[0], std::make_pair(MessageT('ScrH'), int32_t(5)));
    EXPECT_EQ(heard.messages[1], std::make_pair(MessageT('KFdg'), int32_t(-1)));
}

// Marks and snaps land on the keyframe's own frame even when time x D falls a hair short of it.
TEST_F(KeyFrameRowsTest, MarksLandOnTheKeyFramesFrame)
{
    for (auto c : {std::make_pair(22, 13), std::make_pair(23, 7)}) {
        MakeRow(c.first, {c.second});
        CKeyFrameControl* mark = MarkOf(*view, float(c.second) / float(c.first));
        ASSERT_NE(mark, nullptr);
        SPoint32 at;
        mark->GetFrameLocation(at);
        Point origin = {0, 0};
        view->LocalToPortPoint(origin);
        EXPECT_EQ(at.h - origin.h, 16 * c.second) << c.first;
        Press(mark, At(*view, 8 + 16 * c.second));
        XTrackable::DispatchMouseUp(At(*view, 8 + 16 * c.second));
        EXPECT_EQ(host.GetCurrentFrame(), c.second) << c.first;
        view.reset();
    }
}

// Keyframes at frames 10 and 20 of 30 only: the bar (rows 4 ... 16 of the 20-pixel row, x 8 ...
// 488) has the body colours from x 168 to 328 and the outer colours before and after.
TEST_F(KeyFrameRowsTest, BarIsShadedBetweenTheFirstAndLastKeyFrame)
{
    window->ResizeWindowBy(200, 0);  // room for the whole row
    MakeRow(30, {});
    KeyFrameList* keys = Keys(kSphere);
    ASSERT_EQ(keys->Count(), 2);
    keys->GetKeyFrame(1)->SetTime(10.0f / 30);
    keys->GetKeyFrame(2)->SetTime(20.0f / 30);
    DibSurface& s = BeginDrawing(520, 40);
    Point o = {0, 0};
    view->LocalToPortPoint(o);
    view->DrawBar(false);
    struct Probe {
        int h, v;
        Colour16 c;
    } probes[] = {
        {3, 10, {14417, 29490, 38010}},    // left of the bar: background
        {200, 2, {14417, 29490, 38010}},   // above it
        {100, 10, {20315, 33422, 41287}},  // before the first keyframe: outer body
        {100, 4, {27524, 38665, 45874}},   // outer top edge
        {400, 16, {11796, 26214, 34078}},  // outer bottom edge after the last keyframe
        {200, 10, {29490, 39976, 46529}},  // between them: body
        {200, 4, {46529, 53083, 57015}},   // light top edge
        {200, 16, {8519, 20971, 27524}},   // dark bottom edge
        {495, 10, {14417, 29490, 38010}},  // right of frame D
    };
    for (const Probe& p : probes)
        EXPECT_EQ(s.Pixel(o.h + p.h, o.v + p.v), Shown(p.c.r, p.c.g, p.c.b)) << p.h << "," << p.v;
    view->DrawBar(true);
    EXPECT_EQ(s.Pixel(o.h + 200, o.v + 10), Shown(41634, 54741, 62965));
    EXPECT_EQ(s.Pixel(o.h + 200, o.v + 4), Shown(65535, 65535, 65535));
    EXPECT_EQ(s.Pixel(o.h + 100, o.v + 10), Shown(20315, 33422, 41287));
}

// A mark is icon 1002 (1004 when its keyframe is selected) drawn at its top-left corner, 8 pixels
// left of the keyframe's x and 2 below the row's top: the 10-pixel bead of icon pixels 3 to 12
// covers x - 5 ... x + 4 and rows 5 ... 14, and around it the bar shows through.
TEST_F(KeyFrameRowsTest, MarksDrawTheirBead)
{
    window->ResizeWindowBy(200, 0);
    MakeRow(30, {10});
    DibSurface& s = BeginDrawing(520, 40);
    Point o = {0, 0};
    view->LocalToPortPoint(o);
    const int x = 8 + 16 * 10;
    struct Probe {
        int h, v;
        COLORREF plain, selected;
    } probes[] = {
        {x - 5, 9, RGB(0x1F, 0x4F, 0x8F), RGB(0x7F, 0x10, 0x10)},  // the rim, left
        {x + 4, 9, RGB(0x1F, 0x4F, 0x8F), RGB(0x7F, 0x10, 0x10)},  // the rim, right
        {x - 2, 5, RGB(0x1F, 0x4F, 0x8F), RGB(0x7F, 0x10, 0x10)},  // the rim, top
        {x - 2, 9, RGB(0xBF, 0xEF, 0xFF), RGB(0xFF, 0xBF, 0xBF)},  // the light, upper left
        {x + 1, 9, RGB(0x3F, 0xA9, 0xE0), RGB(0xE0, 0x3A, 0x3A)},  // the body
        {x + 3, 9, RGB(0x2A, 0x7F, 0xBF), RGB(0xB0, 0x20, 0x20)},  // the shade, lower right
    };
    const COLORREF bar = Shown(29490, 39976, 46529);  // the bar's body between first and last keyframe
    view->Draw(nullptr);
    for (const Probe& p : probes)
        EXPECT_EQ(s.Pixel(o.h + p.h, o.v + p.v), p.plain) << p.h << "," << p.v;
    for (int h : {x - 6, x + 5, x - 5})  // beside the bead, and the bead's round corner
        EXPECT_EQ(s.Pixel(o.h + h, o.v + (h == x - 5 ? 5 : 10)), bar) << h;

    // The node and the keyframe selected: the red bead.
    Doc().SelectNode(kSphere, true, false);
    Shepherd().SelectKeyFrame(kSphere, 10.0f / 30, false);
    CKeyFrameControl* mark = MarkOf(*view, 10.0f / 30);
    ASSERT_NE(mark, nullptr);
    mark->Draw(nullptr);
    for (const Probe& p : probes)
        EXPECT_EQ(s.Pixel(o.h + p.h, o.v + p.v), p.selected) << p.h << "," << p.v;
}

class ParamRow : public CParamTrackView {
public:
    ParamRow(CTickCounter* counter, RenderTree* document, int32_t id) : CParamTrackView(counter, kSphere, document)
    {
        mParamID = id;
    }
};

TEST_F(KeyFrameRowsTest, ParameterRowShowsOnlyItsKeyFrames)
{
    host.SetFrameCountForTest(30);
    counter.reset(new CTickCounter(document.get(), 16.0f));
    KeyFrameList* keys = Keys(kSphere);
    const int32_t mine = 4, other = 5;
    KeyFrame* middle = keys->GetKeyFrame(keys->AddKeyFrameAtTime(0.5f));
    for (int32_t i = 1; i <= keys->Count(); ++i) {
        KeyFrame* key = keys->GetKeyFrame(i);
        key->ClearValues();
        key->PutFloatValue(key == middle ? other : mine, 1.0f);
    }

    ParamRow row(counter.get(), document.get(), mine);
    Place(row, 0);
    ASSERT_EQ(row.GetKeyFrameControls().size(), 2u);
    EXPECT_EQ(row.GetKeyFrameControls()[0]->GetKeyFrameTime(), 0.0f);
    EXPECT_EQ(row.GetKeyFrameControls()[1]->GetKeyFrameTime(), 1.0f);
    EXPECT_FALSE(row.HasKeyFrameAtTime(0.5f));
    EXPECT_TRUE(row.HasKeyFrameAtTime(1.0f));
    EXPECT_EQ(row.GetBarHeight(), 8);
    EXPECT_EQ(row.GetCellKind(), 4);

    // Some keyframe selected and some keyframe holding the parameter, though not the same one.
    EXPECT_FALSE(row.HasSelectedKeyFrames());
    keys->SelectAtTime(0.5f, false);
    EXPECT_TRUE(row.HasSelectedKeyFrames());
}

}  // namespace
