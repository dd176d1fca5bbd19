// The native side of framework windows: one window class "ZFX:LWindow" (the process-wide class
// table), the window procedure that hands each message to its framework window as an event
// record, the creation of a native window from its 'WIND' template, and the list of all windows
// that maps a native handle back to its framework window.
#pragma once
#include "port/EventRecord.h"
#include <string>

// What the window procedure and the creation need of a framework window.
class XNativeWindow {
public:
    virtual LRESULT HandleWindowMessage(EventRecord& event) = 0;
    virtual HWND GetNativeWindow() const = 0;
    virtual void SetNativeWindow(HWND window) = 0;  // bound at WM_NCCREATE
    virtual HMENU GetNativeMenu() const = 0;
    // The parent of a live native window, else the process-wide parent window.
    virtual HWND GetNativeParent() const;
    virtual HINSTANCE GetNativeModule() const;
    virtual const char* GetWindowClassName() const;

protected:
    ~XNativeWindow() = default;
};

// The list of all framework windows.
void AddNativeWindow(XNativeWindow* window);
void RemoveNativeWindow(XNativeWindow* window);
XNativeWindow* NativeWindowForHandle(HWND window);  // null for a null or unknown handle
int32_t CountNativeWindows();
XNativeWindow* NativeWindowAt(int32_t index);  // from 0

// The window-class table.
typedef XNativeWindow* (*WindowCreationCallback)();
struct SWindowTableEntry {
    const char* className;  // not owned: the caller's string lives as long as the table
    WindowCreationCallback callback;
    ATOM atom;              // 0: not registered
};
// Registers a class once per process; a second call only replaces the callback.
void RegisterWindowClass(const char* className, WindowCreationCallback callback);
ATOM GetWindowClassAtom(const char* className);
WindowCreationCallback GetWindowClassCallback(const char* className);
// The call that registers a native class (RegisterClassA unless replaced); answers the previous.
typedef ATOM(WINAPI* ClassRegistrar)(const WNDCLASSA* windowClass);
ClassRegistrar SetClassRegistrar(ClassRegistrar registrar);

extern const char kWindowClassName[];  // "ZFX:LWindow"

// The thread that made every window of the table's classes so far (they all pass the window
// procedure at WM_NCCREATE): 0 before the first, kManyWindowThreads once a second thread made one.
enum : DWORD { kManyWindowThreads = 0xFFFFFFFF };
DWORD ProgramWindowThread();

LRESULT CALLBACK NativeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A 'WIND' template, stored in the machine's order.
struct WindowTemplate {
    Rect bounds;          // the content rectangle, global coordinates
    int16_t kind;
    Boolean closeBox;
    uint16_t positioning; // 0x280A centres the window on its parent
    std::string title;
};
enum : uint16_t { kCentreOnParent = 0x280A };
enum : int16_t { kFloatingWindowKind = 1985 };
// The resource error (or -192) as LException when absent or too short.
WindowTemplate LoadWindowTemplate(int16_t templateId);
void WindowStylesFor(const WindowTemplate& windowTemplate, bool hasParent, DWORD* style, DWORD* exStyle);
// Builds the hidden native window whose client area is the template rectangle; null on failure.
HWND CreateNativeWindow(XNativeWindow* window, int16_t templateId, int32_t place);
