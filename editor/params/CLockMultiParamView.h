// A lockable group that shows its lock as an icon ('MPvw'): 'Lock' is an icon control, icon
// 131 locked and 132 unlocked. Stream: the view's data.
#pragma once
#include "editor/params/CMultiParamView.h"

class LIconControl;

class CLockMultiParamView : public CMultiParamView {
public:
    enum : uint32_t { class_ID = 'MPvw' };
    enum : int16_t { kLockedIcon = 131, kUnlockedIcon = 132 };

    explicit CLockMultiParamView(LStream* stream) : CMultiParamView(stream) {}
    void LockChanged() override;
    LIconControl* GetLockControl() const { return mLockControl; }

protected:
    void FinishCreateSelf() override;

private:
    LIconControl* mLockControl = nullptr;
};
