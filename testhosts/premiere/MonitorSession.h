// Plays the editor's monitor commands as a user would, from a background thread, on the editor a
// set-up call opens in a host with an external monitor: the Tool Window command, then "Update
// Monitor" with the current frame moved by the Right arrow twice, then "Preview to RAM on
// Monitor", pictured (screen and windows as <stem>-ram-*.bmp) once about 20 cached frames have
// played, then ended with Escape; then the editor is quit (not saved). Each step notes how many
// frames the host's monitor was shown by then (`shownSoFar` reads the host's count).
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class MonitorSession {
public:
    typedef int32_t (*ShownCount)();

    MonitorSession(DWORD hostThread, const std::string& pictureStem, int32_t frames, ShownCount shownSoFar);
    // Stops the thread; a quit no loop took is removed when the host thread is the caller's.
    ~MonitorSession();
    MonitorSession(const MonitorSession&) = delete;
    MonitorSession& operator=(const MonitorSession&) = delete;

    // The steps taken, each "<step>:<frames shown so far>"; "failed:<step>" ends a run cut short.
    std::vector<std::string> Steps() const;
    std::vector<std::string> Pictures() const;

private:
    void Play();
    bool Sleep(DWORD ms);
    // The editor's timeline window (its title starts with the product's name), null when none.
    HWND Timeline() const;
    void Record(const std::string& step);
    void PostCommand(HWND window, WPARAM command);
    void PressKey(HWND window, WPARAM key);

    DWORD mHostThread;
    std::string mPictureStem;
    int32_t mFrames;
    ShownCount mShown;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mQuitPosted{false};
    mutable std::mutex mLock;
    std::vector<std::string> mSteps;
    std::vector<std::string> mPictures;
    std::thread mThread;
};
