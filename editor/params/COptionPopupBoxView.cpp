#include "editor/params/COptionPopupBoxView.h"
#include "framework/LGroupBoxes.h"
#include "framework/LMultiPanelView.h"
#include "port/LException.h"

namespace {
constexpr MessageT msg_Popup = 'PopM';
}

void COptionPopupBoxView::FinishCreateSelf()
{
    COptionView::FinishCreateSelf();
    mPanels = ThrowIfNil(dynamic_cast<LMultiPanelView*>(FindPaneByID('MPVW')));
    mPanels->CreateAllPanels();
    for (int16_t i = mPanels->CountPanels(); i >= 1; --i)
        mPanels->GetPanel(i)->Hide();
    // The current panel was hidden with the rest: show it again.
    const int16_t current = mPanels->GetCurrentIndex();
    mPanels->SwitchToPanel(0);
    mPanels->SwitchToPanel(current);
    mPopup = ThrowIfNil(dynamic_cast<LPopupGroupBox*>(FindPaneByID('PopM')));
    // The group box usually holds the multi-panel view, so the base's walk over the direct
    // subpanes may not have reached it.
    mPopup->AddListener(this);
}

int32_t COptionPopupBoxView::GetValue() const
{
    return mPopup != nullptr ? mPopup->GetValue() - 1 : kNoValue;
}

void COptionPopupBoxView::SetValue(int32_t choice)
{
    if (mPopup == nullptr)
        return;
    mPopup->StopBroadcasting();
    mPopup->SetValue(choice + 1);
    mPanels->SwitchToPanel(int16_t(choice + 1));
    mPopup->StartBroadcasting();
}

void COptionPopupBoxView::ListenToMessage(MessageT message, void*)
{
    if (message != msg_Popup || mPopup == nullptr)
        return;
    // The user's pick shows its panel before the window hears of it.
    mPanels->SwitchToPanel(int16_t(mPopup->GetValue()));
    BroadcastMessage(msg_OptionSet, this);
}
