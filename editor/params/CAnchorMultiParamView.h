// The anchor group ('AmpV'): its lock is the pop-up group box 'Lock' (menu 1160: 1 independent,
// 2 tied to the position), which holds the pivot XY view. While locked, the pivot views and the
// XY view's centre button are disabled. Stream: the view's data.
#pragma once
#include "editor/params/CMultiParamView.h"

class LPopupGroupBox;

class CAnchorMultiParamView : public CMultiParamView {
public:
    enum : uint32_t { class_ID = 'AmpV' };
    enum : int32_t { kIndependentItem = 1, kToPositionItem = 2 };

    explicit CAnchorMultiParamView(LStream* stream) : CMultiParamView(stream) {}
    void LockChanged() override;
    // Disables the group's parameter views and the centre button when locked ('nilP' without
    // the XY view or its centre button).
    void ApplyAnchorLock(bool locked);
    LPopupGroupBox* GetLockControl() const { return mLockControl; }

protected:
    void FinishCreateSelf() override;

private:
    LPopupGroupBox* mLockControl = nullptr;
};
