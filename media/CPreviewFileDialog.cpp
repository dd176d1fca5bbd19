#include "media/CPreviewFileDialog.h"
#include "port/MemoryHandles.h"
#include <cstring>

CPreviewFileDialog::CPreviewFileDialog(int open, const std::string& initialName, const std::string& defaultExtension,
                                       const std::string& filterList, HWND owner)
    : mOpen(open), mFile(new char[kFileBufferSize]()), mFilter(filterList), mDefaultExtension(defaultExtension)
{
    std::strncpy(mFile, initialName.c_str(), kFileBufferSize - 1);
    // The system takes the list as NUL-separated pairs ended by two NULs.
    for (char& c : mFilter)
        if (c == '|')
            c = '\0';
    mFilter.push_back('\0');
    std::memset(&mRecord, 0, sizeof mRecord);
    // The record in its original layout, without the fields later systems added.
    mRecord.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    mRecord.hwndOwner = owner;
    mRecord.hInstance = GetResourceModule();
    mRecord.lpstrFilter = mFilter.c_str();
    mRecord.nFilterIndex = 0;
    mRecord.lpstrFile = mFile;
    mRecord.nMaxFile = kFileBufferSize;
    mRecord.lpstrDefExt = mDefaultExtension.empty() ? nullptr : mDefaultExtension.c_str();
    mRecord.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    if (open)
        mRecord.Flags |= OFN_FILEMUSTEXIST;
}

CPreviewFileDialog::~CPreviewFileDialog()
{
    delete[] mFile;
}

void CPreviewFileDialog::SetInitialFolder(const std::string& folder)
{
    mInitialFolder = folder;
    mRecord.lpstrInitialDir = mInitialFolder.empty() ? nullptr : mInitialFolder.c_str();
}

int CPreviewFileDialog::DoModal()
{
    HWND focus = GetFocus();
    HWND owner = mRecord.hwndOwner;
    const bool disabled = owner != nullptr && IsWindowEnabled(owner);
    if (disabled)
        EnableWindow(owner, FALSE);
    const BOOL chosen = mOpen ? GetOpenFileNameA(&mRecord) : GetSaveFileNameA(&mRecord);
    if (disabled)
        EnableWindow(owner, TRUE);
    if (focus != nullptr && IsWindow(focus))
        SetFocus(focus);
    return chosen ? 1 : 2;
}

std::string CPreviewFileDialog::GetPathName() const
{
    return std::string(mFile, strnlen(mFile, kFileBufferSize));
}
