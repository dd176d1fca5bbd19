// Appearance implementations of the controls that show something and take no clicks: static
// text ('istx'), placard ('iplc'), separator line ('isep'), window header ('iwnh'), progress bar
// ('ipbr') and chasing arrows ('icar'); and of the edit text's frame ('ietx').
#pragma once
#include "framework/LGAControlImp.h"

class LGAStaticTextImp : public LGAControlImp {
public:
    enum : uint32_t { class_ID = 'istx' };
    explicit LGAStaticTextImp(LStream* stream = nullptr) : LGAControlImp(stream) {}
    void DrawSelf() override;
    int16_t FindHotSpot(Point where) const override { return 0; }
};

class LGAPlacardImp : public LGAControlImp {
public:
    enum : uint32_t { class_ID = 'iplc' };
    explicit LGAPlacardImp(LStream* stream = nullptr) : LGAControlImp(stream) {}
    void DrawSelf() override;
    int16_t FindHotSpot(Point where) const override { return 0; }
};

class LGASeparatorImp : public LGAControlImp {
public:
    enum : uint32_t { class_ID = 'isep' };
    explicit LGASeparatorImp(LStream* stream = nullptr) : LGAControlImp(stream) {}
    // A dark line over a light one, across the longer side of the frame.
    void DrawSelf() override;
    int16_t FindHotSpot(Point where) const override { return 0; }
};

class LGAWindowHeaderImp : public LGAControlImp {
public:
    enum : uint32_t { class_ID = 'iwnh' };
    explicit LGAWindowHeaderImp(LStream* stream = nullptr) : LGAControlImp(stream) {}
    void DrawSelf() override;
    int16_t FindHotSpot(Point where) const override { return 0; }
};

class LGAProgressBarImp : public LGAControlImp {
public:
    enum : uint32_t { class_ID = 'ipbr' };
    explicit LGAProgressBarImp(LStream* stream = nullptr) : LGAControlImp(stream) {}
    // The filled part is (value - minimum) / (maximum - minimum) of the inside; an indeterminate
    // bar is striped.
    void DrawSelf() override;
    int16_t FindHotSpot(Point where) const override { return 0; }
    // Pixels of the inside filled for the control's value.
    int32_t FilledWidth() const;
};

class LGAChasingArrowsImp : public LGAControlImp {
public:
    enum : uint32_t { class_ID = 'icar' };
    enum : int16_t { kFrames = 8 };
    explicit LGAChasingArrowsImp(LStream* stream = nullptr) : LGAControlImp(stream) {}
    // One of eight frames: a ring with a gap that turns.
    void DrawSelf() override;
    int16_t FindHotSpot(Point where) const override { return 0; }
    void NextFrame();
    int16_t GetFrame() const { return mFrame; }

private:
    int16_t mFrame = 0;
};

class LGAEditTextImp : public LGAControlImp {
public:
    enum : uint32_t { class_ID = 'ietx' };
    explicit LGAEditTextImp(LStream* stream = nullptr) : LGAControlImp(stream) {}
    // The native control draws the text and its own sunken edge.
    void DrawSelf() override {}
    int16_t FindHotSpot(Point where) const override { return 0; }
};
