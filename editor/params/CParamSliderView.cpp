/*
 * Keeps a slider and a value field showing one number and reports edits of either to the view's
 * listeners. The field is the source of the value: GetValue parses its text, so fractions survive
 * there while the slider holds whole numbers. A slider move is therefore written to the field
 * before it is announced, and a typed value moves the thumb. Both writes are made silently, so one
 * edit does not set off another.
 */
#include "editor/params/CParamSliderView.h"
#include "editor/controls/CSliderImp.h"
#include "editor/params/CBroadcastEditField.h"
#include "editor/params/CInterpolationButton.h"
#include "framework/LCommander.h"
#include "framework/LSlider.h"
#include "framework/LStream.h"
#include "framework/UReanimator.h"
#include "port/LException.h"
#include "port/StringHelpers.h"
#include <cstdint>

namespace {
constexpr MessageT msg_Interpolation = 'Terp', msg_Slider = 'Slid', msg_ValueField = 'Edit';

// Toward zero, held within int32 so that a typed 1e12 cannot overflow the conversion.
int32_t TruncateToInt32(float value)
{
    if (!(value == value))
        return 0;
    // 2147483520 is the largest float below 2 to the 31st; the next float up no longer fits an
    // int32. The lower bound is itself exact.
    if (value >= 2147483520.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(value);
}
}  // namespace

CParamSliderView::CParamSliderView(LStream* stream) : CParamView(stream)
{
    int16_t innerId = 0;
    *stream >> innerId;
    // Creates the panes that FinishCreateSelf requires, which is why it happens during
    // construction.
    ThrowIfNil(UReanimator::CreateView(innerId, this, LCommander::GetDefaultCommander()));
}

void CParamSliderView::FinishCreateSelf()
{
    CParamView::FinishCreateSelf();
    mInterpolation = ThrowIfNil(dynamic_cast<CInterpolationButton*>(FindPaneByID('Terp')));
    mValueField = ThrowIfNil(dynamic_cast<CBroadcastEditField*>(FindPaneByID('Edit')));
    mSlider = ThrowIfNil(dynamic_cast<LSlider*>(FindPaneByID('Slid')));
    // These three sit in the inner view, out of reach of the base's loop over direct subpanes.
    mInterpolation->AddListener(this);
    mValueField->AddListener(this);
    mSlider->AddListener(this);
}

CSliderImp* CParamSliderView::SliderImp() const
{
    // The thumb's drag state is known only to CSliderImp, so a slider resource with another kind
    // of control imp ends in a throw here.
    return ThrowIfNil(dynamic_cast<CSliderImp*>(mSlider->GetControlImp()));
}

float CParamSliderView::GetMinimum()
{
    // Answers in the slider's whole numbers, so a limit set as 12.75 reads back as 12.
    return float(mSlider->GetMinValue());
}

float CParamSliderView::GetMaximum()
{
    return float(mSlider->GetMaxValue());
}

// The range moves without the slider reporting a value of its own.
void CParamSliderView::SetMinimum(float value)
{
    mSlider->StopBroadcasting();
    mSlider->SetMinValue(TruncateToInt32(value));
    mSlider->StartBroadcasting();
}

void CParamSliderView::SetMaximum(float value)
{
    mSlider->StopBroadcasting();
    mSlider->SetMaxValue(TruncateToInt32(value));
    mSlider->StartBroadcasting();
}

int16_t CParamSliderView::GetMenuChoice()
{
    return mInterpolation->GetInterpolationChoice();
}

void CParamSliderView::SetMenuChoice(int16_t choice)
{
    mInterpolation->ShowInterpolationChoice(choice);
}

float CParamSliderView::GetValue()
{
    Str255 text;
    mValueField->GetDescriptor(text);
    // Left at 0 when the text is no number, so a caller cannot tell an empty field from a zero.
    float value = 0.0f;
    CBroadcastEditField::ReadNumber(text, value);
    return value;
}

void CParamSliderView::SetValue(float value)
{
    // Neither field nor thumb is touched during a drag; the drag writes the field itself through
    // msg_Slider.
    if (SliderImp()->IsTrackingThumb())
        return;  // the user's drag wins
    ShowFieldValue(value);
    PutThumbAt(int16_t(TruncateToInt32(value)));
}

void CParamSliderView::ShowFieldValue(float value)
{
    Str255 text;
    FloatToPString(value, text);
    // With broadcasting on, the new text could come back as a typed value and be reported as a
    // user's edit.
    mValueField->StopBroadcasting();
    mValueField->SetDescriptor(text);
    mValueField->StartBroadcasting();
}

void CParamSliderView::PutThumbAt(int32_t value)
{
    // Stored past the slider's limits: with a travel of 0 to 100, a value of 250 is kept as 250.
    // The redraw is asked for separately.
    mSlider->StoreValue(value);
    mSlider->Refresh();
}

void CParamSliderView::ListenToMessage(MessageT message, void* parameter)
{
    switch (message) {
    case msg_Interpolation:
        BroadcastMessage(msg_ParamInterpolation, this);
        break;
    case msg_ParamBeginTracking:
        BroadcastMessage(msg_ParamBeginTracking, this);
        LCommander::SwitchTarget(mValueField);
        break;
    case msg_ParamEndTracking:
        BroadcastMessage(msg_ParamEndTracking, this);
        break;
    case msg_Slider: {
        const int32_t value = *static_cast<int32_t*>(parameter);
        // The field must be written before the broadcast below, because listeners get the value
        // from it.
        ShowFieldValue(float(value));
        LCommander::SwitchTarget(mValueField);
        // A move during a drag is one of a series that msg_ParamEndTracking closes; any other move
        // is complete in itself.
        BroadcastMessage(SliderImp()->IsTrackingThumb() ? msg_ParamTracking : msg_ParamSet, this);
        break;
    }
    case msg_ValueField:
        // The thumb takes the whole part while the field keeps its text: a typed 12.75 puts the
        // thumb at 12, and GetValue still gives 12.75.
        PutThumbAt(TruncateToInt32(*static_cast<float*>(parameter)));
        BroadcastMessage(msg_ParamSet, this);
        break;
    case CBroadcastEditField::msg_BumpValue: {
        // A field that holds no number is left alone: stepping it would invent a value.
        Str255 text;
        float value = 0.0f;
        if (!CBroadcastEditField::ReadNumber(mValueField->GetDescriptor(text), value))
            break;
        // The fraction survives a step: 2.5 stepped by 1 shows 3.5.
        ShowFieldValue(value + float(*static_cast<int16_t*>(parameter)));
        BroadcastMessage(msg_ParamSet, this);
        break;
    }
    default:
        CParamView::ListenToMessage(message, parameter);
        break;
    }
}
