/*
 * Passes the keyboard target round the group's sub commanders on Tab and Shift-Tab.
 */
#include "framework/LTabGroup.h"
#include "port/EventRecord.h"

namespace {
bool KeyHeld(int key)
{
    return (ReadKeyState(key) & 0x8000) != 0;
}
}  // namespace

LTabGroup::LTabGroup(LStream* stream) : LView(stream), LCommander(LCommander::GetDefaultCommander()) {}

bool LTabGroup::HandleKeyPress(const EventRecord& event)
{
    if (event.message == WM_CHAR && event.wParam == '\t' && !KeyHeld(VK_CONTROL))
        return RotateTarget(KeyHeld(VK_SHIFT));
    return LCommander::HandleKeyPress(event);
}

bool LTabGroup::RotateTarget(bool backward)
{
    const int32_t count = CountSubCommanders();
    if (count == 0)
        return false;
    // The sub commander that holds the target, or the last (first) one so that the walk starts at
    // the first (last) one.
    int32_t current = backward ? 1 : count;
    for (int32_t i = 1; i <= count; ++i) {
        LCommander* sub = nullptr;
        mSubCommanders.FetchItemAt(i, sub);
        // Walking up from the target also finds a sub commander that holds it indirectly.
        for (LCommander* c = LCommander::GetTarget(); c != nullptr; c = c->GetSuperCommander())
            if (c == sub)
                current = i;
    }
    for (int32_t step = 1; step <= count; ++step) {
        int32_t index = backward ? current - step : current + step;
        // Wraps into 1 to count: with 3, index 4 becomes 1 and index 0 becomes 3. Adding count
        // keeps the remainder from being negative.
        index = ((index - 1) % count + count) % count + 1;
        LCommander* sub = nullptr;
        mSubCommanders.FetchItemAt(index, sub);
        if (sub != nullptr && SwitchTarget(sub))
            return true;
    }
    return false;
}
