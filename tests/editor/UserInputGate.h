// Posted input as the system would deliver it from a user: a click's, drag's or key's messages are
// posted at once, and one whose window (or the top window it is in) cannot take input by the time
// a loop takes it from the queue becomes nothing, as the system refuses a user's press or key on
// a disabled window. Without it the rest of a double click reached a window that its first click
// had disabled under a modal dialog, which no user can do. The check is made where the message is
// taken (a hook on the thread's message retrieval), so it holds in every loop: the editor's, a
// dialog's, a tracker's.
#pragma once
#include <windows.h>

#include <cstdint>
#include <deque>

class UserInputGate {
public:
    // Off: messages are posted and delivered unchecked, as the first recorded streams were.
    explicit UserInputGate(bool on)
    {
        if (on && sGate == nullptr) {
            sGate = this;
            mHook = SetWindowsHookExA(WH_GETMESSAGE, Taken, nullptr, GetCurrentThreadId());
        }
    }
    ~UserInputGate()
    {
        if (mHook != nullptr)
            UnhookWindowsHookEx(mHook);
        if (sGate == this)
            sGate = nullptr;
    }
    UserInputGate(const UserInputGate&) = delete;
    UserInputGate& operator=(const UserInputGate&) = delete;

    void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (mHook != nullptr) {
            // Messages of windows gone since were thrown away with their queue entries.
            while (!mPosted.empty() && !IsWindow(mPosted.front().hwnd))
                mPosted.pop_front();
            MSG posted = {};
            posted.hwnd = window;
            posted.message = message;
            posted.wParam = wParam;
            posted.lParam = lParam;
            mPosted.push_back(posted);
        }
        PostMessageA(window, message, wParam, lParam);
    }

    // Messages that became nothing because their window could not take them.
    uint64_t Dropped() const { return mDropped; }

    // Whether the system would hand a user's press or key to the window now.
    static bool TakesInput(HWND window)
    {
        return IsWindow(window) && IsWindowEnabled(window) && IsWindowEnabled(GetAncestor(window, GA_ROOT));
    }

private:
    static LRESULT CALLBACK Taken(int code, WPARAM remove, LPARAM parameter)
    {
        UserInputGate* gate = sGate;
        if (code == HC_ACTION && gate != nullptr) {
            MSG* message = reinterpret_cast<MSG*>(parameter);
            for (auto it = gate->mPosted.begin(); it != gate->mPosted.end(); ++it) {
                if (it->hwnd != message->hwnd || it->message != message->message || it->wParam != message->wParam ||
                    it->lParam != message->lParam)
                    continue;
                const bool removed = (remove & PM_REMOVE) != 0;
                if (removed)
                    gate->mPosted.erase(it);
                if (!TakesInput(message->hwnd)) {
                    message->message = WM_NULL;
                    if (removed)
                        ++gate->mDropped;
                }
                break;
            }
        }
        return CallNextHookEx(nullptr, code, remove, parameter);
    }

    static inline UserInputGate* sGate = nullptr;

    HHOOK mHook = nullptr;
    std::deque<MSG> mPosted;  // posted here and not yet taken, oldest first
    uint64_t mDropped = 0;
};
