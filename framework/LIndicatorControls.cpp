/*
 * Chasing arrows start idling once built and ask their implementation for the next frame at each
 * SpendTime while visible.
 */
#include "framework/LIndicatorControls.h"
#include "framework/LGAPanelImps.h"

LChasingArrows::LChasingArrows(LStream* stream, ClassIDT impId) : LControlPane(stream, impId)
{
    StartIdling();
}

void LChasingArrows::SpendTime(const EventRecord&)
{
    if (!IsVisible())
        return;
    if (auto* imp = dynamic_cast<LGAChasingArrowsImp*>(mControlImp))
        imp->NextFrame();
}
