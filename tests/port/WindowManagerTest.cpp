/*
 * Tests the walk over the program's own top-level windows, from the top down and from the bottom
 * up, while other windows and threads are active. Both tests make the running executable the
 * module instance and register the window class before creating windows, then put the saved
 * instance back. The expected orders rest on new windows being placed on top, so the order of
 * creation matters.
 */
#include "port/MemoryHandles.h"
#include "port/NativeWindows.h"
#include "port/WindowManager.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

namespace {

const char kWalkClass[] = "ZFX:WalkTest";

HWND MakeProgramWindow()
{
    // With no parent and no WS_VISIBLE this is a hidden top-level window: it takes a place in the
    // stacking order without being shown.
    return CreateWindowExA(0, kWalkClass, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr),
                           nullptr);
}

}  // namespace

// Other programs open and close windows all the time; a walk over ours must still see each one.
TEST(ProgramWindows, WalkSeesEveryProgramWindowWhileOthersComeAndGo)
{
    const HINSTANCE saved = GetModuleInstance();
    SetModuleInstance(GetModuleHandleA(nullptr));
    RegisterWindowClass(kWalkClass, nullptr);
    std::vector<HWND> ours;
    for (int i = 0; i < 3; ++i)
        ours.push_back(MakeProgramWindow());
    ASSERT_NE(ours.back(), nullptr);

    std::atomic<bool> stop{false};
    std::thread churn([&stop] {
        while (!stop) {
            // These windows get the same instance handle as ours and differ in class, so the walk
            // cannot tell them apart by that argument alone.
            HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr,
                                         GetModuleHandleA(nullptr), nullptr);
            DestroyWindow(other);
        }
    });
    int shortWalks = 0;
    int backWalksShort = 0;
    // A step taken from a window that has just been destroyed could end a walk early. That depends
    // on timing, so the walks are repeated many times.
    for (int i = 0; i < 500; ++i) {
        int forward = 0;
        for (HWND h = FirstProgramWindow(); h != nullptr; h = GetNextProgramWindow(h))
            ++forward;
        // Adds 1 for any count other than 3, so a walk that picks up a foreign window is caught as
        // well as a short one.
        shortWalks += forward != 3;
        int backward = 0;
        for (HWND h = LastProgramWindow(); h != nullptr; h = GetPreviousProgramWindow(h))
            ++backward;
        backWalksShort += backward != 3;
    }
    stop = true;
    // The thread must be joined before it goes out of scope, since destroying a joinable
    // std::thread ends the process.
    churn.join();
    EXPECT_EQ(shortWalks, 0);
    EXPECT_EQ(backWalksShort, 0);
    // Newest on top, and the walk leaves out windows that are not the program's.
    EXPECT_EQ(FirstProgramWindow(), ours[2]);
    EXPECT_EQ(GetNextProgramWindow(ours[2]), ours[1]);
    EXPECT_EQ(GetPreviousProgramWindow(ours[0]), ours[1]);
    EXPECT_EQ(LastProgramWindow(), ours[0]);
    EXPECT_EQ(GetNextProgramWindow(ours[0]), nullptr);
    for (HWND h : ours)
        DestroyWindow(h);
    SetModuleInstance(saved);
}

// A program window another thread made is walked too, in its place in the stacking order.
TEST(ProgramWindows, WalkTakesInTheWindowsOfEveryThread)
{
    const HINSTANCE saved = GetModuleInstance();
    SetModuleInstance(GetModuleHandleA(nullptr));
    RegisterWindowClass(kWalkClass, nullptr);
    HWND bottom = MakeProgramWindow();
    HWND middle = MakeProgramWindow();
    std::atomic<HWND> top{nullptr};
    std::atomic<bool> walked{false};
    std::thread other([&] {
        top = MakeProgramWindow();
        // Windows destroys a thread's windows when the thread exits, and only the creating thread
        // may destroy one, so this thread waits until both walks are done.
        while (!walked)
            Sleep(1);
        DestroyWindow(top);
    });
    while (top == nullptr)
        Sleep(1);
    std::vector<HWND> down, up;
    for (HWND h = FirstProgramWindow(); h != nullptr; h = GetNextProgramWindow(h))
        down.push_back(h);
    for (HWND h = LastProgramWindow(); h != nullptr; h = GetPreviousProgramWindow(h))
        up.push_back(h);
    walked = true;
    other.join();
    // The top window is gone by now; its handle is only compared as a value.
    EXPECT_EQ(down, (std::vector<HWND>{top, middle, bottom}));
    EXPECT_EQ(up, (std::vector<HWND>{bottom, middle, top}));
    DestroyWindow(middle);
    DestroyWindow(bottom);
    SetModuleInstance(saved);
}
