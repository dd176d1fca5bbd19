// The small panes a curve control puts on its curve: one per keyframe, one per Bezier handle and
// the crosshair of a point parameter's current value. A press selects, every move hands the new
// values to the owning curve control (which changes the document; the document's broadcast then
// moves the points), and the release hands the drag's one undoable action on.
#pragma once
#include "framework/LControl.h"
#include <cstdint>

class CCurveControl;

class CParamControlPoint : public LControl {
public:
    CParamControlPoint(const SPaneInfo& pane, CCurveControl* owner);
    ~CParamControlPoint() override;

    virtual void BeginDrag() {}
    virtual void SetValues(float h, float v);
    virtual int32_t GetHorizontalParam() = 0;
    virtual int32_t GetVerticalParam() = 0;
    virtual int32_t GetHorizontalPixel() = 0;
    virtual int32_t GetVerticalPixel() = 0;
    virtual float GetHorizontalValue() = 0;
    virtual float GetVerticalValue() = 0;
    virtual float GetHorizontalScale();
    virtual float GetVerticalScale();
    // The current time, unless the point stands for a keyframe.
    virtual float GetTime();

    // Centres the pane on its model position.
    void UpdatePosition();
    void CenterAt(int32_t h, int32_t v);
    CCurveControl* GetOwner() const { return mOwner; }
    bool IsDragTracking() const { return mTracking; }

    void ClickSelf(const SMouseDownEvent& event) override;
    Boolean TrackMouseDown(const EventRecord& event) override;
    void TrackMouseMove(const EventRecord& event) override;
    void TrackMouseUp(const EventRecord& event) override;
    // A drag cut off by the loss of the capture still leaves its undo step: the document has
    // changed already.
    void TrackCaptureLost() override;
    void AdaptToSuperScroll(int32_t dh, int32_t dv) override;

protected:
    // The oval inscribed in the frame, filled and outlined.
    void DrawOval(const RGBColor& fill, const RGBColor& frame);
    void EndDrag(bool endTracking);

    CCurveControl* mOwner;
    bool mTracking = false;
    Point mLastMouse = {0, 0};
    Point mStartMouse = {0, 0};
    float mStartHorizontal = 0.0f;
    float mStartVertical = 0.0f;
};

// One keyframe's point: its values are the curve's at the keyframe's time.
class CPositionControlPoint : public CParamControlPoint {
public:
    CPositionControlPoint(const SPaneInfo& pane, CCurveControl* owner, int32_t horizontalId, int32_t verticalId,
                          float keyTime, const RGBColor& fill, const RGBColor& frame);

    // Selects the keyframe (Shift adds it to the selection) and makes it the list's current one.
    void BeginDrag() override;
    int32_t GetHorizontalParam() override { return mHorizontalId; }
    int32_t GetVerticalParam() override { return mVerticalId; }
    int32_t GetHorizontalPixel() override;
    int32_t GetVerticalPixel() override;
    float GetHorizontalValue() override;
    float GetVerticalValue() override;
    float GetTime() override { return mKeyTime; }
    float GetKeyTime() const { return mKeyTime; }

protected:
    void DrawSelf() override;

    int32_t mHorizontalId;
    int32_t mVerticalId;
    float mKeyTime;
    RGBColor mFill;
    RGBColor mFrame;
};

// One handle of one keyframe: selector 0 the outgoing, 1 the incoming handle.
class CBezierControlPoint : public CPositionControlPoint {
public:
    CBezierControlPoint(const SPaneInfo& pane, CCurveControl* owner, int32_t horizontalId, int32_t verticalId,
                        float keyTime, const RGBColor& fill, const RGBColor& frame, int32_t selector);

    void BeginDrag() override {}
    void SetValues(float h, float v) override;
    int32_t GetHorizontalPixel() override;
    int32_t GetVerticalPixel() override;
    float GetHorizontalValue() override;
    float GetVerticalValue() override;
    int32_t GetSelector() const { return mSelector; }

private:
    int32_t mSelector;
};

// The crosshair on a point parameter's current value.
class CXYPositionTracker : public CParamControlPoint {
public:
    CXYPositionTracker(const SPaneInfo& pane, CCurveControl* owner, int32_t horizontalId, int32_t verticalId,
                       const RGBColor& colour, const RGBColor& secondColour);

    int32_t GetHorizontalParam() override { return mHorizontalId; }
    int32_t GetVerticalParam() override { return mVerticalId; }
    int32_t GetHorizontalPixel() override;
    int32_t GetVerticalPixel() override;
    float GetHorizontalValue() override;
    float GetVerticalValue() override;

protected:
    void DrawSelf() override;

private:
    int32_t mHorizontalId;
    int32_t mVerticalId;
    RGBColor mColour;
    RGBColor mSecondColour;
};
