/*
 * Turns typed text and keys into messages for the field's listeners: a float on commit, a signed
 * step on Up and Down, and a cancel on Escape. The key filter classifies a key first, and only
 * keys that no branch here takes reach the base class. The field never changes its own number on a
 * step; that is left to whoever hears the message.
 */
#include "editor/params/CBroadcastEditField.h"
#include "editor/controls/RampBevel.h"
#include "editor/params/NumberKeyFilter.h"
#include "framework/LStream.h"
#include "port/QuickDraw.h"
#include "port/StringHelpers.h"
#include <cmath>
#include <cstdio>

namespace {
constexpr uint16_t kEscape = 0x1B;
constexpr int16_t kSmallStep = 1, kShiftStep = 10;
}  // namespace

CBroadcastEditField::CBroadcastEditField(LStream* stream) : LBroadcasterEditField(stream)
{
    uint8_t floatField = 0;
    *stream >> floatField;
    mFloatField = floatField != 0;
    if (mFloatField)
        SetKeyFilter(FloatKeyFilter);
}

bool CBroadcastEditField::ReadNumber(ConstStr255Param text, float& value)
{
    // A Pascal string holds at most 255 characters, so 256 leaves room for the closing zero.
    char chars[256];
    CopyPascalToC(chars, text);
    float read = 0.0f;
    // Text after the number is ignored: "12 px" reads as 12. On failure the caller's value stays
    // untouched.
    if (std::sscanf(chars, "%f", &read) != 1 || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

bool CBroadcastEditField::HandleKeyPress(const EventRecord& event)
{
    LCommander* target = LCommander::GetTarget();
    const bool keyDown = event.message == WM_KEYDOWN;
    const uint16_t c = LOBYTE(event.wParam);
    const uint16_t keyCode = uint16_t((keyDown ? kVirtualKeyMark : 0) | c);
    const uint16_t modifiers = ModifierKeyState();

    EKeyStatus status = keyStatus_Input;
    if (GetKeyFilter() != nullptr && GetMacTEH() != nullptr) {
        uint16_t character = c;
        status = GetKeyFilter()(GetMacTEH(), keyCode, character, modifiers);
    }
    // Up gives 1 and Shift-Down gives -10. The listeners get a pointer to a local, valid only
    // during the broadcast.
    if (status == keyStatus_TECursor && keyDown && (c == VK_UP || c == VK_DOWN)) {
        const int16_t size = (modifiers & shiftKey) ? kShiftStep : kSmallStep;
        int16_t step = c == VK_UP ? size : int16_t(-size);
        BroadcastMessage(msg_BumpValue, &step);
        return true;
    }
    // Without a filter the status stays keyStatus_Input, so Escape then goes to the base class.
    if (status != keyStatus_Input && !keyDown && c == kEscape) {
        BroadcastMessage(msg_CancelEdit, nullptr);
        return true;
    }
    // A listener that moved the target has taken the key.
    if (LCommander::GetTarget() != target)
        return true;
    return LBroadcasterEditField::HandleKeyPress(event);
}

void CBroadcastEditField::BroadcastValueMessage()
{
    if (mValueMessage == 0)
        return;
    Str255 text;
    GetDescriptor(text);
    float value = 0.0f;
    if (!ReadNumber(text, value))
        return;
    BroadcastMessage(mValueMessage, &value);
}

void CBroadcastEditField::DrawBox()
{
    Rect frame;
    if (!CalcLocalFrameRect(frame))
        return;
    PenState saved;
    GetPenState(&saved);
    RGBColor fore;
    GetForeColor(&fore);
    DrawRampBevel(frame, true);
    SetForeColorRGB(&fore);
    SetPenState(&saved);
}
