// A view that draws the focus ring round the commander inside it (its pane ID in the stream)
// while that commander is the target. After the view data: the commander's pane ID (4) and
// the ring's inset from the frame (2).
#pragma once
#include "framework/LView.h"

class LGAFocusBorder : public LView {
public:
    enum : uint32_t { class_ID = 'gfbd' };
    enum : int16_t { kRingWidth = 2 };
    explicit LGAFocusBorder(LStream* stream);

    PaneIDT GetCommanderPaneID() const { return mCommanderID; }
    // Whether the commander inside is the target now.
    bool HasFocus() const;

protected:
    void DrawSelf() override;

private:
    PaneIDT mCommanderID = 0;
    int16_t mInset = 0;
};
