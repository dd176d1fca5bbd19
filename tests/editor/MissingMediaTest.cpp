// What the user learns when the effect the editor opens shows files that are gone: one question
// naming each of them by its full path, whose Yes opens the Media Files window.
#include "editor/media/CMediaWindow.h"
#include "engine/FileBasedMedia.h"
#include "engine/MediaNode.h"
#include "engine/TrackShape.h"
#include "shapes/BaseShape.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/EditorRunFixture.h"
#include "tests/media/MediaTestFiles.h"
#include <string>
#include <vector>

namespace {

BOOL CALLBACK CountMediaWindow(HWND window, LPARAM count)
{
    if (dynamic_cast<CMediaWindow*>(LWindow::FetchWindowObject(window)) != nullptr)
        ++*reinterpret_cast<int*>(count);
    return TRUE;
}

int MediaWindowCount()
{
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountMediaWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

}  // namespace

TEST_F(EditorRunTest, StartingOnTwoMissingFilesAsksOnceNamingBothAndYesOpensTheMediaFilesWindow)
{
    mediatest::ScratchDir scratch;
    const std::string first = scratch.PathOf("gone\\ball0001.tga");
    const std::string second = scratch.PathOf("lost-still.bmp");
    Bytes effectBytes;
    {
        // Built without the editor: a sphere whose two faces show the two files.
        UserPrefs& prefs = host.GetUserPrefs();
        const uint8_t masks = prefs.showMaskTracks, transforms = prefs.showTransformTracks;
        prefs.showMaskTracks = 0;
        prefs.showTransformTracks = 0;
        EditorAlertSuppression = 1;
        EffectContext effect(host, false);
        RenderTree tree(&effect);
        auto* sphere = static_cast<EffectTrack*>(effect.GetTrackList()->CreateTrack('shap', kShapeSphere, 1));
        sphere->GetShape()->SetSingleFace(false);
        RenderTreeNode* one = tree.FindNodeByPath({1, 1});
        RenderTreeNode* two = tree.FindNodeByPath({1, 2});
        ASSERT_TRUE(one != nullptr && two != nullptr && one->GetMediaNode() && two->GetMediaNode());
        one->GetMediaNode()->SetMedia(new FileBasedMedia(&effect, FileSpec(first.c_str()), BaseMedia::kStillPicture));
        two->GetMediaNode()->SetMedia(new FileBasedMedia(&effect, FileSpec(second.c_str()), BaseMedia::kStillPicture));
        effectBytes = WrittenBytes([&effect](Stream& out) { EffectContext::Write(out, effect); });
        EditorAlertSuppression = 0;
        prefs.showMaskTracks = masks;
        prefs.showTransformTracks = transforms;
    }

    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        host.SetSettingsBytes(effectBytes.data(), int32_t(effectBytes.size()));
        MessageBoxWatcher boxes("", answer);
        int windows = -1;
        RunSetup({
            [](CZFXApp&) {},
            [](CZFXApp&) {},
            [&](CZFXApp&) { windows = MediaWindowCount(); },
            [](CZFXApp& app) { app.ProcessCommand(cmd_Quit, nullptr); },
        });
        EXPECT_FALSE(sTimedOut);
        ASSERT_EQ(boxes.Count(), 1);
        const std::string text = boxes.LastText();
        EXPECT_NE(text.find(first), std::string::npos) << text;
        EXPECT_NE(text.find(second), std::string::npos) << text;
        EXPECT_NE(text.find("Media Files"), std::string::npos) << text;
        EXPECT_EQ(windows, answer == IDYES ? 1 : 0);
    }
}
