// A one-line value shown as flat text that turns into a native edit while the user types into it.
// Return or leaving the field takes the typed text into the model, but only when it differs from
// what the field last showed, so the two ways out of one edit never commit twice.
#pragma once
#include "framework/LBroadcaster.h"
#include "framework/LEditField.h"

class LView;

class CStaticEditField : public LEditField, public LBroadcaster {
public:
    // Broadcast after Return committed the text; the window answers by taking the target back.
    enum : MessageT { msg_TargetOffDuty = 'TofD' };

    explicit CStaticEditField(LStream* stream);

    // The shown text is what a later commit compares with.
    void SetDescriptor(ConstStr255Param descriptor) override;
    void SetValue(int32_t value) override;
    bool HandleKeyPress(const EventRecord& event) override;
    void ReturnKeyPressed() override;
    void DrawBox() override;

    // Takes the field's text into the model.
    virtual void CommitText() {}
    // Shows the model's current value again.
    virtual void ShowModelValue() {}

    // True when the text differs from the last one shown or committed.
    bool TextChanged() const;

    // The view that holds the field (a track cell for the track-name field); not owned.
    LView* ownerView = nullptr;

protected:
    void DrawSelf() override;
    void BeTarget() override;
    void DontBeTarget() override;
    // Commits when the text changed, then takes the text as the committed one.
    void CommitIfChanged();
    void RememberText();

private:
    Str255 mShownText = {0};
};
