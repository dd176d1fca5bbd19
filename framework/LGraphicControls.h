// Controls that show a graphic. Each reads LControlPane's stream data, then:
//   LIconControl ('ictl', implementation 'iicl'): icon resource ID (2); a click broadcasts.
//   LPictureControl ('picd', 'ipcd'): picture resource ID (2); a click broadcasts.
//   LImageWell ('iwel', 'iiwl'): content type (2: 1 icon suite, 2 colour icon, 3 picture),
//     content resource ID (2).
#pragma once
#include "framework/LControlPane.h"

class LIconControl : public LControlPane {
public:
    enum : uint32_t { class_ID = 'ictl', imp_class_ID = 'iicl' };
    explicit LIconControl(LStream* stream, ClassIDT impId = imp_class_ID);
    void HotSpotResult(int16_t hotSpot) override { BroadcastValueMessage(); }
    void SetIconID(int16_t id);
    int16_t GetIconID() const;
};

class LPictureControl : public LControlPane {
public:
    enum : uint32_t { class_ID = 'picd', imp_class_ID = 'ipcd' };
    explicit LPictureControl(LStream* stream, ClassIDT impId = imp_class_ID);
    void HotSpotResult(int16_t hotSpot) override { BroadcastValueMessage(); }
};

class LImageWell : public LControlPane {
public:
    enum : uint32_t { class_ID = 'iwel', imp_class_ID = 'iiwl' };
    explicit LImageWell(LStream* stream, ClassIDT impId = imp_class_ID);
};
