// The implementation of native scroll bars: the native bar draws, holds its value and tracks
// the mouse, so nothing is left to do here but to know the bar.
#pragma once
#include "framework/LControlImp.h"

class CScrollBarImp : public LControlImp {
public:
    enum : uint32_t { class_ID = 'isba' };
    explicit CScrollBarImp(LStream* stream = nullptr) : LControlImp(stream) {}

    void SetValue(int32_t value) override {}
    void SetMinValue(int32_t value) override {}
    void SetMaxValue(int32_t value) override {}
    bool TrackHotSpot(int16_t hotSpot, Point where, int16_t modifiers) override { return false; }
};
