/*
 * Draws a flat value while idle, leaves drawing to the framework's edit field while on duty, and
 * decides when typed text is committed. mShownText holds the last text set by code or committed,
 * and both setters renew it, so only the user's typing makes TextChanged true. Return and loss of
 * the target both go through CommitIfChanged, and subclasses supply the CommitText it calls.
 */
#include "editor/fields/CStaticEditField.h"
#include "framework/LView.h"
#include "port/QuickDraw.h"
#include "port/StringHelpers.h"

namespace {
const RGBColor kFlatGrey = {0x9C28, 0x9C28, 0x9C28};
}

CStaticEditField::CStaticEditField(LStream* stream) : LEditField(stream) { RememberText(); }

// Reads through the base class by name, so an override of GetDescriptor in a subclass cannot alter
// what is remembered.
void CStaticEditField::RememberText() { LEditField::GetDescriptor(mShownText); }

bool CStaticEditField::TextChanged() const
{
    Str255 text;
    LEditField::GetDescriptor(text);
    return !EqualPStrings(text, mShownText);
}

void CStaticEditField::SetDescriptor(ConstStr255Param descriptor)
{
    LEditField::SetDescriptor(descriptor);
    RememberText();
}

void CStaticEditField::SetValue(int32_t value)
{
    LEditField::SetValue(value);
    RememberText();
}

void CStaticEditField::CommitIfChanged()
{
    if (!TextChanged())
        return;
    CommitText();
    // Runs after CommitText because that call may rewrite the field, and the final text is the one
    // to compare with later. If CommitText throws, the text still counts as changed.
    RememberText();
}

void CStaticEditField::DrawSelf()
{
    if (IsOnDuty()) {
        LEditField::DrawSelf();
        return;
    }
    RGBColor fore, back;
    GetForeColor(&fore);
    GetBackColor(&back);
    Rect frame;
    CalcLocalFrameRect(frame);
    // Erasing paints with the background colour, so the grey must be set first; the saved colours
    // are put back at the end for whoever draws next.
    SetBackColorRGB(&kFlatGrey);
    EraseRectangle(&frame);
    DrawFieldText(frame);
    SetForeColorRGB(&fore);
    SetBackColorRGB(&back);
}

bool CStaticEditField::HandleKeyPress(const EventRecord& event) { return LEditField::HandleKeyPress(event); }

void CStaticEditField::ReturnKeyPressed()
{
    CommitIfChanged();
    BroadcastMessage(msg_TargetOffDuty, nullptr);
}

void CStaticEditField::DrawBox()
{
    // As the framework's box, but with a solid pen also while the field is disabled.
    PenState saved;
    GetPenState(&saved);
    Rect frame;
    CalcLocalFrameRect(frame);
    PenNormal();
    Rect inner = frame;
    InsetRect(&inner, 1, 1);
    RGBColor fore, back;
    GetForeColor(&fore);
    GetBackColor(&back);
    // The inner frame is drawn in the background colour, which leaves a clear ring one pixel wide
    // between the border and the text.
    SetForeColorRGB(&back);
    FrameRectangle(&inner);
    SetForeColorRGB(&fore);
    if (mSuperView != nullptr)
        mSuperView->ApplyForeAndBackColors();
    FrameRectangle(&frame);
    SetPenState(&saved);
}

void CStaticEditField::BeTarget()
{
    LEditField::BeTarget();
    // DrawSelf looks different on and off duty, so each change of target needs a redraw.
    Refresh();
}

void CStaticEditField::DontBeTarget()
{
    LEditField::DontBeTarget();
    SetSelection(0, 0);
    // After Return this finds the text already remembered and does nothing; it commits when the
    // user leaves by another way.
    CommitIfChanged();
    Refresh();
}
