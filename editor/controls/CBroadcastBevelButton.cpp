/*
 * Fills the button's face with its background colour and rings it with a ramp bevel, raised or
 * sunken by the button's flag. A pushed button gets the inherited pushed look and then a sunken
 * bevel, whatever the flag says.
 */
#include "editor/controls/CBroadcastBevelButton.h"
#include "editor/controls/RampBevel.h"
#include "port/QuickDraw.h"

void CBroadcastBevelButtonImp::FinishCreateSelf()
{
    CBevelButtonImp::FinishCreateSelf();
    SetBevelWidth(-1);
}

void CBroadcastBevelButtonImp::DrawNormalBevel()
{
    auto* button = dynamic_cast<CBroadcastBevelButton*>(mControlPane);
    if (button == nullptr)
        return;
    Rect frame;
    button->CalcLocalFrameRect(frame);
    Rect face = frame;
    InsetRect(&face, 1, 1);
    const RGBColor colour = button->GetBackgroundColor();
    SetForeColorRGB(&colour);
    PaintRectangle(&face);
    // Drawn after the face, so that the fill cannot cover the bevel.
    DrawRampBevel(frame, button->IsSunken());
}

void CBroadcastBevelButtonImp::DrawPushedBevel()
{
    CBevelButtonImp::DrawPushedBevel();
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    DrawRampBevel(frame, true);
}
