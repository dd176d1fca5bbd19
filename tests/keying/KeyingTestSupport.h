// Helpers of the keying tests: the built plug-in files, a scratch current folder, the shell set
// up for a render over test frames in this process, and a driver that works an open dialog from
// a thread of its own.
#pragma once
#include "keying/shell/ShellState.h"
#include "testhosts/keying/KeyingFrame.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace keying_test {

// A build path under Wine ("Z:/...") with the system's separators.
inline std::string WindowsPath(const char* path)
{
    std::string p(path);
    for (char& c : p)
        if (c == '/')
            c = '\\';
    return p;
}

inline std::string Preminfo() { return WindowsPath(ZFX_PREMINFO); }

// A plug-in's zone threads keep its module loaded until they end, a moment after the host lets it
// go: waits until the module (by its file name) is unloaded; false if it still is after `ms`.
inline bool WaitUntilUnloaded(const std::string& path, DWORD ms = 10000)
{
    const size_t slash = path.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const DWORD start = GetTickCount();
    while (GetModuleHandleA(name.c_str()) != nullptr) {
        if (GetTickCount() - start > ms)
            return false;
        Sleep(20);
    }
    return true;
}

// A fresh folder that is the current folder while the object lives; emptied and removed after.
class ScratchDirectory {
public:
    ScratchDirectory()
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        GetCurrentDirectoryA(MAX_PATH, mPrevious);
        static LONG serial = 0;
        for (int attempt = 0; attempt < 100 && mPath.empty(); ++attempt) {
            std::string path = std::string(temp) + "zfx-keying-" + std::to_string(GetCurrentProcessId()) + "-" +
                               std::to_string(InterlockedIncrement(&serial));
            if (CreateDirectoryA(path.c_str(), nullptr))
                mPath = path;
        }
        SetCurrentDirectoryA(mPath.c_str());
    }
    ~ScratchDirectory()
    {
        SetCurrentDirectoryA(mPrevious);
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((mPath + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileA((mPath + "\\" + found.cFileName).c_str());
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(mPath.c_str());
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string PathOf(const std::string& name) const { return mPath + "\\" + name; }

    static std::vector<uint8_t> Read(const std::string& path)
    {
        std::vector<uint8_t> bytes;
        HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE)
            return bytes;
        bytes.resize(GetFileSize(f, nullptr));
        DWORD got = 0;
        if (!bytes.empty())
            ReadFile(f, bytes.data(), DWORD(bytes.size()), &got, nullptr);
        bytes.resize(got);
        CloseHandle(f);
        return bytes;
    }
    static void Write(const std::string& path, const void* data, size_t size)
    {
        HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(f, data, DWORD(size), &written, nullptr);
        CloseHandle(f);
    }

private:
    std::string mPath;
    char mPrevious[MAX_PATH] = {};
};

// The shell of this process set up as a render call over test frames (call state 0), put back
// as it was afterwards.
class RenderCallScope {
public:
    RenderCallScope(void* record, KeyingFrame& source1, KeyingFrame* source2, KeyingFrame& destination)
        : mSaved(keying::gShell)
    {
        keying::gShell.callState = 0;
        keying::gShell.renderRecord = static_cast<uint8_t*>(record);
        keying::gShell.source1 = source1.Handle();
        keying::gShell.source2 = source2 != nullptr ? source2->Handle() : nullptr;
        keying::gShell.destination = destination.Handle();
    }
    ~RenderCallScope()
    {
        keying::gShell.callState = 1;
        keying::gShell.renderRecord = mSaved.renderRecord;
        keying::gShell.source1 = mSaved.source1;
        keying::gShell.source2 = mSaved.source2;
        keying::gShell.destination = mSaved.destination;
        keying::gShell.record = mSaved.record;
    }

private:
    keying::ShellState mSaved;
};

// Finds the first visible dialog of this process whose caption starts with `title` and runs the
// script on it from its own thread; the script ends the dialog. Joined on destruction.
class DialogDriver {
public:
    DialogDriver(const std::string& title, std::function<void(HWND)> script) : mTitle(title), mScript(std::move(script))
    {
        mThread = std::thread([this] {
            try {
                Run();
            } catch (...) {
            }
        });
    }
    ~DialogDriver()
    {
        mStop = true;
        if (mThread.joinable())
            mThread.join();
    }
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    bool Ran() const { return mRan; }

private:
    struct Search {
        std::string title;
        HWND found;
    };
    static BOOL CALLBACK Match(HWND w, LPARAM param)
    {
        Search* s = reinterpret_cast<Search*>(param);
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        char caption[256] = {};
        GetWindowTextA(w, caption, sizeof caption);
        if (process == GetCurrentProcessId() && IsWindowVisible(w) &&
            std::strncmp(caption, s->title.c_str(), s->title.size()) == 0) {
            s->found = w;
            return FALSE;
        }
        return TRUE;
    }
    void Run()
    {
        const DWORD start = GetTickCount();
        while (!mStop && GetTickCount() - start < 20000) {
            Search search = {mTitle, nullptr};
            EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
            if (search.found != nullptr) {
                mRan = true;
                mScript(search.found);
                return;
            }
            Sleep(20);
        }
    }

    std::string mTitle;
    std::function<void(HWND)> mScript;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mRan{false};
    std::thread mThread;
};

// Dialog scripting: the centre of a control in the dialog's client coordinates.
inline POINT ControlCentre(HWND dialog, int id)
{
    RECT r = {};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(dialog, &p);
    return p;
}

inline void Click(HWND dialog, POINT p)
{
    SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageA(dialog, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

inline void Command(HWND dialog, int id, int notification = BN_CLICKED)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, notification), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

inline void ChooseComboItem(HWND dialog, int id, int item)
{
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, WPARAM(item), 0);
    Command(dialog, id, CBN_SELCHANGE);
}

inline std::string ItemText(HWND dialog, int id)
{
    char text[256] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// A point inside the preview picture: 5 pixels inside the preview frame (control 21).
inline POINT PreviewPoint(HWND dialog, int dx, int dy)
{
    RECT r = {};
    GetWindowRect(GetDlgItem(dialog, 21), &r);
    POINT p = {r.left + 5 + dx, r.top + 5 + dy};
    ScreenToClient(dialog, &p);
    return p;
}

// Types a key into a window of this thread and lets the thread take it: every keyboard hook of
// the thread is called. True when the window saw the key.
inline bool KeyReachesThisThread()
{
    HWND window = CreateWindowExA(0, "EDIT", "", WS_POPUP | WS_VISIBLE, 10, 10, 50, 20, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr)
        return false;
    SetForegroundWindow(window);
    SetFocus(window);
    keybd_event('Q', 0, 0, 0);
    keybd_event('Q', 0, KEYEVENTF_KEYUP, 0);
    const DWORD start = GetTickCount();
    bool seen = false;
    while (!seen && GetTickCount() - start < 2000) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            seen = seen || (message.message == WM_KEYUP && message.hwnd == window);
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(10);
    }
    DestroyWindow(window);
    return seen;
}

}  // namespace keying_test
