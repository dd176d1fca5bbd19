// Names too long for a file the editor can keep, typed into every file dialog the editor opens:
// each is refused with a message while the dialog stays open, and the same dialog then still
// saves, opens or cancels as the user asks.
#include "editor/document/RenderTree.h"
#include "framework/LPane.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/editor/EditorRunFixture.h"
#include "tests/support/FileDialogScript.h"
#include "tests/support/PostedClick.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {

using namespace filedialogscript;

// A whole path of exactly `length` characters under C:\, in folders of at most 100 characters.
std::string PathOfLength(size_t length)
{
    std::string path = "C:\\zfx-long";
    while (path.size() + 1 < length) {
        const size_t left = length - path.size() - 1;
        path += '\\';
        path.append(left > 100 ? 100 : left, 'n');
    }
    path.resize(length, 'n');
    return path;
}

// One dialog: the long names one after another, then a short name (or Cancel when empty).
struct DialogRun {
    const char* what;
    CommandT command;
    std::string finalName;
    // What was seen.
    bool opened = false;
    int refused = 0;      // long names answered by a message with the dialog still open
    bool closed = false;  // the dialog went after the final answer
};

const size_t kLongLengths[] = {259, 260, 261, 300};

}  // namespace

TEST_F(EditorRunTest, OverlongNamesAreRefusedInEveryFileDialogAndTheDialogGoesOn)
{
    const std::string saved = TempPath("zfx-short-save.zfx");
    const std::string tracks = TempPath("zfx-short-tracks.zfx");
    DeleteFileA(saved.c_str());
    DeleteFileA(tracks.c_str());
    std::vector<DialogRun> runs = {
        {"Save", cmd_ZFXSaveSettings, saved},
        {"Open", cmd_ZFXOpenSettings, saved},
        {"Insert", cmd_ZFXInsertSettings, std::string()},
        {"Save Selected Tracks", cmd_ZFXSaveSelectedTracks, tracks},
    };
    MessageBoxWatcher boxes("Zelko FX", IDOK);
    std::atomic<bool> stop{false};
    std::thread script;
    auto play = [&](HWND timeline, POINT cancel) {
        int seen = 0;
        for (DialogRun& run : runs) {
            PostMessageA(timeline, WM_COMMAND, run.command, 0);
            HWND dialog = WaitForFileDialog(10000);
            run.opened = dialog != nullptr;
            if (dialog == nullptr)
                continue;
            for (size_t length : kLongLengths) {
                if (stop)
                    return;
                TypeAndPressOk(dialog, PathOfLength(length));
                if (!boxes.WaitForCount(seen + 1, 5000))
                    break;
                ++seen;
                Sleep(50);
                if (!IsWindow(dialog) || !IsWindowVisible(dialog))
                    break;
                ++run.refused;
            }
            if (!IsWindow(dialog))
                continue;
            if (run.finalName.empty())
                Press(dialog, IDCANCEL);
            else
                TypeAndPressOk(dialog, run.finalName);
            run.closed = WaitUntilGone(dialog, 5000);
            Sleep(100);
        }
        PostClickAt(timeline, cancel);
    };
    // A selected track, for Save Selected Tracks.
    const int16_t result = RunScripted(script, play);
    stop = true;
    if (script.joinable())
        script.join();

    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(IsWindowEnabled(parent));
    for (const DialogRun& run : runs) {
        SCOPED_TRACE(run.what);
        EXPECT_TRUE(run.opened);
        EXPECT_EQ(run.refused, 4);
        EXPECT_TRUE(run.closed);
    }
    const std::vector<std::string> texts = boxes.Texts();
    EXPECT_EQ(texts.size(), 16u);
    for (const std::string& text : texts)
        EXPECT_NE(text.find("too long"), std::string::npos) << text;
    // After the refusals the same dialogs still wrote what the short names asked for.
    EXPECT_NE(GetFileAttributesA(saved.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA(tracks.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileA(saved.c_str());
    DeleteFileA(tracks.c_str());
}
