/*
 * Draws a pop-up button and runs its menu. The pane is looked up as an LPopupButton, whose
 * CalcPopupRect supplies the one rectangle used for drawing, for hit testing and for placing the
 * menu. DrawSelf paints the label, then the face, arrow and item text; TrackHotSpot shows the
 * pressed look, waits in the menu and passes a choice to the button's SetValue.
 */
#include "framework/LGAPopupButtonImp.h"
#include "framework/LPopupButton.h"
#include "framework/LWindow.h"
#include "framework/UTextTraits.h"
#include "port/QuickDraw.h"

LPopupButton* LGAPopupButtonImp::GetPopupButton() const
{
    // Gives null when there is no pane or it is another kind of control, so callers test the
    // result.
    return dynamic_cast<LPopupButton*>(mControlPane);
}

int16_t LGAPopupButtonImp::FindHotSpot(Point where) const
{
    LPopupButton* button = GetPopupButton();
    if (button == nullptr)
        return 0;
    Rect box;
    button->CalcPopupRect(box);
    return PtInRectangle(where, &box) ? 1 : 0;
}

void LGAPopupButtonImp::DrawSelf()
{
    LPopupButton* button = GetPopupButton();
    if (button == nullptr)
        return;
    Rect frame, box;
    button->CalcLocalFrameRect(frame);
    button->CalcPopupRect(box);
    const bool dimmed = !IsActiveAndEnabled();
    // A title width of 0 means no label; otherwise the label ends where the box begins.
    if (button->GetTitleWidth() > 0) {
        Rect label = frame;
        label.right = box.left;
        DrawTitle(label, dimmed, teFlushLeft);
    }
    // The face fills the whole box, so it has to come before the arrow and the text.
    DrawPopupFace(box, mPushed, dimmed);
    DrawPopupArrow(box, mPushed, dimmed);
    DrawPopupText(box, dimmed);
}

void LGAPopupButtonImp::DrawPopupFace(const Rect& box, bool pushed, bool dimmed)
{
    Rect inner = box;
    InsetRect(&inner, 1, 1);
    // The fill stays one pixel inside the box, and the outermost pixel belongs to the frame.
    FillWithRamp(inner, dimmed ? 1 : (pushed ? 8 : 2));
    FrameWithRamp(box, dimmed ? 7 : UGAColorRamp::colorRamp_Black);
    if (!dimmed)
        DrawBevelEdges(inner, pushed ? 10 : UGAColorRamp::colorRamp_White, pushed ? 4 : 6);
}

void LGAPopupButtonImp::DrawPopupArrow(const Rect& box, bool pushed, bool dimmed)
{
    const int16_t centre = int16_t((box.top + box.bottom) / 2);
    const int16_t right = int16_t(box.right - 6);
    const int16_t entry = dimmed ? 7 : UGAColorRamp::colorRamp_Black;
    // Four centred rows of 8, 6, 4 and 2 pixels form the arrow. For a box whose right is 100,
    // right is 94: row 0 runs from 87 to 94 and row 3 from 90 to 91.
    for (int16_t row = 0; row < 4; ++row)
        LineWithRamp(int16_t(right - 7 + row), int16_t(centre - 2 + row), int16_t(right - row), int16_t(centre - 2 + row),
                     entry);
}

void LGAPopupButtonImp::DrawPopupText(const Rect& box, bool dimmed)
{
    // Not tested for null here; DrawSelf has already done so before it calls this.
    LPopupButton* button = GetPopupButton();
    Str255 text;
    button->GetMenuItemText(button->GetCurrentMenuItem(), text);
    if (text[0] == 0)
        return;
    UTextTraits::SetPortTextTraits(mTextTraitsID);
    if (dimmed) {
        const RGBColor grey = UGAColorRamp::GetColor(7);
        SetForeColorRGB(&grey);
    }
    FontInfo font;
    GetFontInfo(&font);
    // Centres the line of text by ascent plus descent, then goes down by the ascent to the
    // baseline, as DrawLabel does.
    const int16_t v = int16_t(box.top + (box.bottom - box.top - (font.ascent + font.descent)) / 2 + font.ascent);
    PenMoveTo(int16_t(box.left + 6), v);
    DrawPascalString(text);
}

bool LGAPopupButtonImp::TrackHotSpot(int16_t, Point, int16_t)
{
    LPopupButton* button = GetPopupButton();
    if (button == nullptr || !button->HasMenu())
        return false;
    Rect box;
    button->CalcPopupRect(box);
    Point corner = {box.bottom, box.left};
    button->LocalToPortPoint(corner);
    button->PortToGlobalPoint(corner);
    // Draws at once, so the button looks pressed before the menu's loop takes over.
    SetPushedState(true);
    // Goes through all the items, numbered from 1, because the call also clears the mark on an
    // item that is no longer current.
    for (int16_t item = 1; item <= button->CountMenuItems(); ++item)
        CheckItem(button->GetMacMenuH(), item, item == button->GetCurrentMenuItem());
    // Set up before the menu opens, so that it covers the whole time the button could be deleted.
    StPaneDeletionWatch watch(button);
    const int16_t chosen =
        PopUpMenuSelect(button->GetMacMenuH(), corner.v, corner.h, button->GetCurrentMenuItem(), button->GetTrackWindow());
    // The menu's loop serves the other windows, and what they do can delete the button.
    if (watch.PaneIsGone())
        return false;
    SetPushedState(false);
    // Item numbers start at 1, so 0 or less leaves the value unchanged.
    if (chosen > 0)
        button->SetValue(chosen);
    return false;
}
