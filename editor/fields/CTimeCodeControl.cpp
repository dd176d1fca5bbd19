/*
 * Converts between the document's frame numbers and the text of a time field, in the view chosen
 * in the user preferences. SetFrame and ReadTypedCount are inverses: one adds the start time code
 * in the program view, the other takes it off, so the rest of the code works with frames counted
 * from 0. The field listens to the host's preferences from the first SetRenderTree until its
 * destructor, and mPrefsHost records which host holds that registration. Off duty it draws itself
 * as a sunken box.
 */
#include "editor/fields/CTimeCodeControl.h"
#include "base/EditorHost.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/RenderTree.h"
#include "port/LException.h"
#include "port/QuickDraw.h"
#include "port/StringHelpers.h"
#include <windows.h>

namespace {
const RGBColor kBevelFace = {0xAB85, 0xAB85, 0xAB85};
const RGBColor kBevelShadow = {0x63D6, 0x63D6, 0x63D6};
const RGBColor kBevelLight = {0xE8F4, 0xE8F4, 0xE8F4};
}

CTimeCodeControl::CTimeCodeControl(LStream* stream) : CStaticEditField(stream)
{
    SetKeyFilter(TimeCodeKeyFilter);
}

CTimeCodeControl::~CTimeCodeControl()
{
    // The preferences would otherwise keep a pointer to a destroyed field. The remembered host
    // must still exist at this point.
    if (mPrefsHost != nullptr)
        mPrefsHost->GetUserPrefs().RemoveListener(this);
}

uint8_t CTimeCodeControl::TimeView() const { return static_cast<uint8_t>(GetHost()->GetUserPrefs().viewTime); }

void CTimeCodeControl::SetFrame(int32_t frame)
{
    const uint8_t view = TimeView();
    // With a start time code of 3600, frame 30 is shown as the time of 3630 in the program view
    // and as 30 in the others.
    shownTime.frameCount = frame + (view == kViewProgram ? GetEditorHost()->GetStartTimeCode() : 0);
    if (view == kViewFrames)
        SetValue(shownTime.frameCount);
    else
        SetDescriptor(shownTime.GetText(GetEditorHost()->GetTimeCodeFormat()));
}

void CTimeCodeControl::SetFrameAndDraw(int32_t frame)
{
    SetFrame(frame);
    // Draws at once instead of waiting for an update as Refresh does, and skips drawing when the
    // field cannot get the focus.
    if (FocusDraw())
        DrawSelf();
}

int32_t CTimeCodeControl::ReadTypedCount()
{
    Str255 text;
    GetDescriptor(text);
    const uint8_t view = TimeView();
    if (view == kViewFrames) {
        int32_t frame = 0;
        PStringToInt(text, &frame);
        return frame;
    }
    shownTime.SetFromText(text, GetEditorHost()->GetTimeCodeFormat());
    // Can be negative in the program view: with a start of 3600, a typed time worth 3500 frames
    // gives -100, which ParseTypedFrame raises to 0.
    return shownTime.frameCount - (view == kViewProgram ? GetEditorHost()->GetStartTimeCode() : 0);
}

int32_t CTimeCodeControl::ParseTypedFrame()
{
    const int32_t frame = ReadTypedCount();
    const int32_t last = GetHost()->GetFrameCount();
    // The frame count itself is allowed: in an effect of 250 frames, 250 stays and 400 becomes
    // 250.
    return frame < 0 ? 0 : (frame > last ? last : frame);
}

void CTimeCodeControl::CommitText()
{
    ThrowIfNil(mDocument);
    mDocument->SetCurrentFrame(ParseTypedFrame(), true);
}

void CTimeCodeControl::ShowModelValue()
{
    SetFrame(GetHost()->GetCurrentFrame());
    Refresh();
}

void CTimeCodeControl::SetRenderTree(RenderTree* document)
{
    // The base takes the document first, because showing the value below already asks the host for
    // its current frame.
    RenderTreeDependent::SetRenderTree(document);
    ShowModelValue();
    // The listener moves only when the host differs, so setting a document of the same host does
    // not register the field twice. The old registration is removed before mPrefsHost is
    // overwritten, as nothing else remembers it.
    if (mPrefsHost != GetHost()) {
        if (mPrefsHost != nullptr)
            mPrefsHost->GetUserPrefs().RemoveListener(this);
        mPrefsHost = GetHost();
        mPrefsHost->GetUserPrefs().AddListener(this);
    }
}

void CTimeCodeControl::ListenToMessage(MessageT message, void*)
{
    switch (message) {
    case msg_CurrentFrameChanged:
    case msg_TimeIndicatorMoved:
        ThrowIfNil(mDocument);
        ShowModelValue();
        break;
    case UserPrefs::ChangedMessage:
        ShowModelValue();
        break;
    default:
        break;
    }
}

void CTimeCodeControl::DrawSelf()
{
    if (IsOnDuty()) {
        LEditField::DrawSelf();
        return;
    }
    FocusDraw();
    Rect frame;
    CalcLocalFrameRect(frame);
    RGBColor fore, back;
    GetForeColor(&fore);
    GetBackColor(&back);
    SetBackColorRGB(&kBevelFace);
    EraseRectangle(&frame);
    DrawFieldText(frame);
    // The right and bottom edges of a Rect lie just outside it, so in a frame from 0 to 60 the
    // last column is 59.
    const int16_t right = int16_t(frame.right - 1), bottom = int16_t(frame.bottom - 1);
    PenNormal();
    SetForeColorRGB(&kBevelShadow);
    PenMoveTo(frame.left, frame.top);
    PenLineTo(right, frame.top);
    PenMoveTo(frame.left, frame.top);
    PenLineTo(frame.left, bottom);
    // The light right and bottom lines come after the dark ones and so take the two corner pixels
    // they share with them.
    SetForeColorRGB(&kBevelLight);
    PenMoveTo(right, frame.top);
    PenLineTo(right, bottom);
    PenMoveTo(frame.left, bottom);
    PenLineTo(right, bottom);
    SetForeColorRGB(&fore);
    SetBackColorRGB(&back);
}

EKeyStatus CTimeCodeControl::TimeCodeKeyFilter(TEHandle, uint16_t keyCode, uint16_t& character, uint16_t)
{
    // Keys that arrived as key-downs carry their virtual-key code; typed characters are told
    // apart by the character alone, so '#' or '(' are never End or Down.
    if (keyCode & kVirtualKeyMark) {
        // Virtual-key codes overlap with characters: 0x23 is both End and '#', and 0x28 both Down
        // and '('. Only the mark tells them apart.
        const uint16_t k = keyCode & 0xFF;
        if (k == VK_BACK)
            return keyStatus_TEDelete;
        // The codes from VK_LEFT to VK_DOWN are the four arrows, and those from VK_PRIOR to
        // VK_HOME are Page Up, Page Down, End and Home.
        if (k >= VK_LEFT && k <= VK_DOWN)
            return keyStatus_TECursor;
        if ((k >= VK_PRIOR && k <= VK_HOME) || k == VK_DELETE || k == VK_CLEAR)
            return keyStatus_ExtraEdit;
        return keyStatus_PassUp;
    }
    const uint16_t c = character;
    if (c == 8)
        return keyStatus_TEDelete;
    // Control characters such as Return, Tab and Escape go up to the framework. Backspace is one
    // of them, so it has to be tested first.
    if (c < 0x20)
        return keyStatus_PassUp;
    // Digits and separators are all a time code or frame count needs; letters and signs are
    // refused.
    if ((c >= '0' && c <= '9') || c == ' ' || c == '.' || c == ':' || c == ';')
        return keyStatus_Input;
    return keyStatus_Reject;
}
