// The application attachment's file commands in a whole editor run: New, Open Settings and Insert
// Settings given through the timeline window, their question and file chooser answered as a user
// answers them.
#include "editor/document/RenderTree.h"
#include "editor/document/TrackArchitect.h"
#include "editor/media/CMediaWindow.h"
#include "engine/FileBasedMedia.h"
#include "engine/MediaNode.h"
#include "engine/RenderTreeNode.h"
#include "engine/TrackShape.h"
#include "media/FileSpec.h"
#include "port/WindowManager.h"
#include "tests/editor/EditorRunFixture.h"
#include "tests/support/FileDialogWatcher.h"
#include "testhosts/MessageBoxWatcher.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

// The caption of the editor's questions and alerts; the file dialogs have their own.
const char* const kAlertCaption = "Zelko FX";

// Counts top-level rows only. A missing root gives -1, which cannot be mistaken for an empty
// effect with 0.
int32_t TrackCount(CZFXApp& app)
{
    RenderTreeNode* root = app.GetRenderTree()->FindNodeByPath(NodePath());
    return root != nullptr ? root->CountChildren() : -1;
}

// The effect as it would be written to a settings file: equal bytes before and after a command
// mean that nothing that is saved has changed.
Bytes EffectBytes(CZFXApp& app)
{
    return WrittenBytes([&app](Stream& out) { EffectContext::Write(out, *app.GetContext()); });
}

// Walks the program's windows and counts by the type of the object behind each. A window without
// such an object gives null, which dynamic_cast passes on, so it is skipped.
int CountMediaWindows()
{
    int count = 0;
    for (HWND h = FirstProgramWindow(); h != nullptr; h = GetNextProgramWindow(h))
        if (dynamic_cast<CMediaWindow*>(LWindow::FetchWindowObject(h)) != nullptr)
            ++count;
    return count;
}

std::string TempPath(const char* name)
{
    // GetTempPathA ends the folder with a backslash, so the name can follow directly.
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + name;
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    // The ASSERT returns from this helper only: the calling step goes on, and the test is marked
    // as failed.
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Posted and not sent, so the step returns at once and the command runs later from the message
// loop. Its result can be read only in a later step; a sent command would hold the step until its
// dialog closed.
void PostCommand(CZFXApp& app, UINT command)
{
    PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, command, 0);
}

// Goes straight to the architect, past the commands and their undoable actions. The track
// therefore leaves nothing to undo, which the test of the cancelled chooser relies on.
void AddFlatTrack(CZFXApp& app)
{
    app.GetRenderTree()->GetArchitect().CreateTrack(NodePath(), 0, 'shap', kShapeFlat);
}

// A few ticks for a dialog to come and be answered.
void AddWaits(std::vector<std::function<void(CZFXApp&)>>& steps, int count)
{
    // Each empty step lets one turn of the run pass, in which posted commands and dialogs can
    // proceed.
    for (int i = 0; i < count; ++i)
        steps.push_back([](CZFXApp&) {});
}

using AppAttachmentRunTest = EditorRunTest;

}  // namespace

// With changes not saved, New and Open Settings first ask; Cancel leaves the effect as it was and
// shows no chooser. No resets the effect without saving.
TEST_F(AppAttachmentRunTest, NewAndOpenSettingsAskFirstAndCancelKeepsTheEffect)
{
    std::unique_ptr<MessageBoxWatcher> answers;
    std::unique_ptr<FileDialogWatcher> chooser(FileDialogWatcher::Cancel());
    Bytes before, afterCancels;
    int questionsAfterCancels = 0, questionsAfterNo = 0;
    int32_t tracksAtStart = -1, tracksAfterCancels = -1, tracksAfterNo = -1;
    std::vector<Step> steps = {[&](CZFXApp& app) {
        tracksAtStart = TrackCount(app);
        AddFlatTrack(app);
        AddFlatTrack(app);
        before = EffectBytes(app);
        // Adding tracks through the architect does not mark the settings as modified, so the mark
        // is set by hand; without it the commands would have no reason to ask.
        EditorSettingsModified = 1;
        // The watcher has to be in place before the commands are posted, or a question could come
        // up with nobody to answer it.
        answers.reset(new MessageBoxWatcher(kAlertCaption, IDCANCEL));
        PostCommand(app, cmd_ZFXNew);
        PostCommand(app, cmd_ZFXOpenSettings);
    }};
    AddWaits(steps, 12);
    steps.push_back([&](CZFXApp& app) {
        questionsAfterCancels = answers->Count();
        afterCancels = EffectBytes(app);
        tracksAfterCancels = TrackCount(app);
        // A new watcher counts from zero, so the number read later is that of the questions
        // answered with No.
        answers.reset(new MessageBoxWatcher(kAlertCaption, IDNO));
        PostCommand(app, cmd_ZFXNew);
    });
    AddWaits(steps, 8);
    steps.push_back([&](CZFXApp& app) {
        questionsAfterNo = answers->Count();
        tracksAfterNo = TrackCount(app);
        answers.reset();
        // Closes the editor without a question about the changes. RunSetup returns after the
        // editor has closed, so this is the step that ends the run.
        app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
    });
    const int16_t result = RunSetup(steps);
    // A run that timed out may not have reached the last step, so the watcher is dropped here too.
    answers.reset();
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(questionsAfterCancels, 2);
    // The chooser's watcher was there all the time: a count of zero shows that the cancelled
    // question stopped Open Settings before its chooser.
    EXPECT_EQ(chooser->Count(), 0);
    EXPECT_EQ(tracksAfterCancels, tracksAtStart + 2);
    EXPECT_TRUE(afterCancels == before);
    EXPECT_EQ(questionsAfterNo, 1);
    EXPECT_EQ(tracksAfterNo, tracksAtStart);
}

// Cancelling the file chooser of Open Settings or Insert Settings changes nothing, shows no alert
// and leaves nothing to undo.
TEST_F(AppAttachmentRunTest, CancellingTheChooserOfOpenOrInsertSettingsChangesNothing)
{
    std::unique_ptr<FileDialogWatcher> chooser(FileDialogWatcher::Cancel());
    // No alert is expected. The watcher is here to count, and to answer one that does come so that
    // the run cannot hang on it.
    MessageBoxWatcher alerts(kAlertCaption, IDOK);
    Bytes before, after;
    int32_t tracksAtStart = -1, tracksAfter = -1;
    int choosersSeen = 0;
    bool undoEnabled = true;
    std::vector<Step> steps = {[&](CZFXApp& app) {
        tracksAtStart = TrackCount(app);
        AddFlatTrack(app);
        before = EffectBytes(app);
        // The settings are not marked as modified here, so the command goes to its chooser without
        // asking first.
        PostCommand(app, cmd_ZFXOpenSettings);
    }};
    AddWaits(steps, 10);
    steps.push_back([&](CZFXApp& app) { PostCommand(app, cmd_ZFXInsertSettings); });
    AddWaits(steps, 10);
    steps.push_back([&](CZFXApp& app) {
        choosersSeen = chooser->Count();
        after = EffectBytes(app);
        tracksAfter = TrackCount(app);
        Boolean enabled = false, usesMark = false;
        uint16_t mark = 0;
        Str255 name = {0};
        // Asks the current target for the state of Undo, as a menu would. The variable outside
        // starts as true, so a run that does not get this far fails the check.
        LCommander::GetTarget()->ProcessCommandStatus(cmd_Undo, enabled, usesMark, mark, name);
        undoEnabled = enabled;
        app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
    });
    const int16_t result = RunSetup(steps);
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(choosersSeen, 2);
    EXPECT_EQ(alerts.Count(), 0);
    EXPECT_TRUE(host.shownAlerts.empty());
    EXPECT_EQ(tracksAfter, tracksAtStart + 1);
    EXPECT_TRUE(after == before);
    EXPECT_FALSE(undoEnabled);
    EXPECT_EQ(EditorDocumentChanged, 0);
}

// A settings file whose picture file is gone opens with the media files window and no alert for
// the missing file; Insert Settings of the same file adds its track as one undoable step.
TEST_F(AppAttachmentRunTest, OpeningSettingsWithAMissingPictureOpensTheMediaWindowWithoutAnAlert)
{
    const std::string settingsPath = TempPath("zfx-missing-media.zfx");
    DeleteFileA(settingsPath.c_str());
    std::unique_ptr<FileDialogWatcher> chooser;
    std::unique_ptr<MessageBoxWatcher> alerts;
    // The starting values differ from each other on purpose: if the steps do not run, 99 against 0
    // fails instead of passing as equal.
    size_t hostAlertsBefore = 99, hostAlertsAfter = 0;
    int mediaWindowsBefore = -1, mediaWindowsAfter = -1, alertsSeen = -1, choosersSeen = 0;
    int32_t tracksAtStart = -1, tracksAfterNew = -1, tracksAfterOpen = -1, tracksAfterInsert = -1, tracksAfterUndo = -1;
    bool missingAfterOpen = false;
    int modifiedAfterOpen = -1, changedAfterOpen = -1;
    std::vector<Step> steps = {[&](CZFXApp& app) {
        tracksAtStart = TrackCount(app);
        AddFlatTrack(app);
        // The ASSERTs below leave this step alone; the steps after it still run, so the last one
        // still closes the editor.
        RenderTreeNode* channel = app.GetRenderTree()->FindNodeByPath(NodePath{1});
        ASSERT_NE(channel, nullptr);
        ASSERT_NE(channel->GetMediaNode(), nullptr);
        // The path names no existing picture. The effect is then written with this reference, and
        // opening the file later has to cope with it.
        channel->GetMediaNode()->SetMedia(new FileBasedMedia(
            app.GetContext(), FileSpec("C:\\nowhere\\lost-picture.tga"), BaseMedia::kStillPicture));
        // Written before New empties the effect, since the file must hold the added track and its
        // lost picture. The settings are not marked as modified, so New asks nothing.
        WriteFile(settingsPath, EffectBytes(app));
        PostCommand(app, cmd_ZFXNew);
    }};
    AddWaits(steps, 4);
    steps.push_back([&](CZFXApp& app) {
        tracksAfterNew = TrackCount(app);
        mediaWindowsBefore = CountMediaWindows();
        hostAlertsBefore = host.shownAlerts.size();
        // Made only now, the chooser's watcher answers both Open Settings and the later Insert
        // Settings with the same file, which gives the count of 2 at the end.
        chooser.reset(new FileDialogWatcher(settingsPath));
        alerts.reset(new MessageBoxWatcher(kAlertCaption, IDOK));
        PostCommand(app, cmd_ZFXOpenSettings);
    });
    AddWaits(steps, 15);
    steps.push_back([&](CZFXApp& app) {
        alertsSeen = alerts->Count();
        hostAlertsAfter = host.shownAlerts.size();
        mediaWindowsAfter = CountMediaWindows();
        tracksAfterOpen = TrackCount(app);
        modifiedAfterOpen = EditorSettingsModified;
        changedAfterOpen = EditorDocumentChanged;
        RenderTreeNode* channel = app.GetRenderTree()->FindNodeByPath(NodePath{1});
        BaseMedia* media = channel != nullptr && channel->GetMediaNode() != nullptr
                               ? channel->GetMediaNode()->GetMedia()
                               : nullptr;
        // The cast gives null both for no media and for media of another type, so one test covers
        // a missing node and a wrong one.
        auto* file = dynamic_cast<FileBasedMedia*>(media);
        missingAfterOpen = file != nullptr && file->IsMissing();
        PostCommand(app, cmd_ZFXInsertSettings);
    });
    AddWaits(steps, 15);
    steps.push_back([&](CZFXApp& app) {
        choosersSeen = chooser->Count();
        tracksAfterInsert = TrackCount(app);
        PostCommand(app, cmd_Undo);
    });
    AddWaits(steps, 3);
    steps.push_back([&](CZFXApp& app) {
        tracksAfterUndo = TrackCount(app);
        chooser.reset();
        alerts.reset();
        app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
    });
    const int16_t result = RunSetup(steps);
    chooser.reset();
    // Watchers are dropped again for a run that ended early, and the file is deleted once the
    // editor no longer runs.
    alerts.reset();
    DeleteFileA(settingsPath.c_str());
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(tracksAfterNew, tracksAtStart);
    EXPECT_EQ(mediaWindowsBefore, 0);
    EXPECT_EQ(tracksAfterOpen, tracksAtStart + 1);
    EXPECT_TRUE(missingAfterOpen);
    EXPECT_EQ(mediaWindowsAfter, 1);
    EXPECT_EQ(alertsSeen, 0);
    EXPECT_EQ(hostAlertsAfter, hostAlertsBefore);
    EXPECT_EQ(modifiedAfterOpen, 0);
    EXPECT_EQ(changedAfterOpen, 1);
    EXPECT_EQ(choosersSeen, 2);
    // Every top-level row of the file is added to those already there.
    EXPECT_EQ(tracksAfterInsert, 2 * (tracksAtStart + 1));
    // With 1 track at the start, opening gives 2, inserting the same file gives 4, and a single
    // undo leads back to 2: the inserted rows are one step, and the opened effect stays.
    EXPECT_EQ(tracksAfterUndo, tracksAtStart + 1);
}
