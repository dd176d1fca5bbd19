// The overlay over a composite preview's picture: for the track the preview follows, the motion
// path of a point parameter (white dots with its keyframes and Bezier handles), the current
// position as a crosshair to drag, and the outline of the track's shape, each as the window's
// Controls switches say. X and Y are fractions of the frame, 0.5 its centre, which lies at the
// centre of the control's image. The point shown is the one of the control window's parameter
// tab; every drag is one undoable action.
#pragma once
#include "editor/curves/CCurveControl.h"
#include "editor/curves/PreviewOverlay.h"

class CXYBezierChangeAction;
class CXYParamChangeAction;
class PreviewCurveWindow;

class CPreviewCurveControl : public CCurveControl, public PreviewOverlay {
public:
    // The control window's message after it showed another parameter page: a pointer to the
    // 1-based int16 index of the page, 0 for none.
    enum : MessageT { msg_ShownTab = 'Stab' };

    // Bound to the first tab, at the given preview scale. The window is read, never owned; null
    // switches everything off.
    CPreviewCurveControl(const SPaneInfo& pane, const SViewInfo& view, RenderTree* document, float scaleX,
                         float scaleY, PreviewCurveWindow* window);
    ~CPreviewCurveControl() override;

    // The preview's scale; with the preview at 4:3 the horizontal one takes the host's pixel aspect.
    void SetScale(float scaleX, float scaleY);
    // As the grey pane over the picture sees it.
    void SetOverlayScale(float scaleH, float scaleV) override { SetScale(scaleH, scaleV); }
    void RebuildOverlay() override;
    // Shows the point of the parameter tab's first horizontal and vertical coordinates; tabs
    // below 2 count as the first. A tab without them shows no path and no crosshair.
    void BindToTab(int32_t tab);

    NodePath GetNodePath() override;
    int32_t HorizontalToPixel(float x) override;
    int32_t VerticalToPixel(float y) override;
    float TimeToHorizontal(float time) override;
    float TimeToVertical(float time) override;
    int32_t HandleHorizontalPixel(float keyTime, int32_t selector) override;
    int32_t HandleVerticalPixel(float keyTime, int32_t selector) override;
    float GetHorizontalScale() override { return mHorizontalScale; }
    float GetVerticalScale() override { return mVerticalScale; }
    int32_t GetHandleComponentBase() override { return 0; }
    int32_t GetHorizontalParam() override { return mHorizontalParam; }
    int32_t GetVerticalParam() override { return mVerticalParam; }
    void BuildControlPoints() override;
    void SetPointValues(float x, int32_t xId, float y, int32_t yId, float time) override;
    void SetHandleValues(float x, float y, float keyTime, int32_t selector) override;
    void PostPendingActions() override;
    void AddKeyFrameAt(float time) override;

    void ListenToMessage(MessageT message, void* parameter) override;
    // Keeps the control's own image in step with its super view's scrolling.
    void AdaptToSuperScroll(int32_t dh, int32_t dv) override;

    // The switches as the control obeys them: all off while caching or without a window.
    bool ShowsMotionPath() const;
    bool ShowsPositionPoint() const;
    bool ShowsShape() const;
    float GetScaleX() const { return mScaleX; }
    float GetScaleY() const { return mScaleY; }
    float GetHorizontalPixels() const { return mHorizontalPixels; }
    float GetVerticalPixels() const { return mVerticalPixels; }

protected:
    void DrawSelf() override;

private:
    int32_t ImageWidth() const;
    int32_t ImageHeight() const;
    void DrawShapeOutline(KeyFrameList& list);

    int32_t mHorizontalParam = 0;
    float mHorizontalPixels = 0.0f;
    float mHorizontalScale = 0.0f;
    float mHorizontalHalf = 0.0f;
    int32_t mVerticalParam = 0;
    float mVerticalPixels = 0.0f;
    float mVerticalScale = 0.0f;
    float mVerticalHalf = 0.0f;
    float mScaleX = 0.0f;
    float mScaleY = 0.0f;
    PreviewCurveWindow* mWindow;
    CXYParamChangeAction* mPendingValue = nullptr;
    CXYBezierChangeAction* mPendingHandle = nullptr;
};
