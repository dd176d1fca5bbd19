// A framed edit text ('BTXT', implementation 'BTXI'): the framework's edit text that broadcasts
// its value under its own pane ID when it loses the target or is committed, and draws a sunken
// frame and a focus ring.
#pragma once
#include "framework/LControlImp.h"
#include "framework/LEditText.h"

class CEditText : public LEditText {
public:
    enum : uint32_t { class_ID = 'BTXT', imp_class_ID = 'BTXI' };
    explicit CEditText(LStream* stream, ClassIDT impId = imp_class_ID);

    // The value message with a pointer to the value (int32), when the message is not 0.
    void BroadcastValueMessage() override;
    // Return or "+" that the key filter does not take as input commits the value; the key then
    // goes to the framework unless a listener moved the target.
    bool HandleKeyPress(const EventRecord& event) override;
    // Not on every change of the text.
    void UserChangedText() override {}
    virtual void ValueCommitted() {}
    virtual void AcceptValue() { BroadcastValueMessage(); }

protected:
    void DontBeTarget() override;
};

class CEditTextImp : public LControlImp {
public:
    enum : uint32_t { class_ID = 'BTXI' };
    explicit CEditTextImp(LStream* stream = nullptr) : LControlImp(stream) {}

    // The frame for the screen's depth, the port's colours kept.
    void DrawSelf() override;
    virtual void DrawFrame(int16_t depth);
    virtual void DrawFocusBorder(bool on);
};
