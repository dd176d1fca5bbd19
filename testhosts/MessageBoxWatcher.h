// Closes message boxes that the code under test shows, and remembers what they said.
//
//     MessageBoxWatcher watcher("ZFX API Error", IDOK);   // or ("", IDNO) for any box
//     LoadIndexedString(text, 30999, 1);                   // shows a box; the watcher presses OK
//     EXPECT_EQ(watcher.Count(), 1);
//     EXPECT_EQ(watcher.LastText(), "...");
//
// A background thread polls for visible dialog windows ("#32770") of this process whose caption
// matches (an empty caption matches any), records caption and text, then presses the button with
// the given id (IDOK, IDCANCEL, IDYES, IDNO...). A box shown synchronously is counted before the
// showing call returns, so Count() right after it is exact. For boxes shown from other threads,
// WaitForCount waits. The destructor stops the thread; boxes shown afterwards stay open.
#pragma once
#include <windows.h>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class MessageBoxWatcher {
public:
    // Which dialogs are answered: any, or only message boxes (a plug-in's own dialog is left to
    // whoever works it).
    enum Scope { kAnyDialog, kMessageBoxesOnly };

    explicit MessageBoxWatcher(const std::string& caption = std::string(), int button = IDOK,
                               Scope scope = kAnyDialog);
    ~MessageBoxWatcher();
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

    // Changes which dialogs are answered from the next poll on.
    void SetScope(Scope scope) { mScope = scope; }

    int Count() const;
    std::string LastText() const;     // the box's message text, as the box holds it
    std::string LastCaption() const;
    HWND LastOwner() const;           // the box's owner window (null when unowned)
    std::vector<std::string> Texts() const;  // every text seen, in order
    // True once count boxes were seen; false after timeoutMs.
    bool WaitForCount(int count, DWORD timeoutMs = 5000) const;

private:
    void Poll();
    void Handle(HWND box);

    std::string mCaption;
    int mButton;
    std::atomic<Scope> mScope;
    std::atomic<bool> mStop{false};
    mutable std::mutex mLock;
    std::vector<std::string> mTexts;
    std::string mLastCaption;
    HWND mLastOwner = nullptr;
    std::vector<HWND> mPressed;  // boxes already pressed that may not have closed yet
    std::thread mThread;
};
