// The walk is tested on a small tree under the temporary folder, never on whole drives.
#include "port/MissingFileSearch.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The tree: top.dat at the root, a\deep\wanted.dat, b\twice.dat and b\inner\twice.dat, empty c.
class SearchTree : public testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(sizeof(temp), temp);
        char name[64];
        std::snprintf(name, sizeof(name), "zfxsearch%lu_%lu\\", GetCurrentProcessId(), GetTickCount());
        mRoot = std::string(temp) + name;
        for (const char* dir : {"", "a\\", "a\\deep\\", "b\\", "b\\inner\\", "c\\"})
            ASSERT_TRUE(CreateDirectoryA((mRoot + dir).c_str(), nullptr)) << dir;
        for (const char* file : {"top.dat", "a\\deep\\wanted.dat", "b\\twice.dat", "b\\inner\\twice.dat"})
            Touch(mRoot + file);
    }
    void TearDown() override { Remove(mRoot); }

    static void Touch(const std::string& path)
    {
        HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE) << path;
        CloseHandle(f);
    }
    static void Remove(const std::string& dir)
    {
        WIN32_FIND_DATAA entry;
        HANDLE find = FindFirstFileA((dir + "*").c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                std::string name = entry.cFileName;
                if (name == "." || name == "..")
                    continue;
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    Remove(dir + name + "\\");
                else
                    DeleteFileA((dir + name).c_str());
            } while (FindNextFileA(find, &entry));
            FindClose(find);
        }
        RemoveDirectoryA(dir.c_str());
    }
    std::string Search(const char* name)
    {
        char found[260] = {};
        return SearchDirectoryTree(mRoot.c_str(), name, found) ? std::string(found) : std::string("<none>");
    }

    std::string mRoot;
};

void PumpOnce()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

} // namespace

TEST_F(SearchTree, FindsTheDirectoryHoldingTheFile)
{
    EXPECT_EQ(Search("top.dat"), mRoot);
    EXPECT_EQ(Search("wanted.dat"), mRoot + "a\\deep\\");
    EXPECT_EQ(Search("WANTED.DAT"), mRoot + "a\\deep\\");
    // The file in a directory wins over the same name further down.
    EXPECT_EQ(Search("twice.dat"), mRoot + "b\\");
    EXPECT_EQ(Search("absent.dat"), "<none>");
}

TEST_F(SearchTree, NamesThatWouldSteerTheWalkAreRefused)
{
    for (const char* name : {"*", "*.dat", "top.d?t", "deep\\wanted.dat", "a/deep/wanted.dat", "..\\top.dat",
                             "C:top.dat", "", ".", ".."}) {
        EXPECT_EQ(Search(name), "<none>") << name;
        EXPECT_FALSE(IsSearchableFileName(name)) << name;
    }
    EXPECT_TRUE(IsSearchableFileName("top.dat"));
    // Refused before any box is shown or any drive is walked.
    std::string found = "unchanged";
    EXPECT_FALSE(SearchDrivesForFile(nullptr, "*.dat", found));
    EXPECT_FALSE(SearchDrivesForFile(nullptr, std::string("top.dat\0*", 9), found));
    EXPECT_EQ(found, "unchanged");
    EXPECT_EQ(FileSearchBox(), nullptr);
}

TEST_F(SearchTree, ProgressBoxNamesTheFile)
{
    {
        FileSearchProgress progress(nullptr, "wanted.dat");
        HWND box = FileSearchBox();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(IsWindowVisible(box));
        char text[300] = {};
        GetDlgItemTextA(box, 100, text, sizeof(text));
        EXPECT_STREQ(text, "Searching for file wanted.dat\nPlease wait...");
        GetDlgItemTextA(box, IDCANCEL, text, sizeof(text));
        EXPECT_STREQ(text, "&Cancel");
        // With the box up and nobody pressing Cancel the walk runs to its answer.
        EXPECT_EQ(Search("wanted.dat"), mRoot + "a\\deep\\");
        EXPECT_FALSE(SearchCancelled());
    }
    EXPECT_EQ(FileSearchBox(), nullptr);
}

TEST_F(SearchTree, CancelStopsTheWalkAtTheNextCheck)
{
    const struct {
        const char* how;
        bool escape;
    } cases[] = {{"button", false}, {"escape", true}};
    for (const auto& c : cases) {
        FileSearchProgress progress(nullptr, "wanted.dat");
        HWND box = FileSearchBox();
        ASSERT_NE(box, nullptr);
        PumpOnce();
        if (c.escape)
            PostMessageA(box, WM_KEYDOWN, VK_ESCAPE, 0);
        else
            PostMessageA(GetDlgItem(box, IDCANCEL), BM_CLICK, 0, 0);
        // The file lies two levels down; the pending Cancel is taken before the walk gets there.
        EXPECT_EQ(Search("wanted.dat"), "<none>") << c.how;
        EXPECT_TRUE(SearchCancelled()) << c.how;
        // A file in the starting directory is looked for before the first check.
        EXPECT_EQ(Search("top.dat"), mRoot) << c.how;
    }
    // A new search starts uncancelled.
    FileSearchProgress progress(nullptr, "wanted.dat");
    EXPECT_FALSE(SearchCancelled());
}

namespace {

std::vector<std::string> gRoots;
bool ListedRoots(std::vector<std::string>& roots)
{
    roots = gRoots;
    return true;
}
TEST_F(SearchTree, ProgressBoxShowsWhereTheWalkIsAndHowFarItGot)
{
    FileSearchProgress progress(nullptr, "absent.dat");
    HWND box = FileSearchBox();
    ASSERT_NE(box, nullptr);
    // A name that is nowhere walks the whole tree: the root, a, a\deep, b, b\inner and c.
    EXPECT_EQ(Search("absent.dat"), "<none>");
    char text[600] = {};
    GetDlgItemTextA(box, 101, text, sizeof(text));
    const std::string folder = text;
    // The folder's line shortens long paths with an ellipsis, so it is one line: a line break in it
    // would be drawn as a box.
    EXPECT_EQ(folder.find("Looking in " + mRoot), 0u) << folder;
    EXPECT_EQ(folder.find('\n'), std::string::npos) << folder;
    EXPECT_NE(GetWindowLongA(GetDlgItem(box, 101), GWL_STYLE) & SS_PATHELLIPSIS, 0);
    GetDlgItemTextA(box, 102, text, sizeof(text));
    EXPECT_STREQ(text, "6 folders searched");
}

bool NoRoots(std::vector<std::string>&)
{
    return false;
}

}  // namespace

TEST_F(SearchTree, TheDriveSearchWalksTheListedRootsInOrder)
{
    // The system's list holds fixed drives only, each a root with its backslash.
    std::vector<std::string> fixed;
    ASSERT_TRUE(ListFixedDriveRoots(fixed));
    for (const std::string& root : fixed) {
        EXPECT_EQ(root.size(), 3u) << root;
        EXPECT_EQ(GetDriveTypeA(root.c_str()), UINT(DRIVE_FIXED)) << root;
    }

    const SearchRootLister saved = SetSearchRootLister(ListedRoots);
    gRoots = {mRoot + "c\\", mRoot + "b\\inner\\", mRoot};
    std::string found;
    // The empty root first, then the first root that holds the name wins over the later one.
    EXPECT_TRUE(SearchDrivesForFile(nullptr, "twice.dat", found));
    EXPECT_EQ(found, mRoot + "b\\inner\\");
    EXPECT_TRUE(SearchDrivesForFile(nullptr, "wanted.dat", found));
    EXPECT_EQ(found, mRoot + "a\\deep\\");
    gRoots = {mRoot + "c\\"};
    EXPECT_FALSE(SearchDrivesForFile(nullptr, "wanted.dat", found));
    // Folders named first are walked before the roots, each with its subfolders; a first folder
    // that is not there is passed over.
    EXPECT_TRUE(SearchDrivesForFile(nullptr, "wanted.dat", found, {mRoot + "gone\\", mRoot + "a"}));
    EXPECT_EQ(found, mRoot + "a\\deep\\");
    EXPECT_TRUE(SearchDrivesForFile(nullptr, "twice.dat", found, {mRoot + "b\\inner\\"}));
    EXPECT_EQ(found, mRoot + "b\\inner\\");
    // A list that cannot be had finds nothing; null puts the fixed drives back.
    SetSearchRootLister(NoRoots);
    EXPECT_FALSE(SearchDrivesForFile(nullptr, "top.dat", found));
    EXPECT_EQ(SetSearchRootLister(nullptr), &NoRoots);
    EXPECT_EQ(SetSearchRootLister(saved), &ListFixedDriveRoots);
}
