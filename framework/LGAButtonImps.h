// Appearance implementations of the clickable buttons: push button ('ipus'), check box ('icbx'),
// radio button ('irad'), disclosure triangle ('idtr') and little arrows ('ilar').
#pragma once
#include "framework/LGAControlImp.h"

class LGAPushButtonImp : public LGAControlImp {
public:
    enum : uint32_t { class_ID = 'ipus' };
    enum : int16_t { kDefaultRingInset = 3 };
    explicit LGAPushButtonImp(LStream* stream = nullptr) : LGAControlImp(stream) {}

    void DrawSelf() override;
    void SetDefaultButton(bool isDefault);
    bool IsDefaultButton() const { return mIsDefault; }

protected:
    // The ring around a default button, in the three outer pixels of the frame.
    virtual void DrawDefaultOutline(const Rect& frame);
    virtual void DrawNormalFace(const Rect& face);
    virtual void DrawPushedFace(const Rect& face);
    virtual void DrawDimmedFace(const Rect& face);

    bool mIsDefault = false;
};

class LGACheckBoxImp : public LGAControlImp {
public:
    enum : uint32_t { class_ID = 'icbx' };
    enum : int16_t { kBoxSize = 12, kTitleGap = 4 };
    explicit LGACheckBoxImp(LStream* stream = nullptr) : LGAControlImp(stream) {}

    void DrawSelf() override;
    // The box at the left of the frame, centred vertically.
    void CalcBoxRect(Rect& box) const;

protected:
    virtual void DrawBox(const Rect& box, int32_t value, bool pushed, bool dimmed);
};

class LGARadioButtonImp : public LGACheckBoxImp {
public:
    enum : uint32_t { class_ID = 'irad' };
    explicit LGARadioButtonImp(LStream* stream = nullptr) : LGACheckBoxImp(stream) {}

protected:
    void DrawBox(const Rect& box, int32_t value, bool pushed, bool dimmed) override;
};

class LGADisclosureTriangleImp : public LGAControlImp {
public:
    enum : uint32_t { class_ID = 'idtr' };
    explicit LGADisclosureTriangleImp(LStream* stream = nullptr) : LGAControlImp(stream) {}
    void DrawSelf() override;
};

class LGALittleArrowsImp : public LGAControlImp {
public:
    enum : uint32_t { class_ID = 'ilar' };
    enum : int16_t { kUpArrow = 1, kDownArrow = 2 };
    explicit LGALittleArrowsImp(LStream* stream = nullptr) : LGAControlImp(stream) {}

    void DrawSelf() override;
    // The upper half steps up, the lower half down.
    int16_t FindHotSpot(Point where) const override;
    bool PointInHotSpot(Point where, int16_t hotSpot) const override;
    void HotSpotAction(int16_t hotSpot, bool currInside, bool prevInside) override;
    void DoneTracking(int16_t hotSpot, bool goodTrack) override;

private:
    int16_t mPushedArrow = 0;
};
