/*
 * Gathers the parameter views inside the group and keeps one lock flag for them. A lock message
 * flips the flag and is passed on to the group's own listeners. Values are not copied by that
 * message: CopyValueToMembers has to be called with the view that changed.
 */
#include "editor/params/CMultiParamView.h"
#include "port/LException.h"

CMultiParamView::CMultiParamView(LStream* stream) : LView(stream) {}

void CMultiParamView::FinishCreateSelf()
{
    CollectParamViews(this);
    // The array counts from 1.
    mFirstMember = mMembers.GetCount() > 0 ? mMembers[1] : nullptr;
    ThrowIfNil(mFirstMember);
}

// A parameter view's own subpanes are its controls, never members.
void CMultiParamView::CollectParamViews(LView* view)
{
    for (int32_t i = 1; i <= view->CountSubPanes(); ++i) {
        LPane* sub = view->GetSubPaneAt(i);
        if (auto* member = dynamic_cast<CParamView*>(sub)) {
            member->AddListener(this);
            mMembers.AddItem(member);
        } else if (auto* inner = dynamic_cast<LView*>(sub)) {
            CollectParamViews(inner);
        }
    }
}

void CMultiParamView::ListenToMessage(MessageT message, void*)
{
    // The group listens to its members too, so their other messages arrive here and are dropped.
    if (message != msg_Lock)
        return;
    mLocked = !mLocked;
    // The flag is already flipped and shown when the broadcast goes out, so a listener that asks
    // IsLocked gets the new state.
    LockChanged();
    BroadcastMessage(msg_Lock, this);
}

void CMultiParamView::SetLocked(int16_t locked)
{
    mLocked = locked != 0;
    LockChanged();
}

int32_t CMultiParamView::GetLockParamID()
{
    return mFirstMember != nullptr ? mFirstMember->GetUserCon() : 0;
}

void CMultiParamView::CopyValueToMembers(CParamView* source)
{
    if (!mLocked || source == nullptr)
        return;
    const int32_t value = static_cast<LPane*>(source)->GetValue();
    for (int32_t i = 1; i <= mMembers.GetCount(); ++i) {
        if (mMembers[i] != source)
            static_cast<LPane*>(mMembers[i])->SetValue(value);
    }
}
