// Controls that only decorate: LPlacard ('plcd', implementation 'iplc'), LSeparatorLine ('sepl',
// 'isep') and LWindowHeader ('winh', 'iwnh'). LControlPane's stream data; no hot spots.
#pragma once
#include "framework/LControlPane.h"

class LPlacard : public LControlPane {
public:
    enum : uint32_t { class_ID = 'plcd', imp_class_ID = 'iplc' };
    explicit LPlacard(LStream* stream, ClassIDT impId = imp_class_ID) : LControlPane(stream, impId) {}
};

class LSeparatorLine : public LControlPane {
public:
    enum : uint32_t { class_ID = 'sepl', imp_class_ID = 'isep' };
    explicit LSeparatorLine(LStream* stream, ClassIDT impId = imp_class_ID) : LControlPane(stream, impId) {}
};

class LWindowHeader : public LControlPane {
public:
    enum : uint32_t { class_ID = 'winh', imp_class_ID = 'iwnh' };
    explicit LWindowHeader(LStream* stream, ClassIDT impId = imp_class_ID) : LControlPane(stream, impId) {}
};
