// The missing-file search and its progress box.
#include "port/MissingFileSearch.h"
#include "port/ErrorBox.h"
#include "port/MemoryHandles.h"
#include "port/StringHelpers.h"
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// JoinPath refuses a path that does not fit here together with its NUL, so the longest path the
// walk can handle has 1023 characters; deeper folders are passed over.
const size_t kPathBufferSize = 1024;
// Matches the 260-byte buffers that callers pass as found. The NUL counts too, so a directory of
// 259 characters is the longest that can be reported.
const size_t kResultSize = 260;
const int kMessageItem = 100;
const int kStatusItem = 101;
const int kCountItem = 102;
// How often, at most, the box tells where the walk is.
const DWORD kStatusInterval = 100;
const char kDialogName[] = "FileSearchDialog";

// Null whenever no FileSearchProgress is alive or its box could not be made; the walk then runs
// without pumping messages or showing its status.
HWND gSearchBox = nullptr;
// Set by the Cancel button or by a quit message, and cleared only when a FileSearchProgress is
// built.
bool gSearchCancelled = false;
int32_t gFoldersSearched = 0;
DWORD gLastStatus = 0;
std::string gLastFolder;
SearchRootLister gRootLister = ListFixedDriveRoots;

// The box's layout, used when the resource module carries no dialog of that name (the engine's
// resource sources hold Mac-style resources only).
class DialogTemplate {
public:
    // Writes the words in the order the dialog manager reads them. DS_SETFONT obliges the template
    // to carry a point size and a typeface after the caption, and the item count must equal the
    // number of AddItem calls below.
    DialogTemplate()
    {
        PutLong(WS_POPUP | WS_VISIBLE | DS_CENTER | DS_MODALFRAME | DS_SETFONT);
        PutLong(0);
        PutWord(4);  // items
        PutRect(0, 0, 240, 76);
        PutWord(0);  // no menu
        PutWord(0);  // standard class
        PutWord(0);  // no caption
        PutWord(8);
        PutText("Arial");
        AddItem(IDCANCEL, 0x0080, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE | WS_CHILD, 95, 55, 50, 14, "&Cancel");
        AddItem(kMessageItem, 0x0082, SS_CENTER | WS_GROUP | WS_VISIBLE | WS_CHILD, 7, 7, 226, 19,
                "Searching for file %s\nPlease wait...");
        // A path-ellipsis static is one line: the folder and the count each get their own.
        AddItem(kStatusItem, 0x0082, SS_LEFT | SS_PATHELLIPSIS | WS_VISIBLE | WS_CHILD, 7, 28, 226, 10, "");
        AddItem(kCountItem, 0x0082, SS_LEFT | WS_VISIBLE | WS_CHILD, 7, 40, 226, 10, "");
    }
    // Points into mWords, so it holds only while this object lives and nothing more is added.
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(mWords.data()); }

private:
    void PutWord(WORD w) { mWords.push_back(w); }
    void PutLong(DWORD d)
    {
        PutWord(LOWORD(d));
        PutWord(HIWORD(d));
    }
    void PutRect(short x, short y, short cx, short cy)
    {
        PutWord(WORD(x));
        PutWord(WORD(y));
        PutWord(WORD(cx));
        PutWord(WORD(cy));
    }
    void PutText(const char* text)
    {
        while (*text != 0)
            PutWord(WORD(uint8_t(*text++)));
        PutWord(0);
    }
    void AddItem(WORD id, WORD atom, DWORD style, short x, short y, short cx, short cy, const char* text)
    {
        // The header above takes 19 words (13 up to the point size, 6 for "Arial" with its NUL),
        // so the first item gets one padding word and starts at word 20.
        if (mWords.size() % 2 != 0)
            PutWord(0);  // items start on a DWORD boundary
        PutLong(style);
        PutLong(0);
        PutRect(x, y, cx, cy);
        PutWord(id);
        // This marker tells the dialog manager that the next word is the atom of a predefined
        // control class and not the start of a class name.
        PutWord(0xFFFF);
        PutWord(atom);
        PutText(text);
        PutWord(0);  // no creation data
    }

    std::vector<WORD> mWords;
};

HWND CreateSearchBox(HWND owner)
{
    HINSTANCE module = GetResourceModule();
    if (FindResourceA(module, kDialogName, MAKEINTRESOURCEA(5)) != nullptr)
        return CreateDialogParamA(module, kDialogName, owner, FileSearchDialogProc, 0);
    // Built on first use and then kept, so later boxes reuse the same words.
    static const DialogTemplate layout;
    return CreateDialogIndirectParamA(module != nullptr ? module : GetModuleHandleA(nullptr), layout.Get(), owner,
                                      FileSearchDialogProc, 0);
}

// Joins the parts into a path buffer; false when they do not fit.
bool JoinPath(char (&out)[kPathBufferSize], const char* a, const char* b, const char* c = "")
{
    // snprintf answers the length the whole text would have needed, so a result of 1024 or more
    // reveals a truncated path, which must not be searched.
    const int n = std::snprintf(out, kPathBufferSize, "%s%s%s", a, b, c);
    return n >= 0 && size_t(n) < kPathBufferSize;
}

// Tells in the box which folder the walk is in and how many it has looked in; at most every
// kStatusInterval unless forced.
void ShowSearchStatus(bool force)
{
    if (gSearchBox == nullptr)
        return;
    const DWORD now = GetTickCount();
    // The unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 it gives
    // 32. The first folder is shown regardless, because the count is then 1.
    if (!force && gFoldersSearched > 1 && now - gLastStatus < kStatusInterval)
        return;
    gLastStatus = now;
    const std::string folder = "Looking in " + gLastFolder;
    const std::string count =
        std::to_string(gFoldersSearched) + (gFoldersSearched == 1 ? " folder searched" : " folders searched");
    SetDlgItemTextA(gSearchBox, kStatusItem, folder.c_str());
    SetDlgItemTextA(gSearchBox, kCountItem, count.c_str());
}

// The directory must end with a backslash, since names are appended to it directly. The folder
// itself is tested before its subfolders, and found is written only when the answer is true.
bool SearchTree(const char* directory, const char* name, char* found)
{
    ++gFoldersSearched;
    gLastFolder = directory;
    ShowSearchStatus(false);
    char path[kPathBufferSize];
    if (JoinPath(path, directory, name)) {
        WIN32_FIND_DATAA match;
        HANDLE find = FindFirstFileA(path, &match);
        if (find != INVALID_HANDLE_VALUE) {
            FindClose(find);
            // A directory too long for the caller's result cannot be reported; look on.
            if (std::strlen(directory) < kResultSize) {
                std::strcpy(found, directory);
                return true;
            }
        }
    }
    // Asked in every folder, even one without subfolders, because this call is also what keeps the
    // box's Cancel button responding during the walk.
    if (SearchCancelled())
        return false;
    if (!JoinPath(path, directory, "*"))
        return false;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(path, &entry);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool result = false;
    for (;;) {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && std::strcmp(entry.cFileName, ".") != 0 &&
            std::strcmp(entry.cFileName, "..") != 0) {
            char subdirectory[kPathBufferSize];
            // The appended backslash keeps the rule for the nested call: "C:\" and "Media" give
            // "C:\Media\". A subfolder whose path does not fit is skipped and its siblings are
            // still walked.
            if (JoinPath(subdirectory, directory, entry.cFileName, "\\") && SearchTree(subdirectory, name, found)) {
                result = true;
                break;
            }
        }
        // Cancelling leaves the loop instead of returning, so that the find handle is closed below
        // at every level of the recursion.
        if (SearchCancelled() || !FindNextFileA(find, &entry))
            break;
    }
    FindClose(find);
    return result;
}

} // namespace

bool IsSearchableFileName(const char* name)
{
    if (name == nullptr || *name == 0 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    // Wildcards would make FindFirstFileA match other files, and separators or a colon would lead
    // out of the folder being looked in.
    return std::strpbrk(name, "*?\\/:") == nullptr;
}

HWND FileSearchBox()
{
    return gSearchBox;
}

INT_PTR CALLBACK FileSearchDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    // Only the flag is set here. The window stays until the FileSearchProgress is destroyed, as
    // the walk is still running further up the call stack.
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)
        gSearchCancelled = true;
    return FALSE;
}

bool SearchCancelled()
{
    if (gSearchCancelled)
        return true;
    if (gSearchBox != nullptr) {
        MSG message;
        // The window filter leaves messages for the host's other windows in the queue, so the host
        // does not act on input in the middle of a search.
        while (PeekMessageA(&message, gSearchBox, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // The host's own loop must still see the quit, with its exit code.
                gSearchCancelled = true;
                PostQuitMessage(int(message.wParam));
                break;
            }
            // Handles the dialog keys such as Tab, Enter and Esc; a message it has processed must
            // not be dispatched a second time.
            if (!IsDialogMessageA(gSearchBox, &message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            // A dispatched message can run code that ends the box. With a null handle,
            // PeekMessageA would start taking messages of every window of the thread.
            if (gSearchBox == nullptr)
                break;
        }
    }
    return gSearchCancelled;
}

FileSearchProgress::FileSearchProgress(HWND owner, const std::string& name)
    : mPreviousCursor(SetCursor(LoadCursor(nullptr, IDC_WAIT))), mCursorSet(true)
{
    // The state of an earlier search is cleared before the box exists, so that a previous cancel
    // does not stop this one.
    gSearchCancelled = false;
    gFoldersSearched = 0;
    gLastFolder.clear();
    gSearchBox = CreateSearchBox(owner);
    if (gSearchBox == nullptr) {
        // The search goes on without a box after this; the destructor still puts the cursor back.
        ShowApiError(int32_t(GetLastError()));
        return;
    }
    char format[260] = {};
    // The item's own text is the format into which the file name is put, so a dialog from the
    // resource module can word it differently.
    GetDlgItemTextA(gSearchBox, kMessageItem, format, sizeof(format));
    std::string text;
    FormatToString(text, format, name.c_str());
    SetDlgItemTextA(gSearchBox, kMessageItem, text.c_str());
    ShowWindow(gSearchBox, SW_SHOWNORMAL);
    // Paints the box at once, before the walk keeps the thread busy.
    UpdateWindow(gSearchBox);
}

FileSearchProgress::~FileSearchProgress()
{
    if (gSearchBox != nullptr) {
        DestroyWindow(gSearchBox);
        gSearchBox = nullptr;
    }
    if (mCursorSet)
        SetCursor(mPreviousCursor);
}

bool SearchDirectoryTree(const char* directory, const char* name, char* found)
{
    if (!IsSearchableFileName(name))
        return false;
    const bool result = SearchTree(directory, name, found);
    // Forced, because the last folders may have fallen within the status interval and the final
    // count would not show.
    ShowSearchStatus(true);
    return result;
}

bool ListFixedDriveRoots(std::vector<std::string>& roots)
{
    roots.clear();
    // Asks for the size only. Two drives, "C:\" and "D:\", need 4 characters each and a closing
    // NUL, 9 in all.
    const DWORD needed = GetLogicalDriveStringsA(0, nullptr);
    if (needed == 0)
        return false;
    std::vector<char> list;
    try {
        list.assign(size_t(needed) + 1, 0);
        // An answer above needed means the list has grown since the size was asked, so the buffer
        // does not hold it.
        const DWORD length = GetLogicalDriveStringsA(needed, list.data());
        if (length == 0 || length > needed)
            return false;
        // Removable, network, optical and RAM drives are not searched.
        for (const char* root = list.data(); *root != 0; root += std::strlen(root) + 1)
            if (GetDriveTypeA(root) == DRIVE_FIXED)
                roots.push_back(root);
    } catch (...) {
        // A failed push_back may leave some roots behind; a false answer goes with an empty list.
        roots.clear();
        return false;
    }
    return true;
}

SearchRootLister SetSearchRootLister(SearchRootLister lister)
{
    const SearchRootLister previous = gRootLister;
    // Null is never stored, so the search can call the lister unchecked.
    gRootLister = lister != nullptr ? lister : ListFixedDriveRoots;
    return previous;
}

bool SearchAllDrives(const char* name, char* found)
{
    return SearchFoldersThenDrives(std::vector<std::string>(), name, found);
}

bool SearchFoldersThenDrives(const std::vector<std::string>& firstFolders, const char* name, char* found)
{
    if (!IsSearchableFileName(name))
        return false;
    std::vector<std::string> places;
    for (const std::string& folder : firstFolders) {
        // An empty name is given the invalid value without asking the system, which also keeps
        // folder.back() below from being called on an empty string.
        DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            places.push_back(folder.back() == '\\' ? folder : folder + "\\");
    }
    const size_t nearCount = places.size();
    std::vector<std::string> roots;
    const bool listed = gRootLister(roots);
    if (!listed)
        roots.clear();
    // Without a drive list the search still goes on in the first folders, if at least one of them
    // exists.
    if (!listed && nearCount == 0)
        return false;
    places.insert(places.end(), roots.begin(), roots.end());
    for (size_t i = 0; i < places.size(); ++i) {
        if (SearchCancelled())
            break;
        // A drive already walked as one of the first folders is not walked again.
        bool walked = false;
        // Only the first nearCount places are compared, ignoring case. With "d:\" as the one first
        // folder and roots "C:\" and "D:\", the last is skipped. A first folder deeper in a drive
        // does not match its root, so it is walked again with that drive.
        for (size_t j = 0; j < i && j < nearCount; ++j)
            walked = walked || lstrcmpiA(places[j].c_str(), places[i].c_str()) == 0;
        if (walked)
            continue;
        if (SearchTree(places[i].c_str(), name, found)) {
            ShowSearchStatus(true);
            return true;
        }
    }
    ShowSearchStatus(true);
    return false;
}

bool SearchDrivesForFile(HWND owner, const std::string& name, std::string& found,
                         const std::vector<std::string>& firstFolders)
{
    // The size differs from the C length when the string holds an embedded NUL; the search would
    // then look for a shorter name than the one given.
    if (!IsSearchableFileName(name.c_str()) || name.size() != std::strlen(name.c_str()))
        return false;
    FileSearchProgress progress(owner, name);
    char* buffer = ResizeStringBuffer(found, int32_t(kResultSize));
    const bool result = SearchFoldersThenDrives(firstFolders, name.c_str(), buffer);
    TrimStringToCLength(found);
    return result;
}
