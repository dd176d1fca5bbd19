// A pop-up menu button ('popb', implementation 'ipop'): its value is the chosen item. After
// LControlPane's stream data (the value being the first item shown): menu ID (2), title width
// (2: the label's part of the frame, at its left).
#pragma once
#include "framework/LControlPane.h"
#include "framework/LMenuController.h"

class LPopupButton : public LControlPane, public LMenuController {
public:
    enum : uint32_t { class_ID = 'popb', imp_class_ID = 'ipop' };
    explicit LPopupButton(LStream* stream, ClassIDT impId = imp_class_ID);

    // The item, held within the menu's items; the value message as for any value.
    void SetValue(int32_t value) override;
    void SetCurrentMenuItem(int16_t item) override;
    int16_t GetTitleWidth() const { return mTitleWidth; }
    // Where the menu opens: the part of the frame right of the label.
    void CalcPopupRect(Rect& rect) const;

private:
    int16_t mTitleWidth = 0;
};
