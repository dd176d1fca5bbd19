// The search for a moved media file by its name on every fixed drive, depth-first, under a small
// modeless progress box whose Cancel button stays live because the walk pumps its messages, and
// which shows the folder being walked and how many were.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// Looks for the file (name and extension, no directory) on every fixed drive; true when found,
// found then holds the directory with its trailing backslash. Names with wildcards or path
// separators are refused: they would steer the walk elsewhere than to one named file.
// The folders of firstFolders that exist are walked first, each with its subfolders, so that a
// search starts near where the file was; the box tells which folder the walk is in and how many
// it has looked in.
bool SearchDrivesForFile(HWND owner, const std::string& name, std::string& found,
                         const std::vector<std::string>& firstFolders = std::vector<std::string>());
// The same over a NUL-terminated name, into a 260-byte buffer, without the box.
bool SearchAllDrives(const char* name, char* found);
bool SearchFoldersThenDrives(const std::vector<std::string>& firstFolders, const char* name, char* found);
// Looks in directory (ending with a backslash) and then its subdirectories, depth-first; the
// first match's directory goes into found (260 bytes).
bool SearchDirectoryTree(const char* directory, const char* name, char* found);
// The roots the drive search walks, in order, each ending with a backslash: by default the fixed
// drives in the platform's order. False when the list cannot be had.
typedef bool (*SearchRootLister)(std::vector<std::string>& roots);
bool ListFixedDriveRoots(std::vector<std::string>& roots);
// Replaces the lister (null puts the fixed drives back), so that a search can be pointed at folders
// of a test's own; answers the one it replaced.
SearchRootLister SetSearchRootLister(SearchRootLister lister);
// True for a plain file name that the search may look for.
bool IsSearchableFileName(const char* name);

// The cancel flag, after pumping the progress box's pending messages.
bool SearchCancelled();
// The progress box of the running search, null when there is none.
HWND FileSearchBox();

INT_PTR CALLBACK FileSearchDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the progress box and the wait cursor for the life of one search.
class FileSearchProgress {
public:
    FileSearchProgress(HWND owner, const std::string& name);
    ~FileSearchProgress();
    FileSearchProgress(const FileSearchProgress&) = delete;
    FileSearchProgress& operator=(const FileSearchProgress&) = delete;

private:
    HCURSOR mPreviousCursor;
    bool mCursorSet;
};
