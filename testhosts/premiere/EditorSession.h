// Plays a short editing session on the editor a set-up call opens, as its user would, from a
// background thread: clicks, keys and typing are posted to the editor's own windows (a click with
// the cursor put on its point first, as the windows read a click's place from the message's cursor
// position), each step waiting for the windows to settle, within bounds. The steps:
//   open      the timeline, control and composite windows are shown
//   select    a click on the timeline's first name row selects the first track
//   frame     the Right arrow, pressed `frame` times, moves the current frame there
//   keyframe  the timeline's New KeyFrame command
//   scale     a click in the "Scale X %" field, its text replaced by the typed `scaleText`, Return
//   ok        a click on the timeline's OK button, which ends the editor saving; an editor
//             that stays fails the step
// With a picture stem, the screen and each window are saved after each step as
// <stem>-<n>-<step>-screen.bmp and <stem>-<n>-<step>-<window title>.bmp. A step that cannot be
// taken ends the editor with a quit (not saved).
#pragma once
#include <windows.h>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class EditorSession {
public:
    EditorSession(DWORD hostThread, const std::string& pictureStem, int32_t frame, const std::string& scaleText);
    // Stops the thread; a quit no loop took is removed when the host thread is the caller's.
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    // Lets the steps end (briefly), then stops the thread.
    void Finish();
    // The steps taken, in order; the last is "failed:<step>" when one could not be taken.
    std::vector<std::string> Steps() const;
    std::vector<std::string> Pictures() const;

private:
    struct Windows {
        HWND timeline = nullptr;
        HWND controls = nullptr;
        HWND preview = nullptr;
    };

    void Play();
    bool TakeStep(const char* name);
    bool FindWindows();
    std::vector<HWND> EditorWindows() const;
    // Waits until the editor's windows have kept their places and drawn everything for a while;
    // false when the time allowed ran out or the editor is gone.
    bool WaitSettled();
    bool Sleep(DWORD ms);
    void Click(HWND window, POINT client);
    void PressKey(HWND window, WPARAM key);
    // The control window's first edit field from the top left: "Scale X %" on a shape's first page.
    HWND ScaleXField() const;
    bool WaitGone(int polls);
    void Record(const std::string& step);
    void Picture(int index, const char* step);

    DWORD mHostThread;
    std::string mPictureStem;
    int32_t mFrame;
    std::string mScaleText;
    Windows mWindows;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mQuitPosted{false};
    std::atomic<bool> mDone{false};
    mutable std::mutex mLock;
    std::vector<std::string> mSteps;
    std::vector<std::string> mPictures;
    std::thread mThread;
};
