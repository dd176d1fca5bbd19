// Preview to RAM in a whole editor run, chosen from the composite preview window's menu: its time
// field follows the frames the preview renders and plays.
#include "editor/player/CPlayerClient.h"
#include "framework/LControl.h"
#include "tests/editor/EditorRunFixture.h"
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr WPARAM kPreviewToRamItem = 1053;

std::string TextOfPane(LPane* pane)
{
    Str255 text = {0};
    if (pane != nullptr)
        pane->GetDescriptor(text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Hears the preview's progress and notes, at each frame, what the preview window's time field
// shows; after enough frames it presses a key, which ends the preview as it ends a user's.
class TimeFieldWatcher : public CPlayerClient {
public:
    explicit TimeFieldWatcher(LWindow* preview) : mPreview(preview) {}
    void PlayStarted() override {}
    void FramePlayed(int32_t) override {}
    void PlayStopped() override {}
    void CacheProgressAt(int32_t frame) override
    {
        seen.emplace_back(frame, TextOfPane(mPreview->FindPaneByID('TmCd')));
        if (seen.size() == 45)
            PostMessageA(mPreview->GetNativeWindow(), WM_KEYDOWN, VK_ESCAPE, 1);
    }

    std::vector<std::pair<int32_t, std::string>> seen;

private:
    LWindow* mPreview;
};

std::string TimeCodeOf(int32_t frame)
{
    char text[16];
    snprintf(text, sizeof(text), "00:00:%02d:%02d", frame / 30, frame % 30);
    return text;
}

}  // namespace

// The frames are those from the current one, 0, to the last, 30: rendered into memory one by one,
// then played from there; the field shows each as it comes.
TEST_F(EditorRunTest, PreviewToRamShowsEachFrameInTheTimeField)
{
    std::unique_ptr<TimeFieldWatcher> watcher;
    std::vector<std::pair<int32_t, std::string>> seen;
    const int16_t result = RunSetup({
        [&](CZFXApp& app) {
            LWindow* preview = app.GetPreviewWindow();
            if (preview == nullptr)
                return;
            watcher.reset(new TimeFieldWatcher(preview));
            watcher->SetPlayerOption();  // it hears the progress
            PostMessageA(preview->GetNativeWindow(), WM_COMMAND, kPreviewToRamItem, 0);
        },
        [&](CZFXApp& app) {
            if (watcher != nullptr)
                seen = watcher->seen;
            watcher.reset();
            if (auto* cancel = dynamic_cast<LControl*>(app.GetTimelineWindow()->FindPaneByID('Cncl')))
                cancel->SimulateHotSpotClick(1);
        },
    });
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    // All 31 rendered, then some played.
    ASSERT_GE(seen.size(), 32u);
    int wrong = 0;
    for (const auto& s : seen)
        wrong += s.second == TimeCodeOf(s.first) ? 0 : 1;
    EXPECT_EQ(wrong, 0) << "frame " << seen.back().first << " showed " << seen.back().second;
}
