// Looks at windows while a modal box or system dialog shown by the code under test is up: a thread
// timer, which the box's own loop fires, records whether each watched window took input then, and
// answers the box with a button.
#pragma once
#include <windows.h>

#include <vector>

class ModalBoxProbe {
public:
    ModalBoxProbe(std::vector<HWND> watched, int button) : mWatched(std::move(watched)), mButton(button)
    {
        sProbe = this;
        mTimer = SetTimer(nullptr, 0, 20, Tick);
    }
    ~ModalBoxProbe()
    {
        KillTimer(nullptr, mTimer);
        sProbe = nullptr;
    }
    ModalBoxProbe(const ModalBoxProbe&) = delete;
    ModalBoxProbe& operator=(const ModalBoxProbe&) = delete;

    bool Seen() const { return mSeen; }
    // Per watched window, whether it was enabled while the box was up.
    const std::vector<bool>& EnabledUnderBox() const { return mEnabled; }

    // A dialog of the thread's, shown or about to be: its loop shows it once its queue is empty,
    // and a timer already due is taken before that.
    static HWND ThreadDialog()
    {
        HWND found = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), FindDialog, LPARAM(&found));
        return found;
    }

private:
    static BOOL CALLBACK FindDialog(HWND window, LPARAM found)
    {
        char name[16] = {};
        GetClassNameA(window, name, sizeof name);
        if (lstrcmpA(name, "#32770") != 0)
            return TRUE;
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }

    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        ModalBoxProbe* probe = sProbe;
        if (probe == nullptr || probe->mSeen)
            return;
        HWND box = ThreadDialog();
        if (box == nullptr)
            return;
        probe->mSeen = true;
        try {
            for (HWND w : probe->mWatched)
                probe->mEnabled.push_back(IsWindowEnabled(w) != FALSE);
        } catch (...) {
            probe->mEnabled.clear();  // nothing leaves a timer procedure; no record fails the test
        }
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(probe->mButton, BN_CLICKED), LPARAM(GetDlgItem(box, probe->mButton)));
    }

    static inline ModalBoxProbe* sProbe = nullptr;
    std::vector<HWND> mWatched;
    int mButton;
    UINT_PTR mTimer = 0;
    bool mSeen = false;
    std::vector<bool> mEnabled;
};
