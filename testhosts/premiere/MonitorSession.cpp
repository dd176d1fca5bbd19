/*
 * Drives an editor that keeps the host's thread busy by posting window messages to it from a
 * second thread. Play waits for the editor's windows and works through a fixed script, pausing
 * with Sleep so that the editor can act on each message, while Record notes the steps with the
 * frame count. The destructor sets mStop, which Sleep checks, and joins the thread; mLock guards
 * the two lists, which the owner may read while the script runs.
 */
#include "testhosts/premiere/MonitorSession.h"

#include "testhosts/premiere/EditorWindowWatcher.h"

#include <chrono>
#include <cstring>

namespace {

const WPARAM kToolWindow = 1058, kUpdateMonitor = 1040, kRamPreviewOnMonitor = 1060;
const DWORD kPollMs = 50;

}  // namespace

MonitorSession::MonitorSession(DWORD hostThread, const std::string& pictureStem, int32_t frames, ShownCount shownSoFar)
    : mHostThread(hostThread), mPictureStem(pictureStem), mFrames(frames), mShown(shownSoFar)
{
    mThread = std::thread([this] {
        try {
            Play();
        } catch (...) {
            // Nothing may leave the thread.
        }
    });
}

MonitorSession::~MonitorSession()
{
    mStop = true;
    if (mThread.joinable())
        mThread.join();
    // Read after the join, so the flag is final. A quit left in the queue would end the next
    // message loop on this thread, and PeekMessage sees only the calling thread's queue, hence the
    // thread check.
    if (mQuitPosted && GetCurrentThreadId() == mHostThread) {
        MSG quit;
        while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
}

std::vector<std::string> MonitorSession::Steps() const
{
    std::lock_guard<std::mutex> hold(mLock);
    return mSteps;
}

std::vector<std::string> MonitorSession::Pictures() const
{
    std::lock_guard<std::mutex> hold(mLock);
    return mPictures;
}

bool MonitorSession::Sleep(DWORD ms)
{
    // Naps of 50 ms, so 600 ms takes 12 of them and a stop is noticed after about one.
    for (DWORD waited = 0; waited < ms && !mStop; waited += kPollMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    return !mStop;
}

HWND MonitorSession::Timeline() const
{
    for (HWND window : EditorWindowWatcher::EditorWindowsOf(mHostThread)) {
        char title[256] = {};
        GetWindowTextA(window, title, sizeof title);
        if (std::strncmp(title, "Zelko FX", 8) == 0)
            return window;
    }
    return nullptr;
}

void MonitorSession::Record(const std::string& step)
{
    std::lock_guard<std::mutex> hold(mLock);
    mSteps.push_back(step + ":" + std::to_string(mShown != nullptr ? mShown() : -1));
}

void MonitorSession::PostCommand(HWND window, WPARAM command)
{
    PostMessageA(window, WM_COMMAND, command, 0);
}

void MonitorSession::PressKey(HWND window, WPARAM key)
{
    PostMessageA(window, WM_KEYDOWN, key, 1);
    // Bits 30 and 31 mark a key that was down and is now released.
    PostMessageA(window, WM_KEYUP, key, 0xC0000001);
}

void MonitorSession::Play()
{
    // The editor's three windows, then a moment for it to reach its loop.
    HWND timeline = nullptr;
    // 400 naps give the editor about 20 seconds to open.
    for (int i = 0; i < 400 && timeline == nullptr; ++i) {
        if (!Sleep(kPollMs))
            return;
        if (EditorWindowWatcher::EditorWindowsOf(mHostThread).size() >= 3)
            timeline = Timeline();
    }
    // The quit ends the editor's loop after a failed step too, so that the set-up call can return.
    const auto fail = [this](const char* step) {
        Record(std::string("failed:") + step);
        mQuitPosted = PostThreadMessageA(mHostThread, WM_QUIT, 0, 0) != 0;
    };
    if (timeline == nullptr || !Sleep(1000))
        return fail("open");
    Record("open");

    PostCommand(timeline, kToolWindow);
    if (!Sleep(600))
        return;
    Record("tools");

    PostCommand(timeline, kUpdateMonitor);
    if (!Sleep(300))
        return;
    PressKey(timeline, VK_RIGHT);
    if (!Sleep(400))
        return;
    PressKey(timeline, VK_RIGHT);
    if (!Sleep(600))
        return;
    Record("update");

    // The preview caches at most frames + 1 frames, then plays them until a key ends it.
    const int32_t before = mShown != nullptr ? mShown() : 0;
    PostCommand(timeline, kRamPreviewOnMonitor);
    bool played = false;
    for (int i = 0; i < 1200 && !played; ++i) {
        if (!Sleep(kPollMs))
            return;
        // With 3 frames shown before and 40 in the transition this waits for 64 (3 + 40 + 1 + 20);
        // 1200 naps make it give up after about a minute.
        played = mShown != nullptr && mShown() >= before + mFrames + 1 + 20;
    }
    if (!played)
        return fail("ram");
    if (!mPictureStem.empty()) {
        std::vector<std::string> written = EditorWindowWatcher::SaveWindowPictures(
            mPictureStem + "-ram", EditorWindowWatcher::EditorWindowsOf(mHostThread));
        std::lock_guard<std::mutex> hold(mLock);
        mPictures = written;
    }
    PressKey(timeline, VK_ESCAPE);
    if (!Sleep(800))
        return;
    Record("ram");

    mQuitPosted = PostThreadMessageA(mHostThread, WM_QUIT, 0, 0) != 0;
    Record("quit");
}
