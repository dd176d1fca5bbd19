#include "editor/controls/CNoDeactivateWindow.h"

void CNoDeactivateWindow::Show()
{
    // Shown behind another window, the panes still come up active.
    const uint8_t saved = mActive;
    mActive = triState_On;
    ShowSelf();
    LWindow::Show();
    LView::Activate();
    mActive = saved;
}

void CNoDeactivateWindow::ActivateWindow()
{
    ActivateSelf();
    // Runs whatever the current state, which deactivation never cleared.
    const uint8_t saved = mActive;
    mActive = triState_Off;
    LView::Activate();
    mActive = saved == triState_Off ? mActive : saved;
    if (!IsOnDuty())
        LCommander::SwitchTarget(this);
}

void CNoDeactivateWindow::DeactivateWindow()
{
    if (IsOnDuty())
        LCommander::SwitchTarget(GetSuperCommander());
    DeactivateSelf();
}
