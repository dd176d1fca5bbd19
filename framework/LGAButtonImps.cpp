/*
 * Draws the clickable buttons from their pane's frame, value and state, using entries of the grey
 * ramp. Dimmed takes precedence over pushed in the faces, marks and arrows. Check box and radio
 * button share one DrawSelf and differ in the virtual DrawBox. The little arrows also split the
 * frame into two hot spots and remember which half is held, from HotSpotAction until DoneTracking,
 * so that DrawSelf can show that half pushed.
 */
#include "framework/LGAButtonImps.h"
#include "framework/LControlPane.h"
#include "framework/UTextTraits.h"
#include "port/QuickDraw.h"

// ---- Push button ----

void LGAPushButtonImp::SetDefaultButton(bool isDefault)
{
    // An unchanged state causes no redraw.
    if (isDefault == mIsDefault)
        return;
    mIsDefault = isDefault;
    Refresh();
}

void LGAPushButtonImp::DrawSelf()
{
    if (mControlPane == nullptr)
        return;
    Rect face;
    mControlPane->CalcLocalFrameRect(face);
    if (mIsDefault) {
        DrawDefaultOutline(face);
        // The face shrinks by the ring's three pixels on each side, so a default button in a frame
        // 20 high has a face 14 high. The title is centred in that smaller face.
        InsetRect(&face, kDefaultRingInset, kDefaultRingInset);
    }
    const bool dimmed = !IsActiveAndEnabled();
    if (dimmed)
        DrawDimmedFace(face);
    else if (mPushed)
        DrawPushedFace(face);
    else
        DrawNormalFace(face);
    DrawTitle(face, dimmed, teCenter);
}

// Three one-pixel frames at insets 0, 1 and 2 fill exactly kDefaultRingInset pixels. A change to
// the number of rings needs the same change to that constant, or the face will overlap the ring or
// leave a gap.
void LGAPushButtonImp::DrawDefaultOutline(const Rect& frame)
{
    const bool dimmed = !IsActiveAndEnabled();
    Rect ring = frame;
    FrameWithRamp(ring, dimmed ? 7 : UGAColorRamp::colorRamp_Black);
    InsetRect(&ring, 1, 1);
    FrameWithRamp(ring, dimmed ? 4 : 6);
    InsetRect(&ring, 1, 1);
    FrameWithRamp(ring, dimmed ? 2 : 5);
}

// The fill goes first because it covers the whole face; the frame and the bevel, one pixel further
// in, are drawn over it.
void LGAPushButtonImp::DrawNormalFace(const Rect& face)
{
    FillWithRamp(face, 2);
    FrameWithRamp(face, UGAColorRamp::colorRamp_Black);
    Rect inner = face;
    InsetRect(&inner, 1, 1);
    DrawBevelEdges(inner, UGAColorRamp::colorRamp_White, 6);
}

void LGAPushButtonImp::DrawPushedFace(const Rect& face)
{
    FillWithRamp(face, 8);
    FrameWithRamp(face, UGAColorRamp::colorRamp_Black);
    Rect inner = face;
    InsetRect(&inner, 1, 1);
    DrawBevelEdges(inner, 10, 6);
}

// No bevel edges here, so a disabled button looks flat.
void LGAPushButtonImp::DrawDimmedFace(const Rect& face)
{
    FillWithRamp(face, 2);
    FrameWithRamp(face, 7);
}

// ---- Check box and radio button ----

void LGACheckBoxImp::CalcBoxRect(Rect& box) const
{
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    // Half of the spare height goes above the box: in a frame 20 high, (20 - 12) / 2 = 4, so the
    // box runs from 4 to 16.
    const int16_t top = int16_t(frame.top + (frame.bottom - frame.top - kBoxSize) / 2);
    box = Rect{top, frame.left, int16_t(top + kBoxSize), int16_t(frame.left + kBoxSize)};
}

void LGACheckBoxImp::DrawSelf()
{
    if (mControlPane == nullptr)
        return;
    Rect box;
    CalcBoxRect(box);
    const bool dimmed = !IsActiveAndEnabled();
    // DrawBox is virtual; through this call a radio button gets its round shape while keeping the
    // layout and title of the check box.
    DrawBox(box, mControlPane->GetValue(), mPushed, dimmed);
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    Rect titleBox = frame;
    // The title starts 12 + 4 = 16 pixels from the left of the frame.
    titleBox.left = int16_t(box.right + kTitleGap);
    DrawTitle(titleBox, dimmed, teFlushLeft);
}

void LGACheckBoxImp::DrawBox(const Rect& box, int32_t value, bool pushed, bool dimmed)
{
    FillWithRamp(box, pushed ? 8 : 0);
    FrameWithRamp(box, dimmed ? 7 : UGAColorRamp::colorRamp_Black);
    const int16_t mark = dimmed ? 7 : UGAColorRamp::colorRamp_Black;
    // Values other than 1 and 2 leave the box empty. The right and bottom of a rectangle lie just
    // past its last pixel, so in a box from 0 to 12 the cross runs from 2 to 9 and keeps two
    // pixels clear on each side.
    if (value == 1) {
        // A cross from corner to corner.
        LineWithRamp(int16_t(box.left + 2), int16_t(box.top + 2), int16_t(box.right - 3), int16_t(box.bottom - 3), mark);
        LineWithRamp(int16_t(box.left + 2), int16_t(box.bottom - 3), int16_t(box.right - 3), int16_t(box.top + 2), mark);
    } else if (value == 2) {
        // Mixed: a bar across the middle.
        const int16_t middle = int16_t((box.top + box.bottom) / 2);
        LineWithRamp(int16_t(box.left + 3), middle, int16_t(box.right - 4), middle, mark);
    }
}

void LGARadioButtonImp::DrawBox(const Rect& box, int32_t value, bool pushed, bool dimmed)
{
    const RGBColor face = UGAColorRamp::GetColor(pushed ? 8 : 0);
    SetForeColorRGB(&face);
    // Corner ovals as wide and high as the box turn the round rectangle into a circle.
    PaintRoundRectangle(&box, int16_t(box.right - box.left), int16_t(box.bottom - box.top));
    const RGBColor edge = UGAColorRamp::GetColor(dimmed ? 7 : UGAColorRamp::colorRamp_Black);
    SetForeColorRGB(&edge);
    FrameRoundRectangle(&box, int16_t(box.right - box.left), int16_t(box.bottom - box.top));
    // Unlike the check box there is no mixed mark: a value of 2 looks like 0. The dot is painted
    // in the edge colour still set from above, and is 6 pixels across in a 12-pixel box.
    if (value == 1) {
        Rect dot = box;
        InsetRect(&dot, 3, 3);
        PaintRoundRectangle(&dot, int16_t(dot.right - dot.left), int16_t(dot.bottom - dot.top));
    }
}

// ---- Disclosure triangle ----

void LGADisclosureTriangleImp::DrawSelf()
{
    if (mControlPane == nullptr)
        return;
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    mControlPane->ApplyForeAndBackColors();
    EraseRectangle(&frame);
    const int16_t entry = !IsActiveAndEnabled() ? 7 : (mPushed ? 10 : UGAColorRamp::colorRamp_Black);
    const int16_t width = int16_t(frame.right - frame.left), height = int16_t(frame.bottom - frame.top);
    // The longer side of the triangle follows the smaller frame dimension less a margin of 2. A 12
    // by 12 frame gives 10; a frame of 2 pixels or less in either direction gets no triangle.
    const int16_t size = int16_t((width < height ? width : height) - 2);
    if (size <= 0)
        return;
    if (mControlPane->GetValue() == 0) {
        // Pointing right: rows narrowing towards the tip.
        const int16_t left = int16_t(frame.left + (width - size / 2) / 2);
        const int16_t top = int16_t(frame.top + (height - size) / 2);
        // Draws vertical lines from left to right. With size 10 in a 12 by 12 frame, the first
        // runs from 1 to 11 at column 3 and the sixth is the single point 6 at column 8.
        for (int16_t i = 0; i <= size / 2; ++i)
            LineWithRamp(int16_t(left + i), int16_t(top + i), int16_t(left + i), int16_t(top + size - i), entry);
    } else {
        // Pointing down.
        const int16_t left = int16_t(frame.left + (width - size) / 2);
        const int16_t top = int16_t(frame.top + (height - size / 2) / 2);
        // The same shape turned: horizontal lines from top to bottom, each a pixel shorter at both
        // ends.
        for (int16_t i = 0; i <= size / 2; ++i)
            LineWithRamp(int16_t(left + i), int16_t(top + i), int16_t(left + size - i), int16_t(top + i), entry);
    }
}

// ---- Little arrows ----

int16_t LGALittleArrowsImp::FindHotSpot(Point where) const
{
    if (mControlPane == nullptr)
        return 0;
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    // The right and bottom edges are outside the frame.
    if (where.h < frame.left || where.h >= frame.right || where.v < frame.top || where.v >= frame.bottom)
        return 0;
    // The middle line belongs to the lower half. In a frame from 0 to 21 the middle is 10, so 9 is
    // the up arrow and 10 the down arrow.
    return where.v < (frame.top + frame.bottom) / 2 ? kUpArrow : kDownArrow;
}

bool LGALittleArrowsImp::PointInHotSpot(Point where, int16_t hotSpot) const
{
    // A point outside the frame gives 0, which matches neither arrow.
    return FindHotSpot(where) == hotSpot;
}

void LGALittleArrowsImp::HotSpotAction(int16_t hotSpot, bool currInside, bool prevInside)
{
    // Set before the base class runs, so that a redraw started there sees the right half. Dragging
    // out of the arrow clears it.
    mPushedArrow = currInside ? hotSpot : 0;
    LGAControlImp::HotSpotAction(hotSpot, currInside, prevInside);
}

void LGALittleArrowsImp::DoneTracking(int16_t hotSpot, bool goodTrack)
{
    // Cleared before the base class ends the tracking, so neither half is still marked as held by
    // then.
    mPushedArrow = 0;
    LGAControlImp::DoneTracking(hotSpot, goodTrack);
}

void LGALittleArrowsImp::DrawSelf()
{
    if (mControlPane == nullptr)
        return;
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    const int16_t middle = int16_t((frame.top + frame.bottom) / 2);
    const bool dimmed = !IsActiveAndEnabled();
    // Rectangles list top, left, bottom, right. Both halves use the same middle as FindHotSpot, so
    // the picture and the click areas agree.
    const Rect halves[2] = {{frame.top, frame.left, middle, frame.right}, {middle, frame.left, frame.bottom, frame.right}};
    for (int i = 0; i < 2; ++i) {
        // Index 0 is kUpArrow (1) and index 1 is kDownArrow (2), hence i + 1.
        const bool pushed = mPushed && mPushedArrow == i + 1;
        FillWithRamp(halves[i], pushed ? 8 : 2);
        FrameWithRamp(halves[i], dimmed ? 7 : UGAColorRamp::colorRamp_Black);
        const int16_t entry = dimmed ? 7 : UGAColorRamp::colorRamp_Black;
        const int16_t cx = int16_t((frame.left + frame.right) / 2);
        const int16_t cy = int16_t((halves[i].top + halves[i].bottom) / 2);
        for (int16_t row = 0; row < 3; ++row) {
            // Each arrow starts at its tip and widens to 1, 3 and 5 pixels. The upper one goes
            // down from cy - 1, the lower one goes up from cy + 1.
            const int16_t v = int16_t(i == 0 ? cy - 1 + row : cy + 1 - row);
            LineWithRamp(int16_t(cx - row), v, int16_t(cx + row), v, entry);
        }
    }
}
