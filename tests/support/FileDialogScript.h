// Plays the user's part in the system's file dialogs from a thread of the test's own while the
// editor's loop runs the dialog: waits for the dialog, types into its name box, presses its buttons.
#pragma once
#include <windows.h>
#include <dlgs.h>
#include <string>

namespace filedialogscript {

inline BOOL CALLBACK CollectFileDialog(HWND w, LPARAM param)
{
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    char name[16] = {};
    GetClassNameA(w, name, sizeof name);
    if (process == GetCurrentProcessId() && IsWindowVisible(w) && std::string(name) == "#32770" &&
        (GetDlgItem(w, cmb13) != nullptr || GetDlgItem(w, edt1) != nullptr)) {
        *reinterpret_cast<HWND*>(param) = w;
        return FALSE;
    }
    return TRUE;
}

// A visible file dialog of this process; null after the time given.
inline HWND WaitForFileDialog(DWORD timeoutMs)
{
    for (DWORD waited = 0; waited < timeoutMs; waited += 20) {
        HWND found = nullptr;
        EnumWindows(CollectFileDialog, reinterpret_cast<LPARAM>(&found));
        if (found != nullptr)
            return found;
        Sleep(20);
    }
    return nullptr;
}

// Waits for the dialog to go; true when it went.
inline bool WaitUntilGone(HWND dialog, DWORD timeoutMs)
{
    for (DWORD waited = 0; waited < timeoutMs && IsWindow(dialog); waited += 20)
        Sleep(20);
    return !IsWindow(dialog);
}

// The file-name box: a combo box on newer systems, an edit control on older ones.
inline HWND NameBox(HWND dialog)
{
    HWND box = GetDlgItem(dialog, cmb13);
    return box != nullptr ? box : GetDlgItem(dialog, edt1);
}

inline void Press(HWND dialog, int button)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

inline void TypeAndPressOk(HWND dialog, const std::string& name)
{
    SendMessageA(NameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    Press(dialog, IDOK);
}

inline std::string TempPath(const char* name)
{
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + name;
}

}  // namespace filedialogscript
