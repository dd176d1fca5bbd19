/*
 * Shows a colour in a framed box and lets the user change it in the colour dialog. The colour is
 * held with 16 bits a channel while the dialog uses 8, so PickSwatchColor converts both ways. A
 * picked colour is stored first and broadcast afterwards; SetSwatchColor by itself stores and
 * redraws without a message.
 */
#include "framework/LGAColorSwatchControl.h"
#include "framework/LStream.h"
#include "framework/UGAColorRamp.h"
#include "port/QuestionBox.h"
#include "port/QuickDraw.h"
#include "port/StringHelpers.h"

LGAColorSwatchControl::LGAColorSwatchControl(LStream* stream, ClassIDT impId) : LControlPane(stream, impId)
{
    // The cast keeps the bits of a signed read: -1 becomes 65535, full intensity.
    mColor.red = uint16_t(stream->ReadInt16());
    mColor.green = uint16_t(stream->ReadInt16());
    mColor.blue = uint16_t(stream->ReadInt16());
    stream->ReadPString(mPrompt);
}

void LGAColorSwatchControl::SetSwatchColor(const RGBColor& colour)
{
    mColor = colour;
    Refresh();
}

StringPtr LGAColorSwatchControl::GetPrompt(Str255 prompt) const
{
    CopyPString(mPrompt, prompt);
    return prompt;
}

bool LGAColorSwatchControl::PickSwatchColor()
{
    // The dialog works in bytes: blue, green, red, alpha.
    uint32_t picked = uint32_t(mColor.blue >> 8) | (uint32_t(mColor.green >> 8) << 8) | (uint32_t(mColor.red >> 8) << 16);
    // The dialog's loop serves the other windows, and a click there can take this page away.
    StPaneDeletionWatch watch(this);
    // The deletion check must come before any member is used, as the pane may have gone while the
    // dialog was open. Cancelling leaves the colour alone.
    if (!PickColor(GetTrackWindow(), nullptr, &picked) || watch.PaneIsGone())
        return false;
    const uint8_t red = uint8_t(picked >> 16), green = uint8_t(picked >> 8), blue = uint8_t(picked);
    // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and 0 stays 0. The
    // low byte of the old colour is lost: 0x1234 goes out as 0x12 and comes back as 0x1212.
    SetSwatchColor(RGBColor{uint16_t(red * 257), uint16_t(green * 257), uint16_t(blue * 257)});
    // Listeners get a pointer to the member, which already holds the new colour.
    if (mValueMessage != msg_Nothing)
        BroadcastMessage(mValueMessage, &mColor);
    return true;
}

void LGAColorSwatchControl::DrawSelf()
{
    Rect frame;
    CalcLocalFrameRect(frame);
    // Just the border turns grey when the control is disabled or inactive; the swatch keeps its
    // full colour.
    const RGBColor edge = UGAColorRamp::GetColor(IsEnabled() && IsActive() ? UGAColorRamp::colorRamp_Black : 7);
    SetForeColorRGB(&edge);
    FrameRectangle(&frame);
    Rect inside = frame;
    InsetRect(&inside, 1, 1);
    const RGBColor white = UGAColorRamp::GetWhiteColor();
    SetForeColorRGB(&white);
    FrameRectangle(&inside);
    // The colour fills what is left inside the border and the white ring, two pixels in from the
    // frame.
    InsetRect(&inside, 1, 1);
    SetForeColorRGB(&mColor);
    PaintRectangle(&inside);
}
