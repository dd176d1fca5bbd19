/*
 * Draws the display-only controls from the state of their pane: each DrawSelf leaves at once
 * without a pane, takes the local frame and paints it with the base class's ramp helpers. The
 * progress bar converts the control's value to pixels in FilledWidth and paints that much. The
 * chasing arrows keep their own frame number, which NextFrame advances before drawing at once, so
 * the turning depends on repeated calls to it.
 */
#include "framework/LGAPanelImps.h"
#include "framework/LControlPane.h"
#include "port/QuickDraw.h"

void LGAStaticTextImp::DrawSelf()
{
    if (mControlPane == nullptr)
        return;
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    // Dimming follows the enabled state alone here, where the placard and the separator ask
    // IsActiveAndEnabled.
    DrawTitle(frame, !mControlPane->IsEnabled());
}

void LGAPlacardImp::DrawSelf()
{
    if (mControlPane == nullptr)
        return;
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    const bool dimmed = !IsActiveAndEnabled();
    FillWithRamp(frame, dimmed ? 1 : 2);
    FrameWithRamp(frame, dimmed ? 5 : 10);
    Rect inner = frame;
    InsetRect(&inner, 1, 1);
    if (!dimmed)
        DrawBevelEdges(inner, UGAColorRamp::colorRamp_White, 5);
    DrawTitle(inner, dimmed);
}

void LGASeparatorImp::DrawSelf()
{
    if (mControlPane == nullptr)
        return;
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    const int16_t dark = IsActiveAndEnabled() ? 7 : 4;
    // A square frame counts as horizontal.
    if (frame.right - frame.left >= frame.bottom - frame.top) {
        LineWithRamp(frame.left, frame.top, int16_t(frame.right - 1), frame.top, dark);
        LineWithRamp(frame.left, int16_t(frame.top + 1), int16_t(frame.right - 1), int16_t(frame.top + 1),
                     UGAColorRamp::colorRamp_White);
    } else {
        LineWithRamp(frame.left, frame.top, frame.left, int16_t(frame.bottom - 1), dark);
        LineWithRamp(int16_t(frame.left + 1), frame.top, int16_t(frame.left + 1), int16_t(frame.bottom - 1),
                     UGAColorRamp::colorRamp_White);
    }
}

void LGAWindowHeaderImp::DrawSelf()
{
    if (mControlPane == nullptr)
        return;
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    FillWithRamp(frame, 2);
    DrawBevelEdges(frame, UGAColorRamp::colorRamp_White, 6);
    // Drawn last, so black replaces the bottom edge that the bevel has just painted.
    LineWithRamp(frame.left, int16_t(frame.bottom - 1), int16_t(frame.right - 1), int16_t(frame.bottom - 1),
                 UGAColorRamp::colorRamp_Black);
}

int32_t LGAProgressBarImp::FilledWidth() const
{
    if (mControlPane == nullptr)
        return 0;
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    // Leaves out the one-pixel frame on both sides.
    const int32_t inside = frame.right - frame.left - 2;
    const int32_t range = mControlPane->GetMaxValue() - mControlPane->GetMinValue();
    if (inside <= 0 || range <= 0)
        return 0;
    // The product is taken in 64 bits because value times width can exceed 32. With 100 pixels
    // inside, a range of 0 to 200 and a value of 50, the result is 5000 / 200 = 25. The division
    // rounds down, so the bar is full just when the value reaches the maximum.
    return int32_t(int64_t(mControlPane->GetValue() - mControlPane->GetMinValue()) * inside / range);
}

void LGAProgressBarImp::DrawSelf()
{
    if (mControlPane == nullptr)
        return;
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    FrameWithRamp(frame, IsActiveAndEnabled() ? UGAColorRamp::colorRamp_Black : 7);
    Rect inside = frame;
    InsetRect(&inside, 1, 1);
    FillWithRamp(inside, 3);
    if (mControlKind == 81) {  // indeterminate: diagonal stripes
        // A stripe starts every 8 pixels and moves one pixel right for each pixel down: with an
        // inside 10 high it runs from h to h + 9.
        for (int16_t h = inside.left; h < inside.right; h = int16_t(h + 8))
            LineWithRamp(h, inside.top, int16_t(h + (inside.bottom - inside.top) - 1), int16_t(inside.bottom - 1), 8);
        return;
    }
    Rect filled = inside;
    filled.right = int16_t(inside.left + FilledWidth());
    if (filled.right > filled.left)
        FillWithRamp(filled, 9);
}

void LGAChasingArrowsImp::NextFrame()
{
    // Wraps from 7 back to 0, which keeps mFrame a valid index for the eight directions.
    mFrame = int16_t((mFrame + 1) % kFrames);
    DrawNow();
}

void LGAChasingArrowsImp::DrawSelf()
{
    if (mControlPane == nullptr)
        return;
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    mControlPane->ApplyForeAndBackColors();
    EraseRectangle(&frame);
    const int16_t cx = int16_t((frame.left + frame.right) / 2), cy = int16_t((frame.top + frame.bottom) / 2);
    // Half the shorter side less one pixel: a frame of 20 by 30 gives 9. Tiny frames give 0 or
    // less and draw nothing.
    const int16_t radius = int16_t(((frame.right - frame.left) < (frame.bottom - frame.top) ? (frame.right - frame.left)
                                                                                           : (frame.bottom - frame.top)) /
                                   2 - 1);
    if (radius <= 0)
        return;
    // Eight dots round the circle; the ones just behind the leading dot fade.
    static const int8_t kDirection[kFrames][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    for (int16_t i = 0; i < kFrames; ++i) {
        // Counts how many steps dot i lies behind the leading one; adding kFrames keeps the
        // remainder from going negative. With mFrame 1 and i 6 it is (1 - 6 + 8) % 8 = 3.
        const int16_t age = int16_t((mFrame - i + kFrames) % kFrames);
        // Multiplies before dividing to keep the fraction: radius 9 gives 63 / 10 = 6 pixels from
        // the centre.
        const int16_t h = int16_t(cx + kDirection[i][0] * radius * 7 / 10);
        const int16_t v = int16_t(cy + kDirection[i][1] * radius * 7 / 10);
        // The entry falls from 12 at the leading dot by 2 a step to 2 at age 5, and ages 6 and 7
        // stay at 2.
        const int16_t entry = int16_t(age < 6 ? 12 - 2 * age : 2);
        // Both ends are the same point, so this comes down to the single pixel that LineWithRamp
        // sets at its end.
        LineWithRamp(h, v, h, v, entry);
    }
}
