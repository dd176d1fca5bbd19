#include "framework/StTargetAside.h"

StTargetAside::StTargetAside() : mSaved(LCommander::SetTargetDirectly(nullptr)) {}

StTargetAside::~StTargetAside()
{
    if (mSaved == nullptr)
        return;
    // Set aside while it was being told that it stops being the target: the switch under way
    // goes on from it.
    if (mSaved == LCommander::GetLeavingTarget()) {
        LCommander::SetTargetDirectly(mSaved);
        return;
    }
    // Whatever took the target while the alert was up did so because the alert took the
    // activation from the target's window: it gives the target back.
    try {
        LCommander::SwitchTarget(mSaved);
    } catch (...) {
        // A destructor lets nothing out; the target stays as the failed switch left it.
    }
}
