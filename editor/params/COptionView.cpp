/*
 * Passes a user's change in a check box or pop-up on to the view's own listeners as msg_OptionSet,
 * and shows a model's value without that message. The control is looked up in FinishCreateSelf;
 * until then GetValue answers kNoValue. The pop-up kind counts choices from 0 while its control
 * counts items from 1, and it can swap its menu for one it then owns.
 */
#include "editor/params/COptionView.h"
#include "framework/LButtonControls.h"
#include "framework/LPopupButton.h"
#include "port/LException.h"
#include "port/Menus.h"

namespace {
constexpr MessageT msg_CheckBox = 'CkBx', msg_Popup = 'PopM';

// A control's value set with its broadcasting off, so that showing the model makes no edit.
void SetQuietly(LControl* control, int32_t value)
{
    control->StopBroadcasting();
    control->SetValue(value);
    control->StartBroadcasting();
}
}  // namespace

void COptionView::FinishCreateSelf()
{
    // Subpanes are counted from 1. Only direct ones are reached, so a control nested deeper would
    // not be heard.
    for (int32_t i = 1; i <= CountSubPanes(); ++i) {
        if (auto* broadcaster = dynamic_cast<LBroadcaster*>(GetSubPaneAt(i)))
            broadcaster->AddListener(this);
    }
}

void COptionCheckBoxView::FinishCreateSelf()
{
    COptionView::FinishCreateSelf();
    mCheckBox = ThrowIfNil(dynamic_cast<LCheckBox*>(FindPaneByID('CkBx')));
}

int32_t COptionCheckBoxView::GetValue() const
{
    return mCheckBox != nullptr ? mCheckBox->GetValue() : kNoValue;
}

void COptionCheckBoxView::SetValue(int32_t value)
{
    if (mCheckBox != nullptr)
        SetQuietly(mCheckBox, value);
}

void COptionCheckBoxView::SetDescriptor(ConstStr255Param text)
{
    if (mCheckBox != nullptr)
        mCheckBox->SetDescriptor(text);
}

void COptionCheckBoxView::ListenToMessage(MessageT message, void*)
{
    if (message == msg_CheckBox)
        BroadcastMessage(msg_OptionSet, this);
}

COptionPopupView::~COptionPopupView()
{
    // The pop-up must still exist here, since FreeOptionMenu may take the menu handle back from
    // it.
    FreeOptionMenu();
}

void COptionPopupView::FreeOptionMenu()
{
    // The pop-up lets go of the handle before the menu that holds it goes.
    if (mPopup != nullptr && mMenu != nullptr && mPopup->GetMacMenuH() == mMenu->GetMenuHandle())
        mPopup->SetMacMenuH(nullptr, false);
    if (mOwnsMenu)
        delete mMenu;
    mMenu = nullptr;
    mOwnsMenu = false;
}

void COptionPopupView::SetOptionMenu(int32_t menuId, XMenu* menu)
{
    // Going on would free the very menu that is being installed.
    if (menu == mMenu)
        return;
    // Read before the swap, while the pop-up still has its old items.
    const int32_t choice = GetValue();
    FreeOptionMenu();
    mMenuId = menuId;
    mMenu = menu;
    mOwnsMenu = menu != nullptr;
    if (mPopup == nullptr)
        return;
    mPopup->StopBroadcasting();
    mPopup->SetMacMenuH(menu != nullptr ? menu->GetMenuHandle() : nullptr, false);
    const int32_t count = mPopup->CountMenuItems();
    // The range comes before the value, so the choice is held to the new items: choice 4 asks for
    // item 5, and a menu of 3 items shows item 3, which is choice 2.
    mPopup->SetMaxValue(count);
    mPopup->SetMinValue(count > 0 ? 1 : 0);
    mPopup->SetValue(choice + 1);
    mPopup->StartBroadcasting();
    mPopup->Refresh();
}

void COptionPopupView::FinishCreateSelf()
{
    COptionView::FinishCreateSelf();
    mPopup = ThrowIfNil(dynamic_cast<LPopupButton*>(FindPaneByID('PopM')));
}

int32_t COptionPopupView::GetValue() const
{
    return mPopup != nullptr ? mPopup->GetValue() - 1 : kNoValue;
}

void COptionPopupView::SetValue(int32_t choice)
{
    if (mPopup != nullptr)
        SetQuietly(mPopup, choice + 1);
}

void COptionPopupView::SetDescriptor(ConstStr255Param text)
{
    if (mPopup != nullptr)
        mPopup->SetDescriptor(text);
}

void COptionPopupView::ListenToMessage(MessageT message, void*)
{
    if (message == msg_Popup)
        BroadcastMessage(msg_OptionSet, this);
}
