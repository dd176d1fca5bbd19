/*
 * Shows and edits one colour through a swatch, three channel fields and a picker, and reports
 * edits as msg_ParamSet with the view. The swatch holds the colour that GetColor reads; the fields
 * are a copy, rewritten by ShowChannelValues. A typed value or a step goes into the swatch first,
 * then into the fields, and only then to the listeners, so that a listener calling GetColor gets
 * the new colour. The code's own writes to swatch and fields are made with their broadcasting off.
 */
#include "editor/params/CParamColorView.h"
#include "editor/params/CBroadcastEditField.h"
#include "editor/params/CColorPickerControl.h"
#include "editor/params/CInterpolationButton.h"
#include "framework/LCommander.h"
#include "framework/LGAColorSwatchControl.h"
#include "framework/LStream.h"
#include "framework/UReanimator.h"
#include "port/LException.h"
#include <algorithm>

namespace {
constexpr MessageT msg_Interpolation = 'Terp', msg_Swatch = 'Colr';
constexpr PaneIDT kChannelPanes[3] = {'cRed', 'cGrn', 'cBlu'};

// The pointer lets a caller read or change the channel in place. Any index other than 0 and 1
// gives blue, so a -1 from ChannelOfPane has to be caught before the call.
uint16_t* ChannelOf(RGBColor& colour, int channel)
{
    return channel == 0 ? &colour.red : channel == 1 ? &colour.green : &colour.blue;
}

int ChannelOfPane(PaneIDT id)
{
    for (int channel = 0; channel < 3; ++channel) {
        if (kChannelPanes[channel] == id)
            return channel;
    }
    return -1;
}
}  // namespace

CParamColorView::CParamColorView(LStream* stream) : CParamView(stream)
{
    int16_t innerId = 0;
    *stream >> innerId;
    // The inner view has to be built here, because FinishCreateSelf looks up its panes and throws
    // if one is absent.
    ThrowIfNil(UReanimator::CreateView(innerId, this, LCommander::GetDefaultCommander()));
}

void CParamColorView::FinishCreateSelf()
{
    CParamView::FinishCreateSelf();
    mInterpolation = ThrowIfNil(dynamic_cast<CInterpolationButton*>(FindPaneByID('Terp')));
    for (int channel = 0; channel < 3; ++channel)
        mChannelFields[channel] = ThrowIfNil(dynamic_cast<CBroadcastEditField*>(FindPaneByID(kChannelPanes[channel])));
    mSwatch = ThrowIfNil(dynamic_cast<LGAColorSwatchControl*>(FindPaneByID('Colr')));
    mPicker = ThrowIfNil(dynamic_cast<CColorPickerControl*>(FindPaneByID('Pick')));
    // The base listens to direct subpanes only, and these controls come with the inner view, so
    // each is registered by hand.
    mInterpolation->AddListener(this);
    for (CBroadcastEditField* field : mChannelFields)
        field->AddListener(this);
    mSwatch->AddListener(this);
    mPicker->AddListener(this);
}

int16_t CParamColorView::GetMenuChoice()
{
    return mInterpolation->GetInterpolationChoice();
}

void CParamColorView::SetMenuChoice(int16_t choice)
{
    mInterpolation->ShowInterpolationChoice(choice);
}

uint32_t CParamColorView::GetColor() const
{
    RGBColor colour;
    mSwatch->GetSwatchColor(colour);
    // The high byte of each 16-bit channel is kept: 0x8000, 0x4000 and 0x2000 give 0xFF804020.
    return 0xFF000000u | (uint32_t(colour.red >> 8) << 16) | (uint32_t(colour.green >> 8) << 8) |
           uint32_t(colour.blue >> 8);
}

void CParamColorView::SetColor(uint32_t argb)
{
    const RGBColor colour = {uint16_t(((argb >> 16) & 0xFF) << 8), uint16_t(((argb >> 8) & 0xFF) << 8),
                             uint16_t((argb & 0xFF) << 8)};
    SetSwatchQuietly(colour);
    ShowChannelValues();
}

void CParamColorView::SetSwatchQuietly(const RGBColor& colour)
{
    mSwatch->StopBroadcasting();
    mSwatch->SetSwatchColor(colour);
    mSwatch->StartBroadcasting();
}

void CParamColorView::ShowChannelValues()
{
    RGBColor colour;
    mSwatch->GetSwatchColor(colour);
    for (int channel = 0; channel < 3; ++channel) {
        CBroadcastEditField* field = mChannelFields[channel];
        // Filling a field must not look like a typed commit, which would come back into
        // ListenToMessage.
        field->StopBroadcasting();
        static_cast<LPane*>(field)->SetValue(*ChannelOf(colour, channel) >> 8);
        field->StartBroadcasting();
    }
}

void CParamColorView::ListenToMessage(MessageT message, void* parameter)
{
    // A channel field's commit arrives with the field's pane id as the message, so it is looked up
    // in the pane table before the switch.
    const int committed = ChannelOfPane(PaneIDT(message));
    if (committed >= 0) {
        // Each channel is a byte: a typed 300 is held at 255 rather than wrapped to 44, and a
        // field that holds no number keeps the channel it had.
        RGBColor colour;
        mSwatch->GetSwatchColor(colour);
        // All three fields are read, not just the committed one, so text typed in another field
        // counts as well. Fractions are dropped: 12.7 gives 12.
        for (int channel = 0; channel < 3; ++channel) {
            Str255 text;
            float typed = 0.0f;
            if (CBroadcastEditField::ReadNumber(mChannelFields[channel]->GetDescriptor(text), typed))
                *ChannelOf(colour, channel) = uint16_t(int32_t(std::clamp(typed, 0.0f, 255.0f)) << 8);
        }
        SetSwatchQuietly(colour);
        ShowChannelValues();
        BroadcastMessage(msg_ParamSet, this);
        return;
    }
    switch (message) {
    case msg_Interpolation:
        BroadcastMessage(msg_ParamInterpolation, this);
        break;
    case msg_Swatch:
        ShowChannelValues();
        BroadcastMessage(msg_ParamSet, this);
        break;
    case CColorPickerControl::msg_Picked:
        // A pick only shows the colour; the listeners are told when msg_PickingEnded comes.
        SetColor(mPicker->GetColor());
        break;
    case CColorPickerControl::msg_PickingEnded:
        BroadcastMessage(msg_ParamSet, this);
        break;
    case CBroadcastEditField::msg_BumpValue: {
        // The byte wraps: Up at 255 gives 0.
        const uint32_t argb = GetColor();
        // Each byte fills both halves of its channel, 0xFF becoming 0xFFFF, and a step adds 256,
        // so only the high byte moves. At 255, 65535 + 256 is cut to 16 bits as 255, whose high
        // byte is 0; a step of -1 from 0 gives 65280, high byte 255.
        RGBColor colour = {uint16_t(((argb >> 16) & 0xFF) * 257), uint16_t(((argb >> 8) & 0xFF) * 257),
                           uint16_t((argb & 0xFF) * 257)};
        // The message carries only the step, so the field meant is taken from the current command
        // target. If that is no channel field, the colour keeps its value.
        auto* target = dynamic_cast<LPane*>(LCommander::GetTarget());
        const int channel = target != nullptr ? ChannelOfPane(target->GetPaneID()) : -1;
        if (channel >= 0) {
            uint16_t* value = ChannelOf(colour, channel);
            *value = uint16_t(uint32_t(*value) + uint32_t(int32_t(*static_cast<int16_t*>(parameter)) * 256));
        }
        SetSwatchQuietly(colour);
        ShowChannelValues();
        BroadcastMessage(msg_ParamSet, this);
        break;
    }
    default:
        CParamView::ListenToMessage(message, parameter);
        break;
    }
}
