#include "editor/params/CVersCaption.h"
#include "framework/LStream.h"
#include "framework/UTextTraits.h"
#include "port/QuickDraw.h"

CVersCaption::CVersCaption(LStream* stream) : LCaption(stream)
{
    mFlagA = stream->ReadUInt8();
    mFlagB = stream->ReadUInt8();
}

RGBColor CVersCaption::DimmedColor(const RGBColor& colour)
{
    return RGBColor{uint16_t((uint32_t(colour.red) + 65535) / 2), uint16_t((uint32_t(colour.green) + 65535) / 2),
                    uint16_t((uint32_t(colour.blue) + 65535) / 2)};
}

void CVersCaption::DrawSelf()
{
    Rect frame;
    CalcLocalFrameRect(frame);
    const int16_t justification = UTextTraits::SetPortTextTraits(GetTextTraitsID());
    if (!IsActive()) {
        RGBColor colour;
        GetForeColor(&colour);
        const RGBColor dimmed = DimmedColor(colour);
        SetForeColorRGB(&dimmed);
    }
    Str255 text;
    GetDescriptor(text);
    FontInfo font;
    GetFontInfo(&font);
    const int32_t width = StringWidth(text);
    int32_t h = frame.left;
    if (justification == teCenter)
        h = frame.left + (frame.right - frame.left - width) / 2;
    else if (justification == teFlushRight)
        h = frame.right - width;
    PenMoveTo(int16_t(h), int16_t(frame.top + font.ascent));
    DrawPascalString(text);
}
