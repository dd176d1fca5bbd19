// The file chooser over the system's common dialogs, answered by a helper thread: what it offers,
// and what a choice and a cancel leave in the file reference and the registry.
#include "media/DefaultFolders.h"
#include "media/FileChooser.h"
#include "media/FileSpec.h"
#include "tests/media/MediaTestFiles.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/support/FileDialogScript.h"
#include "tests/support/FileDialogWatcher.h"
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace mediatest;

TEST(FileChooserTest, ChoosingAMediaFileStoresThePathAndItsFolder)
{
    ScratchDir dir;
    FolderValue media(kDefaultMediaPathKey, nullptr);
    // The settings folder gets a known value of its own, so the last check can show that a chooser
    // call of kind 0 writes the media folder and leaves this one alone.
    FolderValue settings(kDefaultSettingsPathKey, "C:\\settings\\");
    const std::string chosen = dir.Write("shot.bmp", Bytes{'B', 'M'});
    FileSpec spec("C:\\old\\a.bmp");
    {
        // The dialog is modal and holds this thread until it is answered, so the watcher must
        // exist before the call that opens it.
        FileDialogWatcher watcher(chosen);
        EXPECT_TRUE(spec.ChooseToOpen(nullptr, gPictureFileTypes, 0));
        EXPECT_EQ(watcher.Count(), 1);
        EXPECT_EQ(watcher.InitialName(), "a.bmp");
        EXPECT_EQ(watcher.FirstFileType(),
                  "All Picture Types (*.bmp;*.pic;*.pct;*.pict;*.tif;*.tiff;*.tga;*.eps;*.ai)");
    }
    EXPECT_EQ(std::string(spec.GetPath()), chosen);
    EXPECT_EQ(FolderValue::Read(kDefaultMediaPathKey), dir.Folder());
    EXPECT_EQ(GetChooserFolder(0), dir.Folder());
    EXPECT_EQ(FolderValue::Read(kDefaultSettingsPathKey), "C:\\settings\\");
}

TEST(FileChooserTest, CancelChangesNeitherTheSpecNorTheRegistry)
{
    // The registry folder and the folder of the file reference differ on purpose: after the cancel
    // the registry must still hold the first, while the chooser's remembered folder is the second.
    FolderValue media(kDefaultMediaPathKey, "C:\\media\\");
    FileSpec spec("D:\\Clips\\a.mov");
    {
        std::unique_ptr<FileDialogWatcher> watcher(FileDialogWatcher::Cancel());
        EXPECT_FALSE(spec.ChooseToOpen(nullptr, gMovieFileTypes, 0));
        EXPECT_EQ(watcher->Count(), 1);
        EXPECT_EQ(watcher->InitialName(), "a.mov");
        EXPECT_EQ(watcher->FirstFileType(), "All Movie Types (*.mov;*.qt;*.avi;*.tga)");
    }
    EXPECT_EQ(std::string(spec.GetPath()), "D:\\Clips\\a.mov");
    EXPECT_EQ(FolderValue::Read(kDefaultMediaPathKey), "C:\\media\\");
    // The file reference's folder became the remembered media folder all the same.
    EXPECT_EQ(GetChooserFolder(0), "D:\\Clips\\");
}

TEST(FileChooserTest, NamesAreOfferedWithoutTheirFirstSlash)
{
    FolderValue settings(kDefaultSettingsPathKey, nullptr);
    // Only the first slash is replaced, by a dash, and only when it is not the leading character:
    // "A/B/C" is offered as "A-B/C", and "/AB" stays whole.
    struct Case {
        const char* spec;
        const char* offered;
    } cases[] = {{"A/B", "A-B"}, {"/AB", "/AB"}, {"A/B/C", "A-B/C"}, {"Untitled", "Untitled"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        FileSpec spec(c.spec);
        // Each case gets its own watcher, so the name checked below comes from this case's dialog.
        std::unique_ptr<FileDialogWatcher> watcher(FileDialogWatcher::Cancel());
        EXPECT_FALSE(spec.ChooseSettingsToSave(nullptr, 1));
        EXPECT_EQ(watcher->InitialName(), c.offered);
    }
}

TEST(FileChooserTest, SavingAddsTheDefaultExtensionAndRemembersOnlyTheSettingsFolder)
{
    ScratchDir dir;
    FolderValue media(kDefaultMediaPathKey, "C:\\media\\");
    FolderValue settings(kDefaultSettingsPathKey, dir.Folder());
    FileSpec spec("Untitled");
    {
        // The name is given without an extension; the path checked afterwards ends in "saved.zfx".
        FileDialogWatcher watcher(dir.PathOf("saved"));
        EXPECT_TRUE(spec.ChooseSettingsToSave(nullptr, 1));
        EXPECT_EQ(watcher.FirstFileType(), "Zelko FX Files (*.zfx)");
    }
    EXPECT_EQ(std::string(spec.GetPath()), dir.PathOf("saved.zfx"));
    EXPECT_EQ(FolderValue::Read(kDefaultSettingsPathKey), dir.Folder());
    EXPECT_EQ(FolderValue::Read(kDefaultMediaPathKey), "C:\\media\\");
    EXPECT_EQ(GetChooserFolder(1), dir.Folder());
}

// A file reference keeps a path of 255 characters: a name that makes one, with the extension the
// dialog adds, is taken; one character more is refused with a message and the dialog stays open.
TEST(FileChooserTest, SavingTakesAWholePathOf255CharactersAndRefusesOneMore)
{
    ScratchDir dir;
    FolderValue settings(kDefaultSettingsPathKey, dir.Folder());
    // The typed path is 4 characters shorter than the whole: 251 characters become 255 with
    // ".zfx", and 252 become 256, the first length refused.
    for (size_t whole : {size_t(255), size_t(256)}) {
        SCOPED_TRACE(whole);
        // The typed path without ".zfx", which the dialog adds.
        const std::string typed = dir.Folder() + std::string(whole - 4 - dir.Folder().size(), 'n');
        MessageBoxWatcher alerts("Zelko FX", IDOK);
        bool stayedOpen = false;
        // The save call below blocks until its dialog closes, so this thread has to be running
        // first. It uses the locals by reference, which holds only because it is joined before
        // they go out of scope.
        std::thread user([&] {
            HWND dialog = filedialogscript::WaitForFileDialog(10000);
            if (dialog == nullptr)
                return;
            filedialogscript::TypeAndPressOk(dialog, typed);
            // At 255 characters OK ends the dialog and nothing is left to do. At 256 the message
            // must appear within 5 seconds, otherwise stayedOpen remains false and the check below
            // fails.
            if (whole == 255 || !alerts.WaitForCount(1, 5000))
                return;
            // A dialog that is about to close gets a moment to do so before its visibility is
            // read.
            Sleep(100);
            stayedOpen = IsWindowVisible(dialog) != 0;
            // The refused dialog is still open, and the save call returns only once it is
            // dismissed.
            filedialogscript::Press(dialog, IDCANCEL);
        });
        FileSpec spec("Untitled");
        const bool chosen = spec.ChooseSettingsToSave(nullptr, 1);
        // Joining comes before the checks because stayedOpen is a plain bool written by the other
        // thread.
        user.join();
        if (whole == 255) {
            EXPECT_TRUE(chosen);
            EXPECT_EQ(std::string(spec.GetPath()), typed + ".zfx");
            EXPECT_EQ(alerts.Count(), 0);
        } else {
            EXPECT_FALSE(chosen);
            EXPECT_EQ(std::string(spec.GetPath()), "Untitled");
            EXPECT_TRUE(stayedOpen);
            // This stops the test when there is no message, before its text is read.
            ASSERT_EQ(alerts.Count(), 1);
            EXPECT_NE(alerts.LastText().find("too long"), std::string::npos);
        }
    }
}
