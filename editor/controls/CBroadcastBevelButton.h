// A bevel button whose face takes its colour from its colour source and whose bevel can be drawn
// sunken ('Bbvb', implementation 'Ibvb'): the XY view's centre button. Stream: the bevel
// button's. Sunken after construction.
#pragma once
#include "editor/controls/CBevelButton.h"
#include "editor/controls/CBevelButtonImp.h"

class CBroadcastBevelButton : public CBevelButton {
public:
    enum : uint32_t { class_ID = 'Bbvb', imp_class_ID = 'Ibvb' };
    explicit CBroadcastBevelButton(LStream* stream, ClassIDT impId = imp_class_ID) : CBevelButton(stream, impId) {}

    bool IsSunken() const { return mSunken; }
    void SetSunken(bool sunken) { mSunken = sunken; }

private:
    bool mSunken = true;
};

class CBroadcastBevelButtonImp : public CBevelButtonImp {
public:
    enum : uint32_t { class_ID = 'Ibvb' };
    explicit CBroadcastBevelButtonImp(LStream* stream = nullptr) : CBevelButtonImp(stream) {}

    // No framework bevel frame (set without a redraw).
    void FinishCreateSelf() override;

protected:
    // The face in the button's colour inside the frame, then the ramp bevel of the frame.
    void DrawNormalBevel() override;
    void DrawPushedBevel() override;
};
