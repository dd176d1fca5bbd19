// The file chooser over the system's common dialogs, answered by a helper thread: what it offers,
// and what a choice and a cancel leave in the file reference and the registry.
#include "media/DefaultFolders.h"
#include "media/FileChooser.h"
#include "media/FileSpec.h"
#include "tests/media/MediaTestFiles.h"
#include "tests/support/FileDialogWatcher.h"
#include <gtest/gtest.h>
#include <memory>

using namespace mediatest;

TEST(FileChooserTest, ChoosingAMediaFileStoresThePathAndItsFolder)
{
    ScratchDir dir;
    FolderValue media(kDefaultMediaPathKey, nullptr);
    FolderValue settings(kDefaultSettingsPathKey, "C:\\settings\\");
    const std::string chosen = dir.Write("shot.bmp", Bytes{'B', 'M'});
    FileSpec spec("C:\\old\\a.bmp");
    {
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
    struct Case {
        const char* spec;
        const char* offered;
    } cases[] = {{"A/B", "A-B"}, {"/AB", "/AB"}, {"A/B/C", "A-B/C"}, {"Untitled", "Untitled"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        FileSpec spec(c.spec);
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
        FileDialogWatcher watcher(dir.PathOf("saved"));
        EXPECT_TRUE(spec.ChooseSettingsToSave(nullptr, 1));
        EXPECT_EQ(watcher.FirstFileType(), "Zelko FX Files (*.zfx)");
    }
    EXPECT_EQ(std::string(spec.GetPath()), dir.PathOf("saved.zfx"));
    EXPECT_EQ(FolderValue::Read(kDefaultSettingsPathKey), dir.Folder());
    EXPECT_EQ(FolderValue::Read(kDefaultMediaPathKey), "C:\\media\\");
    EXPECT_EQ(GetChooserFolder(1), dir.Folder());
}
