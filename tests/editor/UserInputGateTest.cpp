// The random-input driver's gate hands a window only the input a user could give it.
#include "tests/editor/UserInputGate.h"

#include "tests/support/PostedClick.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A window that writes down the mouse messages it takes; its first press disables it, as a
// modal dialog's loop started by that press disables its owner.
struct Recorder {
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<Recorder*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        try {
            if (self != nullptr && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
                self->taken.push_back(message);
                if (message == WM_LBUTTONDOWN && self->disableOnPress)
                    EnableWindow(window, FALSE);
            }
        } catch (...) {
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    explicit Recorder(bool disable) : disableOnPress(disable)
    {
        WNDCLASSA kind = {};
        kind.lpfnWndProc = Proc;
        kind.hInstance = GetModuleHandleA(nullptr);
        kind.lpszClassName = "ZfxGateRecorder";
        RegisterClassA(&kind);
        window = CreateWindowExA(0, kind.lpszClassName, "recorder", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200,
                                 100, nullptr, nullptr, kind.hInstance, nullptr);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Recorder() { DestroyWindow(window); }

    HWND window = nullptr;
    bool disableOnPress;
    std::vector<UINT> taken;
};

void DoubleClick(UserInputGate& gate, HWND window)
{
    const LPARAM where = MAKELPARAM(20, 20);
    for (UINT message : {UINT(WM_MOUSEMOVE), UINT(WM_LBUTTONDOWN), UINT(WM_LBUTTONUP), UINT(WM_LBUTTONDBLCLK),
                         UINT(WM_LBUTTONUP)})
        gate.Post(window, message, message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK ? MK_LBUTTON : 0, where);
}

}  // namespace

// A double click whose press disables the window: the rest of it goes nowhere, as the system
// refuses a user's press on a disabled window. A window that stays enabled takes all of it, in order.
TEST(UserInputGate, TheRestOfADoubleClickNeverReachesTheWindowItsPressDisabled)
{
    const std::vector<UINT> whole = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    {
        Recorder enabled(false);
        UserInputGate gate(true);
        DoubleClick(gate, enabled.window);
        PumpPostedMessages();
        EXPECT_EQ(enabled.taken, whole);
        EXPECT_EQ(gate.Dropped(), 0u);
    }
    {
        Recorder disabling(true);
        UserInputGate gate(true);
        DoubleClick(gate, disabling.window);
        PumpPostedMessages();
        EXPECT_EQ(disabling.taken, (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN}));
        EXPECT_EQ(gate.Dropped(), 3u);
        EXPECT_FALSE(UserInputGate::TakesInput(disabling.window));
    }
    // Off, as the first recorded streams ran: everything is posted at once.
    {
        Recorder disabling(true);
        UserInputGate gate(false);
        DoubleClick(gate, disabling.window);
        PumpPostedMessages();
        EXPECT_EQ(disabling.taken, whole);
    }
}
