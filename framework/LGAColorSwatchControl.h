// A colour swatch ('cswt'): shows a colour and lets the user pick another with the system's
// colour dialog. After LControlPane's stream data: the colour (3 x 2) and the dialog's prompt
// (Str255). A picked colour broadcasts the value message with a pointer to the colour.
#pragma once
#include "framework/LControlPane.h"

class LGAColorSwatchControl : public LControlPane {
public:
    enum : uint32_t { class_ID = 'cswt', imp_class_ID = 0 };  // it draws itself
    explicit LGAColorSwatchControl(LStream* stream, ClassIDT impId = imp_class_ID);

    void GetSwatchColor(RGBColor& colour) const { colour = mColor; }
    // Shows the colour; nothing is broadcast.
    void SetSwatchColor(const RGBColor& colour);
    StringPtr GetPrompt(Str255 prompt) const;
    // Runs the colour dialog; true, with the new colour shown and broadcast, when one was chosen.
    // A swatch deleted while its dialog was up drops the colour.
    virtual bool PickSwatchColor();

    void HotSpotResult(int16_t hotSpot) override { PickSwatchColor(); }

protected:
    void DrawSelf() override;

    RGBColor mColor = {0, 0, 0};
    Str255 mPrompt = {0};
};
