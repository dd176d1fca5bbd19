// A small hidden popup that stands in for the application's main window while it lives: alerts are
// owned by it. The previous main window handle is put back and the popup destroyed on the way out,
// also when an assertion leaves the test early.
#pragma once
#include "port/ErrorBox.h"

#include <windows.h>

class MainWindowStandIn {
public:
    MainWindowStandIn()
        : mWindow(CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr)),
          mSaved(MainWindowHandle)
    {
        if (mWindow != nullptr)
            MainWindowHandle = mWindow;
    }
    ~MainWindowStandIn()
    {
        if (mWindow != nullptr) {
            MainWindowHandle = mSaved;
            DestroyWindow(mWindow);
        }
    }
    MainWindowStandIn(const MainWindowStandIn&) = delete;
    MainWindowStandIn& operator=(const MainWindowStandIn&) = delete;

    HWND Get() const { return mWindow; }

private:
    HWND mWindow;
    HWND mSaved;
};
