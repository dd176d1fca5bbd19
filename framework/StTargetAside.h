// Sets the keyboard target aside while a modal alert is up, without a target switch: a field whose
// commit raised the alert would commit again on losing the target, and raise the alert again. At
// the end the target goes back to the one set aside through a switch, which gives its control the
// keyboard focus again; one that was losing the target when set aside gets it back directly, for
// the switch under way to go on from it.
#pragma once
#include "framework/LCommander.h"

class StTargetAside {
public:
    StTargetAside();
    ~StTargetAside();
    StTargetAside(const StTargetAside&) = delete;
    StTargetAside& operator=(const StTargetAside&) = delete;

    LCommander* GetSetAside() const { return mSaved; }

private:
    LCommander* mSaved;
};
