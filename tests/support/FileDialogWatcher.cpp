/*
 * Answers the file dialogs of its own process from a background thread, so that the thread showing
 * a dialog can stay blocked in it. Either constructor starts the thread, which polls the top-level
 * windows about every 20 ms until the destructor stops and joins it. Each answered dialog is first
 * recorded under mLock, where the getters read, then given a name and OK, or Cancel.
 */
#include "tests/support/FileDialogWatcher.h"
#include <dlgs.h>
#include <vector>

namespace {

BOOL CALLBACK CollectDialogs(HWND w, LPARAM param)
{
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    // A longer class name is cut to 15 characters, which still cannot equal the six of "#32770".
    char name[16] = {};
    GetClassNameA(w, name, sizeof name);
    if (process == GetCurrentProcessId() && IsWindowVisible(w) && std::string(name) == "#32770")
        reinterpret_cast<std::vector<HWND>*>(param)->push_back(w);
    return TRUE;
}

// The file-name box: a combo box on newer systems, an edit control on older ones.
HWND FileNameBox(HWND dialog)
{
    HWND box = GetDlgItem(dialog, cmb13);
    return box != nullptr ? box : GetDlgItem(dialog, edt1);
}

std::string TextOf(HWND w)
{
    char text[1024] = {};
    GetWindowTextA(w, text, sizeof text);
    return text;
}

}  // namespace

FileDialogWatcher::FileDialogWatcher(const std::string& name) : mName(name), mCancel(false)
{
    mThread = std::thread([this] {
        // An exception leaving a thread's function would terminate the whole process.
        try {
            Poll();
        } catch (...) {
        }
    });
}

FileDialogWatcher::FileDialogWatcher() : mCancel(true)
{
    mThread = std::thread([this] {
        try {
            Poll();
        } catch (...) {
        }
    });
}

FileDialogWatcher::~FileDialogWatcher()
{
    mStop = true;
    if (mThread.joinable())
        mThread.join();
}

void FileDialogWatcher::Poll()
{
    while (!mStop) {
        std::vector<HWND> dialogs;
        EnumWindows(CollectDialogs, reinterpret_cast<LPARAM>(&dialogs));
        // An answered dialog may still be up at the next pass, so mLast keeps it from being
        // answered twice; one whose Answer returned false is tried again.
        for (HWND dialog : dialogs)
            if (dialog != mLast && FileNameBox(dialog) != nullptr && Answer(dialog))
                mLast = dialog;
        Sleep(20);
    }
}

bool FileDialogWatcher::Answer(HWND dialog)
{
    // Let the dialog finish filling its controls.
    Sleep(100);
    HWND box = FileNameBox(dialog);
    if (box == nullptr || !IsWindow(dialog))
        return false;
    std::string firstType;
    HWND types = GetDlgItem(dialog, cmb1);
    if (types != nullptr && SendMessageA(types, CB_GETCOUNT, 0, 0) > 0) {
        char text[1024] = {};
        // The length excludes the terminating null: 1023 characters fit, while 1024 are skipped
        // and leave the type empty.
        if (SendMessageA(types, CB_GETLBTEXTLEN, 0, 0) < LRESULT(sizeof text))
            SendMessageA(types, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
        firstType = text;
    }
    {
        // Recorded before the button press, so the results are in place when the dialog closes on
        // it.
        std::lock_guard<std::mutex> guard(mLock);
        ++mCount;
        mInitialName = TextOf(box);
        mFirstFileType = firstType;
    }
    if (mCancel) {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDCANCEL)));
    } else {
        SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(mName.c_str()));
        // Posted, so this thread does not wait while the dialog handles OK; the name, sent before,
        // is already in the box.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
    }
    return true;
}

int FileDialogWatcher::Count() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mCount;
}

std::string FileDialogWatcher::InitialName() const
{
    // The returned copy is made before the guard lets go.
    std::lock_guard<std::mutex> guard(mLock);
    return mInitialName;
}

std::string FileDialogWatcher::FirstFileType() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mFirstFileType;
}
