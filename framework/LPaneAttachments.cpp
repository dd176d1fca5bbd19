/*
 * Draws borders and backgrounds for a host from the frame rectangle that arrives as the message
 * parameter. Each ExecuteSelf does nothing without a frame, and otherwise sets the port's colours,
 * draws and puts them back, so that the host's own drawing starts from the state it expects.
 */
#include "framework/LPaneAttachments.h"
#include "framework/LPane.h"
#include "framework/LStream.h"
#include "framework/UGAColorRamp.h"
#include "port/QuickDraw.h"

static RGBColor ReadColour(LStream* stream)
{
    RGBColor colour;
    // The cast keeps the bits of the signed read: -1 becomes 65535, the full intensity.
    colour.red = uint16_t(stream->ReadInt16());
    colour.green = uint16_t(stream->ReadInt16());
    colour.blue = uint16_t(stream->ReadInt16());
    return colour;
}

LBorderAttachment::LBorderAttachment(LStream* stream) : LAttachment(stream)
{
    // Set after the base constructor, so this message holds whatever the base left there.
    mMessage = msg_DrawOrPrint;
    mPenSize.v = stream->ReadInt16();
    mPenSize.h = stream->ReadInt16();
    // The value is dropped, but its two bytes must be consumed for the pattern to start at the
    // right place.
    stream->ReadInt16();  // pen mode: the port draws in copy mode
    stream->ReadBlock(mPattern.pat, sizeof(mPattern.pat));
    mForeColor = ReadColour(stream);
    mBackColor = ReadColour(stream);
}

void LBorderAttachment::ExecuteSelf(MessageT, void* parameter)
{
    if (parameter == nullptr)
        return;
    const Rect frame = *static_cast<const Rect*>(parameter);
    PenState saved;
    GetPenState(&saved);
    RGBColor fore, back;
    GetForeColor(&fore);
    GetBackColor(&back);
    SetForeColorRGB(&mForeColor);
    SetBackColorRGB(&mBackColor);
    PenNormal();
    PenPat(&mPattern);
    // The port frames one pixel wide: the pen's thickness is that many frames, inwards.
    const int16_t thickness = mPenSize.h > mPenSize.v ? mPenSize.h : mPenSize.v;
    Rect ring = frame;
    // Stops early when the frame is used up: a pen of 3 on a 10 by 4 frame draws rings of 10 by 4
    // and 8 by 2, then ends at height 0.
    for (int16_t i = 0; i < thickness && ring.right > ring.left && ring.bottom > ring.top; ++i) {
        FrameRectangle(&ring);
        InsetRect(&ring, 1, 1);
    }
    SetPenState(&saved);
    SetForeColorRGB(&fore);
    SetBackColorRGB(&back);
}

LColorEraseAttachment::LColorEraseAttachment(LStream* stream) : LAttachment(stream)
{
    mMessage = msg_DrawOrPrint;
    mColor = ReadColour(stream);
}

LColorEraseAttachment::LColorEraseAttachment(const RGBColor& colour, bool executeHost)
    : LAttachment(msg_DrawOrPrint, executeHost), mColor(colour)
{
}

void LColorEraseAttachment::ExecuteSelf(MessageT, void* parameter)
{
    if (parameter == nullptr)
        return;
    const Rect frame = *static_cast<const Rect*>(parameter);
    RGBColor back;
    GetBackColor(&back);
    // Erasing fills with the back colour, so the wanted colour is swapped in for the call.
    SetBackColorRGB(&mColor);
    EraseRectangle(&frame);
    SetBackColorRGB(&back);
}

LWindowThemeAttachment::LWindowThemeAttachment(LStream* stream) : LAttachment(stream)
{
    mMessage = msg_DrawOrPrint;
}

void LWindowThemeAttachment::ExecuteSelf(MessageT, void* parameter)
{
    if (parameter == nullptr)
        return;
    const Rect frame = *static_cast<const Rect*>(parameter);
    auto* pane = dynamic_cast<LPane*>(GetOwnerHost());
    // A host that is not a pane counts as active.
    const bool active = pane == nullptr || pane->IsActive();
    const RGBColor theme = UGAColorRamp::GetColor(active ? 1 : 2);
    RGBColor back;
    GetBackColor(&back);
    SetBackColorRGB(&theme);
    EraseRectangle(&frame);
    SetBackColorRGB(&back);
}
