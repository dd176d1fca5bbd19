#include "media/CPreviewFileDialog.h"
#include "port/MemoryHandles.h"
#include "port/StThreadWindowsHeld.h"
#include "port/StringHelpers.h"
#include <cderr.h>
#include <cstring>
#include <dlgs.h>
#include <vector>

namespace {

const char kGuardProperty[] = "ZFX:NameGuard";
constexpr int16_t kCaptionList = 424;
const char kNameTooLongText[] =
    "This name is too long.\nA file's whole path, its folder included, can have at most 255 characters.";

std::string WindowText(HWND window)
{
    const int n = GetWindowTextLengthA(window);
    if (n <= 0)
        return std::string();
    std::vector<char> text(size_t(n) + 1, '\0');
    GetWindowTextA(window, text.data(), n + 1);
    return std::string(text.data());
}

}  // namespace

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
    // The hook puts the name-length guard in front of the dialog; it adds no controls.
    mRecord.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLEHOOK;
    mRecord.lpfnHook = HookProc;
    mRecord.lCustData = reinterpret_cast<LPARAM>(this);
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
    HWND owner = mRecord.hwndOwner;
    BOOL chosen;
    bool tooSmall;
    {
        // Not the owner alone: the editor's other windows would go on taking clicks and commands
        // under the dialog, a second file dialog or the editor's own close among them.
        StThreadWindowsHeld held(owner);
        chosen = mOpen ? GetOpenFileNameA(&mRecord) : GetSaveFileNameA(&mRecord);
        // Past the guard a name can still outgrow the buffer (a pasted one of more than 32 K): the
        // system then put the size it wanted where the name goes.
        tooSmall = !chosen && CommDlgExtendedError() == FNERR_BUFFERTOOSMALL;
    }
    if (tooSmall) {
        std::memset(mFile, 0, sizeof(WORD));
        ShowNameTooLong(owner);
    }
    return chosen ? 1 : 2;
}

std::string CPreviewFileDialog::GetPathName() const
{
    return std::string(mFile, strnlen(mFile, kFileBufferSize));
}

void CPreviewFileDialog::ShowNameTooLong(HWND owner)
{
    Str255 caption = {0};
    if (!GetIndexedString(kCaptionList, 1, caption, 255))
        CopyCToPascal(caption, "Zelko FX");
    char title[256];
    CopyPascalToC(title, caption);
    StThreadWindowsHeld held(owner);
    MessageBoxA(owner, kNameTooLongText, title, MB_OK | MB_ICONEXCLAMATION);
}

size_t CPreviewFileDialog::TypedPathLength(const std::string& typed, const std::string& folder,
                                           const std::string& defaultExtension)
{
    std::string name = typed;
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    size_t length;
    if ((name.size() >= 2 && name[1] == ':') || (name.size() >= 2 && name[0] == '\\' && name[1] == '\\'))
        length = name.size();  // a whole path of its own
    else if (!name.empty() && name[0] == '\\')
        length = 2 + name.size();  // from the root of the folder's drive
    else
        length = folder.size() + (folder.empty() || folder.back() == '\\' ? 0 : 1) + name.size();
    // The save dialog completes a name without an extension with the default one.
    const size_t slash = name.find_last_of("\\/");
    const size_t dot = name.find_last_of('.');
    if (!defaultExtension.empty() && (dot == std::string::npos || (slash != std::string::npos && dot < slash)))
        length += 1 + defaultExtension.size();
    return length;
}

bool CPreviewFileDialog::NameFits(HWND dialog) const
{
    HWND box = GetDlgItem(dialog, cmb13);
    if (box == nullptr)
        box = GetDlgItem(dialog, edt1);
    if (box == nullptr)
        return true;
    const std::string name = WindowText(box);
    // Nothing typed, or a pattern that only filters the list: the dialog's own business.
    if (name.empty() || name.find_first_of("*?") != std::string::npos)
        return true;
    std::vector<char> folder(kFileBufferSize, '\0');
    SendMessageA(dialog, CDM_GETFOLDERPATH, WPARAM(folder.size()), reinterpret_cast<LPARAM>(folder.data()));
    folder.back() = '\0';
    const size_t length = TypedPathLength(name, folder.data(), mOpen ? std::string() : mDefaultExtension);
    if (length <= size_t(kLongestPath))
        return true;
    // Refused before the system builds the path: a name that long goes past its own buffers.
    ShowNameTooLong(dialog);
    SetFocus(box);
    return false;
}

UINT_PTR CALLBACK CPreviewFileDialog::HookProc(HWND child, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_INITDIALOG || lParam == 0)
        return 0;
    auto* self = reinterpret_cast<CPreviewFileDialog*>(reinterpret_cast<const OPENFILENAMEA*>(lParam)->lCustData);
    HWND dialog = GetParent(child);
    if (self == nullptr || dialog == nullptr || GetPropA(dialog, kGuardProperty) != nullptr)
        return 0;
    SetPropA(dialog, kGuardProperty, self);
    self->mDialogProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GuardProc)));
    return 0;
}

LRESULT CALLBACK CPreviewFileDialog::GuardProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = static_cast<CPreviewFileDialog*>(GetPropA(dialog, kGuardProperty));
    if (self == nullptr || self->mDialogProc == nullptr)
        return DefWindowProcA(dialog, message, wParam, lParam);
    const WNDPROC own = self->mDialogProc;
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
        bool fits = true;
        try {
            fits = self->NameFits(dialog);
        } catch (...) {
            fits = false;  // no name is let through that could not be measured
        }
        if (!fits)
            return 0;
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        RemovePropA(dialog, kGuardProperty);
        self->mDialogProc = nullptr;
    }
    return CallWindowProcA(own, dialog, message, wParam, lParam);
}
