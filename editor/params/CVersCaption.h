// A caption that draws its text dimmed, halfway to white, while it is not active ('VCpt'), and
// carries a number and two flags for whoever shows it. Stream: the caption's data, then flag A
// and flag B (1 each).
#pragma once
#include "framework/LCaption.h"

class CVersCaption : public LCaption {
public:
    enum : uint32_t { class_ID = 'VCpt' };

    explicit CVersCaption(LStream* stream);

    int32_t GetNumber() const { return mNumber; }
    void SetNumber(int32_t number) { mNumber = number; }
    uint8_t GetFlagA() const { return mFlagA; }
    void SetFlagA(uint8_t flag) { mFlagA = flag; }
    uint8_t GetFlagB() const { return mFlagB; }
    void SetFlagB(uint8_t flag) { mFlagB = flag; }

    // The text's colour for the caption's state: inactive, each channel halfway to white.
    static RGBColor DimmedColor(const RGBColor& colour);

protected:
    void DrawSelf() override;
    void ActivateSelf() override { Refresh(); }
    void DeactivateSelf() override { Refresh(); }

private:
    int32_t mNumber = 0;
    uint8_t mFlagA;
    uint8_t mFlagB;
};
