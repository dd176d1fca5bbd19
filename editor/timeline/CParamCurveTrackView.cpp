/*
 * Draws the band behind a parameter's curve and keeps the curve editor, a subpane made in the
 * constructor, laid out over it. Each resize and the messages for moved keys, changed values,
 * changed interpolation or a new timeline width lead to LayoutCurveControl, which derives the
 * editor's frame from this view's own. New keyframes and curve edits take the cheaper path through
 * InvalidateSpan, which redraws the time span and leaves the layout alone. Horizontal positions
 * come from the shared tick counter, so the band follows the timeline's scale; without a counter
 * the whole view stands in for the span.
 */
#include "editor/timeline/CParamCurveTrackView.h"
#include "editor/curves/CParamCurveControl.h"
#include "editor/curves/CTickCounter.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/KeyFrameShepherd.h"
#include "editor/document/RenderTree.h"
#include "editor/timeline/PortInvalidation.h"
#include "editor/timeline/StColorPenSaver.h"
#include "engine/KeyFrameList.h"
#include "port/QuickDraw.h"

const RGBColor CParamCurveTrackView::kMarginColor = {0x3851, 0x7332, 0x947A};
const RGBColor CParamCurveTrackView::kRangeColor = {0x7332, 0x9C28, 0xB5C1};
const RGBColor CParamCurveTrackView::kOutsideColor = {0x4F5B, 0x828E, 0xA147};
const RGBColor CParamCurveTrackView::kTopEdgeColor = {0x6B84, 0x970A, 0xB333};
// One unit below kTopEdgeColor in green and blue, so the top edge reads as a single line even
// though DrawSelf paints it in three parts.
const RGBColor CParamCurveTrackView::kTopEdgeOutsideColor = {0x6B84, 0x9709, 0xB332};
const RGBColor CParamCurveTrackView::kBottomEdgeColor = {0x2E14, 0x6666, 0x84C0};
const RGBColor CParamCurveTrackView::kBottomEdgeOutsideColor = {0x2E14, 0x6666, 0x851E};
const RGBColor CParamCurveTrackView::kGuideColor = {0x5999, 0x87AD, 0x9EB7};

namespace {

void Line(const RGBColor& colour, int32_t h1, int32_t v, int32_t h2)
{
    SetForeColorRGB(&colour);
    PenMoveTo(int16_t(h1), int16_t(v));
    PenLineTo(int16_t(h2), int16_t(v));
}

}  // namespace

// The row-height tracker is handed this same object as its cell; CBaseTrackView comes first in the
// base list, so that part is already constructed when the cast is made.
CParamCurveTrackView::CParamCurveTrackView(CTickCounter* counter, const NodePath& path, RenderTree* document)
    : CBaseTrackView(counter, path, document), XRowHeightTracker(static_cast<CBaseCellView&>(*this))
{
    BuildCurveControl();
}

void CParamCurveTrackView::GetCurveSpan(int16_t& x0, int16_t& x1) const
{
    if (mTickCounter != nullptr) {
        x0 = mTickCounter->FrameToPosition(0);
        x1 = mTickCounter->FrameToPosition(uint32_t(mTickCounter->GetDuration()));
    } else {
        Rect frame;
        CalcLocalFrameRect(frame);
        x0 = 0;
        x1 = frame.right;
    }
}

// Height 0 is a placeholder: the real size comes from LayoutCurveControl once the view is placed
// or resized. Registering as listener last means that nothing broadcast while the control is being
// created reaches this view.
void CParamCurveTrackView::BuildCurveControl()
{
    int16_t x0 = 0, x1 = 0;
    GetCurveSpan(x0, x1);
    SPaneInfo pane;
    pane.paneID = 1;
    pane.width = int16_t(x1 - x0);
    pane.height = 0;
    pane.bindings[binding_Top] = 1;
    pane.bindings[binding_Bottom] = 1;
    pane.left = x0;
    pane.top = kBandInset;
    pane.superView = this;
    SViewInfo view;
    view.imageSize = {int32_t(x1 - x0), 0};
    view.scrollUnit = {0, 0};
    mCurveControl = new CParamCurveControl(pane, view, this, mRenderTree, mTickCounter);
    mCurveControl->FinishCreate();
    mCurveControl->AddListener(this);
}

// Sets place and size outright instead of adjusting them, so repeated calls cannot add up. A view
// 60 pixels high gives a curve 52 high starting at 4; below 8 pixels the height is held at 0
// instead of going negative.
void CParamCurveTrackView::LayoutCurveControl()
{
    if (mCurveControl == nullptr)
        return;
    Rect frame;
    CalcLocalFrameRect(frame);
    const int16_t width = int16_t(frame.right - frame.left);
    const int16_t height = int16_t(frame.bottom - frame.top - 2 * kBandInset);
    mCurveControl->PlaceInSuperImageAt(0, kBandInset, false);
    mCurveControl->ResizeFrameTo(width, height < 0 ? 0 : height, true);
    Rect port;
    if (mCurveControl->CalcPortFrameRect(port))
        InvalPortRect(mCurveControl, port);
}

void CParamCurveTrackView::AdaptToNewSurroundings()
{
    CBaseTrackView::AdaptToNewSurroundings();
    LayoutCurveControl();
}

void CParamCurveTrackView::ResizeFrameBy(int16_t dw, int16_t dh, bool refresh)
{
    CBaseTrackView::ResizeFrameBy(dw, dh, refresh);
    LayoutCurveControl();
}

// The span is computed in local coordinates, but InvalPortRect takes port coordinates, so both
// corners are converted first. Point is written vertical first, as is Rect.
void CParamCurveTrackView::InvalidateSpan()
{
    int16_t x0 = 0, x1 = 0;
    GetCurveSpan(x0, x1);
    Rect frame;
    CalcLocalFrameRect(frame);
    Point topLeft = {frame.top, x0}, bottomRight = {frame.bottom, x1};
    LocalToPortPoint(topLeft);
    LocalToPortPoint(bottomRight);
    InvalPortRect(this, Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h});
}

void CParamCurveTrackView::ListenToMessage(MessageT message, void* parameter)
{
    switch (message) {
    case msg_KeyFramesMoved:
    case msg_ValueChanged:
    case msg_InterpolationChanged:
        Refresh();
        LayoutCurveControl();
        break;
    // The parameter points to the new width as a 16-bit number; the row keeps its height.
    case 'tvwC':
        if (parameter != nullptr) {
            ResizeFrameTo(*static_cast<const int16_t*>(parameter), mFrameSize.height, true);
            LayoutCurveControl();
        }
        break;
    case msg_KeyFrameCreated:
    case msg_CurveChanged:
        InvalidateSpan();
        break;
    default:
        break;
    }
}

void CParamCurveTrackView::ClickSelf(const SMouseDownEvent& event)
{
    BeginHeightDrag(event);
}

void CParamCurveTrackView::AdjustMouse(Point portPoint, const EventRecord&)
{
    AdjustHeightCursor(portPoint);
}

// Paints from back to front: the margins, the band between the first and last key, the band
// outside them, then edges and guides. Later steps cover earlier ones, so the order matters.
void CParamCurveTrackView::DrawSelf()
{
    FocusDraw();
    StColorPenSaver saver;
    ApplyForeAndBackColors();
    Rect frame;
    CalcLocalFrameRect(frame);
    Rect band = frame;
    band.top = int16_t(band.top + kBandInset);
    band.bottom = int16_t(band.bottom - kBandInset);
    const int16_t x0 = mTickCounter != nullptr ? mTickCounter->FrameToPosition(0) : frame.left;
    const int16_t x1 =
        mTickCounter != nullptr ? mTickCounter->FrameToPosition(uint32_t(mTickCounter->GetDuration())) : frame.right;
    band.left = x0;
    band.right = x1;

    SetForeColorRGB(&kMarginColor);
    PaintNonEmpty(x0, frame.top, x1, band.top);
    PaintNonEmpty(x0, band.bottom, x1, frame.bottom);
    PaintNonEmpty(frame.left, frame.top, x0, frame.bottom);
    PaintNonEmpty(x1, frame.top, frame.right, frame.bottom);

    // Without a time scale, a key list or any key, the range runs over the full view, and the
    // strips outside it have no width when the span is the view itself.
    int16_t k0 = 0, k1 = frame.right;
    KeyFrameList* list = mRenderTree != nullptr ? mRenderTree->GetShepherd().KeyFrameListForPath(mNodePath) : nullptr;
    if (mTickCounter != nullptr && list != nullptr && list->Count() > 0) {
        // By time: a move leaves the list out of time order.
        k0 = mTickCounter->FractionToPosition(list->GetFirstTime());
        k1 = mTickCounter->FractionToPosition(list->GetLastTime());
    }

    SetForeColorRGB(&kRangeColor);
    PaintNonEmpty(k0, band.top, k1, band.bottom);
    SetForeColorRGB(&kOutsideColor);
    PaintNonEmpty(x0, band.top, k0, band.bottom);
    PaintNonEmpty(k1, band.top, x1, band.bottom);

    // Each edge is drawn over the whole span in the inner colour first, then the pieces left of k0
    // and right of k1 are drawn over it in the outer colour.
    Line(kTopEdgeColor, x0, band.top, x1);
    Line(kTopEdgeOutsideColor, x0, band.top, k0);
    Line(kTopEdgeOutsideColor, k1, band.top, x1);
    Line(kBottomEdgeColor, x0, band.bottom, x1);
    Line(kBottomEdgeOutsideColor, x0, band.bottom, k0);
    Line(kBottomEdgeOutsideColor, k1, band.bottom, x1);

    // The middle line halves the band's height only: the view's own top is 0.
    for (int32_t v : {band.top + kGuideInset, band.bottom - kGuideInset, (band.bottom - band.top) / 2 + kGuideInset})
        Line(kGuideColor, k0, v, k1);
}
