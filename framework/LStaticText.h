// Text panes. LStaticText ('stxt', implementation 'istx') is a control whose title is its text:
// LControlPane's stream data. Its value is its text read as a number. LClock ('clck') is a
// static text that shows the time of day and keeps it current.
#pragma once
#include "framework/LControlPane.h"
#include "framework/LPeriodical.h"

class LStaticText : public LControlPane {
public:
    enum : uint32_t { class_ID = 'stxt', imp_class_ID = 'istx' };
    explicit LStaticText(LStream* stream, ClassIDT impId = imp_class_ID) : LControlPane(stream, impId) {}
    LStaticText(const SPaneInfo& pane, ConstStr255Param text, int16_t textTraitsId, ClassIDT impId = imp_class_ID);

    int32_t GetValue() const override;
    // Shows the number as the text ("%d").
    void SetValue(int32_t value) override;
};

class LClock : public LStaticText, public LPeriodical {
public:
    enum : uint32_t { class_ID = 'clck' };
    explicit LClock(LStream* stream);
    void SpendTime(const EventRecord& event) override;

private:
    uint32_t mShownMinute = 0xFFFFFFFF;
};
