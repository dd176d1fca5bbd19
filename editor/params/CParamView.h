// The base of every view that shows and edits one parameter on a parameter page ('PaRm'). The
// pane's user constant is the parameter's id. The control window fills a view through the
// operations below and turns its broadcasts into actions: 'BgnT', 'Trkg' and 'EndT' around a drag,
// 'pSet' after a value set in one step and 'pInt' after an interpolation was picked (each with the
// view), and 'intT' and 'CclE' passed on from its controls. Stream: the view's data.
//
// GetValue and SetValue here carry the parameter's float value; the pane's own int32 value stays
// reachable through LPane.
#pragma once
#include "framework/LBroadcaster.h"
#include "framework/LView.h"

enum : MessageT {
    msg_ParamBeginTracking = 'BgnT',
    msg_ParamTracking = 'Trkg',
    msg_ParamEndTracking = 'EndT',
    msg_ParamSet = 'pSet',
    msg_ParamInterpolation = 'pInt',
    msg_InterpolationToggle = 'intT',
    msg_ParamCancelEdit = 'CclE',
};

class CParamView : public LView, public LListener, public LBroadcaster {
public:
    enum : uint32_t { class_ID = 'PaRm' };
    enum : PaneIDT { kTitlePaneID = 'Titl' };

    explicit CParamView(LStream* stream);

    // The title: the text of the 'Titl' caption, empty without one.
    StringPtr GetDescriptor(Str255 descriptor) const override;
    void SetDescriptor(ConstStr255Param descriptor) override;

    // The hard range, the display range, the interpolation shown and an integer attribute; the
    // base answers 0 and ignores settings.
    virtual float GetFloatAttribute1() { return 0.0f; }
    virtual void SetFloatAttribute1(float value) {}
    virtual float GetFloatAttribute2() { return 0.0f; }
    virtual void SetFloatAttribute2(float value) {}
    virtual float GetMinimum() { return 0.0f; }
    virtual void SetMinimum(float value) {}
    virtual float GetMaximum() { return 0.0f; }
    virtual void SetMaximum(float value) {}
    virtual int16_t GetMenuChoice() { return 0; }
    virtual void SetMenuChoice(int16_t choice) {}
    virtual int32_t GetIntAttribute() { return 0; }
    virtual void SetIntAttribute(int32_t value) {}
    void ListenToMessage(MessageT message, void* parameter) override;
    virtual float GetValue() { return 0.0f; }
    virtual void SetValue(float value) {}

    LPane* GetTitleCaption() const { return mTitleCaption; }

protected:
    void FinishCreateSelf() override;
    // A raised grey panel behind the controls.
    void DrawSelf() override;

private:
    LPane* mTitleCaption = nullptr;
};
