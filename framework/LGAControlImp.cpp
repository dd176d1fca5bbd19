/*
 * Keeps the title, text traits ID, control kind and pushed state for the appearance classes and
 * paints with entries of the grey ramp on the current port. SetDescriptor asks for a later
 * repaint, while SetPushedState draws at once. The ramp helpers set the port's fore colour and
 * leave it set, so drawing that follows them has to choose its own colour. Both DrawTitle forms
 * end in DrawLabel, which places the text.
 */
#include "framework/LGAControlImp.h"
#include "framework/LControlPane.h"
#include "framework/UTextTraits.h"
#include "port/QuickDraw.h"
#include "port/StringHelpers.h"

void LGAControlImp::Init(LControlPane* controlPane, int16_t controlKind, ConstStr255Param title,
                         int16_t textTraitsId, int32_t refCon)
{
    LControlImp::Init(controlPane, controlKind, title, textTraitsId, refCon);
    mControlKind = controlKind;
    mTextTraitsID = textTraitsId;
    mRefCon = refCon;
    // A null title leaves mTitle as it was, which is empty on a new object.
    if (title != nullptr)
        CopyPString(title, mTitle);
}

StringPtr LGAControlImp::GetDescriptor(Str255 descriptor) const
{
    CopyPString(mTitle, descriptor);
    return descriptor;
}

void LGAControlImp::SetDescriptor(ConstStr255Param descriptor)
{
    CopyPString(descriptor, mTitle);
    Refresh();
}

void LGAControlImp::SetPushedState(bool pushed)
{
    if (pushed == mPushed)
        return;
    mPushed = pushed;
    DrawNow();
}

void LGAControlImp::FillWithRamp(const Rect& rect, int16_t entry)
{
    const RGBColor colour = UGAColorRamp::GetColor(entry);
    SetForeColorRGB(&colour);
    PaintRectangle(&rect);
}

void LGAControlImp::FrameWithRamp(const Rect& rect, int16_t entry)
{
    const RGBColor colour = UGAColorRamp::GetColor(entry);
    SetForeColorRGB(&colour);
    FrameRectangle(&rect);
}

void LGAControlImp::LineWithRamp(int16_t h1, int16_t v1, int16_t h2, int16_t v2, int16_t entry)
{
    const RGBColor colour = UGAColorRamp::GetColor(entry);
    SetForeColorRGB(&colour);
    PenMoveTo(h1, v1);
    PenLineTo(h2, v2);
    // The port's lines leave out their end point; these include it.
    CurrentPort()->SetPixelColor(h2, v2, &colour);
}

void LGAControlImp::DrawBevelEdges(const Rect& r, int16_t topLeftEntry, int16_t bottomRightEntry)
{
    // The top-left colour owns the bottom-left and top-right corner pixels: its two lines run the
    // full length, and the other two start at left + 1 and stop at top + 1. The - 1 is there
    // because a Rect's right and bottom lie just outside it.
    LineWithRamp(r.left, int16_t(r.bottom - 1), r.left, r.top, topLeftEntry);
    LineWithRamp(r.left, r.top, int16_t(r.right - 1), r.top, topLeftEntry);
    LineWithRamp(int16_t(r.left + 1), int16_t(r.bottom - 1), int16_t(r.right - 1), int16_t(r.bottom - 1),
                 bottomRightEntry);
    LineWithRamp(int16_t(r.right - 1), int16_t(r.bottom - 1), int16_t(r.right - 1), int16_t(r.top + 1),
                 bottomRightEntry);
}

void LGAControlImp::DrawTitle(const Rect& box, bool dimmed) const
{
    TextTraitsRecord traits;
    UTextTraits::LoadTextTraits(mTextTraitsID, traits);
    DrawTitle(box, dimmed, traits.justification);
}

void LGAControlImp::DrawTitle(const Rect& box, bool dimmed, int16_t justification) const
{
    DrawLabel(mTitle, box, dimmed, justification);
}

void LGAControlImp::DrawLabel(ConstStr255Param text, const Rect& box, bool dimmed, int16_t justification) const
{
    if (text[0] == 0)
        return;
    UTextTraits::SetPortTextTraits(mTextTraitsID);
    // The grey comes after the text traits so that it is the last colour chosen before the text is
    // drawn.
    if (dimmed) {
        const RGBColor grey = UGAColorRamp::GetColor(7);
        SetForeColorRGB(&grey);
    }
    FontInfo font;
    GetFontInfo(&font);
    const int32_t width = StringWidth(text);
    int32_t h = box.left;
    // In a box from 0 to 100, text 40 wide starts at 30 when centred and at 60 when flush right.
    // Other justification values keep the left edge.
    if (justification == teCenter)
        h = box.left + (box.right - box.left - width) / 2;
    else if (justification == teFlushRight)
        h = box.right - width;
    // The pen sits on the baseline, so the ascent is added to the centred top: a box 16 high with
    // ascent 9 and descent 3 gives 2 + 9 = 11.
    const int32_t v = box.top + (box.bottom - box.top - (font.ascent + font.descent)) / 2 + font.ascent;
    PenMoveTo(int16_t(h), int16_t(v));
    DrawPascalString(text);
}
