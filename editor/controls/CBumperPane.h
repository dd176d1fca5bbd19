// A strip in one colour with a top and a bottom line in two more ('bmpV'): separator strips and
// colour swatches. After the pane data: fill, top-line and bottom-line colours (3 x 2 each).
#pragma once
#include "framework/LPane.h"

class CBumperPane : public LPane {
public:
    enum : uint32_t { class_ID = 'bmpV' };
    explicit CBumperPane(LStream* stream);

    // Stored without a redraw; the caller refreshes.
    void SetColors(const RGBColor& top, const RGBColor& fill, const RGBColor& bottom);
    RGBColor GetFillColor() const { return mFill; }

protected:
    void DrawSelf() override;

private:
    RGBColor mFill = {0, 0, 0};
    RGBColor mTop = {0, 0, 0};
    RGBColor mBottom = {0, 0, 0};
};
