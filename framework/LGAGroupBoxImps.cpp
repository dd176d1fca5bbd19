/*
 * Draws the frame of a group box and then its title area over the frame's top line. DrawSelf fixes
 * the order, and subclasses change the result through TitleLead, GetTitleText and DrawTitleArea.
 * CalcTitleRect joins drawing and clicks: the rectangle it works out is erased and drawn in, and
 * the check-box and pop-up kinds test clicks against it. The pop-up kind also runs its menu from
 * there and sets the control's value.
 */
#include "framework/LGAGroupBoxImps.h"
#include "framework/LControlPane.h"
#include "framework/LMenuController.h"
#include "framework/UTextTraits.h"
#include "port/QuickDraw.h"
#include <cstring>

void LGAGroupBoxImp::CalcTitleRect(Rect& rect) const
{
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    Str255 title;
    GetTitleText(title);
    int32_t width = TitleLead() + 4;
    XGrafPort* port = nullptr;
    GetPort(&port);
    // StringWidth measures in the port's current font, which is why DrawSelf sets the text traits
    // before it calls this. Without a port and DC the width is taken as 6 pixels a character: 10
    // characters after a lead of 16 give 20 + 60 = 80.
    if (port != nullptr && port->GetDC() != nullptr && title[0] > 0)
        width += StringWidth(title);
    else
        width += title[0] * 6;
    const int32_t right = frame.left + kTitleIndent + width;
    // A long title is cut off at the frame's right edge.
    rect = Rect{frame.top, int16_t(frame.left + kTitleIndent), int16_t(frame.top + kTitleHeight),
                int16_t(right < frame.right ? right : frame.right)};
}

void LGAGroupBoxImp::GetTitleText(Str255 text) const
{
    GetDescriptor(text);
}

void LGAGroupBoxImp::DrawSelf()
{
    if (mControlPane == nullptr)
        return;
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    const bool dimmed = !IsActiveAndEnabled();
    // A secondary box (odd kind) has a single dark line; a primary one is etched.
    Rect box = frame;
    // The top line lies 8 pixels down, halfway through the 16-pixel title that interrupts it.
    box.top = int16_t(frame.top + kTitleHeight / 2);
    if (mControlKind & 1) {
        FrameWithRamp(box, dimmed ? 4 : 7);
    } else {
        // The two frames are one pixel smaller than the box and offset by one pixel, which gives
        // the etched look. The dark one is drawn last so that it wins where they cross.
        Rect dark = box, light = box;
        dark.right = int16_t(dark.right - 1);
        dark.bottom = int16_t(dark.bottom - 1);
        light.left = int16_t(light.left + 1);
        light.top = int16_t(light.top + 1);
        FrameWithRamp(light, UGAColorRamp::colorRamp_White);
        FrameWithRamp(dark, dimmed ? 4 : 7);
    }
    Rect title;
    UTextTraits::SetPortTextTraits(mTextTraitsID);
    CalcTitleRect(title);
    mControlPane->ApplyForeAndBackColors();
    // Clears the piece of frame line behind the title, so it must come after the frame and before
    // the title. The colours are applied first because erasing uses the port's back colour.
    EraseRectangle(&title);
    DrawTitleArea(title, dimmed);
}

void LGAGroupBoxImp::DrawTitleArea(const Rect& titleRect, bool dimmed)
{
    Rect text = titleRect;
    // Uses the same lead as CalcTitleRect; of the 4 extra pixels counted there, 2 go before the
    // text and 2 are left after it.
    text.left = int16_t(text.left + 2 + TitleLead());
    DrawTitle(text, dimmed, teFlushLeft);
}

int16_t LGACheckBoxGroupBoxImp::FindHotSpot(Point where) const
{
    Rect title;
    CalcTitleRect(title);
    return PtInRectangle(where, &title) ? 1 : 0;
}

void LGACheckBoxGroupBoxImp::DrawTitleArea(const Rect& titleRect, bool dimmed)
{
    // Centres the 12-pixel check box, 2 pixels down in a title 16 high. It ends at left + 14 and
    // the text starts at left + 18, as the lead is 16.
    const int16_t top = int16_t(titleRect.top + (titleRect.bottom - titleRect.top - 12) / 2);
    const Rect box = {top, int16_t(titleRect.left + 2), int16_t(top + 12), int16_t(titleRect.left + 14)};
    FillWithRamp(box, mPushed ? 8 : 0);
    FrameWithRamp(box, dimmed ? 7 : UGAColorRamp::colorRamp_Black);
    // The cross is drawn for a value of exactly 1; other values show an empty box.
    if (mControlPane->GetValue() == 1) {
        const int16_t mark = dimmed ? 7 : UGAColorRamp::colorRamp_Black;
        LineWithRamp(int16_t(box.left + 2), int16_t(box.top + 2), int16_t(box.right - 3), int16_t(box.bottom - 3), mark);
        LineWithRamp(int16_t(box.left + 2), int16_t(box.bottom - 3), int16_t(box.right - 3), int16_t(box.top + 2), mark);
    }
    LGAGroupBoxImp::DrawTitleArea(titleRect, dimmed);
}

int16_t LGAPopupGroupBoxImp::FindHotSpot(Point where) const
{
    Rect title;
    CalcTitleRect(title);
    return PtInRectangle(where, &title) ? 1 : 0;
}

void LGAPopupGroupBoxImp::GetTitleText(Str255 text) const
{
    // Cleared first so that a pane that is no menu controller falls through to the title below.
    text[0] = 0;
    if (auto* menu = dynamic_cast<LMenuController*>(mControlPane))
        menu->GetMenuItemText(menu->GetCurrentMenuItem(), text);
    if (text[0] == 0)
        std::memcpy(text, mTitle, size_t(mTitle[0]) + 1);
}

void LGAPopupGroupBoxImp::DrawTitleArea(const Rect& titleRect, bool dimmed)
{
    Str255 text;
    GetTitleText(text);
    Rect box = titleRect;
    FillWithRamp(box, mPushed ? 8 : 2);
    FrameWithRamp(box, dimmed ? 7 : UGAColorRamp::colorRamp_Black);
    box.left = int16_t(box.left + 4);
    DrawLabel(text, box, dimmed, teFlushLeft);
}

bool LGAPopupGroupBoxImp::TrackHotSpot(int16_t, Point, int16_t)
{
    auto* menu = dynamic_cast<LMenuController*>(mControlPane);
    if (menu == nullptr || !menu->HasMenu())
        return false;
    Rect title;
    CalcTitleRect(title);
    // A Point holds the vertical coordinate first; this is the title's bottom-left corner, where
    // the menu opens.
    Point corner = {title.bottom, title.left};
    mControlPane->LocalToPortPoint(corner);
    mControlPane->PortToGlobalPoint(corner);
    SetPushedState(true);
    // The menu's loop serves the other windows, and what they do can delete the box.
    StPaneDeletionWatch watch(mControlPane);
    const int16_t chosen = PopUpMenuSelect(menu->GetMacMenuH(), corner.v, corner.h, menu->GetCurrentMenuItem(),
                                           mControlPane->GetTrackWindow());
    // Tested before the pane is used again, since both the redraw and SetValue need it alive.
    if (watch.PaneIsGone())
        return false;
    SetPushedState(false);
    // Zero or less means that nothing was chosen and the value stays. A choice reaches the control
    // through SetValue alone; the function returns false either way.
    if (chosen > 0)
        mControlPane->SetValue(chosen);
    return false;
}
