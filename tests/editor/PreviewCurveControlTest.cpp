// The preview's curve overlay over the sphere and a flat card of the fixture effect, in a 400 x 300
// control whose image is its frame, on a 640 x 480 host frame at scale 0.5: the frame is 320 x 240
// pixels centred in the image, so X = 0 is column 40, X = 1 column 360, Y = 0 row 30, Y = 1 row 270.
#include "editor/app/EditorClassRegistry.h"
#include "editor/curves/CParamControlPoint.h"
#include "editor/curves/CPreviewCurveControl.h"
#include "editor/curves/PreviewCurveWindow.h"
#include "editor/params/ParamPageBuilder.h"
#include "editor/undo/CMultipleUndoer.h"
#include "editor/undo/KeyFrameActions.h"
#include "engine/TrackAction.h"
#include "tests/editor/TimelineFixture.h"
#include <memory>
#include <stdexcept>

namespace {

const NodePath kSphere = {2};
constexpr int32_t kPositionX = 4;
constexpr int32_t kPositionY = 5;
constexpr int32_t kNotAPoint = 3;

// The composite preview window as the overlay reads it.
class FakePreviewWindow : public PreviewCurveWindow {
public:
    const NodePath& GetNodePath() const override { return path; }
    bool ShowsShape() const override { return shape; }
    bool ShowsPositionPoint() const override { return position; }
    bool ShowsMotionPath() const override { return motionPath; }
    bool IsCaching() const override { return caching; }

    NodePath path = kSphere;
    bool shape = false;
    bool position = true;
    bool motionPath = false;
    bool caching = false;
};

bool gAltDown = false;
SHORT WINAPI FakeKeys(int key)
{
    return key == VK_MENU && gAltDown ? SHORT(0x8000) : SHORT(0);
}

bool IsBlue(COLORREF c) { return GetBValue(c) >= 0xF0 && GetRValue(c) <= 0x10; }
bool IsRed(COLORREF c) { return GetRValue(c) >= 0xF0 && GetBValue(c) <= 0x10; }

class PreviewCurveControlTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        // The sphere's parameter tree is built from its pages' views, as in the editor.
        RegisterEditorClasses();
        InstallParamTreeLinks(BuildTrackParamTree);
        MakeFixtureEffect();
        host.SetFrameSize(640, 480);
        host.GetFrameWorld()->SetBounds(Rect{0, 0, 480, 640});
        host.GetUserPrefs().previewAt4x3 = 0;
        window->Show();
        application.reset(new LCommander(nullptr));
        undoer = new CMultipleUndoer(document.get());
        application->AddAttachment(undoer);
        LCommander::SwitchTarget(application.get());
        savedKeys = SetKeyStateReader(FakeKeys);
    }
    void TearDown() override
    {
        gAltDown = false;
        SetKeyStateReader(savedKeys);
        XTrackable::CancelTracking();
        LCommander::SwitchTarget(nullptr);
        application.reset();
        TimelineFixture::TearDown();
        InstallParamTreeLinks();
        URegistrar::DisposeClasses();
    }

    CPreviewCurveControl* Make(float scale = 0.5f)
    {
        SPaneInfo pane;
        pane.paneID = 1;
        pane.width = 400;
        pane.height = 300;
        pane.visible = true;
        pane.enabled = true;
        pane.superView = window.get();
        SViewInfo view;
        view.imageSize = {400, 300};
        view.scrollUnit = {1, 1};
        control = new CPreviewCurveControl(pane, view, document.get(), scale, scale, &preview);
        control->FinishCreate();
        return control;
    }
    // Appends a parameter tab holding the given rows to the sphere's tree; answers its number.
    int32_t AddTab(std::initializer_list<int32_t> codes)
    {
        KeyFrameList* list = Keys(kSphere);
        auto* tree = dynamic_cast<ParamTabNode*>(Tracks().GetTrack(2)->GetTrackAction()->GetParamTree());
        if (tree == nullptr)
            throw std::runtime_error("the sphere has no parameter tree");
        auto* tab = new ParamTabNode(list, int16_t(1));
        for (int32_t code : codes)
            tab->AddChild(new ParamNode(list, code));
        tree->AddChild(tab);
        return tree->CountOwnChildren();
    }
    static EventRecord At(LView& view, int32_t h, int32_t v)
    {
        Point p = {int16_t(v), int16_t(h)};
        view.LocalToPortPoint(p);
        view.PortToGlobalPoint(p);
        EventRecord e;
        e.InitWithPoint(p);
        return e;
    }
    static Point CentreOf(CParamControlPoint* point)
    {
        Rect r;
        point->CalcLocalFrameRect(r);
        return Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)};
    }

    FakePreviewWindow preview;
    std::unique_ptr<LCommander> application;
    CMultipleUndoer* undoer = nullptr;
    KeyStateReader savedKeys = nullptr;
    CPreviewCurveControl* control = nullptr;  // owned by the window
};

TEST_F(PreviewCurveControlTest, TheFrameLiesCentredInTheImageAtThePreviewsScale)
{
    Make();
    EXPECT_EQ(control->HorizontalToPixel(0.0f), 40);
    EXPECT_EQ(control->HorizontalToPixel(0.5f), 200);
    EXPECT_EQ(control->HorizontalToPixel(1.0f), 360);
    EXPECT_EQ(control->VerticalToPixel(0.0f), 30);
    EXPECT_EQ(control->VerticalToPixel(0.25f), 90);
    EXPECT_EQ(control->VerticalToPixel(1.0f), 270);
    EXPECT_FLOAT_EQ(control->GetHorizontalScale(), 1.0f / 320.0f);
    EXPECT_FLOAT_EQ(control->GetVerticalScale(), 1.0f / 240.0f);

    // A 720 x 486 frame has pixels 0.9 as wide as high: at 4:3 the frame is 0.9 x 360 = 324 wide.
    host.SetFrameSize(720, 486);
    host.GetUserPrefs().previewAt4x3 = 1;
    control->SetScale(0.5f, 0.5f);
    EXPECT_NEAR(control->GetHorizontalPixels(), 324.0f, 1e-3f);
    EXPECT_FLOAT_EQ(control->GetVerticalPixels(), 243.0f);
    EXPECT_EQ(control->HorizontalToPixel(0.0f), 38);  // 200 - 162
    EXPECT_EQ(control->VerticalToPixel(1.0f), 271);   // 243 + 150 - 121.5, truncated
}

TEST_F(PreviewCurveControlTest, ThePointShownIsTheOneOfTheControlWindowsTab)
{
    const int32_t pointTab = AddTab({kNotAPoint, kPositionX, kPositionY});
    const int32_t plainTab = AddTab({kNotAPoint});
    Make();
    uint16_t shown = uint16_t(pointTab);
    control->ListenToMessage(CPreviewCurveControl::msg_ShownTab, &shown);
    EXPECT_EQ(control->GetHorizontalParam(), kPositionX);
    EXPECT_EQ(control->GetVerticalParam(), kPositionY);
    ASSERT_EQ(control->GetControlPoints().size(), 1u);  // the crosshair

    shown = uint16_t(plainTab);
    control->ListenToMessage(CPreviewCurveControl::msg_ShownTab, &shown);
    EXPECT_EQ(control->GetHorizontalParam(), 0);
    EXPECT_EQ(control->GetVerticalParam(), 0);
    EXPECT_TRUE(control->GetControlPoints().empty());

    // Back on the point's tab during a RAM preview: bound, but nothing is built.
    preview.caching = true;
    shown = uint16_t(pointTab);
    control->ListenToMessage(CPreviewCurveControl::msg_ShownTab, &shown);
    EXPECT_EQ(control->GetHorizontalParam(), kPositionX);
    EXPECT_TRUE(control->GetControlPoints().empty());
}

TEST_F(PreviewCurveControlTest, ACrosshairDragIsOneActionAndItsNewKeyFrameShowsAfterTheRelease)
{
    const int32_t pointTab = AddTab({kPositionX, kPositionY});
    host.SetCurrentFrameForTest(37);
    Keys(kSphere)->SetPairAtTime(kPositionX, 0.5f, kPositionY, 0.5f, 0.0f);
    preview.motionPath = true;
    Make();
    control->BindToTab(pointTab);
    // A point per keyframe, then the crosshair at the current value.
    const size_t before = control->GetControlPoints().size();
    ASSERT_GE(before, 2u);
    CParamControlPoint* cross = control->GetControlPoints().back();
    const float x0 = Keys(kSphere)->GetValueNow(kPositionX);
    const float y0 = Keys(kSphere)->GetValueNow(kPositionY);
    const Point centre = CentreOf(cross);
    EXPECT_NEAR(centre.h, 40.0f + 320.0f * x0, 1.0f);
    EXPECT_NEAR(centre.v, 30.0f + 240.0f * y0, 1.0f);

    SMouseDownEvent press = {};
    press.macEvent = At(*control, centre.h, centre.v);
    cross->ClickSelf(press);
    XTrackable::DispatchMouseMove(At(*control, centre.h + 16, centre.v - 12));
    // The keyframe the first step made waits for the release to get its point.
    EXPECT_EQ(control->GetControlPoints().size(), before);
    EXPECT_EQ(control->GetControlPoints().back(), cross);
    XTrackable::DispatchMouseMove(At(*control, centre.h + 32, centre.v - 24));
    XTrackable::DispatchMouseUp(At(*control, centre.h + 32, centre.v - 24));
    control->Draw(nullptr);
    EXPECT_EQ(control->GetControlPoints().size(), before + 1);

    // 32 of 320 pixels and 24 of 240, in one undoable step.
    const int32_t k = Keys(kSphere)->FindKeyFrameAtTime(0.37f, 1);
    ASSERT_NE(k, 0);
    EXPECT_NEAR(Keys(kSphere)->GetValueOrDefault(k, kPositionX), x0 + 0.1f, 1e-5f);
    EXPECT_NEAR(Keys(kSphere)->GetValueOrDefault(k, kPositionY), y0 - 0.1f, 1e-5f);
    ASSERT_EQ(undoer->CountActions(), 1);
    EXPECT_NE(dynamic_cast<CXYParamChangeAction*>(undoer->GetActionAt(1)), nullptr);
    application->ProcessCommand(cmd_Undo, nullptr);
    EXPECT_EQ(Keys(kSphere)->FindKeyFrameAtTime(0.37f, 1), 0);
}

TEST_F(PreviewCurveControlTest, AnAltClickOnTheShownPathAddsAKeyFrameThere)
{
    // From (0.25, 0.5) at frame 0 to (0.75, 0.5) at frame 100: frame 50 lies at the image's centre.
    const int32_t pointTab = AddTab({kPositionX, kPositionY});
    Keys(kSphere)->SetPairAtTime(kPositionX, 0.25f, kPositionY, 0.5f, 0.0f);
    Keys(kSphere)->SetPairAtTime(kPositionX, 0.75f, kPositionY, 0.5f, 1.0f);
    Make();
    control->BindToTab(pointTab);
    gAltDown = true;
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        preview.motionPath = shown;
        SMouseDownEvent click = {};
        click.whereLocal = Point{150, 200};
        control->ClickSelf(click);
        EXPECT_EQ(undoer->CountActions(), shown ? 1 : 0);
    }
    EXPECT_NE(dynamic_cast<CNewXYKeyFrameAction*>(undoer->GetActionAt(1)), nullptr);
    EXPECT_NE(Keys(kSphere)->FindKeyFrameAtTime(0.5f, 1), 0);
}

TEST_F(PreviewCurveControlTest, TheTracksShapeOutlineIsDrawnIntoTheControlsPort)
{
    // A flat card at rest covers the frame: its outline is the frame's border, (40, 30) .. (360, 270).
    Tracks().CreateTrack('shap', kShapeFlat, 4);
    preview.path = {4};
    preview.position = false;
    Make();
    Point o = {0, 0};
    control->LocalToPortPoint(o);
    const COLORREF ground = RGB(0x11, 0x22, 0x33);
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        preview.shape = shown;
        DibSurface& s = BeginDrawing(420, 320);
        control->Draw(nullptr);
        GdiFlush();
        // Along the top edge: blue at its ends and middle, red between; nothing inside.
        EXPECT_EQ(IsBlue(s.Pixel(o.h + 42, o.v + 30)), shown);
        EXPECT_EQ(IsRed(s.Pixel(o.h + 100, o.v + 30)), shown);
        EXPECT_EQ(IsBlue(s.Pixel(o.h + 200, o.v + 30)), shown);
        EXPECT_EQ(IsRed(s.Pixel(o.h + 40, o.v + 100)), shown);
        EXPECT_EQ(s.Pixel(o.h + 200, o.v + 150), ground);
        EndDrawing();
    }
    // No outline during a RAM preview.
    preview.caching = true;
    DibSurface& s = BeginDrawing(420, 320);
    control->Draw(nullptr);
    GdiFlush();
    EXPECT_FALSE(IsBlue(s.Pixel(o.h + 200, o.v + 30)));
}

}  // namespace
