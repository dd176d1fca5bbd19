/*
 * Finds the lock icon, listens to it so that its message reaches the base's toggle, and swaps the
 * icon when the flag changes.
 */
#include "editor/params/CLockMultiParamView.h"
#include "framework/LGraphicControls.h"
#include "port/LException.h"

void CLockMultiParamView::FinishCreateSelf()
{
    CMultiParamView::FinishCreateSelf();
    mLockControl = ThrowIfNil(dynamic_cast<LIconControl*>(FindPaneByID(msg_Lock)));
    mLockControl->AddListener(this);
}

void CLockMultiParamView::LockChanged()
{
    // Before FinishCreateSelf there is no icon to change.
    if (mLockControl == nullptr)
        return;
    mLockControl->SetIconID(IsLocked() ? kLockedIcon : kUnlockedIcon);
    mLockControl->Refresh();
}
