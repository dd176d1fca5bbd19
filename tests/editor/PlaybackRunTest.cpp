// Playback started from the composite preview window's Play button in a whole editor run: the
// first frame, which may take long to render, shows the wait cursor.
#include "editor/player/CPlayer.h"
#include "engine/EffectContext.h"
#include "framework/LControl.h"
#include "tests/editor/EditorRunFixture.h"
#include "tests/support/PostedClick.h"
#include <vector>

namespace {

struct RenderSeen {
    bool playing;
    bool waitCursor;
};
std::vector<RenderSeen> gRenders;

// Stands in for the video-level clamp, which each render calls while it draws.
void NoteRender(PixWorld*, Host*)
{
    const CPlayer* player = CPlayer::Current();
    gRenders.push_back({player != nullptr && player->IsPlaying(),
                        GetCursor() == LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT))});
}

void ClickPane(LWindow* window, PaneIDT id)
{
    LPane* pane = window != nullptr ? window->FindPaneByID(id) : nullptr;
    if (pane == nullptr)
        return;
    Rect r;
    pane->CalcPortFrameRect(r);
    PostClickAt(window->GetNativeWindow(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

}  // namespace

TEST_F(EditorRunTest, FirstFrameOfAPlaybackShowsTheWaitCursor)
{
    gRenders.clear();
    size_t rendersBeforePlay = 0;
    EffectContext::SetVideoLevelClamp(NoteRender);
    const int16_t result = RunSetup({
        [&](CZFXApp&) { host.GetUserPrefs().colorSafeOutput = 1; },
        [&](CZFXApp& app) {
            rendersBeforePlay = gRenders.size();
            ClickPane(app.GetPreviewWindow(), 'Play');
        },
        [&](CZFXApp&) {},
        [&](CZFXApp&) {},
        [&](CZFXApp& app) { ClickPane(app.GetPreviewWindow(), 'Play'); },
        [&](CZFXApp& app) {
            if (auto* cancel = dynamic_cast<LControl*>(app.GetTimelineWindow()->FindPaneByID('Cncl')))
                cancel->SimulateHotSpotClick(1);
        },
    });
    EffectContext::SetVideoLevelClamp(nullptr);
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    // The first render after the press on Play is the playback's first frame.
    ASSERT_GT(gRenders.size(), rendersBeforePlay);
    EXPECT_TRUE(gRenders[rendersBeforePlay].playing);
    EXPECT_TRUE(gRenders[rendersBeforePlay].waitCursor);
}
