// The right half of a parameter's curve row: a band over the effect's time span, lighter between
// the first and the last keyframe, and over it the parameter's curve editor. Its bottom strip
// drags the row's height. Built in code by the window for every curve row.
#pragma once
#include "editor/timeline/CBaseTrackView.h"
#include "editor/timeline/XRowHeightTracker.h"

class CParamCurveControl;

class CParamCurveTrackView : public CBaseTrackView, public XRowHeightTracker {
public:
    enum : int16_t { kBandInset = 4, kGuideInset = 4 };
    // Passed on by the curve control when it changed the curve.
    static constexpr MessageT msg_CurveChanged = 20;

    // The path is a ParamCurveNode's; the curve control refuses anything else ('nilP').
    CParamCurveTrackView(CTickCounter* counter, const NodePath& path, RenderTree* document);

    void AdaptToNewSurroundings() override;
    // The curve is laid out again once the subpanes have followed their bindings: bound at top
    // and bottom it would otherwise grow by the band's margins with every resize.
    void ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) override;
    void AdjustMouse(Point portPoint, const EventRecord& event) override;

    // Keyframe moves, value and interpolation changes and the timeline's width lay the curve out
    // again; new keyframes redraw the time span. Selection and time moves change nothing here.
    void ListenToMessage(MessageT message, void* parameter) override;
    int32_t GetCellKind() override { return 5; }
    // Every press reaches this view, and through it the curve.
    uint8_t FindHitPart(Point) override { return hitPart_Subpane; }
    int32_t GetRequestedHeight() override { return GetRequestedRowHeight(); }

    CParamCurveControl* GetCurveControl() const { return mCurveControl; }
    // The time span in the view's coordinates: frame 0 to the duration, or the whole view without
    // a time scale.
    void GetCurveSpan(int16_t& x0, int16_t& x1) const;
    // The curve control over the band, the full width of the view.
    void LayoutCurveControl();

    // The band's colours.
    static const RGBColor kMarginColor, kRangeColor, kOutsideColor, kTopEdgeColor, kTopEdgeOutsideColor,
        kBottomEdgeColor, kBottomEdgeOutsideColor, kGuideColor;

protected:
    void ClickSelf(const SMouseDownEvent& event) override;
    void DrawSelf() override;

private:
    void BuildCurveControl();
    void InvalidateSpan();

    CParamCurveControl* mCurveControl = nullptr;  // a subpane: the view hierarchy deletes it
};
