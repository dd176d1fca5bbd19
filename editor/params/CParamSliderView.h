// A number parameter shown as a slider and a value field ('SPrm'). The slider's travel is the
// display range in whole numbers; the field shows the value with two decimals and is what the view
// reports. Stream: the view's data, then the inner view resource (int16) built inside the view.
#pragma once
#include "editor/params/CParamView.h"

class CBroadcastEditField;
class CInterpolationButton;
class CSliderImp;
class LSlider;

class CParamSliderView : public CParamView {
public:
    enum : uint32_t { class_ID = 'SPrm' };
    explicit CParamSliderView(LStream* stream);

    float GetMinimum() override;
    void SetMinimum(float value) override;
    float GetMaximum() override;
    void SetMaximum(float value) override;
    int16_t GetMenuChoice() override;
    void SetMenuChoice(int16_t choice) override;
    void ListenToMessage(MessageT message, void* parameter) override;
    // The field's text read as a number (0 when it holds none): typed text counts before it is
    // committed.
    float GetValue() override;
    // Ignored while the user drags the thumb.
    void SetValue(float value) override;

    LSlider* GetSlider() const { return mSlider; }
    CBroadcastEditField* GetValueField() const { return mValueField; }
    CInterpolationButton* GetInterpolationButton() const { return mInterpolation; }

protected:
    void FinishCreateSelf() override;

private:
    CSliderImp* SliderImp() const;
    void ShowFieldValue(float value);
    // The thumb at a value outside the travel too: no range, no broadcast.
    void PutThumbAt(int32_t value);

    CInterpolationButton* mInterpolation = nullptr;
    CBroadcastEditField* mValueField = nullptr;
    LSlider* mSlider = nullptr;
};
