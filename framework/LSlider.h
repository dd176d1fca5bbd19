// A slider ('slid', implementation 'isld'): LControlPane's stream data. Its implementation
// draws and tracks the thumb and sets the value as it goes.
#pragma once
#include "framework/LControlPane.h"

class LSlider : public LControlPane {
public:
    enum : uint32_t { class_ID = 'slid', imp_class_ID = 'isld' };
    explicit LSlider(LStream* stream, ClassIDT impId = imp_class_ID) : LControlPane(stream, impId) {}
    LSlider(const SPaneInfo& pane, MessageT valueMessage, int32_t value, int32_t minValue, int32_t maxValue,
            ClassIDT impId = imp_class_ID)
        : LControlPane(pane, impId, 48, nullptr, 0, valueMessage, value, minValue, maxValue)
    {
    }
};
