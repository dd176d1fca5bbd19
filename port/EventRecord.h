// The event record is the native message record itself, so a MSG can be passed wherever an event
// record is expected; modifier keys come from the live keyboard.
#pragma once
#include "port/MacTypes.h"
#include <windows.h>

struct EventRecord : MSG {
    void Clear();                           // every field 0
    void InitWithPoint(Point where);        // every field 0, then x = h and y = v
    void CopyFrom(const EventRecord& other);
    // The four values, with the current message time and position.
    void FromCurrentMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static EventRecord& From(MSG& message) { return static_cast<EventRecord&>(message); }
};
static_assert(sizeof(EventRecord) == sizeof(MSG), "an event record is a MSG");

// Toolbox modifier bits.
enum : uint16_t {
    cmdKey = 0x0100,
    shiftKey = 0x0200,
    optionKey = 0x0800,
    rightShiftKey = 0x2000,
    rightOptionKey = 0x4000,
    rightControlKey = 0x8000,
};

// Ctrl stands for the Command key, Alt for Option.
uint16_t ModifierKeyState();

// The key-state reader ModifierKeyState and IsKeyDown ask (GetAsyncKeyState unless replaced);
// answers the previous one. A key counts as down when the high bit of the answer is set.
typedef SHORT(WINAPI* KeyStateReader)(int virtualKey);
KeyStateReader SetKeyStateReader(KeyStateReader reader);
SHORT ReadKeyState(int virtualKey);
