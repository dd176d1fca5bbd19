// The curve editor of one animated parameter, in the curve row under the parameter's timeline row:
// the value over time on the timeline's time scale, a point for every keyframe that holds the
// parameter and the handles of its Ease In/Out keyframes. Dragging a keyframe point changes its
// value (never its time), dragging a handle reshapes the curve, Alt-click on the curve adds a
// keyframe; each gesture is one undoable action.
#pragma once
#include "editor/curves/CCurveControl.h"

class CBaseCellView;
class CFrameParamChangeAction;
class CParamControlChangeAction;
class CTickCounter;

class CParamCurveControl : public CCurveControl {
public:
    // The band's margin above and below the plot.
    enum : int32_t { kPlotInset = 4 };

    // The row view's node path leads to a ParamCurveNode under a ParamNode; anything else, or a
    // null row view or time scale, throws 'nilP'.
    CParamCurveControl(const SPaneInfo& pane, const SViewInfo& view, CBaseCellView* rowView, RenderTree* document,
                       CTickCounter* counter);
    // Leaves the row's height in the curve node, so that a rebuilt row keeps it.
    ~CParamCurveControl() override;

    NodePath GetNodePath() override;
    int32_t HorizontalToPixel(float time) override;
    int32_t VerticalToPixel(float value) override;
    float TimeToHorizontal(float time) override { return time; }
    float TimeToVertical(float time) override;
    int32_t HandleHorizontalPixel(float keyTime, int32_t selector) override;
    int32_t HandleVerticalPixel(float keyTime, int32_t selector) override;
    float GetVerticalScale() override;
    float GetHorizontalScale() override;
    int32_t GetHandleComponentBase() override { return 2; }
    void SetPointValues(float h, int32_t hId, float v, int32_t vId, float keyTime) override;
    void SetHandleValues(float h, float v, float keyTime, int32_t selector) override;
    void PostPendingActions() override;
    int32_t GetHorizontalParam() override { return mParamId; }
    int32_t GetVerticalParam() override { return mParamId; }
    void AddKeyFrameAt(float time) override;

    virtual float GetValueRange() { return mValueRange; }
    virtual float GetValueMin() { return mValueMin; }

private:
    int32_t PlotHeight() const;

    CTickCounter* mTickCounter;
    CBaseCellView* mRowView;
    int32_t mParamId = 0;
    float mValueRange = 0.0f;
    float mValueMin = 0.0f;
    CFrameParamChangeAction* mPendingValue = nullptr;
    CParamControlChangeAction* mPendingHandle = nullptr;
    // The row's path as last read: the row view is half gone when this control is destroyed.
    NodePath mLastPath;
};
