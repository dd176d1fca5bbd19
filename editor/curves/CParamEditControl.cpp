/*
 * Shows a parameter's value at the current time in an edit field and commits typed numbers back to
 * the document. SetCell connects the field to its row's cell and must come before any message
 * arrives. From then on the document's and the shepherd's broadcasts bring the shown text up to
 * date. CommitText parses and compares the text, and ApplyValue either posts one action or
 * restores the text and shows the range alert.
 */
#include "editor/curves/CParamEditControl.h"
#include "base/Host.h"
#include "editor/controls/ParamRangeAlert.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/KeyFrameShepherd.h"
#include "editor/document/RenderTree.h"
#include "editor/params/CBroadcastEditField.h"
#include "editor/params/NumberKeyFilter.h"
#include "editor/undo/KeyFrameActions.h"
#include "framework/LStream.h"
#include "framework/StTargetAside.h"
#include "port/LException.h"
#include "port/QuickDraw.h"
#include "port/StringHelpers.h"

namespace {
// The current time moved (the timeline's thumb).
constexpr MessageT kCurrentTimeMoved = 'CTIp';
}  // namespace

CParamEditControl::CParamEditControl(LStream* stream) : CStaticEditField(stream)
{
    // The base constructor has already read its own part of the stream, so this byte must be read
    // exactly here, once, whatever its value.
    mFractional = stream->ReadUInt8() != 0;
    if (mFractional)
        SetKeyFilter(DecimalKeyFilter);
}

void CParamEditControl::SetCell(ParamEditCell* cell)
{
    ThrowIfNil(cell);
    mCell = cell;
    RenderTree* document = cell->GetCellDocument();
    ThrowIfNil(document);
    // Setting a cell again on the same document must not register the field twice, hence the test
    // before each AddListener. The cell is stored first because ShowModelValue reads it.
    if (!document->GetShepherd().HasListener(this))
        document->GetShepherd().AddListener(this);
    if (!document->HasListener(this))
        document->AddListener(this);
    ShowModelValue();
}

void CParamEditControl::ListenToMessage(MessageT message, void*)
{
    switch (message) {
    case msg_KeyFrameCreated:
    case msg_KeyFramesDeleted:
    case msg_KeyFrameSelectionChanged:
    case msg_ValueChanged:
    case msg_KeyFramesReset:
    case msg_StructureChanged:
    case msg_DurationChanged:
    case kCurrentTimeMoved:
    // The document says so itself whatever moved the time: the field hears no window.
    case msg_CurrentFrameChanged:
        ThrowIfNil(mCell);
        ShowModelValue();
        break;
    default:
        break;
    }
}

void CParamEditControl::ShowModelValue()
{
    // Replaces whatever text is in the field, including typing that has not been committed.
    ThrowIfNil(mCell);
    Str255 text;
    FloatToPString(mCell->GetCurrentValue(), text);
    SetDescriptor(text);
    Refresh();
}

void CParamEditControl::CommitText()
{
    if (mCell == nullptr)
        return;
    float value = 0.0f;
    // A fractional field parses its text itself so that it can tell a bad number from a zero. The
    // other kind takes the whole number from GetValue.
    if (mFractional) {
        Str255 text;
        GetDescriptor(text);
        // Empty or non-numeric text changes nothing.
        if (!CBroadcastEditField::ReadNumber(text, value)) {
            ShowModelValue();
            return;
        }
    } else {
        value = float(GetValue());
    }
    // The same number changes nothing; the field shows it in its own form again.
    if (value == mCell->GetCurrentValue()) {
        // A field holding 5 in which 5.0 was typed comes here: no action is posted, and the text
        // returns to the standard form.
        ShowModelValue();
        return;
    }
    ApplyValue(value);
}

void CParamEditControl::ApplyValue(float value)
{
    ThrowIfNil(mCell);
    RenderTree* document = mCell->GetCellDocument();
    ThrowIfNil(document);
    KeyFrameShepherd& shepherd = document->GetShepherd();
    const NodePath path = mCell->GetCellPath();
    const int32_t code = mCell->GetCellParamCode();
    // The action is built before the range is known because it does the range check itself. In
    // range it is handed to PostAction; otherwise it is still owned here and is deleted without
    // having been posted.
    auto* action = new CParamChangeAction(path, &shepherd, document->GetHost()->GetEffectTime(), value, code, true);
    if (action->IsInRange()) {
        PostAction(action);
        return;
    }
    delete action;
    // The value it had comes back before the alert: the focus moving to the alert then finds no
    // edit to commit a second time.
    ShowModelValue();
    Str255 minimum, maximum;
    FloatToPString(shepherd.GetParamMin(path, code, true), minimum);
    FloatToPString(shepherd.GetParamMax(path, code, true), maximum);
    {
        // The block limits the helper's life to the alert: its destructor runs as soon as
        // ShowParamRangeAlert returns.
        StTargetAside aside;
        ShowParamRangeAlert(kParamRangeAlertCode, true, minimum, maximum, 0, 0);
    }
}

void CParamEditControl::DrawSelf()
{
    // While the field is being edited the plain edit field draws itself; the grey look below is
    // only for a field that is not the target.
    if (IsTarget()) {
        LEditField::DrawSelf();
        return;
    }
    // The port's colours are saved because both are changed below, and they are put back at the
    // end for whatever draws next.
    RGBColor fore, back;
    GetForeColor(&fore);
    GetBackColor(&back);
    Rect frame;
    CalcLocalFrameRect(frame);
    const RGBColor field = {0xAB85, 0xAB85, 0xAB85};
    // EraseRectangle fills with the background colour, so that has to be set first, and the text
    // goes on top of the fill.
    SetBackColorRGB(&field);
    EraseRectangle(&frame);
    DrawFieldText(frame);
    // A one-pixel sunken bevel.
    const RGBColor dark = {0x63D6, 0x63D6, 0x63D6};
    const RGBColor light = {0xE8F4, 0xE8F4, 0xE8F4};
    // The frame's right and bottom edges lie just outside its pixels: a frame from 0 to 60 has its
    // last column at 59.
    const int16_t right = int16_t(frame.right - 1);
    const int16_t bottom = int16_t(frame.bottom - 1);
    SetForeColorRGB(&dark);
    PenMoveTo(frame.left, frame.top);
    PenLineTo(right, frame.top);
    PenMoveTo(frame.left, frame.top);
    PenLineTo(frame.left, bottom);
    // The light lines come second, so the top right and bottom left corners, which both colours
    // touch, end up light.
    SetForeColorRGB(&light);
    PenMoveTo(right, frame.top);
    PenLineTo(right, bottom);
    PenMoveTo(frame.left, bottom);
    PenLineTo(right, bottom);
    SetForeColorRGB(&fore);
    SetBackColorRGB(&back);
}
