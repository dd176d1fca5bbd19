// The appearance implementations' base: a title, text traits, the control kind and the pushed
// state, with the grey-ramp drawing they share.
#pragma once
#include "framework/LControlImp.h"
#include "framework/UGAColorRamp.h"

class LGAControlImp : public LControlImp {
public:
    explicit LGAControlImp(LStream* stream = nullptr) : LControlImp(stream) {}

    void Init(LControlPane* controlPane, LStream* stream) override { LControlImp::Init(controlPane, stream); }
    void Init(LControlPane* controlPane, int16_t controlKind, ConstStr255Param title, int16_t textTraitsId,
              int32_t refCon) override;

    StringPtr GetDescriptor(Str255 descriptor) const override;
    void SetDescriptor(ConstStr255Param descriptor) override;
    int16_t GetTextTraitsID() const override { return mTextTraitsID; }
    void SetTextTraitsID(int16_t id) override { mTextTraitsID = id; }
    int16_t GetControlKind() const { return mControlKind; }
    int32_t GetRefCon() const { return mRefCon; }
    // Drawn at once, so a press shows while the mouse is held.
    void SetPushedState(bool pushed) override;
    bool IsPushed() const override { return mPushed; }
    // Value changes show at the next paint.
    void SetValue(int32_t value) override { Refresh(); }

    // Grey-ramp drawing on the current port, local coordinates.
    static void FillWithRamp(const Rect& rect, int16_t entry);
    static void FrameWithRamp(const Rect& rect, int16_t entry);
    static void LineWithRamp(int16_t h1, int16_t v1, int16_t h2, int16_t v2, int16_t entry);
    // One-pixel edges: light top-left and dark bottom-right, or the other way round.
    static void DrawBevelEdges(const Rect& rect, int16_t topLeftEntry, int16_t bottomRightEntry);
    // The title in box with the text traits' style and justification (or the one given), greyed
    // when dimmed.
    void DrawTitle(const Rect& box, bool dimmed, int16_t justification) const;
    void DrawTitle(const Rect& box, bool dimmed) const;
    void DrawLabel(ConstStr255Param text, const Rect& box, bool dimmed, int16_t justification) const;

protected:
    Str255 mTitle = {0};
    int16_t mTextTraitsID = 0;
    int16_t mControlKind = 0;
    int32_t mRefCon = 0;
    bool mPushed = false;
};
