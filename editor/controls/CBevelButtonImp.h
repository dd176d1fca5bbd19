// The drawing and tracking of the editor's bevel buttons ('BbvI'): a picture that follows the
// value through a run of consecutive images, command pop-ups, and flat icon buttons drawn on the
// row's colour without a bevel.
#pragma once
#include "framework/LGABevelButtonImp.h"

class CBevelButton;

class CBevelButtonImp : public LGABevelButtonImp {
public:
    enum : uint32_t { class_ID = 'BbvI' };
    explicit CBevelButtonImp(LStream* stream = nullptr) : LGABevelButtonImp(stream) {}

    void FinishCreateSelf() override;
    StringPtr GetDescriptor(Str255 descriptor) const override;
    void SetValue(int32_t value) override;
    bool TrackHotSpot(int16_t hotSpot, Point where, int16_t modifiers) override;
    void SetCurrentMenuItem(int16_t item) override;
    void MarkMenuItem(MenuHandle menu, int16_t item) override;

    // Shows image value of the run (content base ID + value - 1) when the button follows its
    // value; the framework changes the image of resource content only.
    void SetMenuValue(int16_t value);
    int16_t GetContentBaseID() const { return mContentBaseID; }
    // The image of item n becomes n + id - 1 (the shape menu shows item 0 too, so its run starts
    // one higher than its first image); the present item's image follows at once.
    void SetContentBaseID(int16_t id);
    CBevelButton* GetButton() const;

protected:
    void DrawNormalBevel() override;
    void DrawPushedBevel() override;
    void DrawDimmedBevel() override;
    void DrawPopupArrow() override;
    void EraseBackground() override;

    int16_t mContentBaseID = 0;
};
