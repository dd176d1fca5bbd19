/*
 * Paints a bevel button in layers and runs its pop-up menu. DrawSelf picks one of three bevels
 * from the state, and each layer works out the frame again from the control pane. A click on a
 * button with a menu goes from TrackHotSpot through PopUpButtonMenu to MarkMenuItem and then to
 * the button's value. The current item is kept by the button, not here, and marking depends on it
 * still being the old one.
 */
#include "framework/LGABevelButtonImp.h"
#include "framework/LBevelButton.h"
#include "framework/LGAGraphicImps.h"
#include "framework/UTextTraits.h"
#include "port/Pictures.h"
#include "port/QuickDraw.h"
#include "port/StringHelpers.h"

// Null when the control pane is missing or is not an LBevelButton.
LBevelButton* LGABevelButtonImp::GetBevelButton() const
{
    return dynamic_cast<LBevelButton*>(mControlPane);
}

void LGABevelButtonImp::DrawSelf()
{
    LBevelButton* button = GetBevelButton();
    if (button == nullptr)
        return;
    const bool dimmed = !IsActiveAndEnabled();
    EraseBackground();
    // A button with a behaviour bit set stays down while its value is not 0. Menu buttons are left
    // out because their value is an item number: with item 3 chosen the button is still drawn
    // raised unless it is being pushed.
    const bool down = mPushed || ((button->GetBehavior() & LBevelButton::behavior_Mask) != 0 && !button->HasMenu() &&
                                  button->GetValue() != 0);
    // Dimmed is tested first, so an inactive button with a value is not drawn pushed.
    if (dimmed)
        DrawDimmedBevel();
    else if (down)
        DrawPushedBevel();
    else
        DrawNormalBevel();
    // Content comes after the bevel, whose fill would otherwise cover it.
    DrawContent(dimmed);
    if (button->HasMenu())
        DrawPopupArrow();
}

void LGABevelButtonImp::EraseBackground()
{
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    // The pane's colours have to be set before the erase, which paints with the current
    // background.
    mControlPane->ApplyForeAndBackColors();
    EraseRectangle(&frame);
}

void LGABevelButtonImp::DrawNormalBevel()
{
    // At -1 just the erased background remains. At 0 the fill and the outer frame are drawn, but
    // no edges.
    if (mBevelWidth < 0)
        return;
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    Rect inner = frame;
    InsetRect(&inner, 1, 1);
    FillWithRamp(inner, 2);
    FrameWithRamp(frame, 10);
    // Each pass draws one ring and steps a pixel inwards. With width 2, white and 7 are used one
    // pixel inside the frame, then 1 and 5 two pixels inside.
    for (int16_t i = 0; i < mBevelWidth; ++i) {
        DrawBevelEdges(inner, i == 0 ? UGAColorRamp::colorRamp_White : 1, i == 0 ? 7 : 5);
        InsetRect(&inner, 1, 1);
    }
}

void LGABevelButtonImp::DrawPushedBevel()
{
    if (mBevelWidth < 0)
        return;
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    Rect inner = frame;
    InsetRect(&inner, 1, 1);
    FillWithRamp(inner, 7);
    FrameWithRamp(frame, UGAColorRamp::colorRamp_Black);
    // The same rings as in the normal bevel with darker entries: 10 and 5 first, then 9 and 6.
    for (int16_t i = 0; i < mBevelWidth; ++i) {
        DrawBevelEdges(inner, i == 0 ? 10 : 9, i == 0 ? 5 : 6);
        InsetRect(&inner, 1, 1);
    }
}

// The bevel width decides here just whether anything is drawn; a dimmed button gets a flat fill
// and a frame without edge rings.
void LGABevelButtonImp::DrawDimmedBevel()
{
    if (mBevelWidth < 0)
        return;
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    Rect inner = frame;
    InsetRect(&inner, 1, 1);
    FillWithRamp(inner, 1);
    FrameWithRamp(frame, 5);
}

void LGABevelButtonImp::DrawContent(bool dimmed)
{
    LBevelButton* button = GetBevelButton();
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    Rect box = frame;
    // Keeps the arrow's strip free, 7 + 4 = 11 pixels at the right, matching the offset in
    // DrawPopupArrow. In a frame 60 wide the content is centred in the left 49.
    if (button->HasMenu())
        box.right = int16_t(box.right - kArrowWidth - 4);
    const int16_t id = button->GetContentResourceID();
    switch (button->GetContentType()) {
    case LBevelButton::content_IconSuiteRes:
    case LBevelButton::content_CIconRes: {
        // Both icon types load through GetCIcon. The icon is fetched for each paint and disposed
        // after it; without one nothing is drawn.
        if (HICON icon = GetCIcon(id)) {
            Rect bounds = {0, 0, 0, 0};
            GetIconBounds(icon, &bounds);
            const int16_t w = int16_t(bounds.right - bounds.left), h = int16_t(bounds.bottom - bounds.top);
            // Centres at natural size without scaling. In a box 40 wide a 16-pixel icon starts at
            // 12, and a 48-pixel one at -4, sticking out equally on both sides.
            const int16_t left = int16_t(box.left + (box.right - box.left - w) / 2);
            const int16_t top = int16_t(box.top + (box.bottom - box.top - h) / 2);
            const Rect at = {top, left, int16_t(top + h), int16_t(left + w)};
            PlotCIcon(&at, icon);
            DisposeCIcon(icon);
        }
        break;
    }
    case LBevelButton::content_PictRes:
        // The picture is a shared one, so unlike the icon it is not disposed here.
        if (PicHandle picture = GetSharedPicture(id)) {
            Rect bounds = {0, 0, 0, 0};
            GetPictureFrame(picture, &bounds);
            const int16_t w = int16_t(bounds.right - bounds.left), h = int16_t(bounds.bottom - bounds.top);
            const int16_t left = int16_t(box.left + (box.right - box.left - w) / 2);
            const int16_t top = int16_t(box.top + (box.bottom - box.top - h) / 2);
            const Rect at = {top, left, int16_t(top + h), int16_t(left + w)};
            DrawPicture(picture, &at);
        }
        break;
    default:
        break;
    }
    Str255 title;
    GetDescriptor(title);
    // A title is drawn for text-only buttons, not beside an icon or picture.
    if (button->GetContentType() == LBevelButton::content_TextOnly)
        DrawLabel(title, box, dimmed, teCenter);
}

void LGABevelButtonImp::DrawPopupArrow()
{
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    const int16_t entry = IsActiveAndEnabled() ? UGAColorRamp::colorRamp_Black : 7;
    const int16_t centre = int16_t((frame.top + frame.bottom) / 2);
    const int16_t left = int16_t(frame.right - kArrowWidth - 4);
    // Four rows, each a pixel shorter at both ends: they run over columns 0 to 6, 1 to 5, 2 to 4
    // and 3, which makes a triangle pointing down.
    for (int16_t row = 0; row < 4; ++row)
        LineWithRamp(int16_t(left + row), int16_t(centre - 1 + row), int16_t(left + kArrowWidth - 1 - row),
                     int16_t(centre - 1 + row), entry);
}

void LGABevelButtonImp::SetValue(int32_t value)
{
    LGAControlImp::SetValue(value);
    LBevelButton* button = GetBevelButton();
    // A value outside 1 to the item count is still stored by the base class but leaves the current
    // item as it was.
    if (button != nullptr && button->HasMenu() && value >= 1 && value <= button->CountMenuItems())
        SetCurrentMenuItem(int16_t(value));
}

void LGABevelButtonImp::SetCurrentMenuItem(int16_t item)
{
    if (LBevelButton* button = GetBevelButton())
        button->SetCurrentMenuItem(item);
    Refresh();
}

void LGABevelButtonImp::MarkMenuItem(MenuHandle menu, int16_t item)
{
    LBevelButton* button = GetBevelButton();
    if (menu == nullptr || button == nullptr)
        return;
    // With several marks allowed, the item's own mark is toggled and the others stay.
    if (button->IsMultiValueMenu()) {
        int16_t mark = 0;
        GetItemMark(menu, item, &mark);
        CheckItem(menu, item, mark == 0);
        return;
    }
    // Relies on the button still holding the old item; if that were changed first, the old mark
    // would stay in the menu. A current item below 1 means there is nothing to unmark.
    const int16_t current = button->GetCurrentMenuItem();
    if (current >= 1 && current != item)
        CheckItem(menu, current, false);
    CheckItem(menu, item, true);
}

Point LGABevelButtonImp::CalcPopupLocation() const
{
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    // Point takes the vertical coordinate first.
    return Point{frame.bottom, frame.left};
}

int16_t LGABevelButtonImp::PopUpButtonMenu()
{
    LBevelButton* button = GetBevelButton();
    Point where = CalcPopupLocation();
    // The corner goes from local to port to global coordinates, in that order, because the menu is
    // placed on the screen.
    button->LocalToPortPoint(where);
    button->PortToGlobalPoint(where);
    return PopUpMenuSelect(button->GetMacMenuH(), where.v, where.h, button->GetCurrentMenuItem(),
                           button->GetTrackWindow());
}

bool LGABevelButtonImp::TrackHotSpot(int16_t hotSpot, Point where, int16_t modifiers)
{
    LBevelButton* button = GetBevelButton();
    if (button == nullptr || !button->HasMenu())
        return LGAControlImp::TrackHotSpot(hotSpot, where, modifiers);
    if (!PointInHotSpot(where, hotSpot))
        return false;
    SetPushedState(true);
    // The menu's loop serves the other windows, and what they do can delete the button.
    StPaneDeletionWatch watch(button);
    const int16_t chosen = PopUpButtonMenu();
    // The button pointer is dead once the pane is gone, so this return must come before any
    // further use of it.
    if (watch.PaneIsGone())
        return false;
    SetPushedState(false);
    if (chosen > 0) {
        // Marking comes before the value setter, which can change the current item. Going from
        // item 2 to item 4 unmarks 2, marks 4 and then sets the value to 4.
        MarkMenuItem(button->GetMacMenuH(), chosen);
        // The value message once: by the value setter when the value changes.
        if (chosen != button->GetValue())
            button->SetValue(chosen);
        else
            button->BroadcastValueMessage();
    }
    // The menu path answers false even after a choice; the value and its message have already been
    // dealt with above.
    return false;
}
