/*
 * Shows the effect's length and turns typed text into a new one. ShowModelValue reads the length
 * from the host, and CommitText parses the text in the current time view, limits it and posts an
 * action instead of changing the document itself. Messages about the duration or the preferences
 * bring the field back to the model's value.
 */
#include "editor/fields/CDurationControl.h"
#include "base/EditorHost.h"
#include "editor/document/DocumentMessages.h"
#include "editor/undo/SettingsActions.h"
#include "port/LException.h"
#include "port/StringHelpers.h"

CDurationControl::RangeAlert CDurationControl::rangeAlert = nullptr;

void CDurationControl::ClickSelf(const SMouseDownEvent& event)
{
    // Without a host, or in one that is not stand-alone, the click is dropped, so the field never
    // starts an edit.
    if (GetHost() != nullptr && GetHost()->IsStandAloneHost())
        LEditField::ClickSelf(event);
}

void CDurationControl::ShowModelValue()
{
    // A length: never shifted by the start time code.
    shownTime.frameCount = GetHost()->GetFrameCount();
    if (TimeView() == kViewFrames)
        SetValue(shownTime.frameCount);
    else
        SetDescriptor(shownTime.GetText(GetEditorHost()->GetTimeCodeFormat()));
    Refresh();
}

void CDurationControl::CommitText()
{
    Str255 text;
    GetDescriptor(text);
    int32_t frames = 0;
    if (TimeView() == kViewFrames) {
        PStringToInt(text, &frames);
    } else {
        // No start time code is subtracted, to match ShowModelValue, which adds none.
        shownTime.SetFromText(text, GetEditorHost()->GetTimeCodeFormat());
        frames = shownTime.frameCount;
    }
    // An effect always lasts at least one frame.
    if (frames < 1)
        frames = 1;
    // 65535 itself is accepted. A typed 70000 raises the alert, posts no action, and the field
    // returns to the host's length.
    if (frames > kMaxDuration) {
        const uint8_t format = GetEditorHost()->GetTimeCodeFormat();
        Str255 minimum, maximum;
        // The temporary time codes are gone at the end of each statement, so their texts are
        // copied into buffers that last through the alert.
        CopyPString(TimeCodeValue(0).GetText(format), minimum);
        CopyPString(TimeCodeValue(kMaxDuration).GetText(format), maximum);
        if (rangeAlert != nullptr)
            rangeAlert(kRangeAlertCode, true, minimum, maximum, 0, 0);
        shownTime.frameCount = kMaxDuration;
        ShowModelValue();
        return;
    }
    ThrowIfNil(mDocument);
    PostAction(new CDurationChangeAction(frames, mDocument));
}

void CDurationControl::ListenToMessage(MessageT message, void*)
{
    switch (message) {
    case msg_DurationChanged:
        ThrowIfNil(GetHost());
        ShowModelValue();
        break;
    case UserPrefs::ChangedMessage:
        ShowModelValue();
        break;
    default:
        break;
    }
}
