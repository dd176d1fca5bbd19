// The application's side of node previews, in a real editor run: 'pvSC' brings a window that
// already shows the node to the front, re-targets the last listed node window while Alt is held,
// or makes a new one; the tool window it opens is the one the preview windows feed.
#include "editor/document/RenderTree.h"
#include "editor/document/TrackArchitect.h"
#include "editor/preview/CPreviewWindow.h"
#include "editor/tools/CToolWindow.h"
#include "engine/RenderTreeNode.h"
#include "engine/TrackShape.h"
#include "framework/UDesktop.h"
#include "framework/UReanimator.h"
#include "port/EventRecord.h"
#include "port/LException.h"
#include "port/WindowManager.h"
#include "tests/editor/EditorRunFixture.h"

namespace {

bool gAltDown = false;
SHORT WINAPI AltKey(int virtualKey) { return virtualKey == VK_MENU && gAltDown ? SHORT(0x8000) : 0; }

std::vector<CPreviewWindow*> PreviewWindows()
{
    std::vector<CPreviewWindow*> windows;
    for (HWND h = FirstProgramWindow(); h != nullptr; h = GetNextProgramWindow(h))
        if (auto* preview = dynamic_cast<CPreviewWindow*>(LWindow::FetchWindowObject(h)))
            windows.push_back(preview);
    return windows;
}

// The preview windows showing a node, whatever their order.
std::vector<RenderTreeNode*> PreviewedNodes()
{
    std::vector<RenderTreeNode*> nodes;
    for (CPreviewWindow* window : PreviewWindows())
        if (window->GetPreviewNode() != nullptr)
            nodes.push_back(window->GetPreviewNode());
    return nodes;
}

using CompositePreviewAppTest = EditorRunTest;

TEST_F(CompositePreviewAppTest, PreviewNodeReusesTheWindowOfTheNodeOrWithAltTheLastListedOne)
{
    const KeyStateReader savedKeys = SetKeyStateReader(AltKey);
    gAltDown = false;
    RenderTreeNode* first = nullptr;
    RenderTreeNode* second = nullptr;
    std::vector<std::vector<RenderTreeNode*>> seen;
    size_t windowsAtEnd = 99;
    const int16_t result = RunSetup({
        [&](CZFXApp& app) {
            TrackArchitect& architect = app.GetRenderTree()->GetArchitect();
            architect.CreateTrack(NodePath(), 0, 'shap', kShapeFlat);
            architect.CreateTrack(NodePath(), 0, 'shap', kShapeFlat);
            first = app.GetRenderTree()->FindNodeByPath(NodePath{1});
            second = app.GetRenderTree()->FindNodeByPath(NodePath{2});
            ASSERT_EQ(PreviewWindows().size(), 1u);  // the composite window
            NodePath path{1};
            app.ListenToMessage(msg_ZFXPreviewNode, &path);
            seen.push_back(PreviewedNodes());
            // Asked again: the same window comes to the front.
            app.ListenToMessage(msg_ZFXPreviewNode, &path);
            seen.push_back(PreviewedNodes());
        },
        [&](CZFXApp& app) {
            // With Alt the node window turns to the other node; the composite stays whole.
            gAltDown = true;
            NodePath path{2};
            app.ListenToMessage(msg_ZFXPreviewNode, &path);
            gAltDown = false;
            seen.push_back(PreviewedNodes());
            EXPECT_EQ(static_cast<CPreviewWindow*>(app.GetPreviewWindow())->GetPreviewNode(), nullptr);
            // Without Alt a node not shown gets a window of its own.
            NodePath back{1};
            app.ListenToMessage(msg_ZFXPreviewNode, &back);
            seen.push_back(PreviewedNodes());
            app.ListenToMessage(msg_ZFXPreviewNode, nullptr);  // ignored
            NodePath none{9};
            EXPECT_THROW(app.ListenToMessage(msg_ZFXPreviewNode, &none), LException);
            EXPECT_EQ(PreviewWindows().size(), 3u);
            for (CPreviewWindow* window : PreviewWindows())
                EXPECT_TRUE(IsWindowVisible(window->GetNativeWindow()));
        },
        [&](CZFXApp& app) {
            // The tool window the application opens is the one the previews feed.
            app.ObeyCommand(cmd_ZFXToolWindow, nullptr);
            EXPECT_EQ(CPreviewWindow::GetCurrent(), dynamic_cast<CToolWindow*>(app.GetToolWindow()));
            EXPECT_NE(CPreviewWindow::GetCurrent(), nullptr);
            app.ObeyCommand(cmd_ZFXToolWindow, nullptr);
            EXPECT_EQ(CPreviewWindow::GetCurrent(), nullptr);
        },
        [&](CZFXApp& app) { app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr); },
    });
    windowsAtEnd = PreviewWindows().size();
    SetKeyStateReader(savedKeys);
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::vector<RenderTreeNode*>{first});
    EXPECT_EQ(seen[1], std::vector<RenderTreeNode*>{first});
    EXPECT_EQ(seen[2], std::vector<RenderTreeNode*>{second});
    ASSERT_EQ(seen[3].size(), 2u);
    // The node windows went with the application.
    EXPECT_EQ(windowsAtEnd, 0u);
    EXPECT_EQ(URegistrar::CountClasses(), 0);
}

// The Preview Track command finds node windows through the window list: with Alt it re-targets
// the window listed last, not the one in front.
TEST_F(CompositePreviewAppTest, PreviewTrackWithAltRetargetsTheLastListedWindowNotTheFrontOne)
{
    const KeyStateReader savedKeys = SetKeyStateReader(AltKey);
    gAltDown = false;
    RenderTreeNode* nodes[4] = {};
    CPreviewWindow* firstWindow = nullptr;
    CPreviewWindow* secondWindow = nullptr;
    bool firstInFront = false;
    RenderTreeNode* firstShows = nullptr;
    RenderTreeNode* secondShows = nullptr;
    size_t windows = 0;
    // Selects the track and gives the timeline's Preview Track command (1025).
    const auto previewTrack = [](CZFXApp& app, int track) {
        app.GetRenderTree()->DeselectAll(false);
        app.GetRenderTree()->SelectNode(NodePath{track}, true, true);
        PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, 1025, 0);
    };
    const auto showing = [](RenderTreeNode* node) -> CPreviewWindow* {
        for (CPreviewWindow* window : PreviewWindows())
            if (window->GetPreviewNode() == node)
                return window;
        return nullptr;
    };
    const int16_t result = RunSetup({
        [&](CZFXApp& app) {
            TrackArchitect& architect = app.GetRenderTree()->GetArchitect();
            for (int i = 0; i < 3; ++i)
                architect.CreateTrack(NodePath(), 0, 'shap', kShapeFlat);
            for (int i = 1; i <= 3; ++i)
                nodes[i] = app.GetRenderTree()->FindNodeByPath(NodePath{i});
            previewTrack(app, 1);
        },
        [&](CZFXApp& app) { previewTrack(app, 2); },
        [&](CZFXApp& app) {
            firstWindow = showing(nodes[1]);
            secondWindow = showing(nodes[2]);
            // The first node's window comes to the front again.
            previewTrack(app, 1);
        },
        [&](CZFXApp& app) {
            firstInFront = firstWindow != nullptr && UDesktop::FetchTopRegular() == firstWindow;
            gAltDown = true;
            previewTrack(app, 3);
        },
        [&](CZFXApp&) {
            gAltDown = false;
            if (firstWindow != nullptr && secondWindow != nullptr) {
                firstShows = firstWindow->GetPreviewNode();
                secondShows = secondWindow->GetPreviewNode();
            }
            windows = PreviewWindows().size();
        },
        [&](CZFXApp& app) { app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr); },
    });
    SetKeyStateReader(savedKeys);
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    ASSERT_NE(firstWindow, nullptr);
    ASSERT_NE(secondWindow, nullptr);
    EXPECT_NE(firstWindow, secondWindow);
    EXPECT_TRUE(firstInFront);
    EXPECT_EQ(firstShows, nodes[1]);
    EXPECT_EQ(secondShows, nodes[3]);
    EXPECT_EQ(windows, 3u);  // the composite and the two node windows: none was made
}

}  // namespace
