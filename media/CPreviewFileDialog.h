// Thin wrapper of the system's common open and save dialogs. Its hook only guards the length of
// the name typed; the dialog shows no picture preview.
#pragma once
#include <string>
#include <windows.h>
#include <commdlg.h>

class CPreviewFileDialog {
public:
    // The file buffer holds the initial name in and the chosen path out: 32 K characters, the
    // longest path the system hands back, so that no typed name finds it too small.
    static const int kFileBufferSize = 32768;
    // The longest path a file reference keeps (a Str255).
    static const int kLongestPath = 255;

    // open: 1 open dialog, 0 save dialog. filterList: pairs separated by '|', ended by "||".
    CPreviewFileDialog(int open, const std::string& initialName, const std::string& defaultExtension,
                       const std::string& filterList, HWND owner);
    virtual ~CPreviewFileDialog();
    CPreviewFileDialog(const CPreviewFileDialog&) = delete;
    CPreviewFileDialog& operator=(const CPreviewFileDialog&) = delete;

    // 1 when the user chose a file, 2 otherwise. The owner and the thread's other shown windows
    // are disabled meanwhile and the focus given back afterwards. OK with a name whose whole path
    // would be longer than kLongestPath tells the user so and keeps the dialog open.
    virtual int DoModal();
    // Nothing calls these: the hook serves the name-length guard only.
    virtual void OnInitDone() {}
    virtual void OnFileNameChange() {}
    virtual void OnFolderChange() {}
    virtual void OnTypeChange() {}

    std::string GetPathName() const;
    // Characters of the path before its file name (the folder with its trailing '\').
    int GetFileOffset() const { return mRecord.nFileOffset; }
    void SetInitialFolder(const std::string& folder);
    const OPENFILENAMEA& GetRecord() const { return mRecord; }

    // Tells the user that a name is too long for a file the editor can keep, owned by `owner`.
    static void ShowNameTooLong(HWND owner);
    // The whole path that a name typed in the dialog makes in `folder`, as the save dialog would
    // complete it with `defaultExtension`; its length is what the guard checks.
    static size_t TypedPathLength(const std::string& name, const std::string& folder,
                                  const std::string& defaultExtension);

private:
    static UINT_PTR CALLBACK HookProc(HWND child, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK GuardProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // True when OK may go on to the system: the typed name fits.
    bool NameFits(HWND dialog) const;

    OPENFILENAMEA mRecord;
    WNDPROC mDialogProc = nullptr;  // the dialog's own, while the guard stands in front of it
    int mOpen;
    char* mFile;
    std::string mFilter;
    std::string mDefaultExtension;
    std::string mInitialFolder;
};
