/*
 * Draws a single line of text that also serves as the pane's descriptor and value. A number is
 * stored only as its text and is parsed again on each read, and setting either form ends in
 * SetDescriptor, which asks for a redraw.
 */
#include "framework/LCaption.h"
#include "framework/LStream.h"
#include "framework/UTextTraits.h"
#include "port/QuickDraw.h"
#include "port/StringHelpers.h"

LCaption::LCaption(LStream* stream) : LPane(stream)
{
    stream->ReadPString(mText);
    mTextTraitsID = stream->ReadInt16();
}

LCaption::LCaption(const SPaneInfo& pane, ConstStr255Param text, int16_t textTraitsId)
    : LPane(pane), mTextTraitsID(textTraitsId)
{
    CopyPString(text, mText);
}

StringPtr LCaption::GetDescriptor(Str255 descriptor) const
{
    CopyPString(mText, descriptor);
    return descriptor;
}

void LCaption::SetDescriptor(ConstStr255Param descriptor)
{
    CopyPString(descriptor, mText);
    Refresh();
}

int32_t LCaption::GetValue() const
{
    int32_t value = 0;
    // Empty text is not parsed and counts as 0.
    if (mText[0] > 0)
        PStringToInt(mText, &value);
    return value;
}

void LCaption::SetValue(int32_t value)
{
    Str255 text;
    IntToPString(value, text);
    SetDescriptor(text);
}

void LCaption::DrawSelf()
{
    Rect frame;
    CalcLocalFrameRect(frame);
    // Must come before the measuring below, which uses the font set in the port.
    const int16_t justification = UTextTraits::SetPortTextTraits(mTextTraitsID);
    FontInfo font;
    GetFontInfo(&font);
    const int32_t width = StringWidth(mText);
    int32_t h = frame.left;
    // A text 40 wide in a frame 100 wide starts 30 from the left; one 140 wide starts 20 left of
    // the frame.
    if (justification == teCenter)
        h = frame.left + (frame.right - frame.left - width) / 2;
    else if (justification == teFlushRight)
        h = frame.right - width;
    PenMoveTo(int16_t(h), int16_t(frame.top + font.ascent));
    DrawPascalString(mText);
}
