// A page whose option box follows sliders of its own (the "Move" page of the 2D Particles filter:
// Speed and Variance, then the Velocity Type box): its row in the timeline shows the page's sliders
// and the rows of the panel the box chooses, as the page shows them.
#include "tests/editor/EditorRunFixture.h"

#include "editor/params/COptionPopupBoxView.h"
#include "editor/params/CControlWindow.h"
#include "editor/timeline/CBaseControlView.h"
#include "editor/timeline/CTimelineWindow.h"
#include "framework/LGroupBoxes.h"
#include "framework/LMultiPanelView.h"
#include "framework/LPageController.h"
#include "hosts/EngineServices.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/support/PostedClick.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr WPARAM kNewBasicParticles = 2041, kUndo = 11, kRedo = 1009;
constexpr int32_t kVelocityType = 10010;
const NodePath kTrack = {1}, kFilter = {1, 1}, kMove = {1, 1, 2};

Bytes ContextBytes(CZFXApp& app)
{
    return WrittenBytes([&app](Stream& out) { EffectContext::Write(out, *app.GetContext()); });
}

// A press on the disclosure triangle of the node's row in the timeline, when the row is closed.
void OpenRow(CZFXApp& app, const NodePath& path)
{
    auto* timeline = dynamic_cast<CTimelineWindow*>(app.GetTimelineWindow());
    ASSERT_NE(timeline, nullptr);
    const STableCell cell = timeline->FindRowForPath(path);
    ASSERT_NE(cell.row, 0u);
    auto* row = dynamic_cast<CBaseControlView*>(timeline->GetNameTable()->GetCellPane(cell));
    ASSERT_NE(row, nullptr);
    if (row->IsExpanded())
        return;
    LPane* triangle = row->FindPaneByID('Flip');
    ASSERT_NE(triangle, nullptr);
    PostClickAt(timeline->GetNativeWindow(), CentreOf(triangle));
}

// The names on the timeline's rows right under the node's row, as far as they lie one level deeper.
std::vector<std::string> RowsUnder(CZFXApp& app, const NodePath& path)
{
    std::vector<std::string> names;
    auto* timeline = dynamic_cast<CTimelineWindow*>(app.GetTimelineWindow());
    const STableCell parent = timeline->FindRowForPath(path);
    if (parent.row == 0)
        return names;
    TableIndexT rows = 0, cols = 0;
    timeline->GetNameTable()->GetTableSize(rows, cols);
    for (TableIndexT r = parent.row + 1; r <= rows; ++r) {
        auto* row = dynamic_cast<CBaseControlView*>(timeline->GetNameTable()->GetCellPane(STableCell(r, 1)));
        if (row == nullptr)
            break;
        const NodePath at = row->GetNodePath();
        if (at.size() != path.size() + 1 || !std::equal(path.begin(), path.end(), at.begin()))
            break;
        Str255 s = {0};
        row->GetCellTitle(s);
        names.emplace_back(reinterpret_cast<const char*>(s + 1), s[0]);
    }
    return names;
}

COptionPopupBoxView* FindOptionBox(LView* view)
{
    for (int32_t i = 1; view != nullptr && i <= view->CountSubPanes(); ++i) {
        LPane* pane = view->GetSubPaneAt(i);
        if (auto* box = dynamic_cast<COptionPopupBoxView*>(pane))
            return box;
        if (COptionPopupBoxView* inner = FindOptionBox(dynamic_cast<LView*>(pane)))
            return inner;
    }
    return nullptr;
}

}  // namespace

class SelectorTabRowsRunTest : public EditorRunTest {
protected:
    void SetUp() override
    {
        EditorRunTest::SetUp();
        // The particle filters are the engine's.
        InstallEngineServices();
    }
};

TEST_F(SelectorTabRowsRunTest, MoveRowShowsThePagesSlidersAndTheChosenPanelsRows)
{
    std::unique_ptr<MessageBoxWatcher> alerts;
    Bytes start, chosen, undone, redone;
    std::vector<std::string> rowsFirst, rowsChosen;
    int32_t option = -1;
    int undos = 0, redos = 0;
    std::vector<Step> steps;
    steps.push_back([&](CZFXApp& app) {
        alerts.reset(new MessageBoxWatcher("", IDOK));
        app.GetRenderTree()->GetHost()->GetUserPrefs().showTransformTracks = 1;
        start = ContextBytes(app);
        app.GetRenderTree()->SelectNode(kTrack, true, true);
        PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, kNewBasicParticles, 0);
    });
    steps.push_back([&](CZFXApp& app) { OpenRow(app, kTrack); });
    steps.push_back([&](CZFXApp& app) { OpenRow(app, kFilter); });
    steps.push_back([&](CZFXApp& app) { OpenRow(app, kMove); });
    steps.push_back([&](CZFXApp& app) {
        rowsFirst = RowsUnder(app, kMove);
        auto* controls = dynamic_cast<CControlWindow*>(app.GetControlWindow());
        ASSERT_NE(controls, nullptr);
        controls->GetPageController()->SetValue(2);  // the "Move" page
        controls->Select();
    });
    steps.push_back([&](CZFXApp& app) {
        auto* controls = dynamic_cast<CControlWindow*>(app.GetControlWindow());
        COptionPopupBoxView* box = FindOptionBox(controls->GetMultiPanelView()->GetCurrentPanel());
        ASSERT_NE(box, nullptr);
        // The pop-up stands in the box's title line.
        Rect frame;
        box->GetPopup()->CalcPortFrameRect(frame);
        PostClickAt(controls->GetNativeWindow(), POINT{frame.left + 40, frame.top + 8});
    });
    // Run by the pop-up menu's loop: down to the third item, "Centripetal", and Return.
    steps.push_back([&](CZFXApp& app) {
        HWND window = app.GetControlWindow()->GetNativeWindow();
        for (int i = 0; i < 3; ++i)
            PostMessageA(window, WM_KEYDOWN, VK_DOWN, 1);
        PostMessageA(window, WM_KEYDOWN, VK_RETURN, 1);
    });
    steps.push_back([&](CZFXApp& app) {
        option = app.GetRenderTree()->GetArchitect().GetTrackOption(kFilter, kVelocityType);
        rowsChosen = RowsUnder(app, kMove);
        chosen = ContextBytes(app);
        for (; undos < 10 && ShownMenuItem(app.GetTimelineWindow(), kUndo).enabled; ++undos)
            SendMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, kUndo, 0);
    });
    steps.push_back([&](CZFXApp& app) {
        undone = ContextBytes(app);
        for (; redos < 10 && ShownMenuItem(app.GetTimelineWindow(), kRedo).enabled; ++redos)
            SendMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, kRedo, 0);
    });
    steps.push_back([&](CZFXApp& app) {
        redone = ContextBytes(app);
        app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
    });
    RunSetup(steps);
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(alerts->Count(), 0) << alerts->LastText();

    // Velocity Type starts at "Random", whose panel holds no parameter.
    EXPECT_EQ(rowsFirst, (std::vector<std::string>{"Speed", "Variance"}));
    EXPECT_EQ(option, 2);
    EXPECT_EQ(rowsChosen, (std::vector<std::string>{"Speed", "Variance", "Center X", "Center Y"}));
    EXPECT_GE(undos, 2);  // the new filter and the option
    EXPECT_EQ(redos, undos);
    EXPECT_TRUE(undone == start);
    EXPECT_TRUE(redone == chosen);
}
