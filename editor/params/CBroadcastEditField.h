// The numeric field of the parameter views and the media view ('Bref'): a broadcasting edit
// field that commits its text as a float, asks its listeners to step the value on Up and Down,
// broadcasts 'CclE' on Escape and draws a sunken ramp bevel. Stream: the edit field's data, then
// one byte, non-zero for a float field (the number key filter replaces the record's filter).
#pragma once
#include "framework/LBroadcasterEditField.h"

class CBroadcastEditField : public LBroadcasterEditField {
public:
    enum : uint32_t { class_ID = 'Bref' };
    enum : MessageT { msg_BumpValue = 'BmpV', msg_CancelEdit = 'CclE' };

    explicit CBroadcastEditField(LStream* stream);

    bool IsFloatField() const { return mFloatField; }
    bool HandleKeyPress(const EventRecord& event) override;
    void DrawBox() override;
    // The value message with a pointer to the text read as a float. Text that holds no number
    // commits nothing, so clearing a field never sets a value.
    void BroadcastValueMessage() override;

    // The number a field's text starts with ("%f"); false for empty or non-numeric text, and for
    // infinities and NaN.
    static bool ReadNumber(ConstStr255Param text, float& value);

private:
    bool mFloatField = false;
};
