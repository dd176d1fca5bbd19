// An edit field that broadcasts its value under its pane ID when the user commits the text:
// when Return is pressed and when the field stops being the target ('bref'; LEditField's
// stream data).
#pragma once
#include "framework/LBroadcaster.h"
#include "framework/LEditField.h"

class LBroadcasterEditField : public LEditField, public LBroadcaster {
public:
    enum : uint32_t { class_ID = 'bref' };
    explicit LBroadcasterEditField(LStream* stream);

    MessageT GetValueMessage() const { return mValueMessage; }
    void SetValueMessage(MessageT message) { mValueMessage = message; }
    // The value message with a pointer to the value (int32); nothing for message 0.
    virtual void BroadcastValueMessage();
    void ReturnKeyPressed() override { BroadcastValueMessage(); }
    bool HandleKeyPress(const EventRecord& event) override;

protected:
    void DontBeTarget() override;

    MessageT mValueMessage = 0;
};
