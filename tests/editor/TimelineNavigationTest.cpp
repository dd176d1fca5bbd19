// Getting about the timeline window as its user does, at the host's default width of 1280 pixels:
// the mini timeline's view box dragged with the mouse, the zoom buttons and the resolution popup,
// selecting rows with Shift and Select All, and renaming a track from the keyboard.
// Presses, moves and releases are posted to the real window with the cursor put on the point first.
#include "editor/controls/CBevelButton.h"
#include "editor/controls/CScrollerView.h"
#include "editor/curves/CTickCounter.h"
#include "editor/fields/CTrackNameEditField.h"
#include "editor/timeline/CMiniTimelineControl.h"
#include "editor/timeline/CPaneTable.h"
#include "editor/timeline/CTimelineWindow.h"
#include "editor/timeline/CTrackViewPaneTable.h"
#include "tests/editor/RowCellFixture.h"
#include "tests/support/PostedClick.h"
#include <cmath>

namespace {

constexpr int32_t kHostWidth = 1280;

bool gShiftDown = false;

SHORT WINAPI FakeKeys(int key)
{
    return key == VK_SHIFT && gShiftDown ? SHORT(0x8000) : SHORT(0);
}

class TimelineNavigationTest : public RowCellFixture {
protected:
    void SetUp() override
    {
        RowCellFixture::SetUp();
        savedKeys = SetKeyStateReader(FakeKeys);
    }
    void TearDown() override
    {
        gShiftDown = false;
        SetKeyStateReader(savedKeys);
        XTrackable::CancelTracking();
        timeline.reset();
        RowCellFixture::TearDown();
    }

    // The timeline window on a fixture effect of the given length, widened to the host's default.
    void Open(int32_t frames, int32_t width = kHostWidth)
    {
        MakeFixtureEffect();
        host.SetFrameCountForTest(frames);
        LWindow* made = LWindow::CreateWindow(CTimelineWindow::kViewResource, application.get());
        timeline.reset(dynamic_cast<CTimelineWindow*>(made));
        ASSERT_NE(timeline, nullptr);
        timeline->SetRenderTree(document.get());
        timeline->Show();
        timeline->Select();
        LCommander::SwitchTarget(application.get());
        Pump();
        RECT client;
        GetClientRect(timeline->GetNativeWindow(), &client);
        timeline->ResizeWindowBy(int16_t(width - (client.right - client.left)), 0);
        Pump();
        GetClientRect(timeline->GetNativeWindow(), &client);
        ASSERT_EQ(client.right - client.left, width);
    }

    int32_t TableWidth()
    {
        SDimension16 size = {0, 0};
        timeline->GetTrackTable()->GetFrameSize(size);
        return size.width;
    }
    int32_t ImageWidth()
    {
        SDimension32 image;
        timeline->GetTrackTable()->GetImageSize(image);
        return image.width;
    }
    int32_t ScrollH()
    {
        SPoint32 at;
        timeline->GetTrackTable()->GetScrollPosition(at);
        return at.h;
    }
    float Scale() { return timeline->GetTickCounter()->GetPixelsPerFrame(); }
    std::string PopupText()
    {
        Str255 t;
        timeline->GetResolutionPopup()->GetDescriptor(t);
        return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
    }
    bool PopupItemEnabled(int item)
    {
        HMENU items = GetSubMenu(timeline->GetResolutionPopup()->GetMacMenuH(), 0);
        return (GetMenuState(items, UINT(item - 1), MF_BYPOSITION) & MF_GRAYED) == 0;
    }

    static POINT CentreOf(LPane* pane)
    {
        Rect r;
        pane->CalcPortFrameRect(r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // A point of the mini timeline, from its local coordinates to the window's.
    POINT OnMini(int32_t h, int32_t v = 4)
    {
        Point p = {int16_t(v), int16_t(h)};
        timeline->GetMiniTimeline()->LocalToPortPoint(p);
        return POINT{p.h, p.v};
    }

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

    LPane* NameOf(const NodePath& path)
    {
        const STableCell cell = timeline->FindRowForPath(path);
        return cell.row != 0 ? timeline->GetNameTable()->GetCellPane(cell) : nullptr;
    }
    // A press on the row's name cell where no control of it lies, so the row itself takes it.
    POINT RowPoint(const NodePath& path)
    {
        auto* cell = dynamic_cast<LView*>(NameOf(path));
        Rect r;
        cell->CalcPortFrameRect(r);
        const int32_t v = (r.top + r.bottom) / 2;
        for (int32_t h = r.left + 2; h < r.right; ++h)
            if (cell->FindSubPaneHitBy(h, v) == nullptr)
                return POINT{h, v};
        ADD_FAILURE() << "no free place on the row";
        return POINT{r.left + 2, v};
    }
    std::vector<int32_t> SelectedTracks()
    {
        std::vector<int32_t> out;
        for (int32_t i = 1; i <= Doc().CountTracks(); ++i)
            if (Doc().IsNodeSelected(NodePath{i}))
                out.push_back(i);
        return out;
    }
    void Key(HWND to, UINT message, WPARAM key)
    {
        PostMessageA(to, message, key, 0);
        Pump();
    }
    void Command(int32_t command)
    {
        PostMessageA(timeline->GetNativeWindow(), WM_COMMAND, WPARAM(command), 0);
        Pump();
    }
    // The colour the window shows at a point of its client area.
    COLORREF Shown(POINT at)
    {
        timeline->UpdatePort();
        HDC dc = GetDC(timeline->GetNativeWindow());
        const COLORREF c = GetPixel(dc, at.x, at.y);
        ReleaseDC(timeline->GetNativeWindow(), dc);
        return c;
    }

    std::unique_ptr<CTimelineWindow> timeline;
    KeyStateReader savedKeys = nullptr;
};

// At "1 Frame" (16 pixels a frame) the image is 16 + 16 D pixels wide. The mini timeline's strip
// runs from 8 to its width less 8; a move of the box by d pixels scrolls by d × image / (strip
// width), truncated, and the box follows the mouse both ways, up to the image's end. A 300-frame
// effect at the host's width, and a 40-frame one in a window narrower than the window's resource,
// where the image (656) is narrower than the resource's track area (790) but wider than the table.
TEST_F(TimelineNavigationTest, MiniTimelineViewBoxFollowsTheMouse)
{
    const struct {
        int32_t frames, width;
    } cases[] = {{300, kHostWidth}, {40, 800}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.width << " pixels");
        Open(c.frames, c.width);
        ASSERT_FLOAT_EQ(Scale(), 16.0f);
        const int32_t image = ImageWidth();
        ASSERT_EQ(image, 16 + 16 * c.frames);
        const int32_t table = TableWidth();
        const int32_t end = image - table;
        ASSERT_GT(end, 60);
        CMiniTimelineControl* mini = timeline->GetMiniTimeline();
        Rect f;
        mini->CalcLocalFrameRect(f);
        const int32_t strip = (f.right - f.left) - 16;
        const auto step = [&](int32_t d) { return int32_t(float(d) * (float(image) / float(strip))); };
        ASSERT_GT(step(10), 0);
        ASSERT_EQ(ScrollH(), 0);
        mini->DrawSelf();
        const Rect box = mini->GetViewBox();
        ASSERT_GT(box.right - box.left, 20);

        // Dragged right by 10 and then 10 more: the tracks scroll right with it.
        const int32_t grip = (box.left + box.right) / 2;
        Drag(OnMini(grip), {OnMini(grip + 10), OnMini(grip + 20)});
        EXPECT_FALSE(XTrackable::IsAnyTracking());
        EXPECT_EQ(ScrollH(), 2 * step(10));
        EXPECT_GT(mini->GetViewBox().left, box.left);

        // To the far end, then 10 pixels left: 10 pixels' worth back from the end, not to 00:00.
        Drag(OnMini(grip), {OnMini(f.right - 1)});
        EXPECT_EQ(ScrollH(), end);
        const Rect atEnd = mini->GetViewBox();
        const int32_t from = (atEnd.left + atEnd.right) / 2;
        Drag(OnMini(from), {OnMini(from - 10)});
        EXPECT_EQ(ScrollH(), end - step(10));
        EXPECT_LT(mini->GetViewBox().left, atEnd.left);
        EXPECT_GT(mini->GetViewBox().left, box.left);
        timeline.reset();
        Tracks().RemoveAll();
    }
}

// A 40-frame effect at the host's width fits even at the finest zoom: (W − 16) / 40 passes 16.
// The popup keeps "1 Frame", enabled, as the scale in force; the zoom buttons never stretch the
// frames past the finest zoom.
TEST_F(TimelineNavigationTest, ZoomAndResolutionAtTheHostsWidth)
{
    Open(40);
    const int32_t w = TableWidth();
    ASSERT_GT(float(w - 16) / 40.0f, 16.0f);
    auto* zoomOut = dynamic_cast<LPane*>(timeline->FindPaneByID('zOut'));
    auto* zoomIn = dynamic_cast<LPane*>(timeline->FindPaneByID('zIn '));
    CBevelButton* popup = timeline->GetResolutionPopup();
    ASSERT_NE(zoomOut, nullptr);
    ASSERT_NE(zoomIn, nullptr);
    EXPECT_EQ(PopupText(), "1 Frame");
    EXPECT_EQ(popup->GetCurrentMenuItem(), 1);
    EXPECT_TRUE(PopupItemEnabled(1));
    EXPECT_FLOAT_EQ(Scale(), 16.0f);
    Click(CentreOf(zoomOut));
    EXPECT_FLOAT_EQ(Scale(), 16.0f);
    EXPECT_EQ(PopupText(), "1 Frame");
    Click(CentreOf(zoomIn));
    EXPECT_FLOAT_EQ(Scale(), 16.0f);
}

// A 300-frame effect at the same width takes a resolution chosen from the popup, zooms in to 16
// and out to the fit scale, the popup showing the item in force or the one nearest to the fit.
TEST_F(TimelineNavigationTest, ZoomAndResolutionOfALongerEffect)
{
    Open(300);
    CBevelButton* popup = nullptr;
    const int32_t wide = TableWidth();
    const float fit = float(wide - 16) / 300.0f;  // about 3.5: items 1 to 3 fit
    ASSERT_GT(fit, 2.0f);
    ASSERT_LT(fit, 4.0f);
    popup = timeline->GetResolutionPopup();
    EXPECT_EQ(PopupText(), "1 Frame");
    for (int item = 1; item <= 9; ++item)
        EXPECT_EQ(PopupItemEnabled(item), item <= 3) << item;
    chosenCommand = 3402;  // "4 Frames"
    Click(CentreOf(popup));
    chosenCommand = 0;
    EXPECT_FLOAT_EQ(Scale(), 4.0f);
    EXPECT_EQ(PopupText(), "4 Frames");
    EXPECT_EQ(ImageWidth(), 16 + 1200);
    // "+": the finest zoom, and the popup says so.
    Click(CentreOf(timeline->FindPaneByID('zIn ')));
    EXPECT_FLOAT_EQ(Scale(), 16.0f);
    EXPECT_EQ(PopupText(), "1 Frame");
    EXPECT_FALSE(timeline->IsFitToWidth());
    // "−": the whole duration across the table; "4 Frames" is the item nearest to the fit.
    Click(CentreOf(timeline->FindPaneByID('zOut')));
    EXPECT_NEAR(Scale(), fit, 1e-4f);
    EXPECT_EQ(ImageWidth(), wide);
    EXPECT_EQ(PopupText(), "4 Frames");
    Click(CentreOf(timeline->FindPaneByID('zIn ')));
    EXPECT_FLOAT_EQ(Scale(), 16.0f);
    EXPECT_EQ(PopupText(), "1 Frame");
}

// A new track made with Ctrl+K is selected; a Shift-click then selects from it to the clicked
// row, and a further Shift-click ranges from it again.
TEST_F(TimelineNavigationTest, ShiftClickRangesFromANewTrack)
{
    Open(100);
    Click(RowPoint({1}));
    ASSERT_EQ(SelectedTracks(), (std::vector<int32_t>{1}));
    const int32_t before = Doc().CountTracks();
    timeline->MakeTarget();
    Command(3001);  // Ctrl+K, "Flat 3D"
    ASSERT_EQ(Doc().CountTracks(), before + 1);
    const std::vector<int32_t> made = SelectedTracks();
    ASSERT_EQ(made.size(), 1u);
    const int32_t fresh = made[0];
    const int32_t last = Doc().CountTracks();
    ASSERT_NE(fresh, last);
    gShiftDown = true;
    Click(RowPoint({last}));
    std::vector<int32_t> range;
    for (int32_t i = fresh; i <= last; ++i)
        range.push_back(i);
    EXPECT_EQ(SelectedTracks(), range);
    // Again, to a row nearer: still from the new track.
    Click(RowPoint({fresh + 1}));
    EXPECT_EQ(SelectedTracks(), (std::vector<int32_t>{fresh, fresh + 1}));
    gShiftDown = false;
}

// Select All (Ctrl+A) shows every track selected on the name side as on the track side.
TEST_F(TimelineNavigationTest, SelectAllHighlightsTheNames)
{
    Open(100);
    Click(RowPoint({1}));
    const POINT name = RowPoint({2});
    const COLORREF plain = Shown(name);
    timeline->MakeTarget();
    Command(16);  // Ctrl+A
    ASSERT_EQ(SelectedTracks().size(), size_t(Doc().CountTracks()));
    const COLORREF shown = Shown(name);
    EXPECT_NE(shown, plain);
    // The selected body is blue-grey (0.64, 0.72, 0.88).
    EXPECT_GT(int(GetBValue(shown)), int(GetRValue(shown)) + 0x20);
}

// Return on a selected track starts a rename with the name selected; Escape gives it up: the
// old name shows, the field leaves duty and no undo step is left. Return commits a new name.
TEST_F(TimelineNavigationTest, EscapeCancelsARename)
{
    Open(100);
    Click(RowPoint({2}));
    ASSERT_EQ(SelectedTracks(), (std::vector<int32_t>{2}));
    Str255 old;
    Doc().GetNodeNameAt({2}, old);
    auto* cell = dynamic_cast<LView*>(NameOf({2}));
    ASSERT_NE(cell, nullptr);
    auto* field = dynamic_cast<CTrackNameEditField*>(cell->FindPaneByID('Titl'));
    ASSERT_NE(field, nullptr);
    undoer->ClearHistory();
    timeline->MakeTarget();
    Key(timeline->GetNativeWindow(), WM_KEYDOWN, VK_RETURN);
    ASSERT_TRUE(field->IsTarget());
    const HWND edit = GetFocus();
    ASSERT_NE(edit, timeline->GetNativeWindow());
    Key(edit, WM_CHAR, 'Q');
    Key(edit, WM_KEYDOWN, VK_ESCAPE);
    Key(edit, WM_CHAR, VK_ESCAPE);
    EXPECT_FALSE(field->IsTarget());
    Str255 now, shown;
    Doc().GetNodeNameAt({2}, now);
    field->GetDescriptor(shown);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(now + 1), now[0]),
              std::string(reinterpret_cast<const char*>(old + 1), old[0]));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown + 1), shown[0]),
              std::string(reinterpret_cast<const char*>(old + 1), old[0]));
    EXPECT_EQ(undoer->CountActions(), 0);

    // Return again, a new name typed over the selected one and Return: one undo step.
    timeline->MakeTarget();
    Key(timeline->GetNativeWindow(), WM_KEYDOWN, VK_RETURN);
    ASSERT_TRUE(field->IsTarget());
    Key(GetFocus(), WM_CHAR, 'Z');
    Key(GetFocus(), WM_CHAR, '\r');
    Doc().GetNodeNameAt({2}, now);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(now + 1), now[0]), "Z");
    ASSERT_EQ(undoer->CountActions(), 1);
    EXPECT_EQ(UndoText(), "&Undo Name Change");
    Undo();
    Doc().GetNodeNameAt({2}, now);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(now + 1), now[0]),
              std::string(reinterpret_cast<const char*>(old + 1), old[0]));
}

// A name the track would not keep (empty, or the bare "Track " that the next undo, redo or
// opening turns into a numbered default) leaves the old name and no undo step.
TEST_F(TimelineNavigationTest, ARenameToANameTheTrackWouldNotKeepLeavesTheOldName)
{
    Open(100);
    Click(RowPoint({2}));
    ASSERT_EQ(SelectedTracks(), (std::vector<int32_t>{2}));
    Str255 old;
    Doc().GetNodeNameAt({2}, old);
    const std::string oldName(reinterpret_cast<const char*>(old + 1), old[0]);
    ASSERT_FALSE(oldName.empty());
    auto* field = dynamic_cast<CTrackNameEditField*>(dynamic_cast<LView*>(NameOf({2}))->FindPaneByID('Titl'));
    ASSERT_NE(field, nullptr);
    undoer->ClearHistory();
    for (const char* typed : {"", "Track "}) {
        SCOPED_TRACE(std::string("typed \"") + typed + "\"");
        timeline->MakeTarget();
        Key(timeline->GetNativeWindow(), WM_KEYDOWN, VK_RETURN);
        ASSERT_TRUE(field->IsTarget());
        Key(GetFocus(), WM_KEYDOWN, VK_DELETE);  // the whole name is selected
        Key(GetFocus(), WM_CHAR, VK_BACK);
        for (const char* c = typed; *c != 0; ++c)
            Key(GetFocus(), WM_CHAR, WPARAM(uint8_t(*c)));
        Key(GetFocus(), WM_CHAR, '\r');
        Str255 now, shown;
        Doc().GetNodeNameAt({2}, now);
        field->GetDescriptor(shown);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(now + 1), now[0]), oldName);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown + 1), shown[0]), oldName);
        EXPECT_EQ(undoer->CountActions(), 0);
    }
}

}  // namespace
