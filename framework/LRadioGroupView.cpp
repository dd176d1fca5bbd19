/*
 * Keeps one of a set of radio controls on at a time. Members are gathered when the view is
 * finished, or joined through AddRadio, and the group listens to each of them. A radio that turns
 * on reports to ListenToMessage, which moves mCurrent and turns the previous radio off. Lookups go
 * through LiveRadios, which leaves out radios that no longer broadcast to the group.
 */
#include "framework/LRadioGroupView.h"
#include "framework/LBevelButton.h"
#include "framework/LButtonControls.h"
#include <algorithm>

void LRadioGroupView::FinishCreateSelf()
{
    CollectRadios(this);
}

void LRadioGroupView::CollectRadios(LView* view)
{
    // Subpanes count from 1. A view is searched for radios deeper down only when it is not itself
    // a radio or a sticky bevel button.
    for (int32_t i = 1; i <= view->CountSubPanes(); ++i) {
        LPane* sub = view->GetSubPaneAt(i);
        auto* bevel = dynamic_cast<LBevelButton*>(sub);
        if (auto* radio = dynamic_cast<LRadioButton*>(sub))
            AddRadio(radio);
        else if (bevel != nullptr && (bevel->GetBehavior() & LBevelButton::behavior_Mask) == LBevelButton::behavior_Sticky)
            AddRadio(bevel);
        else if (auto* inner = dynamic_cast<LView*>(sub))
            CollectRadios(inner);
    }
}

void LRadioGroupView::AddRadio(LControl* radio)
{
    if (radio == nullptr || std::find(mRadios.begin(), mRadios.end(), radio) != mRadios.end())
        return;
    mRadios.push_back(radio);
    radio->AddListener(this);
    if (radio->GetValue() != 0) {
        // One radio on at a time: the first one on stays.
        if (GetCurrentRadio() == nullptr)
            mCurrent = radio;
        else
            radio->SetValue(0);
    }
}

std::vector<LControl*> LRadioGroupView::LiveRadios() const
{
    // A radio that went away has stopped broadcasting to the group.
    std::vector<LControl*> live;
    for (LControl* radio : mRadios)
        if (HasBroadcaster(radio))
            live.push_back(radio);
    return live;
}

LControl* LRadioGroupView::GetCurrentRadio() const
{
    for (LControl* radio : LiveRadios())
        if (radio == mCurrent)
            return radio;
    return nullptr;
}

PaneIDT LRadioGroupView::GetCurrentRadioID() const
{
    LControl* current = GetCurrentRadio();
    return current != nullptr ? current->GetPaneID() : PaneIDT_Undefined;
}

void LRadioGroupView::SetCurrentRadioID(PaneIDT id)
{
    for (LControl* radio : LiveRadios())
        if (radio->GetPaneID() == id) {
            // Only the value is set here; mCurrent and the old radio follow when the broadcast
            // reaches ListenToMessage.
            radio->SetValue(1);
            return;
        }
}

void LRadioGroupView::ListenToMessage(MessageT, void* parameter)
{
    if (parameter == nullptr || *static_cast<int32_t*>(parameter) == 0)
        return;
    // The radio that has just turned on is the one that is on and not yet current.
    LControl* previous = GetCurrentRadio();
    for (LControl* radio : LiveRadios())
        if (radio != previous && radio->GetValue() != 0) {
            // This comes before the old radio is turned off: that change is broadcast too, and its
            // value of 0 ends the nested call at the top.
            mCurrent = radio;
            if (previous != nullptr)
                previous->SetValue(0);
            return;
        }
}
