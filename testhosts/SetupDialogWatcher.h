// Lets a plug-in's modal set-up dialog run without a person: a background thread waits for the
// first visible dialog window of the host's thread that is not a message box, waits until it has
// stopped moving and painting, saves the screen as <stem>-screen.bmp and the dialog as
// <stem>-<title>.bmp when given a picture stem, then closes it as Escape does (IDCANCEL), so that
// the set-up call answers as when its user cancels.
#pragma once
#include <windows.h>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SetupDialogWatcher {
public:
    SetupDialogWatcher(DWORD hostThread, const std::string& pictureStem);
    ~SetupDialogWatcher();
    SetupDialogWatcher(const SetupDialogWatcher&) = delete;
    SetupDialogWatcher& operator=(const SetupDialogWatcher&) = delete;

    // The dialog's title once seen ("" before).
    std::string Title() const;
    bool Cancelled() const { return mCancelled; }
    // The files written, screen first.
    std::vector<std::string> Pictures() const;

    // A dialog window ("#32770") that is not a message box (those carry their text in item 0xFFFF).
    static bool IsSetupDialog(HWND window);

private:
    void Watch();

    DWORD mHostThread;
    std::string mPictureStem;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mCancelled{false};
    mutable std::mutex mLock;
    std::string mTitle;
    std::vector<std::string> mPictures;
    std::thread mThread;
};
