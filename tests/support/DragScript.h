// A real OLE drag on the test's own thread, driven by the system's input: the cursor is put on the
// first point and the left button pressed there (the press, taken from the queue, is the drag's
// event); then, while DoDragDrop's loop runs, a thread timer that the loop dispatches walks the
// cursor through the other points, a few ticks on each, and lets the button go, or posts Escape.
//
//     DragScript script({a, b}, DragScript::kDrop);
//     EventRecord press;
//     ASSERT_TRUE(script.Press(&press));
//     script.Start();
//     OSErr result = TrackDrag(drag, &press, nullptr);
#pragma once
#include "port/EventRecord.h"
#include <windows.h>
#include <vector>

class DragScript {
public:
    enum Ending { kDrop, kEscape };

    DragScript(std::vector<POINT> points, Ending ending) : mPoints(std::move(points)), mEnding(ending) {}
    ~DragScript()
    {
        if (mTimer != 0)
            KillTimer(nullptr, mTimer);
        sCurrent = nullptr;
        if (mButtonDown)
            Button(MOUSEEVENTF_LEFTUP);
        Drain();
    }
    DragScript(const DragScript&) = delete;
    DragScript& operator=(const DragScript&) = delete;

    // Presses at the first point; false when the press never reached this thread.
    bool Press(EventRecord* event)
    {
        Drain();
        SetCursorPos(mPoints[0].x, mPoints[0].y);
        Button(MOUSEEVENTF_LEFTDOWN);
        mButtonDown = true;
        const DWORD until = GetTickCount() + 2000;
        MSG message;
        while (GetTickCount() < until) {
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_LBUTTONDOWN) {
                    *event = EventRecord::From(message);
                    return true;
                }
                DispatchMessageA(&message);
            }
            Sleep(5);
        }
        return false;
    }

    // Starts walking; the drag must begin right after.
    void Start()
    {
        sCurrent = this;
        mTimer = SetTimer(nullptr, 0, kTick, Step);
    }

    int Ticks() const { return mTicks; }

    // A shown top-most window that takes the mouse (a static control would let it through to
    // whatever lies beneath).
    static HWND MakeWindow(int left, int top, int width, int height)
    {
        static const ATOM windowClass = [] {
            WNDCLASSA c = {};
            c.lpfnWndProc = DefWindowProcA;
            c.hInstance = GetModuleHandleA(nullptr);
            c.lpszClassName = "ZfxDragTestWindow";
            return RegisterClassA(&c);
        }();
        return CreateWindowExA(WS_EX_TOPMOST, MAKEINTATOM(windowClass), "drop", WS_POPUP | WS_VISIBLE, left, top,
                               width, height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }

private:
    enum { kTick = 30, kTicksPerPoint = 6, kGiveUpTicks = 200 };

    static void Button(DWORD flags)
    {
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = flags;
        SendInput(1, &input, sizeof(input));
    }

    static void Drain()
    {
        MSG message;
        while (PeekMessageA(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
        }
        while (PeekMessageA(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
        }
    }

    static void CALLBACK Step(HWND, UINT, UINT_PTR, DWORD)
    {
        DragScript* script = sCurrent;
        if (script == nullptr)
            return;
        const int tick = ++script->mTicks;
        const size_t point = size_t(tick / kTicksPerPoint);
        if (tick % kTicksPerPoint == 0 && point < script->mPoints.size())
            SetCursorPos(script->mPoints[point].x, script->mPoints[point].y);
        // The end, or, should the drag not notice it, the way out after a while.
        const int end = int(script->mPoints.size()) * kTicksPerPoint;
        if (tick == end && script->mEnding == kEscape)
            PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
        if ((tick == end && script->mEnding == kDrop) || tick == end + kGiveUpTicks) {
            Button(MOUSEEVENTF_LEFTUP);
            script->mButtonDown = false;
        }
    }

    static inline DragScript* sCurrent = nullptr;
    std::vector<POINT> mPoints;
    Ending mEnding;
    UINT_PTR mTimer = 0;
    int mTicks = 0;
    bool mButtonDown = false;
};
