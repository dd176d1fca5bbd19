// Control files through the set-up dialog's own buttons and the common file dialogs it opens:
// saving over an existing file asks first and then replaces it whole; loading a file that is not
// a control file is refused with a box; neither dialog moves the host's current folder, where the
// preference file lives.
#include "keying/composite/CompositeRecord.h"
#include "testhosts/keying/StandInKeyingHost.h"
#include "tests/keying/KeyingTestSupport.h"
#include "tests/support/BoundedRun.h"
#include "tests/support/FileDialogScript.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace keying_test;
using keying::composite::CntrlRecord;

namespace {

std::string ClassOf(HWND w)
{
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    return name;
}

std::string TextOf(HWND w)
{
    char text[512] = {};
    GetWindowTextA(w, text, sizeof text);
    return text;
}

struct OwnedSearch {
    HWND owner;
    bool messageBox;
    HWND found;
};

BOOL CALLBACK MatchOwned(HWND w, LPARAM parameter)
{
    OwnedSearch* s = reinterpret_cast<OwnedSearch*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(w) && ClassOf(w) == "#32770" &&
        GetWindow(w, GW_OWNER) == s->owner && (GetDlgItem(w, 0xFFFF) != nullptr) == s->messageBox) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

// A visible dialog owned by `owner`: a message box or another dialog; null after 10 seconds.
HWND WaitForOwned(HWND owner, bool messageBox)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 10000) {
        OwnedSearch search = {owner, messageBox, nullptr};
        EnumWindows(MatchOwned, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) {
            Sleep(100);  // let it finish opening
            return search.found;
        }
        Sleep(20);
    }
    return nullptr;
}

bool WaitForGone(HWND window)
{
    const DWORD start = GetTickCount();
    while (IsWindow(window) && IsWindowVisible(window) && GetTickCount() - start < 10000)
        Sleep(20);
    return !IsWindow(window) || !IsWindowVisible(window);
}

void Press(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Opens the file dialog of a button on the Preferences panel; the common dialog, or null.
HWND OpenFileDialog(HWND keying, int button)
{
    const int preferences =
        int(SendDlgItemMessageA(keying, 12, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>("Preferences")));
    ChooseComboItem(keying, 12, preferences);
    PostMessageA(GetDlgItem(keying, button), BM_CLICK, 0, 0);
    return WaitForOwned(keying, false);
}

CntrlRecord Marked()
{
    CntrlRecord r;
    std::memset(&r, 0, sizeof r);
    keying::composite::CompositeSetDefaults(r);
    r.matteDensity = 1.5f;
    r.cleanUp = 0.25f;
    return r;
}

// The record's bytes but backingMatteLevel (bytes 4-7), which every preview run rewrites.
std::vector<uint8_t> Settled(std::vector<uint8_t> bytes)
{
    for (size_t i = 4; i < 8 && i < bytes.size(); ++i)
        bytes[i] = 0;
    return bytes;
}

std::vector<uint8_t> BytesOf(const CntrlRecord& r)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
    return Settled(std::vector<uint8_t>(p, p + sizeof r));
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(found.cFileName);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return names;
}

std::string CurrentFolder()
{
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    return folder;
}

}  // namespace

TEST(ControlFileDialog, SavingOverAFileAsksThenReplacesItWhole)
{
    ScratchDirectory scratch;
    const std::string other = scratch.PathOf("clips");
    ASSERT_TRUE(CreateDirectoryA(other.c_str(), nullptr));
    const std::string taken = other + "\\taken.vkc";
    const char old[] = "old contents";
    ScratchDirectory::Write(taken, old, sizeof old);
    const std::string folderBefore = CurrentFolder();

    StandInKeyingHost host(Preminfo(), WindowsPath(ZFX_FX_VOSKR), 32, 24);
    const CntrlRecord start = Marked();
    host.SetSettings(&start, int32_t(sizeof start));
    std::string firstQuestion, secondQuestion;
    std::vector<uint8_t> afterNo;
    std::string folderWhileOpen;
    int32_t result = -1;
    DialogDriver driver("VOSKAR", [&](HWND d) {
        // No: the file stays, the save dialog stays open until cancelled.
        HWND save = OpenFileDialog(d, 35);
        ASSERT_NE(save, nullptr);
        filedialogscript::TypeAndPressOk(save, taken);
        HWND question = WaitForOwned(save, true);
        ASSERT_NE(question, nullptr);
        firstQuestion = ItemText(question, 0xFFFF);
        Press(question, IDNO);
        ASSERT_TRUE(WaitForGone(question));
        afterNo = ScratchDirectory::Read(taken);
        Press(save, IDCANCEL);
        ASSERT_TRUE(WaitForGone(save));
        // Yes: replaced by the record.
        save = OpenFileDialog(d, 35);
        ASSERT_NE(save, nullptr);
        filedialogscript::TypeAndPressOk(save, taken);
        question = WaitForOwned(save, true);
        ASSERT_NE(question, nullptr);
        secondQuestion = ItemText(question, 0xFFFF);
        Press(question, IDYES);
        ASSERT_TRUE(WaitForGone(question));
        ASSERT_TRUE(WaitForGone(save));
        SendMessageA(d, WM_NULL, 0, 0);
        // "Save Current Settings As User Preferences" after saving elsewhere.
        SendMessageA(GetDlgItem(d, 34), BM_CLICK, 0, 0);
        Command(d, 19);
    });
    EXPECT_TRUE(bounded_run::FinishesWithin(60000, [&] { result = host.Call(1); }));
    EXPECT_TRUE(driver.Ran());
    EXPECT_EQ(result, 1);
    EXPECT_NE(firstQuestion.find("already exists"), std::string::npos) << firstQuestion;
    EXPECT_NE(secondQuestion.find("already exists"), std::string::npos) << secondQuestion;
    EXPECT_EQ(afterNo, std::vector<uint8_t>(old, old + sizeof old));
    EXPECT_EQ(Settled(ScratchDirectory::Read(taken)), BytesOf(start));
    // Nothing of the write beside is left, and the preference file stays where it was.
    EXPECT_EQ(FilesIn(other), std::vector<std::string>{"taken.vkc"});
    EXPECT_EQ(CurrentFolder(), folderBefore);
    EXPECT_EQ(Settled(ScratchDirectory::Read(scratch.PathOf("Preference.vkc"))), BytesOf(start));
}

TEST(ControlFileDialog, LoadingAFileThatIsNotAControlFileIsRefused)
{
    ScratchDirectory scratch;
    const std::string notes = scratch.PathOf("notes.txt");
    const CntrlRecord other = []() {
        CntrlRecord r = Marked();
        r.matteDensity = 0.5f;
        return r;
    }();
    // A record's bytes under another name, and text under the control files' own extension.
    ScratchDirectory::Write(notes, &other, sizeof other);
    const char text[] = "not settings at all, though long enough to fill a record's first fields";
    ScratchDirectory::Write(scratch.PathOf("text.vkc"), text, sizeof text);
    ScratchDirectory::Write(scratch.PathOf("good.vkc"), &other, sizeof other);

    StandInKeyingHost host(Preminfo(), WindowsPath(ZFX_FX_VOSKR), 32, 24);
    const CntrlRecord start = Marked();
    host.SetSettings(&start, int32_t(sizeof start));
    std::vector<std::string> refusals;
    std::vector<std::vector<uint8_t>> records;
    int32_t result = -1;
    DialogDriver driver("VOSKAR", [&](HWND d) {
        for (const std::string& name : {notes, scratch.PathOf("text.vkc"), scratch.PathOf("good.vkc")}) {
            HWND open = OpenFileDialog(d, 36);
            ASSERT_NE(open, nullptr);
            filedialogscript::TypeAndPressOk(open, name);
            ASSERT_TRUE(WaitForGone(open));
            // A refusal is told in a box owned by the set-up dialog.
            HWND box = name.find("good") == std::string::npos ? WaitForOwned(d, true) : nullptr;
            if (box != nullptr) {
                refusals.push_back(TextOf(box) + ": " + ItemText(box, 0xFFFF));
                Press(box, IDOK);
                WaitForGone(box);
            }
            SendMessageA(d, WM_NULL, 0, 0);
            records.push_back(Settled(host.SettingsBytes(int32_t(sizeof(CntrlRecord)))));
        }
        Command(d, 20);
    });
    EXPECT_TRUE(bounded_run::FinishesWithin(60000, [&] { result = host.Call(1); }));
    EXPECT_TRUE(driver.Ran());
    EXPECT_EQ(result, 0);
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_EQ(refusals[0],
              "PROBLEM: \"notes.txt\" is not a control file of this effect (*.vkc).\nThe settings were not changed.");
    EXPECT_EQ(refusals[1],
              "PROBLEM: \"text.vkc\" is not a control file of this effect (*.vkc).\nThe settings were not changed.");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], BytesOf(start));
    EXPECT_EQ(records[1], BytesOf(start));
    EXPECT_EQ(Settled(host.SettingsBytes(int32_t(sizeof(CntrlRecord)))), BytesOf(other));
}
