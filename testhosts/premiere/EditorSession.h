// Plays a short editing session on the editor a set-up call opens, as its user would, from a
// background thread: clicks, keys and typing are posted to the editor's own windows (a click with
// the cursor put on its point first, as the windows read a click's place from the message's cursor
// position), each step waiting for the windows to settle, within bounds. The steps:
//   open      the timeline, control and composite windows are shown
//   select    a click on the timeline's first name row selects the first track
//   frame     the Right arrow, pressed `frame` times, moves the current frame there
//   keyframe  the timeline's New KeyFrame command
//   scale     a click in the "Scale X %" field, its text replaced by the typed `scaleText`, Return
//   kfclick   the current time moved three frames back with the Left arrow, then a click on the
//             new keyframe's mark on the track row: the current time must snap back to it
//   kfdrag    the mark dragged five frames later, then clicked again: the current time must
//             snap to its new frame
//   boxright  the mini timeline's view box dragged 120 pixels right: it must follow the mouse
//   boxleft   the view box dragged back 120 pixels left: it must follow the mouse back
//   zoomout   the timeline's "-" button: the view box must widen
//   zoomin    the timeline's "+" button: the view box must narrow again
//   curve     the track's Scale X % row opened and the moved keyframe's point on its curve dragged
//             30 pixels up: the curve beside the point must rise
//   curveundo Undo: the curve must be back where it was
//   ok        a click on the timeline's OK button, which ends the editor saving; an editor
//             that stays fails the step
// The hosted-page session instead, on an effect whose first track is the stand-in hosted plug-in
// with its demonstration page:
//   open, select  as above: the control window shows the plug-in's page
//   popup     a press on the page's first row, the "Channels" pop-up: its menu must open
//   choose    a click on the menu's third item, "Green only": the menu must close
//   ok        as above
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
    enum Kind { kShapeEdit, kHostedPage };
    EditorSession(DWORD hostThread, const std::string& pictureStem, int32_t frame, const std::string& scaleText,
                  Kind kind = kShapeEdit);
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
    // A press at `from`, the mouse moved to `to` in steps with the button held, and a release.
    void Drag(HWND window, POINT from, POINT to);
    // The timeline's client area as the screen shows it, 0x00RRGGBB a pixel, rows top down.
    struct Grab {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
        uint32_t At(int x, int y) const
        {
            return x >= 0 && y >= 0 && x < width && y < height ? pixels[size_t(y) * size_t(width) + size_t(x)] : 0u;
        }
    };
    Grab GrabTimeline() const;
    // The current-time line's column in the track table's empty part (white beside dark), -1
    // when it shows nowhere.
    int CurrentTimeColumn() const;
    // The mini timeline's view box: its first and last column above the strip; false when none.
    bool ViewBox(int& left, int& right) const;
    // The first and last black pixel down a column of the opened curve row; false when none.
    bool CurveRun(int column, int& top, int& bottom) const;
    // The curve's line down a column: its top black pixel, -1 when none.
    int CurveLineRow(int column) const;
    // Where kfdrag left the keyframe's mark.
    int DraggedColumn() const { return mMarkColumn + 5 * mFrameWidth; }
    void PressKey(HWND window, WPARAM key);
    // The control window's first edit field from the top left: "Scale X %" on a shape's first page.
    HWND ScaleXField() const;
    bool WaitGone(int polls);
    // The open pop-up menu's window, waited for within bounds; null when none shows.
    HWND WaitForMenu(bool open);
    void Record(const std::string& step);
    void Picture(int index, const char* step);

    DWORD mHostThread;
    std::string mPictureStem;
    int32_t mFrame;
    std::string mScaleText;
    Kind mKind;
    Windows mWindows;
    // The new keyframe's mark column and the width of a frame on the track table, found by kfclick.
    int mMarkColumn = -1;
    int mFrameWidth = 0;
    // The curve's line beside the dragged point before the drag, for the Undo to give back.
    int mCurveBefore = -1;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mQuitPosted{false};
    std::atomic<bool> mDone{false};
    mutable std::mutex mLock;
    std::vector<std::string> mSteps;
    std::vector<std::string> mPictures;
    std::thread mThread;
};
