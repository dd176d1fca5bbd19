// An angle parameter shown as a dial, a revolutions field and a degrees field ('DPrm'). The
// value is revolutions x 360 + degrees, the degrees keeping the sign of the angle. Stream: the
// view's data, then the inner view resource (int16) built inside the view.
#pragma once
#include "editor/params/CParamView.h"

class CBroadcastEditField;
class CDialControl;
class CInterpolationButton;

class CParamDialView : public CParamView {
public:
    enum : uint32_t { class_ID = 'DPrm' };
    explicit CParamDialView(LStream* stream);

    int16_t GetMenuChoice() override;
    void SetMenuChoice(int16_t choice) override;
    void ListenToMessage(MessageT message, void* parameter) override;
    float GetValue() override;
    void SetValue(float value) override { ShowAngle(value); }

    // Shows an angle on the dial and in both fields without any of them broadcasting.
    void ShowAngle(float degrees);

    CDialControl* GetDial() const { return mDial; }
    CBroadcastEditField* GetDegreesField() const { return mDegreesField; }
    CBroadcastEditField* GetRevolutionsField() const { return mRevolutionsField; }

protected:
    void FinishCreateSelf() override;
    // The panel, then two lines that set the title row off from the dial.
    void DrawSelf() override;

private:
    float DegreesText() const;

    CInterpolationButton* mInterpolation = nullptr;
    CBroadcastEditField* mDegreesField = nullptr;
    CBroadcastEditField* mRevolutionsField = nullptr;
    CDialControl* mDial = nullptr;
};
