// Answers the common open and save dialogs that the code under test shows, from a thread of its
// own: it waits for a dialog of this process with a file-name box, notes what the box and the
// file-type list hold, then types a name and presses OK, or presses Cancel.
//
//     FileDialogWatcher watcher("C:\\clips\\a.bmp");   // or FileDialogWatcher::Cancel()
//     bool chosen = spec.ChooseToOpen(nullptr, gPictureFileTypes, 0);
//     EXPECT_EQ(watcher.InitialName(), "a.bmp");
#pragma once
#include <windows.h>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

class FileDialogWatcher {
public:
    // Types `name` into the file-name box and presses OK in every dialog that appears.
    explicit FileDialogWatcher(const std::string& name);
    static FileDialogWatcher* Cancel() { return new FileDialogWatcher(); }
    ~FileDialogWatcher();
    FileDialogWatcher(const FileDialogWatcher&) = delete;
    FileDialogWatcher& operator=(const FileDialogWatcher&) = delete;

    int Count() const;
    // What the file-name box held when the last dialog appeared.
    std::string InitialName() const;
    // The first entry of its file-type list.
    std::string FirstFileType() const;

private:
    FileDialogWatcher();  // presses Cancel
    void Poll();
    bool Answer(HWND dialog);

    std::string mName;
    bool mCancel;
    std::atomic<bool> mStop{false};
    mutable std::mutex mLock;
    int mCount = 0;
    std::string mInitialName;
    std::string mFirstFileType;
    HWND mLast = nullptr;
    std::thread mThread;
};
