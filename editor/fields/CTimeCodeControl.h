// The current time as a time code or a frame number, as the time-view preference asks; typing a
// time moves the current frame.
#pragma once
#include "base/UserPrefs.h"
#include "editor/controls/TimeCodeValue.h"
#include "editor/document/RenderTreeDependent.h"
#include "editor/fields/CStaticEditField.h"

class CTimeCodeControl : public CStaticEditField, public LListener, public RenderTreeDependent, public UserPrefsListener {
public:
    enum : uint32_t { class_ID = 'TmCd' };
    // The timeline's current-time indicator moved.
    enum : MessageT { msg_TimeIndicatorMoved = 'CTIp' };
    enum : uint8_t { kViewTimeCode = 0, kViewFrames = 1, kViewProgram = 2 };

    explicit CTimeCodeControl(LStream* stream);
    ~CTimeCodeControl() override;

    void CommitText() override;
    void ShowModelValue() override;
    // Document messages and 'Prfs' (with a pointer to the int32 item).
    void ListenToMessage(MessageT message, void* parameter) override;
    // Shows the model's value and starts hearing the host's preferences.
    void SetRenderTree(RenderTree* document) override;

    virtual void SetFrameAndDraw(int32_t frame);
    // Shows a frame count: a decimal number in the frames view, else a time code (plus the host's
    // start time code in the program view).
    virtual void SetFrame(int32_t frame);

    // The typed time as a frame from 0 to the frame count.
    int32_t ParseTypedFrame();

    // Digits, blank, '.', ':' and ';' go in; editing and caret keys edit; control characters go
    // up the commander chain; anything else is refused.
    static EKeyStatus TimeCodeKeyFilter(TEHandle record, uint16_t keyCode, uint16_t& character, uint16_t modifiers);

    TimeCodeValue shownTime;

protected:
    void DrawSelf() override;
    uint8_t TimeView() const;
    // The typed text as a frame count in the current view's base, without the start time code.
    int32_t ReadTypedCount();

private:
    Host* mPrefsHost = nullptr;
};
