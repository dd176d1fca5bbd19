// Marks a rectangle of a pane's window, in port coordinates, for the next update.
#pragma once
#include "framework/LPane.h"

inline void InvalPortRect(const LPane* pane, const Rect& rect)
{
    HWND window = pane != nullptr ? pane->GetTrackWindow() : nullptr;
    if (window == nullptr || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const RECT r = {rect.left, rect.top, rect.right, rect.bottom};
    InvalidateRect(window, &r, FALSE);
}
