// The editor's implementations of push buttons ('ipus'), check boxes ('icbx') and pop-up buttons
// ('ipop'), registered over the framework's: the framework's behaviour with a flat grey face and
// the two-pixel ramp bevel, and check boxes drawn from two pictures.
#pragma once
#include "framework/LGAButtonImps.h"
#include "framework/LGAPopupButtonImp.h"

class CPushButtonImp : public LGAPushButtonImp {
public:
    enum : uint32_t { class_ID = 'ipus' };
    explicit CPushButtonImp(LStream* stream = nullptr) : LGAPushButtonImp(stream) {}

protected:
    void DrawNormalFace(const Rect& face) override;
    void DrawPushedFace(const Rect& face) override;
    void DrawDimmedFace(const Rect& face) override;
};

class CCheckBoxImp : public LGACheckBoxImp {
public:
    enum : uint32_t { class_ID = 'icbx' };
    enum : int16_t { kUncheckedPicture = 5020, kCheckedPicture = 5021 };
    explicit CCheckBoxImp(LStream* stream = nullptr) : LGACheckBoxImp(stream) {}

protected:
    // The checked picture for value 1, the unchecked one for 0 and for mixed.
    void DrawBox(const Rect& box, int32_t value, bool pushed, bool dimmed) override;
};

class CPopupButtonImp : public LGAPopupButtonImp {
public:
    enum : uint32_t { class_ID = 'ipop' };
    enum : int16_t { kArrowPicture = 320, kPushedArrowPicture = 321 };
    explicit CPopupButtonImp(LStream* stream = nullptr) : LGAPopupButtonImp(stream) {}

protected:
    void DrawPopupFace(const Rect& box, bool pushed, bool dimmed) override;
    void DrawPopupArrow(const Rect& box, bool pushed, bool dimmed) override;
};
