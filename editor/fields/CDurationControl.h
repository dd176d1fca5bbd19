// The effect's length in frames. Only the stand-alone keyframing host lets the user type it; a
// typed length goes to the document through an undoable action.
#pragma once
#include "editor/fields/CTimeCodeControl.h"

class CDurationControl : public CTimeCodeControl {
public:
    enum : uint32_t { class_ID = 'DurC' };
    enum : int32_t { kMaxDuration = 65535, kRangeAlertCode = 10 };

    // Shows that a typed value lies outside the range from minimum to maximum. The editor sets it
    // to its range alert; while it is null nothing is shown.
    using RangeAlert = void (*)(int32_t code, bool flag, ConstStr255Param minimum, ConstStr255Param maximum,
                                int32_t, int32_t);
    static RangeAlert rangeAlert;

    explicit CDurationControl(LStream* stream) : CTimeCodeControl(stream) {}

    void ClickSelf(const SMouseDownEvent& event) override;
    void CommitText() override;
    void ShowModelValue() override;
    void ListenToMessage(MessageT message, void* parameter) override;
};
