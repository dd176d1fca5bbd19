/*
 * Draws and tracks a CBevelButton and keeps its picture in step with its value. FinishCreateSelf
 * notes the resource ID of the first image, and later value and item changes go through
 * SetMenuValue, which counts from that base. Ordinary buttons are tracked by the framework, while
 * a command pop-up runs its own menu and broadcasts the choice. Buttons with icon content get no
 * bevel and are erased in the row's colour.
 */
#include "editor/controls/CBevelButtonImp.h"
#include "editor/controls/CBevelButton.h"
#include "framework/LWindow.h"
#include "port/QuickDraw.h"
#include "port/StringHelpers.h"

CBevelButton* CBevelButtonImp::GetButton() const
{
    return dynamic_cast<CBevelButton*>(mControlPane);
}

void CBevelButtonImp::FinishCreateSelf()
{
    LGABevelButtonImp::FinishCreateSelf();
    CBevelButton* button = GetButton();
    if (button == nullptr)
        return;
    const int16_t type = button->GetContentType();
    // The base must be taken before SetMenuValue runs below, because that replaces the content ID
    // with the ID of the image shown.
    if (button->IsFlat() || type == LBevelButton::content_PictRes || type == LBevelButton::content_PictHandle)
        mContentBaseID = button->GetContentResourceID();
    if (button->HasMenu() && button->GetCurrentMenuItem() >= 1)
        button->SetChosenCommand(button->CommandForMenuItem(button->GetCurrentMenuItem()));
    // Menu items count from 1 and plain values from 0, so value 0 of a button without a menu
    // becomes image 1. A menu button with no current item starts on image 1 too.
    if (button->FollowsValue()) {
        if (button->HasMenu())
            SetMenuValue(button->GetCurrentMenuItem() >= 1 ? button->GetCurrentMenuItem() : 1);
        else
            SetMenuValue(int16_t(button->GetValue() + 1));
    }
}

void CBevelButtonImp::SetMenuValue(int16_t value)
{
    CBevelButton* button = GetButton();
    if (button == nullptr || !button->FollowsValue())
        return;
    const int16_t type = button->GetContentType();
    // With a base of 500, value 1 shows 500, value 3 shows 502 and value 0 shows 499. Content
    // given as a handle has no resource ID to count from and is left alone.
    if (type == LBevelButton::content_IconSuiteRes || type == LBevelButton::content_CIconRes ||
        type == LBevelButton::content_PictRes)
        button->SetContentResourceID(int16_t(value + mContentBaseID - 1));
}

void CBevelButtonImp::SetContentBaseID(int16_t id)
{
    mContentBaseID = id;
    CBevelButton* button = GetButton();
    // Without a menu the picture stays as it is until the next value change.
    if (button != nullptr && button->HasMenu())
        SetMenuValue(button->GetCurrentMenuItem());
}

StringPtr CBevelButtonImp::GetDescriptor(Str255 descriptor) const
{
    CBevelButton* button = GetButton();
    if (button != nullptr && button->FollowsValue())
        return button->GetMenuItemText(button->GetCurrentMenuItem(), descriptor);
    return LGABevelButtonImp::GetDescriptor(descriptor);
}

void CBevelButtonImp::SetValue(int32_t value)
{
    // The + 1 suits buttons without a menu. On a menu button, value 2 first asks for image 3, and
    // the framework's call then settles on item 2, so that call must come last.
    CBevelButton* button = GetButton();
    if (button != nullptr && button->FollowsValue())
        SetMenuValue(int16_t(value + 1));
    // The framework's: a button with a menu moves its current item, whose image then shows.
    LGABevelButtonImp::SetValue(value);
}

void CBevelButtonImp::SetCurrentMenuItem(int16_t item)
{
    SetMenuValue(item);
    LGABevelButtonImp::SetCurrentMenuItem(item);
}

void CBevelButtonImp::MarkMenuItem(MenuHandle menu, int16_t item)
{
    CBevelButton* button = GetButton();
    if (button == nullptr)
        return;
    // A command pop-up carries no check marks; only its current item moves.
    if (!button->IsCommandPopup())
        LGABevelButtonImp::MarkMenuItem(menu, item);
    button->SetChosenCommand(0);
    button->SetCurrentMenuItem(item);
}

bool CBevelButtonImp::TrackHotSpot(int16_t hotSpot, Point where, int16_t modifiers)
{
    CBevelButton* button = GetButton();
    if (button == nullptr || !button->HasMenu() || !button->IsCommandPopup())
        return LGABevelButtonImp::TrackHotSpot(hotSpot, where, modifiers);
    if (!PointInHotSpot(where, hotSpot))
        return false;
    // A command pop-up: the value, the current item and the marks stay as they are.
    SetPushedState(true);
    Point corner = CalcPopupLocation();
    // The corner is local to the pane, and the menu wants screen coordinates, so it is converted
    // by way of the port.
    button->LocalToPortPoint(corner);
    button->PortToGlobalPoint(corner);
    // The menu's loop serves the other windows, and what they do can delete the button.
    StPaneDeletionWatch watch(button);
    const int32_t command =
        PopUpMenuSelectCommand(button->GetMacMenuH(), corner.v, corner.h, 0, button->GetTrackWindow());
    // Once the pane is gone nothing of it may be touched, so not even the pushed state is reset.
    if (watch.PaneIsGone())
        return false;
    // Stored before the broadcast, so that listeners can read it with GetChosenCommand. A result
    // of 0 changes nothing and sends nothing.
    if (command > 0)
        button->SetChosenCommand(int16_t(command));
    SetPushedState(false);
    // The broadcast comes last because a listener may delete the button; nothing after it uses the
    // button.
    if (command > 0)
        button->BroadcastValueMessage();
    // False even after a choice, since the message has already gone out here.
    return false;
}

void CBevelButtonImp::DrawNormalBevel()
{
    CBevelButton* button = GetButton();
    if (button != nullptr && !button->IsFlat())
        LGABevelButtonImp::DrawNormalBevel();
}

void CBevelButtonImp::DrawPushedBevel()
{
    CBevelButton* button = GetButton();
    if (button != nullptr && !button->IsFlat())
        LGABevelButtonImp::DrawPushedBevel();
}

void CBevelButtonImp::DrawDimmedBevel()
{
    CBevelButton* button = GetButton();
    if (button != nullptr && !button->IsFlat())
        LGABevelButtonImp::DrawDimmedBevel();
}

void CBevelButtonImp::DrawPopupArrow()
{
    CBevelButton* button = GetButton();
    if (button != nullptr && button->ShowsPopupArrow())
        LGABevelButtonImp::DrawPopupArrow();
}

void CBevelButtonImp::EraseBackground()
{
    CBevelButton* button = GetButton();
    if (button == nullptr || !button->IsFlat()) {
        LGABevelButtonImp::EraseBackground();
        return;
    }
    if (!button->IsVisible())
        return;
    // The port's colours are saved here and put back at the end, as other drawing shares the port.
    RGBColor fore, back;
    GetForeColor(&fore);
    GetBackColor(&back);
    Rect frame;
    button->CalcLocalFrameRect(frame);
    // Grows the area by one pixel on each side: a frame from 10 to 30 is erased from 9 to 31.
    InsetRect(&frame, -1, -1);
    const RGBColor colour = button->GetBackgroundColor();
    SetForeColorRGB(&colour);
    SetBackColorRGB(&colour);
    PenNormal();
    EraseRectangle(&frame);
    SetForeColorRGB(&fore);
    SetBackColorRGB(&back);
}
