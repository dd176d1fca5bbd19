// A colour parameter shown as a swatch, three channel fields and a picker button ('CPrm'). The
// colour is 0xAARRGGBB with alpha always 255; the swatch keeps each channel as byte x 256.
// Stream: the view's data, then the inner view resource (int16) built inside the view.
#pragma once
#include "editor/params/CParamView.h"

class CBroadcastEditField;
class CColorPickerControl;
class CInterpolationButton;
class LGAColorSwatchControl;

class CParamColorView : public CParamView {
public:
    enum : uint32_t { class_ID = 'CPrm' };
    explicit CParamColorView(LStream* stream);

    int16_t GetMenuChoice() override;
    void SetMenuChoice(int16_t choice) override;
    void ListenToMessage(MessageT message, void* parameter) override;

    uint32_t GetColor() const;
    // Shows red, green and blue of an ARGB colour; alpha is ignored and nothing is broadcast.
    void SetColor(uint32_t argb);

    CBroadcastEditField* GetChannelField(int channel) const { return mChannelFields[channel]; }
    LGAColorSwatchControl* GetSwatch() const { return mSwatch; }
    CColorPickerControl* GetPicker() const { return mPicker; }

protected:
    void FinishCreateSelf() override;

private:
    void SetSwatchQuietly(const RGBColor& colour);
    void ShowChannelValues();

    CInterpolationButton* mInterpolation = nullptr;
    CBroadcastEditField* mChannelFields[3] = {nullptr, nullptr, nullptr};
    LGAColorSwatchControl* mSwatch = nullptr;
    CColorPickerControl* mPicker = nullptr;
};
