/*
 * Reads a pane ID and an inset from the stream, then looks the pane up afresh at each draw and
 * colours the ring by whether that pane is the target.
 */
#include "framework/LGAFocusBorder.h"
#include "framework/LCommander.h"
#include "framework/LStream.h"
#include "framework/UGAColorRamp.h"
#include "port/QuickDraw.h"

LGAFocusBorder::LGAFocusBorder(LStream* stream) : LView(stream)
{
    mCommanderID = stream->ReadInt32();
    mInset = stream->ReadInt16();
}

bool LGAFocusBorder::HasFocus() const
{
    auto* self = const_cast<LGAFocusBorder*>(this);
    // An ID of 0, a pane that is not found and a pane that is no LCommander all end as null, hence
    // no focus.
    auto* commander = dynamic_cast<LCommander*>(mCommanderID != 0 ? self->FindPaneByID(mCommanderID) : nullptr);
    return commander != nullptr && commander->IsTarget();
}

void LGAFocusBorder::DrawSelf()
{
    Rect frame;
    CalcLocalFrameRect(frame);
    InsetRect(&frame, mInset, mInset);
    const RGBColor ring = HasFocus() ? UGAColorRamp::GetFocusAccentColor() : UGAColorRamp::GetColor(2);
    SetForeColorRGB(&ring);
    PenNormal();
    PenSize(kRingWidth, kRingWidth);
    FrameRectangle(&frame);
    PenNormal();
}
