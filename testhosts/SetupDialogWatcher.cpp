#include "testhosts/SetupDialogWatcher.h"

#include "testhosts/premiere/EditorWindowWatcher.h"

#include <chrono>
#include <cstring>

namespace {

const DWORD kPollMs = 50;
// Drawn once nothing moved or waited for paint for this many polls.
const int kSettledPolls = 10;
// Pictured and closed after this many polls at the latest, settled or not.
const int kMostPolls = 400;
// A close the dialog did not take is sent again after this many polls.
const int kRepeatPolls = 100;

struct Search {
    HWND found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM parameter)
{
    if (IsWindowVisible(window) && SetupDialogWatcher::IsSetupDialog(window)) {
        reinterpret_cast<Search*>(parameter)->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

SetupDialogWatcher::SetupDialogWatcher(DWORD hostThread, const std::string& pictureStem)
    : mHostThread(hostThread), mPictureStem(pictureStem)
{
    mThread = std::thread([this] {
        try {
            Watch();
        } catch (...) {
            // Nothing may leave the thread; the set-up call then waits for a person.
        }
    });
}

SetupDialogWatcher::~SetupDialogWatcher()
{
    mStop = true;
    if (mThread.joinable())
        mThread.join();
}

std::string SetupDialogWatcher::Title() const
{
    std::lock_guard<std::mutex> hold(mLock);
    return mTitle;
}

std::vector<std::string> SetupDialogWatcher::Pictures() const
{
    std::lock_guard<std::mutex> hold(mLock);
    return mPictures;
}

bool SetupDialogWatcher::IsSetupDialog(HWND window)
{
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    return std::strcmp(className, "#32770") == 0 && GetDlgItem(window, 0xFFFF) == nullptr;
}

void SetupDialogWatcher::Watch()
{
    HWND dialog = nullptr;
    RECT last = {};
    int shown = 0, settled = 0, sinceClose = 0;
    while (!mStop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        if (dialog != nullptr && !IsWindow(dialog))
            return;
        if (dialog == nullptr) {
            Search search = {nullptr};
            EnumThreadWindows(mHostThread, FindDialog, reinterpret_cast<LPARAM>(&search));
            dialog = search.found;
            if (dialog == nullptr)
                continue;
            char title[256] = {};
            GetWindowTextA(dialog, title, sizeof title);
            std::lock_guard<std::mutex> hold(mLock);
            mTitle = title;
        }
        if (mCancelled) {
            if (++sinceClose >= kRepeatPolls) {
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                sinceClose = 0;
            }
            continue;
        }
        RECT r = {};
        GetWindowRect(dialog, &r);
        const bool same = EqualRect(&r, &last) != FALSE;
        last = r;
        settled = same && !GetUpdateRect(dialog, nullptr, FALSE) ? settled + 1 : 0;
        if (settled < kSettledPolls && ++shown < kMostPolls)
            continue;
        if (!mPictureStem.empty()) {
            // The dialog's thread has done what it had in hand.
            DWORD_PTR answer = 0;
            SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer);
            std::vector<std::string> written = EditorWindowWatcher::SaveWindowPictures(mPictureStem, {dialog});
            std::lock_guard<std::mutex> hold(mLock);
            mPictures = written;
        }
        mCancelled = PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0) != 0;
    }
}
