/*
 * Draws push buttons, check boxes and pop-up buttons in the editor's look, leaving their behaviour
 * to the framework classes beneath. Faces are ramp fills with ramp bevels, and check boxes and
 * arrows are picture resources. Pushed and dimmed push buttons start from the framework's face.
 */
#include "editor/controls/CControlImps.h"
#include "editor/controls/RampBevel.h"
#include "framework/LGAGraphicImps.h"
#include "port/QuickDraw.h"

void CPushButtonImp::DrawNormalFace(const Rect& face)
{
    FillWithRamp(face, 4);
    DrawRampBevel(face, false);
}

void CPushButtonImp::DrawPushedFace(const Rect& face)
{
    // The framework's face goes first, or it would paint over the bevel.
    LGAPushButtonImp::DrawPushedFace(face);
    DrawRampBevel(face, true);
}

void CPushButtonImp::DrawDimmedFace(const Rect& face)
{
    LGAPushButtonImp::DrawDimmedFace(face);
    DrawRampBevel(face, false);
}

void CCheckBoxImp::DrawBox(const Rect& box, int32_t value, bool pushed, bool dimmed)
{
    DrawPictureResource(value == 1 ? kCheckedPicture : kUncheckedPicture, box);
    // The framework's transforms: a pressed box is framed dark, a dimmed one light.
    if (pushed)
        FrameWithRamp(box, 10);
    else if (dimmed)
        FrameWithRamp(box, 4);
}

void CPopupButtonImp::DrawPopupFace(const Rect& box, bool pushed, bool dimmed)
{
    // A dimmed pop-up is left wholly to the framework, here and for its arrow.
    if (dimmed) {
        LGAPopupButtonImp::DrawPopupFace(box, pushed, dimmed);
        return;
    }
    Rect face = box;
    InsetRect(&face, 1, 1);
    FillWithRamp(face, pushed ? 9 : 4);
    DrawRampBevel(box, false);
}

void CPopupButtonImp::DrawPopupArrow(const Rect& box, bool pushed, bool dimmed)
{
    if (dimmed) {
        LGAPopupButtonImp::DrawPopupArrow(box, pushed, dimmed);
        return;
    }
    const int16_t centre = int16_t((box.top + box.bottom) / 2);
    // The arrow is 13 wide and 7 high. In a box 100 wide and 20 high the centre is 10, so it
    // covers rows 6 to 12 and columns 83 to 95.
    const Rect arrow = {int16_t(centre - 4), int16_t(box.right - 17), int16_t(centre + 3), int16_t(box.right - 4)};
    DrawPictureResource(pushed ? kPushedArrowPicture : kArrowPicture, arrow);
}
