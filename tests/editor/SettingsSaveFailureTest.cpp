// Saving settings into a folder that cannot be written: the user is told which file could not be
// saved and where, the effect keeps its name and the next dialog starts where the last good save
// was made. The folder is Z:\proc\, which no one can create a file in.
#include "editor/document/RenderTree.h"
#include "framework/LPane.h"
#include "media/FileChooser.h"
#include "tests/editor/EditorRunFixture.h"
#include "tests/support/FileDialogScript.h"
#include "tests/support/PostedClick.h"

#include <thread>

namespace {

using namespace filedialogscript;

// Read without a message to the window, whose thread may be inside a dialog's loop.
std::string WindowTitle(HWND window)
{
    wchar_t text[512] = {};
    InternalGetWindowText(window, text, 512);
    char narrow[512] = {};
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
    return narrow;
}

std::string StoredSettingsFolder()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "Zelko.FX\\DefaultSettingsPath", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::string();
    char text[1024] = {};
    DWORD size = sizeof(text) - 1;
    RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return text;
}

}  // namespace

TEST_F(EditorRunTest, ASaveThatCannotBeWrittenKeepsTheNameAndFolderAndSaysWhere)
{
    const std::string good = TempPath("zfx-good.zfx");
    const std::string folder = good.substr(0, good.find_last_of('\\') + 1);
    DeleteFileA(good.c_str());
    struct Seen {
        bool dialogs[3] = {false, false, false};
        std::string titleSaved, titleAfterFailure;
    } seen;
    std::thread script;
    auto play = [&](HWND timeline, POINT cancel) {
        // A good save first: the effect takes the file's name, the chooser its folder.
        PostMessageA(timeline, WM_COMMAND, cmd_ZFXSaveSettings, 0);
        HWND dialog = WaitForFileDialog(10000);
        seen.dialogs[0] = dialog != nullptr;
        if (dialog != nullptr) {
            TypeAndPressOk(dialog, good);
            WaitUntilGone(dialog, 5000);
        }
        Sleep(200);
        seen.titleSaved = WindowTitle(timeline);
        // Save As into the folder that cannot be written.
        PostMessageA(timeline, WM_COMMAND, cmd_ZFXSaveSettings, 0);
        dialog = WaitForFileDialog(10000);
        seen.dialogs[1] = dialog != nullptr;
        if (dialog != nullptr) {
            TypeAndPressOk(dialog, "Z:\\proc\\locked.zfx");
            WaitUntilGone(dialog, 5000);
        }
        Sleep(200);
        seen.titleAfterFailure = WindowTitle(timeline);
        // The selected tracks into it too.
        PostMessageA(timeline, WM_COMMAND, cmd_ZFXSaveSelectedTracks, 0);
        dialog = WaitForFileDialog(10000);
        seen.dialogs[2] = dialog != nullptr;
        if (dialog != nullptr) {
            TypeAndPressOk(dialog, "Z:\\proc\\tracks.zfx");
            WaitUntilGone(dialog, 5000);
        }
        Sleep(200);
        PostClickAt(timeline, cancel);
    };
    RunScripted(script, play);
    if (script.joinable())
        script.join();
    DeleteFileA(good.c_str());

    EXPECT_FALSE(sTimedOut);
    for (bool opened : seen.dialogs)
        EXPECT_TRUE(opened);
    EXPECT_EQ(seen.titleSaved, "Zelko FX - zfx-good");
    EXPECT_EQ(seen.titleAfterFailure, seen.titleSaved);
    // The alerts as the host was asked to show them.
    const std::vector<std::string>& texts = host.askedTexts;
    EXPECT_TRUE(host.askedAlerts.empty());
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "The settings file \"locked.zfx\" could not be saved in:\nZ:\\proc\\");
    EXPECT_EQ(texts[1], "The settings file \"tracks.zfx\" could not be saved in:\nZ:\\proc\\");
    // The next dialog starts in the folder of the good save, in this run and the next.
    EXPECT_EQ(GetChooserFolder(1), folder);
    EXPECT_EQ(StoredSettingsFolder(), folder);
}
