// Lets a set-up call run without a person: a background thread waits for the first visible
// top-level window of the host's thread that is not a message box (the editor's), then posts
// WM_QUIT to that thread, so that the editor ends as when its user quits and answers "not saved".
// With a picture stem it first waits until the editor's windows have stopped moving and painting,
// then saves the screen as <stem>-screen.bmp and each window as <stem>-<title>.bmp.
#pragma once
#include <windows.h>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class EditorWindowWatcher {
public:
    EditorWindowWatcher(DWORD hostThread, const std::string& pictureStem);
    // Stops the thread; a quit no loop took is removed when the host thread is the caller's.
    ~EditorWindowWatcher();
    EditorWindowWatcher(const EditorWindowWatcher&) = delete;
    EditorWindowWatcher& operator=(const EditorWindowWatcher&) = delete;

    bool QuitPosted() const { return mQuitPosted; }
    // The files written, screen first.
    std::vector<std::string> Pictures() const;

    // A window title as a file-name part: lower-case letters and digits, runs of anything else
    // one '-', none at either end ("window" when nothing is left).
    static std::string FileNamePart(const std::string& title);
    // The screen as <stem>-screen.bmp, then each window as <stem>-<title>.bmp; the files written.
    static std::vector<std::string> SaveWindowPictures(const std::string& stem, const std::vector<HWND>& windows);
    // The screen's pixels in the area (screen coordinates), 0x00RRGGBB, rows top down; false when
    // the area is empty or cannot be read.
    static bool CaptureScreenArea(const RECT& area, std::vector<uint32_t>& pixels);
    // The visible top-level windows of the thread but message boxes, top to bottom, then left to right.
    static std::vector<HWND> EditorWindowsOf(DWORD hostThread);

private:
    void Watch();
    std::vector<HWND> EditorWindows() const { return EditorWindowsOf(mHostThread); }
    static bool SaveScreenArea(const RECT& area, const std::string& path);

    DWORD mHostThread;
    std::string mPictureStem;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mQuitPosted{false};
    mutable std::mutex mLock;
    std::vector<std::string> mPictures;
    std::thread mThread;
};
