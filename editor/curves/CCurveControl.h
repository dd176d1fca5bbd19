// The view of an animation curve: the path a horizontal and a vertical value trace over the
// keyframe time axis, with a control point on it for every keyframe, one for every Bezier handle
// and optionally one for the current value. The subclasses give the coordinate mapping and make
// the document edits; the base decides which points exist, draws and hit-tests the curve, follows
// the document's messages and turns one drag into one undoable action. Built in code by its owner,
// which then calls FinishCreate and puts it inside its super view.
#pragma once
#include "editor/document/NodePath.h"
#include "framework/LBroadcaster.h"
#include "framework/LView.h"
#include <cstdint>
#include <vector>

class CBezierControlPoint;
class CParamControlPoint;
class CPositionControlPoint;
class CXYPositionTracker;
class KeyFrameList;
class RenderTree;

class CCurveControl : public LView, public LBroadcaster, public LListener {
public:
    // Passed on to the control's own listeners when the document sends it.
    enum : MessageT { msg_CurveSpanChanged = 20 };
    enum : int16_t { kEaseInOut = 8 };

    CCurveControl(const SPaneInfo& pane, const SViewInfo& view, RenderTree* document);
    ~CCurveControl() override;

    void ListenToMessage(MessageT message, void* parameter) override;

    // Mapping and document edits, given by the subclasses.
    virtual NodePath GetNodePath() = 0;
    virtual int32_t HorizontalToPixel(float h) = 0;
    virtual int32_t VerticalToPixel(float v) = 0;
    virtual float TimeToHorizontal(float time) = 0;
    virtual float TimeToVertical(float time) = 0;
    virtual int32_t HandleHorizontalPixel(float keyTime, int32_t selector) = 0;
    virtual int32_t HandleVerticalPixel(float keyTime, int32_t selector) = 0;
    virtual float GetVerticalScale() = 0;
    virtual float GetHorizontalScale() = 0;
    virtual int32_t GetHandleComponentBase() = 0;
    virtual void SetPointValues(float h, int32_t hId, float v, int32_t vId, float time) = 0;
    virtual void SetHandleValues(float h, float v, float keyTime, int32_t selector) = 0;
    virtual void PostPendingActions() = 0;
    virtual int32_t GetHorizontalParam() = 0;
    virtual int32_t GetVerticalParam() = 0;
    // A point for every keyframe that holds either parameter, handles where both are Ease In/Out.
    virtual void BuildControlPoints();
    virtual void UpdateControlPoints();
    virtual bool HasPoints();
    virtual void AddKeyFrameAt(float time) {}

    // The shown node's keyframe list, or null.
    KeyFrameList* GetKeyFrameList();
    RenderTree* GetDocument() const { return mDocument; }
    void ClearControlPoints();
    CPositionControlPoint* AddPositionPoint(float time);
    CBezierControlPoint* AddHandlePoint(float time, int32_t selector);
    CXYPositionTracker* AddPositionTracker();
    // With Alt held, a click near the curve adds a keyframe there.
    void ClickSelf(const SMouseDownEvent& event) override;
    // The sampled frame nearest to a local point, when it lies within the hit tolerance.
    bool FindCurveTime(Point local, float& time);
    const std::vector<CParamControlPoint*>& GetControlPoints() const { return mPoints; }
    // Frames of the effect: the step along the time axis.
    int32_t GetFrameCount() const;

    // The drag protocol shared with the points.
    bool IsDragging() const { return mDragging; }
    void BeginPointDrag();
    // Hands the drag's action on and rebuilds the points if the document asked for it meanwhile
    // (with rebuildNow; else at the next drawing): the point that ends the drag may be gone when
    // this returns.
    void EndPointDrag(bool rebuildNow);
    bool IsActionPending() const { return mActionPending; }
    void SetActionPending(bool pending) { mActionPending = pending; }

    // Drawing settings.
    RGBColor curveColor = {0, 0, 0};
    RGBColor pointFillColor = {0, 0, 0};
    RGBColor pointFrameColor = {0, 0, 0};
    RGBColor handleColor = {0, 0, 0};
    RGBColor handleFrameColor = {0, 0, 0};
    int16_t handlePointSize = 6;
    int16_t penWidth = 1;
    bool dotsOnly = false;
    int32_t firstHitTolerance = 4;
    int32_t secondHitTolerance = 4;

protected:
    void FinishCreateSelf() override;
    void DrawSelf() override;
    void AdaptToNewSurroundings() override;

    // The pixel of the curve at a time.
    Point CurvePixel(float time);
    void RebuildOrDefer();

    RenderTree* mDocument;
    bool mDragging = false;
    bool mActionPending = false;
    // A rebuild asked for while a point was dragged: the dragged point must live until release.
    bool mRebuildPending = false;
    std::vector<CParamControlPoint*> mPoints;
};
