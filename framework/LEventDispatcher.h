// Hands events to the operations of a dispatcher; dialog handlers override the ones they need.
#pragma once
#include "port/EventRecord.h"

class LEventDispatcher {
public:
    virtual ~LEventDispatcher() = default;
    virtual void EventMouseDown(const EventRecord& event) {}
    // By default the mouse-up of the pane that received the last click.
    virtual void EventMouseUp(const EventRecord& event);
    virtual void EventUpdate(const EventRecord& event) {}
};
