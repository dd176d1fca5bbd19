// The editor tests' windows: this program as the module and resource module, and the window class
// and the framework's classes registered, so that the hidden window 2900 of the controls'
// resources can hold the views a test reads.
#pragma once
#include "framework/LWindow.h"
#include "framework/UFrameworkRegistrations.h"
#include "framework/UReanimator.h"
#include "port/MemoryHandles.h"
#include "port/NativeWindows.h"

// Returns the module instance set before, for SetModuleInstance at tear-down.
inline HINSTANCE RegisterForTestWindows()
{
    const HINSTANCE saved = SetModuleInstance(GetModuleHandleA(nullptr));
    RegisterWindowClass(kWindowClassName, nullptr);
    URegistrar::Register<LPane>();
    URegistrar::Register<LView>();
    URegistrar::Register<LWindow>();
    RegisterFrameworkClasses();
    return saved;
}
