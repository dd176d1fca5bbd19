/*
 * Ties the anchor group's pop-up and the enabling of its views to one lock flag. LockChanged
 * copies the flag into the box with broadcasting off and then has ApplyAnchorLock enable or
 * disable the parameter views and the centre button.
 */
#include "editor/params/CAnchorMultiParamView.h"
#include "editor/controls/CBevelButton.h"
#include "editor/params/CXYParamView.h"
#include "framework/LControlPane.h"
#include "framework/LGroupBoxes.h"
#include "port/LException.h"

namespace {
void EnableIf(LPane* pane, bool enabled)
{
    if (enabled)
        pane->Enable();
    else
        pane->Disable();
}
}  // namespace

void CAnchorMultiParamView::FinishCreateSelf()
{
    CMultiParamView::FinishCreateSelf();
    mLockControl = ThrowIfNil(dynamic_cast<LPopupGroupBox*>(FindPaneByID(msg_Lock)));
    mLockControl->AddListener(this);
}

void CAnchorMultiParamView::LockChanged()
{
    if (mLockControl == nullptr)
        return;
    // Showing the flag is no user's choice: neither the box nor its pop-up may report it.
    LControlPane* popup = mLockControl->GetControlSubPane();
    mLockControl->StopBroadcasting();
    popup->StopBroadcasting();
    mLockControl->SetValue(IsLocked() ? kToPositionItem : kIndependentItem);
    popup->StartBroadcasting();
    mLockControl->StartBroadcasting();
    mLockControl->Refresh();
    ApplyAnchorLock(IsLocked());
}

void CAnchorMultiParamView::ApplyAnchorLock(bool locked)
{
    // The members are counted from 1, up to and including the count.
    const TArray<CParamView*>& members = GetMembers();
    for (int32_t i = 1; i <= members.GetCount(); ++i)
        EnableIf(members[i], !locked);
    // The centre button belongs to the XY view and is looked up separately; if it is absent, the
    // throw comes after the members were switched.
    auto* xy = ThrowIfNil(dynamic_cast<CXYParamView*>(FindPaneByID(CXYParamView::class_ID)));
    EnableIf(ThrowIfNil(dynamic_cast<CBevelButton*>(xy->FindPaneByID(CXYParamView::kCentrePaneID))), !locked);
}
