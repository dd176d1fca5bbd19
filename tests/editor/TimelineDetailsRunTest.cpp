// What the timeline shows in a whole editor run after the user's clicks and menu choices: the
// KeyFrame field after a click on a keyframe's mark, the track names after New and after
// Duplicate.
#include "editor/document/RenderTree.h"
#include "editor/timeline/CKeyFrameControl.h"
#include "editor/timeline/CKeyFrameTrackView.h"
#include "editor/timeline/CPaneTable.h"
#include "editor/timeline/CTimelineWindow.h"
#include "editor/timeline/CTrackViewPaneTable.h"
#include "framework/LControl.h"
#include "tests/editor/EditorRunFixture.h"
#include "tests/support/PostedClick.h"
#include <string>
#include <vector>

namespace {

constexpr WPARAM kNewItem = 2, kDuplicateItem = 1010;

CTimelineWindow* TimelineOf(CZFXApp& app)
{
    return dynamic_cast<CTimelineWindow*>(app.GetTimelineWindow());
}

std::string TextOfPane(LPane* pane)
{
    Str255 text = {0};
    if (pane != nullptr)
        pane->GetDescriptor(text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The name a track's row shows in its name field.
std::string RowName(CZFXApp& app, const NodePath& track)
{
    CTimelineWindow* timeline = TimelineOf(app);
    const STableCell cell = timeline != nullptr ? timeline->FindRowForPath(track) : STableCell();
    auto* row = cell.row != 0 ? dynamic_cast<LView*>(timeline->GetNameTable()->GetCellPane(cell)) : nullptr;
    return row != nullptr ? TextOfPane(row->FindPaneByID('Titl')) : std::string("(no row)");
}

void ChooseItem(CZFXApp& app, WPARAM item)
{
    PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, item, 0);
}

void ClickCancel(CZFXApp& app)
{
    if (auto* cancel = dynamic_cast<LControl*>(app.GetTimelineWindow()->FindPaneByID('Cncl')))
        cancel->SimulateHotSpotClick(1);
}

}  // namespace

// A click on a keyframe's mark makes the KeyFrame field show that keyframe's time; a click on the
// row's empty bar, which deselects the keyframes, brings back "None".
TEST_F(EditorRunTest, KeyFrameFieldShowsTheClickedKeyFrame)
{
    const NodePath track = {2};  // not selected: the press first selects the row
    std::string before, onMark, offMark;
    bool found = false;
    auto markAt = [&](CZFXApp& app, float time) -> CKeyFrameControl* {
        CTimelineWindow* timeline = TimelineOf(app);
        const STableCell cell = timeline != nullptr ? timeline->FindRowForPath(track) : STableCell();
        auto* row = cell.row != 0 ? dynamic_cast<CKeyFrameTrackView*>(timeline->GetTrackTable()->GetCellPane(cell))
                                  : nullptr;
        if (row != nullptr)
            for (CKeyFrameControl* mark : row->GetKeyFrameControls())
                if (mark->GetKeyFrameTime() == time)
                    return mark;
        return nullptr;
    };
    auto field = [](CZFXApp& app) { return app.GetTimelineWindow()->FindPaneByID('KFtf'); };
    const int16_t result = RunSetup({
        [&](CZFXApp& app) {
            KeyFrameShepherd& shepherd = app.GetRenderTree()->GetShepherd();
            for (int32_t f : {10, 20})
                shepherd.AddKeyFrame(track, float(f) / 30.0f, 0);
            shepherd.DeselectKeyFrames(track);
        },
        [&](CZFXApp& app) {
            before = TextOfPane(field(app));
            CKeyFrameControl* mark = markAt(app, 20.0f / 30.0f);
            found = mark != nullptr;
            if (found)
                PostClickAt(app.GetTimelineWindow()->GetNativeWindow(), CentreOf(mark));
        },
        [&](CZFXApp& app) {
            onMark = TextOfPane(field(app));
            // On the bar between the marks of frames 10 and 20.
            CKeyFrameControl* left = markAt(app, 10.0f / 30.0f);
            CKeyFrameControl* right = markAt(app, 20.0f / 30.0f);
            if (left == nullptr || right == nullptr)
                return;
            const POINT a = CentreOf(left), b = CentreOf(right);
            PostClickAt(app.GetTimelineWindow()->GetNativeWindow(), POINT{(a.x + b.x) / 2, a.y});
        },
        [&](CZFXApp& app) {
            offMark = TextOfPane(field(app));
            ClickCancel(app);
        },
    });
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(found);
    EXPECT_EQ(before, "None");
    EXPECT_EQ(onMark, "00:00:00:20");
    EXPECT_EQ(offMark, "None");
}

// New starts the effect afresh, its tracks named "Track 1" and "Track 2" however many tracks were
// made before; Duplicate gives the copy of the selected track a name of its own.
TEST_F(EditorRunTest, NewNumbersTracksFromOneAndDuplicateNamesTheCopy)
{
    std::string first, second;
    std::vector<std::string> names;
    int32_t tracksAfterNew = 0, tracksAfterDuplicate = 0;
    const int16_t result = RunSetup({
        // A track made before New numbers on from the effect's own.
        [&](CZFXApp& app) { ChooseItem(app, kDuplicateItem); },
        [&](CZFXApp& app) {
            EditorSettingsModified = 0;  // as if saved: New asks nothing
            ChooseItem(app, kNewItem);
        },
        [&](CZFXApp& app) {
            tracksAfterNew = app.GetRenderTree()->CountTracks();
            first = RowName(app, NodePath{1});
            second = RowName(app, NodePath{2});
            // New selects the first track.
            ChooseItem(app, kDuplicateItem);
        },
        [&](CZFXApp& app) {
            tracksAfterDuplicate = app.GetRenderTree()->CountTracks();
            for (int32_t i = 1; i <= tracksAfterDuplicate; ++i)
                names.push_back(RowName(app, NodePath{i}));
            ClickCancel(app);
        },
    });
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    // The host has two sources: a track for each.
    ASSERT_EQ(tracksAfterNew, 2);
    EXPECT_EQ(first, "Track 1");
    EXPECT_EQ(second, "Track 2");
    ASSERT_EQ(tracksAfterDuplicate, 3);
    // The copy goes in at the top.
    EXPECT_EQ(names, (std::vector<std::string>{"Track 1 copy", "Track 1", "Track 2"}));
}
