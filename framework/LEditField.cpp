/*
 * Puts an editable text field on a subclassed Windows EDIT control. Messages for the control enter
 * through EditSubclassProc and are sorted by HandleControlMessage. For keys on the key path,
 * RunKeyPath copies the control's text and selection into a text record, lets HandleKeyPress edit
 * that copy and writes it back if the selection fields changed. Between keys the control holds the
 * text that counts, and the record is only a working copy. Painting is turned round: the control's
 * WM_PAINT ends in RedrawField, which draws into the current port. CreateNativeEdit must run
 * before InitEditField, which fills the control and overrides defaults set there.
 */
#include "framework/LEditField.h"
#include "framework/LStream.h"
#include "framework/LView.h"
#include "framework/LWindow.h"
#include "framework/UTextTraits.h"
#include "port/LException.h"
#include "port/ProcedureGuard.h"
#include "port/QuickDraw.h"
#include "port/Resources.h"
#include "port/Scrap.h"
#include "port/StringHelpers.h"
#include "port/ToolboxMisc.h"
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kReturn = 13, kBackspace = 8;
// One byte more than the limit, so 255 characters and the terminating zero that GetWindowTextA
// writes both fit.
constexpr int32_t kTextHandleSize = LEditField::kMaxTextLength + 1;

// Holds a selection offset inside the text.
int16_t ClampOffset(int32_t offset, int32_t length)
{
    if (offset < 0)
        return 0;
    // The limit is applied before narrowing to 16 bits, so an offset of 40000 in a text of 10
    // characters becomes 10 and not a negative number.
    return int16_t(offset > length ? length : offset);
}

}  // namespace

// The text traits are not consulted for alignment here: mAlignmentStyle stays 0, which is
// left-aligned, and the attributes are used as passed.
LEditField::LEditField(const SPaneInfo& pane, ConstStr255Param initialText, int16_t textTraitsId, int16_t maxChars,
                       uint8_t attributes, TEKeyFilterFunc keyFilter, LCommander* superCommander)
    : LPane(pane), LCommander(superCommander)
{
    CreateNativeEdit(attributes);
    InitEditField(initialText, textTraitsId, maxChars, attributes, keyFilter);
}

LEditField::LEditField(LStream* stream) : LPane(stream)
{
    Str255 initialText;
    stream->ReadPString(initialText);
    const int16_t textTraitsId = stream->ReadInt16();
    const int16_t maxChars = stream->ReadInt16();
    uint8_t attributes = stream->ReadUInt8();
    const uint8_t filterCode = stream->ReadUInt8();
    TextTraitsRecord traits;
    // If the traits cannot be loaded, the field stays left-aligned and keeps its scroll attribute.
    // The alignment has to be known before CreateNativeEdit, because it goes into the style the
    // control is created with.
    if (UTextTraits::LoadTextTraits(textTraitsId, traits)) {
        // Aligned text does not scroll sideways.
        if (traits.justification == teFlushRight) {
            mAlignmentStyle = ES_RIGHT;
            attributes &= uint8_t(~editAttr_AutoScroll);
        } else if (traits.justification == teCenter) {
            mAlignmentStyle = ES_CENTER;
            attributes &= uint8_t(~editAttr_AutoScroll);
        }
    }
    CreateNativeEdit(attributes);
    InitEditField(initialText, textTraitsId, maxChars, attributes, UKeyFilters::SelectTEKeyFilter(filterCode));
}

// Virtual functions called from here during construction run LEditField's own versions, so a
// subclass's override of SetDescriptor, SetMaxChars or AlignTextEditRects is not reached.
void LEditField::InitEditField(ConstStr255Param initialText, int16_t textTraitsId, int16_t maxChars, uint8_t,
                               TEKeyFilterFunc keyFilter)
{
    try {
        if (initialText != nullptr && initialText[0] > 0)
            SetDescriptor(initialText);
        // Both cleared: nothing reads what the field never wrote.
        mTextRecord = NewMemHandle(sizeof(TERec));
        if (mTextRecord == nullptr)
            throw LException(memFullErr);
        // Clearing the record also makes hText null, which the catch block relies on to tell
        // whether the text handle was attached before the failure.
        std::memset(mTextRecord->data, 0, sizeof(TERec));
        Handle text = NewMemHandle(kTextHandleSize);
        if (text == nullptr)
            throw LException(memFullErr);
        std::memset(text->data, 0, kTextHandleSize);
        GetTERec(mTextRecord)->hText = text;
        SetTextTraitsID(textTraitsId);
        SetMaxChars(maxChars);
        mKeyFilter = keyFilter;
        AlignTextEditRects();
        SelectAll();
    } catch (...) {
        // A constructor that throws never reaches ~LEditField, so the handles are released and the
        // control's own procedure is put back here before the exception goes on.
        if (mTextRecord != nullptr) {
            if (GetTERec(mTextRecord)->hText != nullptr)
                DisposeMemHandle(GetTERec(mTextRecord)->hText);
            DisposeMemHandle(mTextRecord);
            mTextRecord = nullptr;
        }
        if (mNativeControl != nullptr && mPreviousProc != nullptr)
            SetWindowLongPtrA(mNativeControl, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mPreviousProc));
        mPreviousProc = nullptr;
        throw;
    }
}

LEditField::~LEditField()
{
    EndTypingAction();
    mFont = nullptr;  // the stock font is never deleted
    if (mTextRecord != nullptr) {
        // The text handle goes first, because the record holds the pointer to it.
        if (GetTERec(mTextRecord)->hText != nullptr)
            DisposeMemHandle(GetTERec(mTextRecord)->hText);
        DisposeMemHandle(mTextRecord);
        mTextRecord = nullptr;
    }
    // The control goes back to its own procedure before LPane destroys it, so that it frees
    // what it holds and no message reaches a field that is half gone.
    if (mNativeControl != nullptr) {
        // With the user data cleared, EditSubclassProc finds no field and answers 0 to a message
        // that arrives before the old procedure is back.
        SetWindowLongPtrA(mNativeControl, GWLP_USERDATA, 0);
        if (mPreviousProc != nullptr)
            SetWindowLongPtrA(mNativeControl, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mPreviousProc));
        // Done after the procedure is restored, so the resulting WM_KILLFOCUS goes straight to the
        // EDIT procedure and not through this field.
        if (GetFocus() == mNativeControl && GetParent(mNativeControl) != nullptr)
            SetFocus(GetParent(mNativeControl));
    }
    mPreviousProc = nullptr;
}

void LEditField::EndTypingAction()
{
    // The pointer is cleared before PostAction runs, so a call that comes back here during the
    // post stops at this test.
    if (mTypingAction == nullptr)
        return;
    // The undoer keeps the action; the field only stops telling it.
    mTypingAction = nullptr;
    try {
        PostAction(nullptr);
    } catch (...) {
        // Nothing is done for a null action; a failing chain changes nothing here either.
    }
}

// HandleKeyPress calls this before it edits the record, so the action can still see the text and
// selection as they were before the key.
void LEditField::TellTypingAction(void (LTETypingAction::*what)())
{
    if (mTypingAction == nullptr)
        return;
    try {
        (mTypingAction->*what)();
    } catch (...) {
        EndTypingAction();
    }
}

void LEditField::SavePlace(LStream* place) const
{
    LPane::SavePlace(place);
    // Without a text record zeros are written, so the place always has the same 16 bytes here (2
    // rectangles of 4 values, 2 bytes each) and RestorePlace stays in step.
    Rect rects[2] = {};
    if (mTextRecord != nullptr) {
        rects[0] = GetTERec(mTextRecord)->viewRect;
        rects[1] = GetTERec(mTextRecord)->destRect;
    }
    for (const Rect& r : rects) {
        place->WriteInt16(r.top);
        place->WriteInt16(r.left);
        place->WriteInt16(r.bottom);
        place->WriteInt16(r.right);
    }
}

void LEditField::RestorePlace(LStream* place)
{
    LPane::RestorePlace(place);
    Rect rects[2];
    // The values are read even when there is no record to take them, so that the stream moves past
    // them and whatever follows is read from the right position.
    for (Rect& r : rects) {
        r.top = place->ReadInt16();
        r.left = place->ReadInt16();
        r.bottom = place->ReadInt16();
        r.right = place->ReadInt16();
    }
    if (mTextRecord != nullptr) {
        GetTERec(mTextRecord)->viewRect = rects[0];
        GetTERec(mTextRecord)->destRect = rects[1];
    }
}

void LEditField::CreateNativeEdit(uint8_t attributes)
{
    mKeyFilter = nullptr;
    mMaxChars = kMaxTextLength;
    mTextTraitsID = 0;
    mTypingAction = nullptr;
    // Must be set before CalcNativeControlRect, which insets the control's frame only for a boxed
    // field.
    mHasBox = (attributes & editAttr_Box) != 0;
    mMultiLine = (attributes & editAttr_WordWrap) != 0;
    Rect frame;
    CalcNativeControlRect(frame);
    DWORD style = DWORD(mAlignmentStyle) | WS_CHILD | ES_WANTRETURN;
    // A multi-line EDIT wraps its lines only when it lacks ES_AUTOHSCROLL; with both attributes
    // set, long lines scroll sideways instead.
    if (attributes & editAttr_WordWrap)
        style |= ES_MULTILINE;
    if (attributes & editAttr_AutoScroll)
        style |= ES_AUTOHSCROLL;
    LWindow* window = GetWindow();
    HWND parent = window != nullptr ? window->GetNativeWindow() : nullptr;
    // With no native window the field goes on without a control, which is why the other methods
    // test mNativeControl before using it.
    if (parent == nullptr)
        return;
    // Hidden until the field becomes the target.
    HWND control = CreateWindowExA(WS_EX_TRANSPARENT, "EDIT", nullptr, style, frame.left, frame.top,
                                   frame.right - frame.left, frame.bottom - frame.top, parent,
                                   reinterpret_cast<HMENU>(intptr_t(kControlID)), GetModuleInstance(), nullptr);
    if (control == nullptr)
        return;
    SetNativeControl(control);
    // Stored before the procedure is replaced, since EditSubclassProc finds its field through this
    // value. The cast to LPane* matters: the pointer is read back as that type, and with several
    // base classes a pointer to another base could hold a different address.
    SetWindowLongPtrA(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<LPane*>(this)));
    // SetWindowLongPtrA answers the procedure it replaces; CallPrevious needs it to reach the
    // control's normal behaviour.
    mPreviousProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LEditField::EditSubclassProc)));
    mFont = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(mFont), FALSE);
    SendMessageA(control, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    // The one length limit, also for what is pasted.
    SendMessageA(control, EM_LIMITTEXT, kMaxTextLength, 0);
}

void LEditField::CalcNativeControlRect(Rect& rect) const
{
    CalcPortFrameRect(rect);
    // Leaves room for the two one-pixel frames of DrawBox. DrawSelf insets by the same amount, so
    // the erased area and the control's text area coincide; change them together.
    if (mHasBox)
        InsetRect(&rect, 2, 2);
}

// ---- Text and value ----

StringPtr LEditField::GetDescriptor(Str255 descriptor) const
{
    // The caller's buffer is left untouched in this case, so a caller that may have no control
    // must initialise it, as GetValue does.
    if (mNativeControl == nullptr)
        return descriptor;
    const int length = GetWindowTextLengthA(mNativeControl);
    std::vector<char> text(size_t(length > 0 ? length : 0) + 1, 0);
    int count = GetWindowTextA(mNativeControl, text.data(), int(text.size()));
    if (count < 0)
        count = 0;
    // The length of a Pascal string is a single byte, so a count above 255 would wrap: 256 would
    // be stored as 0.
    if (count > kMaxTextLength)
        count = kMaxTextLength;
    std::memcpy(descriptor + 1, text.data(), size_t(count));
    descriptor[0] = uint8_t(count);
    return descriptor;
}

void LEditField::SetDescriptor(ConstStr255Param descriptor)
{
    if (mNativeControl != nullptr) {
        // The length byte allows at most 255 characters, so the text keeps to the limit even
        // though EM_LIMITTEXT does not restrict text set by the program. A zero byte inside the
        // string ends the text there.
        std::string text(reinterpret_cast<const char*>(descriptor + 1), descriptor[0]);
        SetWindowTextA(mNativeControl, text.c_str());
    }
    // Text set by the program is not an edit waiting to be committed.
    mTypedText = false;
    SelectAll();
    Refresh();
}

int32_t LEditField::GetValue() const
{
    Str255 text = {0};
    GetDescriptor(text);
    if (text[0] == 0)
        return 0;
    int32_t value = 0;
    PStringToInt(text, &value);
    return value;
}

void LEditField::SetValue(int32_t value)
{
    Str255 text;
    IntToPString(value, text);
    SetDescriptor(text);
}

void LEditField::ResizeFrameBy(int16_t dw, int16_t dh, bool refresh)
{
    LPane::ResizeFrameBy(dw, dh, refresh);
    AlignTextEditRects();
}

void LEditField::MoveBy(int32_t dh, int32_t dv, bool refresh)
{
    LPane::MoveBy(dh, dv, refresh);
    AlignTextEditRects();
}

void LEditField::SetMaxChars(int16_t maxChars)
{
    // The cap matches the record's text buffer. mMaxChars itself is tested by TooManyCharacters
    // when a key is typed; the control's own limit stays at kMaxTextLength.
    if (maxChars > kMaxTextLength)
        maxChars = kMaxTextLength;
    mMaxChars = maxChars;
}

void LEditField::SetWordWrap(bool wordWrap)
{
    if (wordWrap == mMultiLine)
        return;
    // Only the flag changes; the control keeps the style it was created with. The flag also
    // decides how HandleControlMessage treats Return and Backspace.
    mMultiLine = wordWrap;
    AlignTextEditRects();
    Refresh();
}

void LEditField::SelectAll()
{
    if (mNativeControl != nullptr)
        SendMessageA(mNativeControl, EM_SETSEL, 0, -1);
}

void LEditField::SetSelection(int16_t selStart, int16_t selEnd)
{
    if (mNativeControl != nullptr)
        SendMessageA(mNativeControl, EM_SETSEL, WPARAM(selStart), LPARAM(selEnd));
}

bool LEditField::TooManyCharacters(int32_t count) const
{
    const TERec* te = GetTERec(mTextRecord);
    // Selected characters are subtracted because the new ones replace them. With a maximum of 10
    // and 10 characters present, one more is too many (11), but with 3 of them selected the result
    // is 8 and fits. The record must be current and must exist.
    return te->teLength + count - (te->selEnd - te->selStart) > mMaxChars;
}

// ---- Keys ----

char* LEditField::RecordText() const
{
    return static_cast<char*>(GetTERec(mTextRecord)->hText->data);
}

void LEditField::ReadControlSelection()
{
    TERec* te = GetTERec(mTextRecord);
    DWORD start = 0, end = 0;
    SendMessageA(mNativeControl, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The control may hold more than the record; offsets stay inside the record's text.
    te->selStart = ClampOffset(int32_t(start), te->teLength);
    te->selEnd = ClampOffset(int32_t(end), te->teLength);
    if (te->selEnd < te->selStart)
        te->selEnd = te->selStart;
}

void LEditField::ReadControlIntoRecord()
{
    TERec* te = GetTERec(mTextRecord);
    char* text = RecordText();
    // At most 255 characters and a terminating zero are copied; the rest of a longer text is cut
    // off.
    int count = GetWindowTextA(mNativeControl, text, kTextHandleSize);
    if (count < 0)
        count = 0;
    if (count > kMaxTextLength)
        count = kMaxTextLength;
    text[count] = 0;
    // Set before ReadControlSelection, which clamps against it.
    te->teLength = int16_t(count);
    CalcPortFrameRect(te->destRect);
    ReadControlSelection();
}

void LEditField::InsertCharacter(uint8_t character)
{
    TERec* te = GetTERec(mTextRecord);
    const char* text = RecordText();
    const int16_t start = ClampOffset(te->selStart, te->teLength);
    const int16_t end = ClampOffset(te->selEnd < start ? start : te->selEnd, te->teLength);
    // The new text is built in a separate buffer, so the tail is still intact when it is copied.
    // For "abcd" with 1 to 3 selected, typing X gives "aXd": length 3, selEnd 2. A tail that would
    // pass 255 characters is dropped.
    char result[kTextHandleSize];
    int32_t n = 0;
    std::memcpy(result, text, size_t(start));
    n = start;
    if (n < kMaxTextLength)
        result[n++] = char(character);
    for (int32_t i = end; i < te->teLength && n < kMaxTextLength; ++i)
        result[n++] = text[i];
    result[n] = 0;
    std::memcpy(RecordText(), result, size_t(n) + 1);
    te->teLength = int16_t(n);
    te->selEnd = ClampOffset(start + 1, n);
    te->selStart = -1;  // changed: the key path puts the caret at selEnd
}

void LEditField::RemoveRange(int16_t start, int16_t end)
{
    TERec* te = GetTERec(mTextRecord);
    start = ClampOffset(start, te->teLength);
    end = ClampOffset(end, te->teLength);
    if (end < start)
        end = start;
    char* text = RecordText();
    // The extra byte moves the terminating zero along with the tail. Removing 1 to 3 from "abcdef"
    // moves 4 bytes, "def" and the zero, to offset 1 and leaves "adef". The ranges may overlap,
    // hence memmove.
    std::memmove(text + start, text + end, size_t(te->teLength - end) + 1);
    te->teLength = int16_t(te->teLength - (end - start));
    te->selEnd = start;
    // ReadControlSelection never yields -1, so RunKeyPath notices the edit even when selEnd ends
    // where it began: deleting forward at 3 leaves selEnd at 3.
    te->selStart = -1;
}

bool LEditField::HandleKeyPress(const EventRecord& event)
{
    if (mTextRecord == nullptr)
        return LCommander::HandleKeyPress(event);
    TERec* te = GetTERec(mTextRecord);
    const uint8_t low = LOBYTE(event.wParam);
    const bool keyDown = event.message == WM_KEYDOWN;
    // Virtual key codes and characters share values: VK_DELETE is 0x2E, the same as a full stop.
    // The mark keeps a key-down apart from a typed character for the filter and for the
    // keyStatus_ExtraEdit case.
    const uint16_t keyCode = uint16_t((keyDown ? kVirtualKeyMark : 0) | low);
    uint16_t character = low;
    // Remembered because handling the key may move the target elsewhere; the command status is
    // then not updated from this field's selection.
    LCommander* target = LCommander::GetTarget();
    const bool wasEmpty = te->selStart == te->selEnd;
    const uint16_t modifiers = ModifierKeyState();

    EKeyStatus status = keyStatus_Input;
    // A key pressed with the command modifier is not shown to the filter and goes up the commander
    // chain.
    if (modifiers & cmdKey)
        status = keyStatus_PassUp;
    else if (mKeyFilter != nullptr)
        status = mKeyFilter(mTextRecord, keyCode, character, modifiers);

    bool handled = true;
    {
        StFocusAndClipIfHidden focus(this);
        switch (status) {
        case keyStatus_Input:
            // A refused character still counts as handled, but the record is unchanged, so
            // RunKeyPath writes nothing back.
            if (TooManyCharacters(1)) {
                SysBeep(1);
                break;
            }
            TellTypingAction(&LTETypingAction::InputCharacter);
            InsertCharacter(uint8_t(character));
            mTypedText = true;
            UserChangedText();
            break;
        case keyStatus_TEDelete:
            // selEnd is 0 only when the caret stands before the first character with nothing
            // selected, and then there is nothing to erase. With the caret at 3, the range 2 to 3
            // is removed.
            if (te->selEnd > 0) {
                TellTypingAction(&LTETypingAction::BackwardErase);
                if (te->selStart == te->selEnd)
                    RemoveRange(int16_t(te->selStart - 1), te->selStart);
                else
                    RemoveRange(te->selStart, te->selEnd);
                mTypedText = true;
                UserChangedText();
            }
            break;
        case keyStatus_TECursor:
            // Answering false makes HandleControlMessage pass an arrow key to the control, which
            // moves its own caret.
            handled = false;
            break;
        case keyStatus_ExtraEdit:
            // Only a key that came as a key-down is End, Home or Delete.
            if (!(keyCode & kVirtualKeyMark)) {
                handled = LCommander::HandleKeyPress(event);
            } else if (character == VK_END) {
                // An offset beyond the text puts the caret at its end, and 0x7FFF is beyond any
                // length the field allows. The control is set directly and the record stays as it
                // was, so RunKeyPath does not overwrite the new caret.
                SetSelection(0x7FFF, 0x7FFF);
            } else if (character == VK_HOME) {
                SetSelection(0, 0);
            } else if (character == VK_DELETE) {
                if (te->selStart < te->teLength) {
                    TellTypingAction(&LTETypingAction::ForwardErase);
                    // A bare caret is widened to cover the next character; the test above ensures
                    // that there is one.
                    if (te->selStart == te->selEnd)
                        te->selEnd = int16_t(te->selStart + 1);
                    RemoveRange(te->selStart, te->selEnd);
                    mTypedText = true;
                    UserChangedText();
                }
            } else {
                handled = LCommander::HandleKeyPress(event);
            }
            break;
        case keyStatus_Ignore:
            break;
        case keyStatus_Reject:
            SysBeep(1);
            break;
        case keyStatus_PassUp:
        default:
            handled = LCommander::HandleKeyPress(event);
            break;
        }
    }
    // After an edit selStart is -1, so this is false, and a key typed at a bare caret asks for a
    // command status update.
    const bool isEmpty = te->selStart == te->selEnd;
    if (LCommander::GetTarget() == target && isEmpty != wasEmpty)
        LCommander::SetUpdateCommandStatus(true);
    return handled;
}

bool LEditField::RunKeyPath(UINT message, WPARAM wParam, LPARAM lParam)
{
    ReadControlIntoRecord();
    TERec* te = GetTERec(mTextRecord);
    // A change is recognised by these two offsets alone; the text is not compared. A
    // HandleKeyPress override that edits the record's text must therefore also change one of them,
    // as InsertCharacter and RemoveRange do with -1.
    const int16_t oldStart = te->selStart, oldEnd = te->selEnd;
    EventRecord event;
    event.FromCurrentMessage(mNativeControl, message, wParam, lParam);
    const bool handled = HandleKeyPress(event);
    // Both pointers are tested again because HandleKeyPress runs code that subclasses can replace,
    // such as UserChangedText.
    if (handled && mTextRecord != nullptr && mNativeControl != nullptr &&
        (te->selStart != oldStart || te->selEnd != oldEnd))
        WriteRecordToControl(message);
    return handled;
}

void LEditField::WriteRecordToControl(UINT message)
{
    const TERec* te = GetTERec(mTextRecord);
    // Replacing the text resets the control's selection, so it has to be set again afterwards.
    // After a character the caret goes to selEnd; after a key-down a real selection is kept, and
    // -1 in selStart means a caret at selEnd.
    SetWindowTextA(mNativeControl, RecordText());
    if (message == WM_CHAR) {
        SendMessageA(mNativeControl, EM_SETSEL, WPARAM(-1), -1);
        SendMessageA(mNativeControl, EM_SETSEL, WPARAM(te->selEnd), te->selEnd);
    } else if (te->selStart < 0) {
        SendMessageA(mNativeControl, EM_SETSEL, WPARAM(te->selEnd), te->selEnd);
    } else {
        SendMessageA(mNativeControl, EM_SETSEL, WPARAM(te->selStart), te->selEnd);
    }
}

LRESULT LEditField::CallPrevious(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcA(mPreviousProc, mNativeControl, message, wParam, lParam);
}

void LEditField::PassThrough(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Redrawing is switched off so that the control does not paint itself on the screen while it
    // works on the message. It must be switched on again before the area is invalidated, so that
    // the change shows through the window's own painting.
    CallPrevious(WM_SETREDRAW, FALSE, 0);
    CallPrevious(message, wParam, lParam);
    CallPrevious(WM_SETREDRAW, TRUE, 0);
    InvalidateUnderControl();
}

void LEditField::InvalidateUnderControl()
{
    HWND parent = GetParent(mNativeControl);
    if (parent == nullptr)
        return;
    RECT r = {};
    GetWindowRect(mNativeControl, &r);
    // A RECT is laid out as two POINTs, so both corners are converted from screen to parent
    // coordinates in one call.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    InflateRect(&r, 0, 1);
    // No background erase is asked for, because DrawSelf erases the field's rectangle itself.
    InvalidateRect(parent, &r, FALSE);
}

LRESULT LEditField::HandleControlMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CHAR: {
        // In a multi-line field only the keypad's Enter (an extended key) counts as Return.
        const bool plain = !mMultiLine || (lParam & (1 << 24)) != 0;
        const uint8_t character = LOBYTE(wParam);
        if (character == kReturn && plain) {
            ReturnKeyPressed();
            return 1;
        }
        // This Backspace is done by the control and does not pass through HandleKeyPress, so
        // UserChangedText is called from here.
        if (character == kBackspace && plain) {
            PassThrough(message, wParam, lParam);
            UserChangedText();
            return 1;
        }
        // The answer is not used: the control is not given the character even if nobody handled
        // it. Typed text reaches it through WriteRecordToControl.
        RunKeyPath(message, wParam, lParam);
        return 1;
    }
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_SHIFT:
        case VK_CONTROL:
            return CallPrevious(message, wParam, lParam);
        case VK_UP:
        case VK_DOWN:
        case VK_END:
        case VK_HOME:
            // False means the key was left to the control, as with keyStatus_TECursor. When it was
            // handled, the selection is already in place and only the redraw remains.
            if (!RunKeyPath(message, wParam, lParam)) {
                PassThrough(message, wParam, lParam);
                return 1;
            }
            InvalidateUnderControl();
            return 0;
        default:
            // Other keys, among them Delete and the left and right arrows, are carried out by the
            // control without the record.
            PassThrough(message, wParam, lParam);
            return 1;
        }
    case WM_KILLFOCUS:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        PassThrough(message, wParam, lParam);
        return 1;
    case WM_PAINT: {
        // The control never paints on its own: the field draws it with the window.
        PAINTSTRUCT paint;
        // The pair marks the control's area as painted; without it Windows would keep sending
        // WM_PAINT.
        BeginPaint(mNativeControl, &paint);
        EndPaint(mNativeControl, &paint);
        RedrawField();
        return 0;
    }
    default:
        return CallPrevious(message, wParam, lParam);
    }
}

LRESULT CALLBACK LEditField::EditSubclassProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    return GuardProcedure(LRESULT(0), [&]() -> LRESULT {
        auto* pane = reinterpret_cast<LPane*>(GetWindowLongPtrA(control, GWLP_USERDATA));
        auto* field = dynamic_cast<LEditField*>(pane);
        // Covers the moments around creation and destruction, when the user data or the previous
        // procedure is not in place and there is nothing to pass the message to.
        if (field == nullptr || field->mPreviousProc == nullptr || field->mNativeControl != control)
            return 0;
        return field->HandleControlMessage(message, wParam, lParam);
    });
}

// ---- Commands ----

bool LEditField::ObeyCommand(CommandT command, void* parameter)
{
    UINT message = 0;
    switch (command) {
    case cmd_Cut:
        message = WM_CUT;
        break;
    case cmd_Copy:
        message = WM_COPY;
        break;
    case cmd_Paste:
        message = WM_PASTE;
        break;
    case cmd_Clear:
        message = WM_CLEAR;
        break;
    case cmd_SelectAll:
        SelectAll();
        return true;
    case cmd_SelectAllIfShown:
        if (!IsEnabled() || !IsVisible())
            return false;
        SelectAll();
        return true;
    default:
        return LCommander::ObeyCommand(command, parameter);
    }
    // Of the four messages only WM_COPY leaves the text alone; the others mark the field as
    // holding an edit to commit.
    if (message != WM_COPY)
        mTypedText = true;
    if (mNativeControl != nullptr) {
        // The control does the clipboard work by itself. The text record is not updated here; the
        // next key reads the control afresh.
        SendMessageA(mNativeControl, message, 0, 0);
        InvalidateRect(mNativeControl, nullptr, TRUE);
    }
    return true;
}

void LEditField::FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, uint16_t& mark,
                                   unsigned char* name)
{
    // The test relies on the five menu commands being numbered consecutively, 12 to 16.
    // cmd_SelectAllIfShown, 201, lies outside and goes to LCommander.
    if (command < cmd_Cut || command > cmd_SelectAll) {
        LCommander::FindCommandStatus(command, enabled, usesMark, mark, name);
        return;
    }
    if (mNativeControl == nullptr || mTextRecord == nullptr)
        return;
    TERec* te = GetTERec(mTextRecord);
    int16_t item = 0;
    switch (command) {
    case cmd_Cut:
    case cmd_Copy:
    case cmd_Clear: {
        const int length = GetWindowTextLengthA(mNativeControl);
        // Only the length and the selection are refreshed, not the record's characters. The length
        // is capped before narrowing and comes first, because ReadControlSelection clamps to it.
        te->teLength = int16_t(length > kMaxTextLength ? kMaxTextLength : length);
        ReadControlSelection();
        enabled = te->selStart != te->selEnd;
        item = command == cmd_Cut ? 1 : (command == cmd_Copy ? 2 : 4);
        break;
    }
    case cmd_Paste: {
        int32_t offset = 0;
        enabled = GetScrap(nullptr, 'TEXT', &offset) > 0;
        item = 3;
        break;
    }
    case cmd_SelectAll: {
        const int length = GetWindowTextLengthA(mNativeControl);
        te->teLength = int16_t(length > kMaxTextLength ? kMaxTextLength : length);
        enabled = te->teLength > 0;
        break;
    }
    }
    // Select All leaves item at 0, so its name is not replaced.
    if (item != 0 && name != nullptr)
        LoadIndexedString(name, kEditStringsList, item);
}

// ---- Drawing ----

bool LEditField::FocusDraw(LPane* subPane)
{
    const bool focused = LPane::FocusDraw(subPane);
    if (focused)
        UTextTraits::SetPortTextTraits(mTextTraitsID);
    return focused;
}

void LEditField::DrawSelf()
{
    Rect frame;
    CalcLocalFrameRect(frame);
    if (mHasBox) {
        DrawBox();
        InsetRect(&frame, 2, 2);
    }
    // The text is drawn with a transparent background, so old characters would show through if the
    // area were not erased first.
    EraseRectangle(&frame);
    DrawFieldText(frame);
}

void LEditField::DrawBox()
{
    PenState saved;
    GetPenState(&saved);
    Rect frame;
    CalcLocalFrameRect(frame);
    PenNormal();
    Rect inner = frame;
    // The inner frame is drawn in the background colour, which clears the ring between the box and
    // the text. The gray pen is set after it and so affects the outer frame only.
    InsetRect(&inner, 1, 1);
    RGBColor back;
    GetBackColor(&back);
    RGBColor fore;
    GetForeColor(&fore);
    SetForeColorRGB(&back);
    FrameRectangle(&inner);
    SetForeColorRGB(&fore);
    if (!IsEnabled()) {
        static const Pattern kGray = {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
        PenPat(&kGray);
    }
    if (mSuperView != nullptr)
        mSuperView->ApplyForeAndBackColors();
    FrameRectangle(&frame);
    SetPenState(&saved);
}

void LEditField::DrawFieldText(Rect rect)
{
    XGrafPort* port = nullptr;
    GetPort(&port);
    if (port == nullptr || port->GetDC() == nullptr || mNativeControl == nullptr)
        return;
    HDC dc = port->GetDC();
    // A Point holds v before h, hence top before left. The window origin below is the negated
    // corner: for a corner at h 30, v 12 it becomes -30, -12, so a character the control places at
    // x 5 lands 30 further right, at 35.
    Point topLeft = {rect.top, rect.left}, bottomRight = {rect.bottom, rect.right};
    LocalToPortPoint(topLeft);
    LocalToPortPoint(bottomRight);
    const int width = bottomRight.h - topLeft.h, height = bottomRight.v - topLeft.v;
    const int saved = SaveDC(dc);
    POINT oldOrigin = {0, 0};
    GetWindowOrgEx(dc, &oldOrigin);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, mFont != nullptr ? mFont : GetStockObject(ANSI_VAR_FONT));
    const UINT oldAlign = SetTextAlign(dc, 0);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // The control's client coordinates fall on the rectangle.
    SetWindowOrgEx(dc, -topLeft.h, -topLeft.v, nullptr);
    // WM_PAINT goes through CallPrevious straight to the EDIT procedure. Sent to the window
    // instead, it would reach HandleControlMessage and start this drawing again.
    if (IsWindowVisible(mNativeControl)) {
        CallPrevious(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    } else {
        CallPrevious(EM_SETSEL, 0, 0);
        const int length = int(CallPrevious(WM_GETTEXTLENGTH, 0, 0));
        char text[kTextHandleSize] = {};
        GetWindowTextA(mNativeControl, text, kTextHandleSize);
        // The length asked from the control may exceed what the buffer holds, so the loop stops at
        // 255.
        const int count = length < kMaxTextLength ? length : kMaxTextLength;
        const RECT clip = {0, 0, width, height};
        for (int i = 0; i < count; ++i) {
            const LRESULT position = CallPrevious(EM_POSFROMCHAR, WPARAM(i), 0);
            // The coordinates are signed 16-bit values: a character scrolled off to the left may
            // answer 0xFFFB, which is -5 and not 65531. Clipping then cuts off whatever lies
            // outside the field.
            const int x = int16_t(LOWORD(position)), y = int16_t(HIWORD(position));
            ExtTextOutA(dc, x, y, ETO_CLIPPED, &clip, text + i, 1, nullptr);
        }
    }
    SetWindowOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
    SelectObject(dc, oldBrush);
    SetTextAlign(dc, oldAlign);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    RestoreDC(dc, saved);
}

void LEditField::RedrawField(int32_t)
{
    if (FocusDraw())
        DrawSelf();
}

void LEditField::EnableSelf()
{
    if (mHasBox && FocusExposed())
        DrawBox();
}

void LEditField::DisableSelf()
{
    if (IsOnDuty())
        LCommander::SwitchTarget(GetSuperCommander());
    // DrawBox chooses its pen by IsEnabled, so the same redraw serves both states.
    EnableSelf();
}

// ---- Target ----

void LEditField::BeTarget()
{
    if (mNativeControl != nullptr) {
        // Once the control is visible, DrawFieldText lets it paint itself, including its
        // selection.
        ShowWindow(mNativeControl, SW_SHOWNORMAL);
        SetFocus(mNativeControl);
    }
    SelectAll();
}

void LEditField::DontBeTarget()
{
    mTypedText = false;
    if (mNativeControl == nullptr)
        return;
    // The focus moves only if the control has it, so a focus already taken by another window stays
    // there. This happens before hiding, so that keys go on reaching the field's window.
    if (GetFocus() == mNativeControl) {
        LWindow* window = GetWindow();
        if (window != nullptr && window->GetNativeWindow() != nullptr)
            SetFocus(window->GetNativeWindow());
    }
    ShowWindow(mNativeControl, SW_HIDE);
}

void LEditField::HideSelf()
{
    // The control is a window of its own and has to be hidden along with the pane, even when the
    // field is not the target.
    DontBeTarget();
    if (IsOnDuty())
        LCommander::SwitchTarget(GetSuperCommander());
}

void LEditField::ClickSelf(const SMouseDownEvent&)
{
    if (IsTarget()) {
        FocusDraw();
        ClickHook(true);
        ClickHook(false);
        return;
    }
    FocusDraw();
    // The first click makes the field the target with all its text selected; it does not place the
    // caret where the mouse was.
    SetSelection(0, 0);
    LCommander::SwitchTarget(this);
    SelectAll();
}
