// Thin wrapper of the system's common open and save dialogs. No hook is installed, so the dialog
// shows no picture preview.
#pragma once
#include <string>
#include <windows.h>
#include <commdlg.h>

class CPreviewFileDialog {
public:
    // The file buffer holds 260 characters: the initial name in, the chosen path out.
    static const int kFileBufferSize = 260;

    // open: 1 open dialog, 0 save dialog. filterList: pairs separated by '|', ended by "||".
    CPreviewFileDialog(int open, const std::string& initialName, const std::string& defaultExtension,
                       const std::string& filterList, HWND owner);
    virtual ~CPreviewFileDialog();
    CPreviewFileDialog(const CPreviewFileDialog&) = delete;
    CPreviewFileDialog& operator=(const CPreviewFileDialog&) = delete;

    // 1 when the user chose a file, 2 otherwise. The owner is disabled meanwhile and the focus
    // given back afterwards.
    virtual int DoModal();
    // Nothing calls these: no dialog hook is installed.
    virtual void OnInitDone() {}
    virtual void OnFileNameChange() {}
    virtual void OnFolderChange() {}
    virtual void OnTypeChange() {}

    std::string GetPathName() const;
    // Characters of the path before its file name (the folder with its trailing '\').
    int GetFileOffset() const { return mRecord.nFileOffset; }
    void SetInitialFolder(const std::string& folder);
    const OPENFILENAMEA& GetRecord() const { return mRecord; }

private:
    OPENFILENAMEA mRecord;
    int mOpen;
    char* mFile;
    std::string mFilter;
    std::string mDefaultExtension;
    std::string mInitialFolder;
};
