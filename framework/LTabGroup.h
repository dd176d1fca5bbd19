// A commander over a group of views whose fields take turns at the keyboard ('tabg'): Tab moves
// the target to the next of its sub commanders that accepts, Shift-Tab to the previous one, round
// the group. It is a view as well, so that a view resource can hold its panes inside it; it draws
// nothing of its own. Stream: the view data.
#pragma once
#include "framework/LCommander.h"
#include "framework/LView.h"

class LTabGroup : public LView, public LCommander {
public:
    enum : uint32_t { class_ID = 'tabg' };

    explicit LTabGroup(LStream* stream);

    bool HandleKeyPress(const EventRecord& event) override;
    // Moves the target forward or backward from the present one; false when none took it.
    bool RotateTarget(bool backward);
};
