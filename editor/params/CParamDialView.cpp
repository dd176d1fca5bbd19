/*
 * Shows one angle on a dial and in two fields, and turns an edit in any of them back into one
 * angle. Changes of the angle go through ShowAngle, which splits it into whole turns and degrees
 * and sets all three controls silently; the view's own message follows after that. GetValue does
 * not ask the dial: it adds the angle up from the two fields, so the fields must be up to date
 * before listeners are told.
 */
#include "editor/params/CParamDialView.h"
#include "editor/params/CBroadcastEditField.h"
#include "editor/params/CDialControl.h"
#include "editor/params/CInterpolationButton.h"
#include "framework/LCommander.h"
#include "framework/LStream.h"
#include "framework/UGAColorRamp.h"
#include "framework/UReanimator.h"
#include "port/LException.h"
#include "port/QuickDraw.h"
#include "port/StringHelpers.h"
#include "port/XGrafPort.h"
#include <algorithm>

namespace {
constexpr MessageT msg_Interpolation = 'Terp', msg_Dial = 'Dial', msg_Degrees = 'Edit', msg_Revolutions = 'Revs';
constexpr PaneIDT kRevolutionsPane = 'Revs';
// The single-precision 1/360 the revolutions are counted with.
constexpr float kOneTurn = 0.0027777778f;

// Whole turns, toward zero; angles are held within a hundred turns, so anything typed beyond
// the int32 range is cut there first.
int32_t WholeTurns(float value)
{
    // Only NaN is unequal to itself, and converting it to an integer is undefined.
    if (!(value == value))
        return 0;
    return int32_t(std::clamp(value, -2.0e9f, 2.0e9f));
}
}  // namespace

CParamDialView::CParamDialView(LStream* stream) : CParamView(stream)
{
    int16_t innerId = 0;
    *stream >> innerId;
    // The fields and the dial come with this inner view, so it must be in place before
    // FinishCreateSelf searches for them.
    ThrowIfNil(UReanimator::CreateView(innerId, this, LCommander::GetDefaultCommander()));
}

void CParamDialView::FinishCreateSelf()
{
    CParamView::FinishCreateSelf();
    mInterpolation = ThrowIfNil(dynamic_cast<CInterpolationButton*>(FindPaneByID('Terp')));
    mDegreesField = ThrowIfNil(dynamic_cast<CBroadcastEditField*>(FindPaneByID('Edit')));
    mRevolutionsField = ThrowIfNil(dynamic_cast<CBroadcastEditField*>(FindPaneByID(kRevolutionsPane)));
    mDial = ThrowIfNil(dynamic_cast<CDialControl*>(FindPaneByID('Dial')));
    // Registered one by one, since the base's loop stops at the direct subpanes and does not go
    // into the inner view.
    mInterpolation->AddListener(this);
    mDegreesField->AddListener(this);
    mRevolutionsField->AddListener(this);
    mDial->AddListener(this);
}

int16_t CParamDialView::GetMenuChoice()
{
    return mInterpolation->GetInterpolationChoice();
}

void CParamDialView::SetMenuChoice(int16_t choice)
{
    mInterpolation->ShowInterpolationChoice(choice);
}

float CParamDialView::DegreesText() const
{
    Str255 text;
    // Stays 0 when the field holds no number, so an empty degrees field adds nothing to the turns.
    float degrees = 0.0f;
    CBroadcastEditField::ReadNumber(mDegreesField->GetDescriptor(text), degrees);
    return degrees;
}

float CParamDialView::GetValue()
{
    return float(static_cast<LPane*>(mRevolutionsField)->GetValue()) * 360.0f + DegreesText();
}

void CParamDialView::ShowAngle(float degrees)
{
    // All three stay silent until they agree. A message sent halfway would re-enter
    // ListenToMessage, which could then add new turns to old degrees.
    mDial->StopBroadcasting();
    mDegreesField->StopBroadcasting();
    mRevolutionsField->StopBroadcasting();
    mDial->SetAngle(degrees);
    // Turns are cut toward zero and the rest keeps the angle's sign: 800 gives 2 turns and 80
    // degrees, while -450 is -1.25 turns and gives -1 turn and -90 degrees.
    const int32_t turns = WholeTurns(degrees * kOneTurn);
    static_cast<LPane*>(mRevolutionsField)->SetValue(turns);
    Str255 text;
    FloatToPString(degrees - float(turns) * 360.0f, text);
    mDegreesField->SetDescriptor(text);
    mDial->StartBroadcasting();
    mDegreesField->StartBroadcasting();
    mRevolutionsField->StartBroadcasting();
}

void CParamDialView::ListenToMessage(MessageT message, void* parameter)
{
    switch (message) {
    case msg_ParamBeginTracking:
        // The fields take the dial's angle before the start of the drag is announced, so a
        // listener that calls GetValue then reads the starting angle.
        ShowAngle(mDial->GetAngle());
        BroadcastMessage(msg_ParamBeginTracking, this);
        LCommander::SwitchTarget(mDegreesField);
        break;
    case msg_ParamEndTracking:
        BroadcastMessage(msg_ParamEndTracking, this);
        break;
    case msg_Interpolation:
        BroadcastMessage(msg_ParamInterpolation, this);
        break;
    case msg_Dial:
        ShowAngle(*static_cast<float*>(parameter));
        // During a drag the angle is reported as a passing value, with msg_ParamEndTracking to
        // close the series; otherwise it is a finished edit.
        BroadcastMessage(mDial->IsTrackingMouse() ? msg_ParamTracking : msg_ParamSet, this);
        break;
    case msg_Degrees:
        // Degrees of more than a turn carry over: with 1 turn shown, a typed 400 makes 760, shown
        // as 2 turns and 40 degrees.
        ShowAngle(float(static_cast<LPane*>(mRevolutionsField)->GetValue()) * 360.0f + *static_cast<float*>(parameter));
        BroadcastMessage(msg_ParamSet, this);
        break;
    case msg_Revolutions:
        // A typed 2.7 counts as 2 turns. Signs may differ between the fields: 1 turn beside -90
        // degrees makes 270, shown as 0 turns and 270 degrees.
        ShowAngle(float(WholeTurns(*static_cast<float*>(parameter))) * 360.0f + DegreesText());
        BroadcastMessage(msg_ParamSet, this);
        break;
    case CBroadcastEditField::msg_BumpValue: {
        int32_t step = *static_cast<int16_t*>(parameter);
        auto* target = dynamic_cast<LPane*>(LCommander::GetTarget());
        // A step in the revolutions field is a whole turn; with any other target it is one degree.
        if (target != nullptr && target->GetPaneID() == kRevolutionsPane)
            step *= 360;
        ShowAngle(GetValue() + float(step));
        BroadcastMessage(msg_ParamSet, this);
        break;
    }
    default:
        CParamView::ListenToMessage(message, parameter);
        break;
    }
}

void CParamDialView::DrawSelf()
{
    // The base erases the whole frame, so it has to draw before the lines.
    CParamView::DrawSelf();
    Rect r;
    if (!CalcLocalFrameRect(r))
        return;
    PenState savedPen;
    GetPenState(&savedPen);
    RGBColor savedFore;
    GetForeColor(&savedFore);
    PenNormal();
    // Both lines run up the same column at the right, so their order matters: the second covers
    // rows 2 to 20 there, and the first stays visible only along row 21 and at row 1.
    const struct {
        int16_t row, topOfRight, ramp;
    } lines[] = {{21, 1, 7}, {20, 2, 5}};
    for (const auto& line : lines) {
        const RGBColor colour = UGAColorRamp::GetColor(line.ramp);
        SetForeColorRGB(&colour);
        const int16_t v = int16_t(r.top + line.row), h = int16_t(r.right - 3);
        PenMoveTo(int16_t(r.left + 2), v);
        PenLineTo(h, v);
        PenLineTo(h, int16_t(r.top + line.topOfRight));
        CurrentPort()->SetPixelColor(h, int16_t(r.top + line.topOfRight), &colour);  // the line's end point
    }
    SetForeColorRGB(&savedFore);
    SetPenState(&savedPen);
}
