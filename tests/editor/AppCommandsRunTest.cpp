// The application's own commands in a whole editor run, given as the user gives them: commands
// posted to the editor's real windows, menus read as the window fills them when they drop down.
#include "base/UserPrefs.h"
#include "editor/document/RenderTree.h"
#include "editor/preview/CPreviewWindow.h"
#include "editor/tools/CToolWindow.h"
#include "tests/editor/EditorRunFixture.h"
#include "tests/support/MonitorRecorder.h"
#include "engine/FileBasedMedia.h"
#include "engine/MediaNode.h"
#include "engine/RenderTreeNode.h"
#include "engine/TrackShape.h"
#include "editor/document/TrackArchitect.h"
#include "media/FileSpec.h"
#include "tests/media/MediaTestFiles.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

void PostCommand(LWindow* window, UINT command)
{
    PostMessageA(window->GetNativeWindow(), WM_COMMAND, command, 0);
}

bool SameFrame(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

using AppCommandsRunTest = EditorRunTest;

}  // namespace

// Control Window and Composite Window bring a closed window back where it was closed, and their
// menu items are checked while the window is open; Tool Window opens and closes the tool window,
// its item saying which it will do.
TEST_F(AppCommandsRunTest, WindowCommandsReopenClosedWindowsWhereTheyWereAndToggleTheToolWindow)
{
    RECT controlWas = {}, previewWas = {};
    MenuItem openMarks[2], closedMarks[2], reopenedMarks[2], toolBefore, toolOpen, toolClosed;
    RECT controlAgain = {}, previewAgain = {};
    bool reopenedVisible = false, previewWhole = false, toolVisible = false, toolGone = false;
    bool closed = false;
    const int16_t result = RunSetup({
        [&](CZFXApp& app) {
            // Away from the default layout, so that a default placement would show.
            app.GetControlWindow()->MoveWindowBy(40, 60);
            app.GetPreviewWindow()->MoveWindowBy(-30, 45);
            app.GetPreviewWindow()->ResizeWindowBy(-50, -20);
            controlWas = FrameOfWindow(app.GetControlWindow());
            previewWas = FrameOfWindow(app.GetPreviewWindow());
            openMarks[0] = ShownMenuItem(app.GetTimelineWindow(), cmd_ZFXControlWindow);
            openMarks[1] = ShownMenuItem(app.GetTimelineWindow(), cmd_ZFXCompositeWindow);
            toolBefore = ShownMenuItem(app.GetTimelineWindow(), cmd_ZFXToolWindow);
            // Their close boxes.
            PostMessageA(app.GetControlWindow()->GetNativeWindow(), WM_CLOSE, 0, 0);
            PostMessageA(app.GetPreviewWindow()->GetNativeWindow(), WM_CLOSE, 0, 0);
        },
        [&](CZFXApp& app) {
            closed = app.GetControlWindow() == nullptr && app.GetPreviewWindow() == nullptr;
            closedMarks[0] = ShownMenuItem(app.GetTimelineWindow(), cmd_ZFXControlWindow);
            closedMarks[1] = ShownMenuItem(app.GetTimelineWindow(), cmd_ZFXCompositeWindow);
            PostCommand(app.GetTimelineWindow(), cmd_ZFXControlWindow);
            PostCommand(app.GetTimelineWindow(), cmd_ZFXCompositeWindow);
        },
        [&](CZFXApp& app) {
            controlAgain = FrameOfWindow(app.GetControlWindow());
            previewAgain = FrameOfWindow(app.GetPreviewWindow());
            reopenedVisible = app.GetControlWindow() != nullptr && app.GetPreviewWindow() != nullptr &&
                              IsWindowVisible(app.GetControlWindow()->GetNativeWindow()) &&
                              IsWindowVisible(app.GetPreviewWindow()->GetNativeWindow());
            auto* preview = dynamic_cast<CPreviewWindow*>(app.GetPreviewWindow());
            previewWhole = preview != nullptr && preview->GetPreviewNode() == nullptr;
            reopenedMarks[0] = ShownMenuItem(app.GetTimelineWindow(), cmd_ZFXControlWindow);
            reopenedMarks[1] = ShownMenuItem(app.GetTimelineWindow(), cmd_ZFXCompositeWindow);
            PostCommand(app.GetTimelineWindow(), cmd_ZFXToolWindow);
        },
        [&](CZFXApp& app) {
            toolVisible = dynamic_cast<CToolWindow*>(app.GetToolWindow()) != nullptr &&
                          IsWindowVisible(app.GetToolWindow()->GetNativeWindow());
            toolOpen = ShownMenuItem(app.GetTimelineWindow(), cmd_ZFXToolWindow);
            PostCommand(app.GetTimelineWindow(), cmd_ZFXToolWindow);
        },
        [&](CZFXApp& app) {
            toolGone = app.GetToolWindow() == nullptr;
            toolClosed = ShownMenuItem(app.GetTimelineWindow(), cmd_ZFXToolWindow);
            app.ProcessCommand(cmd_Quit, nullptr);
        },
    });
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(closed);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "control" : "composite");
        ASSERT_TRUE(openMarks[i].found);
        EXPECT_TRUE(openMarks[i].enabled);
        EXPECT_TRUE(openMarks[i].checked);
        EXPECT_TRUE(closedMarks[i].enabled);
        EXPECT_FALSE(closedMarks[i].checked);
        EXPECT_TRUE(reopenedMarks[i].checked);
    }
    EXPECT_TRUE(reopenedVisible);
    EXPECT_TRUE(previewWhole);
    EXPECT_TRUE(SameFrame(controlAgain, controlWas));
    EXPECT_TRUE(SameFrame(previewAgain, previewWas));
    ASSERT_TRUE(toolBefore.found);
    EXPECT_EQ(toolBefore.text, "Show Tool Window");
    EXPECT_TRUE(toolVisible);
    EXPECT_EQ(toolOpen.text, "Hide Tool Window");
    EXPECT_TRUE(toolGone);
    EXPECT_EQ(toolClosed.text, "Show Tool Window");
}

// Display on Monitor sends the current frame at the preview's size; Display HQ on Monitor sends it
// at full size and puts the preview's quality and size back; without a monitor both are disabled
// and send nothing.
TEST_F(AppCommandsRunTest, DisplayOnMonitorSendsTheFrameOnlyToAHostWithAMonitor)
{
    MonitorRecorder monitor;
    host.monitor = &monitor;
    struct Seen {
        size_t frames = 0;
        int width = 0, height = 0;
    };
    Seen afterPlain, afterBest, afterDisconnected;
    int16_t qualityAfter = -1, resolutionAfter = -1;
    int worldWidthAfter = 0;
    MenuItem plainItem, bestItem, plainOff, bestOff;
    const auto seen = [&]() {
        Seen s;
        s.frames = monitor.frames.size();
        if (!monitor.frames.empty()) {
            s.width = monitor.frames.back().width;
            s.height = monitor.frames.back().height;
        }
        return s;
    };
    const int16_t result = RunSetup({
        [&](CZFXApp& app) {
            UserPrefs& prefs = host.GetUserPrefs();
            host.SetFrameSize(320, 240);
            prefs.previewQuality = 1;
            prefs.previewResolution = 2;
            app.GetRenderTree()->ResizeToHostFrame();
            plainItem = ShownMenuItem(app.GetPreviewWindow(), cmd_ZFXDisplayOnMonitor);
            bestItem = ShownMenuItem(app.GetPreviewWindow(), cmd_ZFXDisplayHQOnMonitor);
            PostCommand(app.GetPreviewWindow(), cmd_ZFXDisplayOnMonitor);
        },
        [&](CZFXApp& app) {
            afterPlain = seen();
            PostCommand(app.GetPreviewWindow(), cmd_ZFXDisplayHQOnMonitor);
        },
        [&](CZFXApp& app) {
            afterBest = seen();
            qualityAfter = host.GetUserPrefs().previewQuality;
            resolutionAfter = host.GetUserPrefs().previewResolution;
            worldWidthAfter = host.GetFrameWorld()->Width();
            monitor.connected = false;
            plainOff = ShownMenuItem(app.GetPreviewWindow(), cmd_ZFXDisplayOnMonitor);
            bestOff = ShownMenuItem(app.GetPreviewWindow(), cmd_ZFXDisplayHQOnMonitor);
            // Even given to the application past the menu, nothing reaches a host without a monitor.
            app.ObeyCommand(cmd_ZFXDisplayOnMonitor, nullptr);
            app.ObeyCommand(cmd_ZFXDisplayHQOnMonitor, nullptr);
            PostCommand(app.GetPreviewWindow(), cmd_ZFXDisplayOnMonitor);
        },
        [&](CZFXApp& app) {
            afterDisconnected = seen();
            app.ProcessCommand(cmd_Quit, nullptr);
        },
    });
    host.monitor = nullptr;
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(plainItem.found);
    ASSERT_TRUE(bestItem.found);
    EXPECT_TRUE(plainItem.enabled);
    EXPECT_TRUE(bestItem.enabled);
    EXPECT_EQ(afterPlain.frames, 1u);
    EXPECT_EQ(afterPlain.width, 160);
    EXPECT_EQ(afterPlain.height, 120);
    EXPECT_EQ(afterBest.frames, 2u);
    EXPECT_EQ(afterBest.width, 320);
    EXPECT_EQ(afterBest.height, 240);
    EXPECT_EQ(qualityAfter, 1);
    EXPECT_EQ(resolutionAfter, 2);
    EXPECT_EQ(worldWidthAfter, 160);
    EXPECT_FALSE(plainOff.enabled);
    EXPECT_FALSE(bestOff.enabled);
    EXPECT_EQ(afterDisconnected.frames, 2u);
}

namespace {

// A 64 x 48 24-bit Targa file of one colour.
void WriteTarga(const std::string& path, int blue, int green, int red)
{
    mediatest::LE t = mediatest::TargaHeaderBytes(2, 64, 48, 24);
    for (int i = 0; i < 64 * 48; ++i)
        t.U8(blue).U8(green).U8(red);
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(t.bytes.data(), 1, t.bytes.size(), file);
    std::fclose(file);
}

// The colour at the middle of the picture as the media hands it to the tracks; "none" without
// pixels.
std::string PictureOf(BaseMedia* media)
{
    PixWorld* world = media != nullptr ? media->GetPixWorld() : nullptr;
    if (world == nullptr || !world->HasPixels() || world->Width() <= 0 || world->Height() <= 0)
        return "none";
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", unsigned(world->PixelRow(world->Height() / 2)[world->Width() / 2]));
    return text;
}

}  // namespace

// Refresh Image makes the tracks read their files again: a picture changed on disk shows its new
// pixels. The item is enabled only for a host that hands out frames.
TEST_F(AppCommandsRunTest, RefreshImageReadsAChangedPictureFileAgain)
{
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "zfx-refreshed-picture.tga";
    WriteTarga(path, 200, 40, 10);
    FileBasedMedia* media = nullptr;
    std::string loaded, beforeRefresh, afterRefresh, freshLoad;
    MenuItem withFrames, withoutFrames;
    const int16_t result = RunSetup({
        [&](CZFXApp& app) {
            // A picture of the frame's size, read as it is.
            host.SetFrameSize(64, 48);
            host.GetUserPrefs().previewResolution = 1;
            app.GetRenderTree()->ResizeToHostFrame();
            app.GetRenderTree()->GetArchitect().CreateTrack(NodePath(), 0, 'shap', kShapeFlat);
            RenderTreeNode* channel = app.GetRenderTree()->FindNodeByPath(NodePath{1});
            ASSERT_NE(channel, nullptr);
            ASSERT_NE(channel->GetMediaNode(), nullptr);
            media = new FileBasedMedia(app.GetContext(), FileSpec(path.c_str()), BaseMedia::kStillPicture);
            channel->GetMediaNode()->SetMedia(media);
            loaded = PictureOf(media);
            // Another program paints the file over.
            WriteTarga(path, 5, 90, 250);
            beforeRefresh = PictureOf(media);
            withFrames = ShownMenuItem(app.GetPreviewWindow(), cmd_ZFXRefreshImage);
            PostCommand(app.GetPreviewWindow(), cmd_ZFXRefreshImage);
        },
        [&](CZFXApp& app) {
            afterRefresh = PictureOf(media);
            FileBasedMedia fresh(app.GetContext(), FileSpec(path.c_str()), BaseMedia::kStillPicture);
            freshLoad = PictureOf(&fresh);
            host.canFetchFrames = false;
            withoutFrames = ShownMenuItem(app.GetPreviewWindow(), cmd_ZFXRefreshImage);
            host.canFetchFrames = true;
            app.ProcessCommand(cmd_Quit, nullptr);
        },
    });
    DeleteFileA(path.c_str());
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(withFrames.found);
    EXPECT_TRUE(withFrames.enabled);
    EXPECT_FALSE(withoutFrames.enabled);
    EXPECT_NE(loaded, "none");
    EXPECT_EQ(beforeRefresh, loaded);
    EXPECT_NE(freshLoad, "none");
    EXPECT_NE(freshLoad, loaded);
    EXPECT_EQ(afterRefresh, freshLoad);
}
