/*
 * Paints a strip in one colour and then a one-pixel line along its top and its bottom, in colours
 * read from the stream or given to SetColors.
 */
#include "editor/controls/CBumperPane.h"
#include "framework/LStream.h"
#include "port/QuickDraw.h"

static RGBColor ReadColour(LStream* stream)
{
    RGBColor colour;
    colour.red = uint16_t(stream->ReadInt16());
    colour.green = uint16_t(stream->ReadInt16());
    colour.blue = uint16_t(stream->ReadInt16());
    return colour;
}

CBumperPane::CBumperPane(LStream* stream) : LPane(stream)
{
    // The stream order puts the fill first, while SetColors takes the top colour first.
    mFill = ReadColour(stream);
    mTop = ReadColour(stream);
    mBottom = ReadColour(stream);
}

void CBumperPane::SetColors(const RGBColor& top, const RGBColor& fill, const RGBColor& bottom)
{
    mTop = top;
    mFill = fill;
    mBottom = bottom;
}

void CBumperPane::DrawSelf()
{
    Rect frame;
    CalcLocalFrameRect(frame);
    PenNormal();
    SetForeColorRGB(&mFill);
    PaintRectangle(&frame);
    // Both lines end on the frame's last column (the port's lines leave out their end point).
    const Rect top = {frame.top, frame.left, int16_t(frame.top + 1), frame.right};
    // A rectangle's bottom edge is not painted itself, so in a frame from 0 to 20 this line covers
    // row 19.
    const Rect bottom = {int16_t(frame.bottom - 1), frame.left, frame.bottom, frame.right};
    SetForeColorRGB(&mTop);
    PaintRectangle(&top);
    SetForeColorRGB(&mBottom);
    PaintRectangle(&bottom);
}
