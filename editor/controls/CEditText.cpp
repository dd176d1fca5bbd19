/*
 * Decides when an edit text tells listeners its value, and draws its frame and focus ring. The
 * value goes out when the field loses the target, or when the key filter does not take Return or +
 * as input. The frame depends on screen depth and on whether the field is enabled and active.
 */
#include "editor/controls/CEditText.h"
#include "framework/LControlPane.h"
#include "framework/UGAColorRamp.h"
#include "port/QuickDraw.h"

CEditText::CEditText(LStream* stream, ClassIDT impId) : LEditText(stream, impId)
{
    SetValueMessage(GetPaneID());
}

void CEditText::BroadcastValueMessage()
{
    if (mValueMessage == msg_Nothing)
        return;
    // Listeners get the address of this local, so they must read it during the broadcast and not
    // keep the pointer.
    int32_t value = GetValue();
    BroadcastMessage(mValueMessage, &value);
}

bool CEditText::HandleKeyPress(const EventRecord& event)
{
    // Noted before the filter and the broadcast run, since either may move the target.
    LCommander* target = LCommander::GetTarget();
    if (mKeyFilter != nullptr) {
        // The character is both the key code and the character here.
        uint16_t character = LOBYTE(event.wParam);
        // The event passed is null, so a filter used here must judge by the character and the
        // modifiers alone.
        const EKeyStatus status = mKeyFilter(nullptr, character, character, ModifierKeyState());
        // 0x0D is Return. A filter that accepts + keeps it as text and nothing is committed;
        // without a filter neither key commits.
        if (status != keyStatus_Input && (character == 0x0D || character == '+'))
            BroadcastValueMessage();
    }
    if (LCommander::GetTarget() != target)
        return true;
    return LEditText::HandleKeyPress(event);
}

void CEditText::DontBeTarget()
{
    // Sent while the framework has not yet released the field.
    BroadcastValueMessage();
    LEditText::DontBeTarget();
}

void CEditTextImp::DrawSelf()
{
    if (mControlPane == nullptr)
        return;
    RGBColor fore, back;
    GetForeColor(&fore);
    GetBackColor(&back);
    const RGBColor black = {0, 0, 0}, white = {0xFFFF, 0xFFFF, 0xFFFF};
    SetForeColorRGB(&black);
    SetBackColorRGB(&white);
    // One screen: its depth.
    HDC screen = GetDC(nullptr);
    // Without a screen context the depth counts as 32, which selects the full drawing.
    const int16_t depth = int16_t(screen != nullptr ? GetDeviceCaps(screen, BITSPIXEL) : 32);
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    DrawFrame(depth);
    SetForeColorRGB(&fore);
    SetBackColorRGB(&back);
}

void CEditTextImp::DrawFrame(int16_t depth)
{
    Rect r;
    mControlPane->CalcLocalFrameRect(r);
    const bool live = mControlPane->IsEnabled() && mControlPane->IsActive();
    RGBColor colour = {0, 0, 0};
    // At depths up to 3 the outline stays black, even for a field that is not live.
    if (!live && depth > 3)
        colour = RGBColor{0x5555, 0x5555, 0x5555};
    PenNormal();
    SetForeColorRGB(&colour);
    Rect frame = r;
    InsetRect(&frame, 2, 2);
    FrameRectangle(&frame);
    if (depth > 3 && live) {
        Rect outside = r;
        InsetRect(&outside, 1, 1);
        const RGBColor grey = {0xAAAA, 0xAAAA, 0xAAAA}, white = {0xFFFF, 0xFFFF, 0xFFFF};
        XGrafPort* port = CurrentPort();
        SetForeColorRGB(&grey);
        // In a field 100 wide and 20 high, grey runs from column 1, row 17 up to row 1, then right
        // to column 97. White runs from column 2 along row 18 to column 98, then up to row 2. The
        // corner pixels at column 1, row 18 and column 98, row 1 belong to neither.
        PenMoveTo(outside.left, int16_t(outside.bottom - 2));
        PenLineTo(outside.left, outside.top);
        PenLineTo(int16_t(outside.right - 2), outside.top);
        port->SetPixelColor(int16_t(outside.right - 2), outside.top, &grey);  // lines leave out their end
        SetForeColorRGB(&white);
        PenMoveTo(int16_t(outside.left + 1), int16_t(outside.bottom - 1));
        PenLineTo(int16_t(outside.right - 1), int16_t(outside.bottom - 1));
        PenLineTo(int16_t(outside.right - 1), int16_t(outside.top + 1));
        port->SetPixelColor(int16_t(outside.right - 1), int16_t(outside.top + 1), &white);
    }
}

void CEditTextImp::DrawFocusBorder(bool on)
{
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    if (on) {
        const RGBColor focus = UGAColorRamp::GetFocusAccentColor();
        PenNormal();
        PenSize(2, 2);
        SetForeColorRGB(&focus);
        // The pen hangs inside the rectangle, so a 2 by 2 pen fills the two outermost pixels and
        // stops short of the outline, which is inset by 2.
        FrameRoundRectangle(&frame, 4, 4);
        PenNormal();
        return;
    }
    mControlPane->ApplyForeAndBackColors();
    // The two-pixel ring between the frame and the frame inset by 2.
    Rect inner = frame;
    InsetRect(&inner, 2, 2);
    // Four strips, so that the text inside is not erased. In a field 100 wide and 20 high they are
    // rows 0 to 1 and 18 to 19 at full width, then columns 0 to 1 and 98 to 99 between them,
    // without overlap.
    const Rect ring[4] = {{frame.top, frame.left, inner.top, frame.right},
                          {inner.bottom, frame.left, frame.bottom, frame.right},
                          {inner.top, frame.left, inner.bottom, inner.left},
                          {inner.top, inner.right, inner.bottom, frame.right}};
    for (const Rect& part : ring)
        EraseRectangle(&part);
}
