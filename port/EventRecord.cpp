/*
 * Fills MSG-based event records and reads the modifier keys through one replaceable reader.
 */
#include "port/EventRecord.h"

void EventRecord::Clear()
{
    MSG& self = *this;
    self = MSG{};
}

void EventRecord::InitWithPoint(Point where)
{
    Clear();
    pt.x = where.h;
    pt.y = where.v;
}

void EventRecord::CopyFrom(const EventRecord& other)
{
    MSG& self = *this;
    self = static_cast<const MSG&>(other);
}

// GetMessageTime and GetMessagePos describe the message last taken from the queue, so call this
// while handling it.
void EventRecord::FromCurrentMessage(HWND window, UINT msg, WPARAM w, LPARAM l)
{
    Clear();
    hwnd = window;
    message = msg;
    wParam = w;
    lParam = l;
    time = DWORD(GetMessageTime());
    const DWORD position = GetMessagePos();
    // The cast keeps the sign: left of the primary monitor 0xFFF6 is -10, not 65526.
    pt.x = int16_t(LOWORD(position));
    pt.y = int16_t(HIWORD(position));
}

static KeyStateReader gKeyStateReader = GetAsyncKeyState;

// Null puts GetAsyncKeyState back, so the pointer can be called unchecked.
KeyStateReader SetKeyStateReader(KeyStateReader reader)
{
    KeyStateReader previous = gKeyStateReader;
    gKeyStateReader = reader != nullptr ? reader : GetAsyncKeyState;
    return previous;
}

SHORT ReadKeyState(int virtualKey)
{
    return gKeyStateReader(virtualKey);
}

// Right Shift sets two bits, 0x0200 | 0x2000 = 0x2200, since VK_SHIFT answers for either side.
uint16_t ModifierKeyState()
{
    static const struct {
        int key;
        uint16_t bit;
    } keys[] = {{VK_SHIFT, shiftKey},          {VK_CONTROL, cmdKey},         {VK_MENU, optionKey},
                {VK_RSHIFT, rightShiftKey},    {VK_RCONTROL, rightControlKey}, {VK_RMENU, rightOptionKey}};
    uint16_t mask = 0;
    for (const auto& k : keys)
        if (gKeyStateReader(k.key) & 0x8000)
            mask |= k.bit;
    return mask;
}
