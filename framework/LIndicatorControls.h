// Controls that show progress: LProgressBar ('pbar', implementation 'ipbr'; its value within its
// range, or stripes for control kind 81) and LChasingArrows ('carr', 'icar'; turns one frame
// each time it is given time while it is visible). LControlPane's stream data.
#pragma once
#include "framework/LControlPane.h"
#include "framework/LPeriodical.h"

class LProgressBar : public LControlPane {
public:
    enum : uint32_t { class_ID = 'pbar', imp_class_ID = 'ipbr' };
    explicit LProgressBar(LStream* stream, ClassIDT impId = imp_class_ID) : LControlPane(stream, impId) {}
};

class LChasingArrows : public LControlPane, public LPeriodical {
public:
    enum : uint32_t { class_ID = 'carr', imp_class_ID = 'icar' };
    explicit LChasingArrows(LStream* stream, ClassIDT impId = imp_class_ID);
    void SpendTime(const EventRecord& event) override;
};
