// What the user learns when the effect the editor opens shows files that are gone: one question
// naming each of them by its full path, whose Yes opens the Media Files window.
#include "editor/media/CMediaWindow.h"
#include "engine/FileBasedMedia.h"
#include "engine/MediaNode.h"
#include "engine/TrackShape.h"
#include "shapes/BaseShape.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/support/FileDialogWatcher.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/EditorRunFixture.h"
#include "tests/media/MediaTestFiles.h"
#include <string>
#include <vector>

namespace {

// Callback for EnumThreadWindows: the LPARAM carries the address of the caller's int, which goes
// up by one for each window whose object is a CMediaWindow.
BOOL CALLBACK CountMediaWindow(HWND window, LPARAM count)
{
    // A dynamic_cast of a null pointer gives null, so a window without an object simply isn't
    // counted.
    if (dynamic_cast<CMediaWindow*>(LWindow::FetchWindowObject(window)) != nullptr)
        ++*reinterpret_cast<int*>(count);
    // FALSE would end the enumeration at this window and leave later ones uncounted.
    return TRUE;
}

int MediaWindowCount()
{
    int count = 0;
    // Covers just the calling thread's windows, so the count has to be taken on the thread that
    // created them. The call returns after the last callback, which keeps the address of the local
    // valid.
    EnumThreadWindows(GetCurrentThreadId(), CountMediaWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

// An effect whose sphere shows the two files on its two faces, built without the editor.
Bytes TwoFileEffect(EditorTestHost& host, const std::string& first, const std::string& second)
{
    // Stays empty when a face's node or its media node isn't found; both tests assert on that
    // before they use the bytes.
    Bytes effectBytes;
    UserPrefs& prefs = host.GetUserPrefs();
    // The preferences belong to the host that the test goes on to run, so the old values are kept
    // here and put back after the build.
    const uint8_t masks = prefs.showMaskTracks, transforms = prefs.showTransformTracks;
    prefs.showMaskTracks = 0;
    prefs.showTransformTracks = 0;
    EditorAlertSuppression = 1;
    {
        // The inner block destroys the tree, then the effect it points to, while alerts are still
        // suppressed and the preferences still zero.
        EffectContext effect(host, false);
        RenderTree tree(&effect);
        auto* sphere = static_cast<EffectTrack*>(effect.GetTrackList()->CreateTrack('shap', kShapeSphere, 1));
        // Comes before the lookups below, which need a node for each of the two faces.
        sphere->GetShape()->SetSingleFace(false);
        RenderTreeNode* one = tree.FindNodeByPath({1, 1});
        RenderTreeNode* two = tree.FindNodeByPath({1, 2});
        if (one != nullptr && two != nullptr && one->GetMediaNode() != nullptr && two->GetMediaNode() != nullptr) {
            one->GetMediaNode()->SetMedia(new FileBasedMedia(&effect, FileSpec(first.c_str()), BaseMedia::kStillPicture));
            two->GetMediaNode()->SetMedia(new FileBasedMedia(&effect, FileSpec(second.c_str()), BaseMedia::kStillPicture));
            effectBytes = WrittenBytes([&effect](Stream& out) { EffectContext::Write(out, effect); });
        }
    }
    // Alerts must be on again before the run, since the tests count message boxes.
    EditorAlertSuppression = 0;
    prefs.showMaskTracks = masks;
    prefs.showTransformTracks = transforms;
    return effectBytes;
}

}  // namespace

TEST_F(EditorRunTest, StartingOnTwoMissingFilesAsksOnceNamingBothAndYesOpensTheMediaFilesWindow)
{
    mediatest::ScratchDir scratch;
    // Neither path is ever written: the first lacks even its folder, the second just the file.
    const std::string first = scratch.PathOf("gone\\ball0001.tga");
    const std::string second = scratch.PathOf("lost-still.bmp");
    const Bytes effectBytes = TwoFileEffect(host, first, second);
    ASSERT_FALSE(effectBytes.empty());

    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        host.SetSettingsBytes(effectBytes.data(), int32_t(effectBytes.size()));
        MessageBoxWatcher boxes("", answer);
        // -1 tells a run that never reached the counting step from one that found no window.
        int windows = -1;
        RunSetup({
            [](CZFXApp&) {},
            [](CZFXApp&) {},
            [&](CZFXApp&) { windows = MediaWindowCount(); },
            [](CZFXApp& app) { app.ProcessCommand(cmd_Quit, nullptr); },
        });
        EXPECT_FALSE(sTimedOut);
        // Fatal on any other count, as the text checks below need a box to read.
        ASSERT_EQ(boxes.Count(), 1);
        const std::string text = boxes.LastText();
        EXPECT_NE(text.find(first), std::string::npos) << text;
        EXPECT_NE(text.find(second), std::string::npos) << text;
        EXPECT_NE(text.find("Media Files"), std::string::npos) << text;
        EXPECT_EQ(windows, answer == IDYES ? 1 : 0);
    }
}

TEST_F(EditorRunTest, OpeningSettingsWithMissingFilesOpensTheMediaFilesWindowWithoutAnAlertPerFile)
{
    mediatest::ScratchDir scratch;
    const Bytes opened = TwoFileEffect(host, scratch.PathOf("gone\\ball0001.tga"), scratch.PathOf("lost-still.bmp"));
    ASSERT_FALSE(opened.empty());
    // Only the settings go to disk; the two media files they name stay absent.
    const std::string settingsFile = scratch.Write("two-missing.zfx", opened);
    // The host starts on the default effect, so the missing files come in through the open command
    // alone.
    const Bytes original = DefaultEffectBytes();
    host.SetSettingsBytes(original.data(), int32_t(original.size()));
    // The load alerts are titled with the files' names.
    MessageBoxWatcher firstAlert("ball0001", IDOK);
    MessageBoxWatcher secondAlert("lost-still", IDOK);
    // Leaving after the open asks whether to save into the host: No.
    MessageBoxWatcher question("Zelko FX", IDNO);
    int windows = -1;
    RunSetup({
        [&](CZFXApp& app) {
            // The watcher must exist before the command runs, because it supplies the path to the
            // file dialog.
            FileDialogWatcher chooser(settingsFile);
            app.ProcessCommand(cmd_ZFXOpenSettings, nullptr);
        },
        [](CZFXApp&) {},
        [&](CZFXApp&) { windows = MediaWindowCount(); },
        [](CZFXApp& app) { app.ProcessCommand(cmd_Quit, nullptr); },
    });
    EXPECT_FALSE(sTimedOut);
    // Counts can't cancel out, so a sum of 0 means neither file raised its own alert.
    EXPECT_EQ(firstAlert.Count() + secondAlert.Count(), 0);
    EXPECT_EQ(windows, 1);
}
