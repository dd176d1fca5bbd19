// The framework's buttons. Each reads LControlPane's stream data (value message, value,
// minimum, maximum; then the implementation's control kind, text traits and title).
//   LPushButton ('push', implementation 'ipus'): then a default-button flag (1); a click
//     broadcasts the value message.
//   LCheckBox ('chbx', 'icbx'): a click turns the value 0 to 1 and anything else to 0.
//   LRadioButton ('rdbt', 'irad'): a click turns the value on; its group turns the others off.
//   LDisclosureTriangle ('dtri', 'idtr'): a click toggles 0 and 1.
//   LLittleArrows ('larr', 'ilar'): the upper half adds 1, the lower half takes 1 away.
#pragma once
#include "framework/LControlPane.h"

class LPushButton : public LControlPane {
public:
    enum : uint32_t { class_ID = 'push', imp_class_ID = 'ipus' };
    explicit LPushButton(LStream* stream, ClassIDT impId = imp_class_ID);
    LPushButton(const SPaneInfo& pane, MessageT valueMessage, ConstStr255Param title, int16_t textTraitsId = 0,
                ClassIDT impId = imp_class_ID);

    void HotSpotResult(int16_t hotSpot) override { BroadcastValueMessage(); }
    void SetDefaultButton(bool isDefault);
    bool IsDefaultButton() const;
};

class LCheckBox : public LControlPane {
public:
    enum : uint32_t { class_ID = 'chbx', imp_class_ID = 'icbx' };
    enum : int32_t { kOff = 0, kOn = 1, kMixed = 2 };
    explicit LCheckBox(LStream* stream, ClassIDT impId = imp_class_ID) : LControlPane(stream, impId) {}
    LCheckBox(const SPaneInfo& pane, MessageT valueMessage, int32_t value, ConstStr255Param title,
              int16_t textTraitsId = 0, ClassIDT impId = imp_class_ID);

    void HotSpotResult(int16_t hotSpot) override { SetValue(mValue == kOff ? kOn : kOff); }
};

class LRadioButton : public LControlPane {
public:
    enum : uint32_t { class_ID = 'rdbt', imp_class_ID = 'irad' };
    explicit LRadioButton(LStream* stream, ClassIDT impId = imp_class_ID) : LControlPane(stream, impId) {}
    LRadioButton(const SPaneInfo& pane, MessageT valueMessage, int32_t value, ConstStr255Param title,
                 int16_t textTraitsId = 0, ClassIDT impId = imp_class_ID);

    void HotSpotResult(int16_t hotSpot) override { SetValue(1); }
};

class LDisclosureTriangle : public LControlPane {
public:
    enum : uint32_t { class_ID = 'dtri', imp_class_ID = 'idtr' };
    explicit LDisclosureTriangle(LStream* stream, ClassIDT impId = imp_class_ID) : LControlPane(stream, impId) {}

    void HotSpotResult(int16_t hotSpot) override { SetValue(mValue == 0 ? 1 : 0); }
};

class LLittleArrows : public LControlPane {
public:
    enum : uint32_t { class_ID = 'larr', imp_class_ID = 'ilar' };
    explicit LLittleArrows(LStream* stream, ClassIDT impId = imp_class_ID) : LControlPane(stream, impId) {}

    void HotSpotResult(int16_t hotSpot) override;
};
