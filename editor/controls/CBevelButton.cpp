/*
 * Reads the button's extra stream fields, translates between menu items and commands, and moves
 * the current item. SetMenuItem and ClearMenuItem update the menu's mark and then pass the item
 * through SetValue with broadcasting stopped. The command lookups load the menu resource, while
 * the item count and the marks use the button's own menu.
 */
#include "editor/controls/CBevelButton.h"
#include "editor/controls/CBevelButtonImp.h"
#include "framework/LStream.h"
#include "framework/LView.h"
#include "port/Menus.h"

CBevelButton::CBevelButton(LStream* stream, ClassIDT impId) : LBevelButton(stream, impId)
{
    mFollowsValue = stream->ReadUInt8() != 0;
    mShowsPopupArrow = stream->ReadUInt8() != 0;
    mCommandPopup = stream->ReadUInt8() != 0;
    // The stream reads signed numbers; the cast turns -1 back into 0xFFFF, full intensity.
    mBackgroundColor.red = uint16_t(stream->ReadInt16());
    mBackgroundColor.green = uint16_t(stream->ReadInt16());
    mBackgroundColor.blue = uint16_t(stream->ReadInt16());
}

bool CBevelButton::IsFlat() const
{
    switch (mContentType) {
    case content_IconSuiteRes:
    case content_CIconRes:
    case content_IconSuiteHandle:
    case content_CIconHandle:
    case content_IconRef:
        return true;
    default:
        return false;
    }
}

int16_t CBevelButton::CommandForMenuItem(int16_t item) const
{
    MenuResource menu(mMenuID);
    if (menu.GetMenuHandle() == nullptr || item < 1 || item > ::CountMenuItems(menu.GetMenuHandle()))
        return 0;
    return int16_t(menu.GetCommandAt(item));
}

int16_t CBevelButton::MenuItemForCommand(int16_t command) const
{
    MenuResource menu(mMenuID);
    if (menu.GetMenuHandle() == nullptr)
        return 0;
    const int16_t item = menu.FindCommand(command);
    return item > 0 ? item : 0;
}

int16_t CBevelButton::CountMenuItems() const
{
    // The button's own menu may have grown since it was loaded (host inputs, a shared menu).
    if (mMenu != nullptr)
        return ::CountMenuItems(mMenu);
    MenuResource menu(mMenuID);
    return menu.GetMenuHandle() != nullptr ? ::CountMenuItems(menu.GetMenuHandle()) : 0;
}

void CBevelButton::SetMenuItem(int16_t item, bool broadcast)
{
    // With no menu the count is 0, so every item is refused.
    if (item < FirstMenuItem() || item > CountMenuItems())
        return;
    // The implementation also clears the chosen command and moves the current item, so this comes
    // before the value change and any broadcast.
    if (auto* imp = dynamic_cast<CBevelButtonImp*>(mControlImp))
        imp->MarkMenuItem(mMenu, item);
    // The value changes quietly; the message goes out only when asked for.
    const bool wasBroadcasting = IsBroadcasting();
    StopBroadcasting();
    SetValue(item);
    if (wasBroadcasting)
        StartBroadcasting();
    if (broadcast)
        BroadcastValueMessage();
}

void CBevelButton::ClearMenuItem()
{
    const int16_t current = GetCurrentMenuItem();
    // Command pop-ups are left out because MarkMenuItem gives them no mark either.
    if (current >= 1 && mMenu != nullptr && !mCommandPopup)
        CheckItem(mMenu, current, false);
    const bool wasBroadcasting = IsBroadcasting();
    StopBroadcasting();
    // The value setter also takes the current item to 0.
    SetValue(0);
    if (wasBroadcasting)
        StartBroadcasting();
}

void CBevelButton::SetCurrentMenuItem(int16_t item)
{
    LBevelButton::SetCurrentMenuItem(item);
    if (mFollowsValue)
        if (auto* imp = dynamic_cast<CBevelButtonImp*>(mControlImp))
            imp->SetMenuValue(item);
}

RGBColor CBevelButton::GetBackgroundColor() const
{
    // The source is asked at each call, so a changed row colour shows at the next draw. It is not
    // owned, and must outlive the button or be set back to null.
    if (mColorSource != nullptr) {
        RGBColor back;
        mColorSource->GetForeAndBackColors(nullptr, &back);
        return back;
    }
    return mBackgroundColor;
}
