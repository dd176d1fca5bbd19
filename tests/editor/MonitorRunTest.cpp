// The host's external monitor in a whole editor run, reached through the application's commands
// posted to its real windows: "Update Monitor" makes the monitor follow the current frame, and
// "Preview to RAM on Monitor" renders a run of frames into the application's own cache and plays
// them on the monitor, the tool window showing the render time and the achieved rate.
#include "base/UserPrefs.h"
#include "editor/document/RenderTree.h"
#include "editor/document/TrackArchitect.h"
#include "editor/player/CPlayer.h"
#include "editor/player/CPlayerClient.h"
#include "editor/tools/CToolWindow.h"
#include "engine/TrackShape.h"
#include "hosts/EngineServices.h"
#include "tests/editor/EditorRunFixture.h"
#include "tests/support/MonitorRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const int16_t kWidth = 160, kHeight = 120;
const UINT kUpdateMonitor = 1040;

// Frame k of the host's source is one opaque colour of its own; -1 when no frame's colour is near.
uint32_t ColourOfFrame(int k)
{
    return 0xFF000000u | uint32_t(40 + 5 * k) << 16 | uint32_t(200 - 5 * k) << 8 | 90u;
}

int FrameOfColour(uint32_t pixel)
{
    const int red = int(pixel >> 16 & 0xFF), green = int(pixel >> 8 & 0xFF), blue = int(pixel & 0xFF);
    const int k = int(std::lround((red - 40) / 5.0));
    const uint32_t expected = ColourOfFrame(k);
    if (k < 0 || std::abs(green - int(expected >> 8 & 0xFF)) > 3 || std::abs(blue - 90) > 3 ||
        std::abs(red - int(expected >> 16 & 0xFF)) > 3)
        return -1;
    return k;
}

int FrameShown(const MonitorRecorder::Shown& shown)
{
    return shown.width > 0 ? FrameOfColour(shown.At(shown.width / 2, shown.height / 2)) : -1;
}

// The host's source, painted one frame's colour at a time.
struct Source {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kWidth) * kHeight);
    PixWorld world{kWidth, kHeight, pixels.data(), 0};
    void Paint(int k) { std::fill(pixels.begin(), pixels.end(), ColourOfFrame(k)); }
};

std::string TextOfPane(LWindow* window, PaneIDT id)
{
    Str255 text = {0};
    if (window != nullptr)
        if (LPane* pane = window->FindPaneByID(id))
            pane->GetDescriptor(text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void PostCommand(LWindow* window, UINT command)
{
    PostMessageA(window->GetNativeWindow(), WM_COMMAND, command, 0);
}

bool MenuItemChecked(LWindow* window, UINT command)
{
    HWND handle = window->GetNativeWindow();
    HMENU bar = GetMenu(handle);
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        HMENU popup = GetSubMenu(bar, i);
        if (popup == nullptr || GetMenuState(popup, command, MF_BYCOMMAND) == UINT(-1))
            continue;
        SendMessageA(handle, WM_INITMENUPOPUP, WPARAM(popup), 0);
        return (GetMenuState(popup, command, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }
    ADD_FAILURE() << "no menu item " << command;
    return false;
}

void PressRight(LWindow* window)
{
    PostMessageA(window->GetNativeWindow(), WM_KEYDOWN, VK_RIGHT, 1);
    PostMessageA(window->GetNativeWindow(), WM_KEYUP, VK_RIGHT, 0xC0000001);
}

// Hears a RAM preview's progress: each frame rendered into the cache, then each frame played from
// it. It notes the rate the tool window shows at each frame.
class PreviewWatcher : public CPlayerClient {
public:
    explicit PreviewWatcher(LWindow* tools) : mTools(tools) {}
    void PlayStarted() override {}
    void FramePlayed(int32_t) override {}
    void PlayStopped() override {}
    void CacheProgressAt(int32_t frame) override
    {
        progress.push_back(frame);
        rates.push_back(TextOfPane(mTools, 'FmRt'));
    }

    std::vector<int> progress;
    std::vector<std::string> rates;

private:
    LWindow* mTools;
};

using MonitorRunTest = EditorRunTest;

}  // namespace

// With "Update Monitor" off the monitor gets nothing when the current frame moves; on, it gets the
// frame rendered for the new current frame, once; off again, nothing.
TEST_F(MonitorRunTest, UpdateMonitorMakesTheMonitorFollowTheCurrentFrame)
{
    InstallEngineServices();
    MonitorRecorder monitor;
    host.monitor = &monitor;
    Source source;
    source.Paint(0);
    host.sources[0] = host.sources[1] = &source.world;
    host.SetFrameSize(kWidth, kHeight);
    size_t shownOff = 99, shownTurnedOn = 99, shownOn = 99, shownOffAgain = 99;
    int32_t frameOff = -1, frameOn = -1, frameOffAgain = -1;
    bool checkedOff = true, checkedOn = false;
    int frameOfShown = -2;
    const int16_t result = RunSetup({
        [&](CZFXApp& app) {
            app.GetRenderTree()->GetArchitect().CreateTrack(NodePath(), 0, 'shap', kShapeFlat);
            app.GetRenderTree()->DeselectAll(true);
        },
        [&](CZFXApp& app) {
            checkedOff = MenuItemChecked(app.GetPreviewWindow(), kUpdateMonitor);
            PressRight(app.GetPreviewWindow());
        },
        [&](CZFXApp& app) {
            shownOff = monitor.frames.size();
            frameOff = host.GetCurrentFrame();
            PostCommand(app.GetPreviewWindow(), kUpdateMonitor);
        },
        [&](CZFXApp& app) {
            checkedOn = MenuItemChecked(app.GetPreviewWindow(), kUpdateMonitor);
            shownTurnedOn = monitor.frames.size();
            PressRight(app.GetPreviewWindow());
        },
        [&](CZFXApp& app) {
            shownOn = monitor.frames.size();
            frameOn = host.GetCurrentFrame();
            if (!monitor.frames.empty())
                frameOfShown = FrameShown(monitor.frames.back());
            PostCommand(app.GetPreviewWindow(), kUpdateMonitor);
        },
        [&](CZFXApp& app) {
            PressRight(app.GetPreviewWindow());
        },
        [&](CZFXApp& app) {
            shownOffAgain = monitor.frames.size();
            frameOffAgain = host.GetCurrentFrame();
            app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
        },
    });
    host.monitor = nullptr;
    host.sources[0] = host.sources[1] = nullptr;
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(checkedOff);
    EXPECT_EQ(frameOff, 1);
    EXPECT_EQ(shownOff, 0u);
    EXPECT_TRUE(checkedOn);
    EXPECT_EQ(shownTurnedOn, 0u);
    EXPECT_EQ(frameOn, 2);
    EXPECT_EQ(shownOn, 1u);
    EXPECT_EQ(frameOfShown, 0);  // the rendered picture of the source, not an empty image
    EXPECT_EQ(frameOffAgain, 3);
    EXPECT_EQ(shownOffAgain, 1u);
}

// From frame 0 of 30 the RAM preview renders frames 0 to 30 once each into the application's cache,
// showing each on the monitor as it is stored, then plays them from the cache; the tool window,
// opened before, shows the last render time and, while the cache plays, the rate. A second preview
// over the same frames renders nothing again and plays the kept pictures.
TEST_F(MonitorRunTest, PreviewToRamOnMonitorCachesEachFrameOnceAndPlaysItWithTheRateShown)
{
    InstallEngineServices();
    MonitorRecorder monitor;
    host.monitor = &monitor;
    Source source;
    source.Paint(0);
    host.sources[0] = host.sources[1] = &source.world;
    host.SetFrameSize(kWidth, kHeight);
    host.frameRate = 30.0f;
    host.GetUserPrefs().playbackMode = 0;  // once: the preview ends by itself
    std::unique_ptr<PreviewWatcher> watcher, second;
    std::vector<int> firstRun, secondRun, progress, progressAgain;
    std::vector<std::string> rates;
    std::string renderTime, renderTimeExpected, rateAfter;
    bool playerHasTools = false, playerForgotTools = false;
    const int16_t result = RunSetup({
        [&](CZFXApp& app) {
            app.GetRenderTree()->GetArchitect().CreateTrack(NodePath(), 0, 'shap', kShapeFlat);
            app.GetRenderTree()->DeselectAll(true);
            PostCommand(app.GetTimelineWindow(), cmd_ZFXToolWindow);
        },
        [&](CZFXApp& app) {
            ASSERT_NE(app.GetToolWindow(), nullptr);
            playerHasTools = app.GetPlayer()->GetToolWindow() == app.GetToolWindow();
            watcher.reset(new PreviewWatcher(app.GetToolWindow()));
            watcher->SetPlayerOption();
            monitor.frames.clear();
            PostCommand(app.GetPreviewWindow(), cmd_ZFXRamPreviewOnMonitor);
        },
        [&](CZFXApp& app) {
            for (const auto& shown : monitor.frames)
                firstRun.push_back(FrameShown(shown));
            progress = watcher->progress;
            rates = watcher->rates;
            renderTime = TextOfPane(app.GetToolWindow(), 'RndT');
            renderTimeExpected = std::to_string(CPlayer::LastRenderTime());
            rateAfter = TextOfPane(app.GetToolWindow(), 'FmRt');
            watcher.reset();
            second.reset(new PreviewWatcher(app.GetToolWindow()));
            second->SetPlayerOption();
            monitor.frames.clear();
            PostCommand(app.GetPreviewWindow(), cmd_ZFXRamPreviewOnMonitor);
        },
        [&](CZFXApp& app) {
            for (const auto& shown : monitor.frames)
                secondRun.push_back(FrameShown(shown));
            progressAgain = second->progress;
            second.reset();
            PostCommand(app.GetTimelineWindow(), cmd_ZFXToolWindow);
        },
        [&](CZFXApp& app) {
            playerForgotTools = app.GetToolWindow() == nullptr && app.GetPlayer()->GetToolWindow() == nullptr;
            app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
        },
    });
    host.monitor = nullptr;
    host.sources[0] = host.sources[1] = nullptr;
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(playerHasTools);
    EXPECT_TRUE(playerForgotTools);

    // Caching: frames 0 .. 30 rendered in order, each shown on the monitor as it was stored; then
    // the stored pictures played from frame 0 on, in time order, frames skipped rather than late.
    // Every picture the monitor got is the rendered source, none an empty image.
    ASSERT_GT(progress.size(), 31u);
    EXPECT_EQ(firstRun.size(), progress.size());
    std::vector<int> all;
    for (int k = 0; k <= 30; ++k)
        all.push_back(k);
    EXPECT_EQ(std::vector<int>(progress.begin(), progress.begin() + 31), all);
    const std::vector<int> played(progress.begin() + 31, progress.end());
    EXPECT_EQ(played.front(), 0);
    for (size_t i = 1; i < played.size(); ++i)
        EXPECT_GT(played[i], played[i - 1]) << i;
    EXPECT_LE(played.back(), 30);
    EXPECT_EQ(std::count(firstRun.begin(), firstRun.end(), 0), std::ptrdiff_t(firstRun.size()));

    // The render time of the last render, and a rate near the host's 30 frames a second once 15
    // frames played; 0.00 again when the preview is over.
    EXPECT_EQ(renderTime, renderTimeExpected);
    float shownRate = 0.0f;
    for (const std::string& rate : rates)
        shownRate = std::max(shownRate, std::strtof(rate.c_str(), nullptr));
    if (played.size() >= 16) {
        EXPECT_GT(shownRate, 10.0f);
        EXPECT_LT(shownRate, 40.0f);
    }
    EXPECT_EQ(rateAfter, "0.00");

    // The second preview renders nothing: from frame 0 it only plays the kept pictures.
    ASSERT_FALSE(progressAgain.empty());
    EXPECT_EQ(secondRun.size(), progressAgain.size());
    EXPECT_EQ(progressAgain.front(), 0);
    for (size_t i = 1; i < progressAgain.size(); ++i)
        EXPECT_GT(progressAgain[i], progressAgain[i - 1]) << i;
    EXPECT_EQ(std::count(secondRun.begin(), secondRun.end(), 0), std::ptrdiff_t(secondRun.size()));
}

// A host without a monitor: the command is disabled and, given all the same, sends nothing.
TEST_F(MonitorRunTest, PreviewToRamOnMonitorDoesNothingWithoutAMonitor)
{
    MonitorRecorder monitor;
    monitor.connected = false;
    host.monitor = &monitor;
    bool enabled = true;
    bool stillCaching = true;
    const int16_t result = RunSetup({
        [&](CZFXApp& app) {
            Boolean on = true, usesMark = false;
            uint16_t mark = 0;
            Str255 name = {0};
            app.FindCommandStatus(cmd_ZFXRamPreviewOnMonitor, on, usesMark, mark, name);
            enabled = on;
            PostCommand(app.GetPreviewWindow(), cmd_ZFXRamPreviewOnMonitor);
            app.ObeyCommand(cmd_ZFXRamPreviewOnMonitor, nullptr);
        },
        [&](CZFXApp& app) {
            stillCaching = app.monitor.IsCaching() || app.monitor.CacheCount() != 0;
            app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
        },
    });
    host.monitor = nullptr;
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(stillCaching);
    EXPECT_TRUE(monitor.frames.empty());
}
