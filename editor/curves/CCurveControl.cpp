/*
 * Keeps a curve view's control points in step with its keyframe list and draws the curve by
 * sampling it frame by frame. Once the view is created, document messages either rebuild the
 * points or just move them. Time becomes a value and then a pixel through the subclass's mappings,
 * for drawing and hit-testing alike. Rebuilding deletes the existing points, so while one is
 * dragged the rebuild is only marked, and EndPointDrag or the next DrawSelf carries it out.
 */
#include "editor/curves/CCurveControl.h"
#include "base/Host.h"
#include "editor/curves/CParamControlPoint.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/KeyFrameShepherd.h"
#include "editor/document/RenderTree.h"
#include "editor/document/TrackArchitect.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"
#include "port/LException.h"
#include "port/QuestionBox.h"
#include "port/QuickDraw.h"
#include <cstdint>
#include <limits>

namespace {

// Pixels far outside the port still draw towards the right side instead of wrapping around.
int16_t ToCoordinate(int32_t pixel)
{
    if (pixel > INT16_MAX)
        return INT16_MAX;
    if (pixel < INT16_MIN)
        return INT16_MIN;
    return int16_t(pixel);
}

// The index counts from 1. Building the handle points and drawing their lines share this test, so
// the two can't disagree about which keyframes have handles.
bool BothEaseInOut(KeyFrameList& list, int32_t index, int32_t hId, int32_t vId)
{
    return list.GetInterpolationAt(index, hId) == CCurveControl::kEaseInOut &&
           list.GetInterpolationAt(index, vId) == CCurveControl::kEaseInOut;
}

}  // namespace

CCurveControl::CCurveControl(const SPaneInfo& pane, const SViewInfo& view, RenderTree* document)
    : LView(pane, view), mDocument(document)
{
    ThrowIfNil(document);
}

CCurveControl::~CCurveControl()
{
    // The subclass is gone: a point deleted in the middle of its drag must not call back into it.
    mDragging = false;
    ClearControlPoints();
}

// Done here and not in the constructor, because building the points calls mappings that are pure
// virtual until the subclass is constructed.
void CCurveControl::FinishCreateSelf()
{
    BuildControlPoints();
    mDocument->AddListener(this);
    mDocument->GetShepherd().AddListener(this);
    mDocument->GetArchitect().AddListener(this);
}

KeyFrameList* CCurveControl::GetKeyFrameList() { return mDocument->GetShepherd().KeyFrameListForPath(GetNodePath()); }

int32_t CCurveControl::GetFrameCount() const
{
    // At least 1, since callers divide by it to turn a frame into a time.
    const int32_t n = mDocument->GetHost()->GetFrameCount();
    return n > 0 ? n : 1;
}

void CCurveControl::ClearControlPoints()
{
    // The member list is emptied before the first delete. Deleting a point in mid-drag calls
    // EndPointDrag, whose messages can come back to UpdateControlPoints, and that must not meet a
    // pointer already freed.
    std::vector<CParamControlPoint*> points;
    points.swap(mPoints);
    for (CParamControlPoint* point : points)
        delete point;
}

void CCurveControl::BuildControlPoints()
{
    // Cleared before the list is looked up, so a node without a keyframe list ends with no points.
    ClearControlPoints();
    KeyFrameList* list = GetKeyFrameList();
    if (list == nullptr)
        return;
    const int32_t hId = GetHorizontalParam();
    const int32_t vId = GetVerticalParam();
    // The array is not in time order: the first and last keyframes are found by time.
    const float first = list->GetFirstTime();
    const float last = list->GetLastTime();
    const int32_t count = list->Count();
    for (int32_t i = 1; i <= count; ++i) {
        // Interpolation 0 for both parameters means the keyframe holds neither, so it gets no
        // point.
        if (list->GetInterpolationAt(i, hId) == 0 && list->GetInterpolationAt(i, vId) == 0)
            continue;
        const float t = list->GetKeyFrame(i)->GetTime();
        AddPositionPoint(t);
        // A handle needs a neighbour on its side: selector 0 a later keyframe, selector 1 an
        // earlier one. With Ease In/Out keyframes at 0, 0.5 and 1 this makes three position points
        // and four handles; a lone keyframe gets no handle.
        if (BothEaseInOut(*list, i, hId, vId)) {
            if (t < last)
                AddHandlePoint(t, 0);
            if (t > first)
                AddHandlePoint(t, 1);
        }
    }
}

void CCurveControl::UpdateControlPoints()
{
    for (CParamControlPoint* point : mPoints)
        point->UpdatePosition();
}

bool CCurveControl::HasPoints() { return !mPoints.empty(); }

namespace {

SPaneInfo PointPane(CCurveControl* owner, int16_t size)
{
    SPaneInfo pane;
    pane.paneID = 1;
    pane.width = size;
    pane.height = size;
    pane.visible = true;
    pane.enabled = true;
    pane.superView = owner;
    return pane;
}

}  // namespace

CPositionControlPoint* CCurveControl::AddPositionPoint(float time)
{
    auto* point = new CPositionControlPoint(PointPane(this, 6), this, GetHorizontalParam(), GetVerticalParam(), time,
                                            pointFillColor, pointFrameColor);
    mPoints.push_back(point);
    // Only after construction, as the point's own overrides supply the pixel to centre on.
    point->UpdatePosition();
    return point;
}

CBezierControlPoint* CCurveControl::AddHandlePoint(float time, int32_t selector)
{
    auto* point = new CBezierControlPoint(PointPane(this, handlePointSize), this, GetHorizontalParam(),
                                          GetVerticalParam(), time, handleColor, handleFrameColor, selector);
    mPoints.push_back(point);
    point->UpdatePosition();
    return point;
}

CXYPositionTracker* CCurveControl::AddPositionTracker()
{
    if (GetKeyFrameList() == nullptr)
        return nullptr;
    auto* point = new CXYPositionTracker(PointPane(this, 15), this, GetHorizontalParam(), GetVerticalParam(),
                                         pointFillColor, pointFrameColor);
    mPoints.push_back(point);
    point->UpdatePosition();
    return point;
}

Point CCurveControl::CurvePixel(float time)
{
    // Point takes v first, then h.
    return Point{ToCoordinate(VerticalToPixel(TimeToVertical(time))),
                 ToCoordinate(HorizontalToPixel(TimeToHorizontal(time)))};
}

void CCurveControl::DrawSelf()
{
    // Catches up on a rebuild that EndPointDrag(false) left over. During a drag it must wait, as
    // it would delete the point under the mouse.
    if (mRebuildPending && !mDragging) {
        mRebuildPending = false;
        BuildControlPoints();
    }
    if (!FocusDraw())
        return;
    RGBColor savedFore;
    PenState savedPen;
    GetForeColor(&savedFore);
    GetPenState(&savedPen);
    SetForeColorRGB(&curveColor);
    PenSize(penWidth, penWidth);
    if (KeyFrameList* list = GetKeyFrameList()) {
        const int32_t n = GetFrameCount();
        Point at = CurvePixel(list->GetFirstTime());
        // Times are fractions of the effect's length, cut down to whole frames: with 30 frames,
        // 0.25 to 0.75 gives frames 7 to 22.
        const int32_t last = int32_t(list->GetLastTime() * float(n));
        const int32_t first = int32_t(list->GetFirstTime() * float(n));
        // When the last keyframe lies before frame 1, as with a lone keyframe at time 0, neither
        // curve nor handle lines are drawn.
        if (last != 0) {
            for (int32_t f = first; f <= last; ++f) {
                const Point next = CurvePixel(float(f) / float(n));
                if (dotsOnly) {
                    // A line of no length leaves one dot of the pen's size.
                    const Rect dot = {at.v, at.h, int16_t(at.v + penWidth), int16_t(at.h + penWidth)};
                    PaintRectangle(&dot);
                } else {
                    PenMoveTo(at.h, at.v);
                    PenLineTo(next.h, next.v);
                }
                at = next;
            }
            SetForeColorRGB(&handleColor);
            const int32_t hId = GetHorizontalParam();
            const int32_t vId = GetVerticalParam();
            const float firstTime = list->GetFirstTime();
            const float lastTime = list->GetLastTime();
            for (int32_t i = 1; i <= list->Count(); ++i) {
                if (!BothEaseInOut(*list, i, hId, vId))
                    continue;
                const float t = list->GetKeyFrame(i)->GetTime();
                const Point key = CurvePixel(t);
                for (int32_t selector = 0; selector < 2; ++selector) {
                    // The same end rule as in BuildControlPoints, so no line leads to a handle
                    // that has no point.
                    if (selector == 0 ? !(t < lastTime) : !(t > firstTime))
                        continue;
                    PenMoveTo(key.h, key.v);
                    PenLineTo(ToCoordinate(HandleHorizontalPixel(t, selector)),
                              ToCoordinate(HandleVerticalPixel(t, selector)));
                }
            }
        }
    }
    SetForeColorRGB(&savedFore);
    SetPenState(&savedPen);
}

bool CCurveControl::FindCurveTime(Point local, float& time)
{
    KeyFrameList* list = GetKeyFrameList();
    if (list == nullptr)
        return false;
    // Distances are compared squared, without a root. The default tolerances of 4 and 4 give 32: a
    // click 5 pixels off (25) hits, one 4 across and 4 down (32) misses.
    const int64_t tolerance =
        int64_t(firstHitTolerance) * firstHitTolerance + int64_t(secondHitTolerance) * secondHitTolerance;
    uint64_t best = std::numeric_limits<uint32_t>::max();
    const int32_t n = GetFrameCount();
    const int32_t first = int32_t(list->GetFirstTime() * float(n));
    const int32_t last = int32_t(list->GetLastTime() * float(n));
    for (int32_t f = first; f <= last; ++f) {
        const float t = float(f) / float(n);
        const int64_t dh = int64_t(local.h) - HorizontalToPixel(TimeToHorizontal(t));
        const int64_t dv = int64_t(local.v) - VerticalToPixel(TimeToVertical(t));
        const uint64_t d = uint64_t(dh * dh + dv * dv);
        // Strictly nearer only: of two equal distances the earlier frame stays.
        if (d < best) {
            best = d;
            time = t;
        }
    }
    // The time may have been written even when this is false, so callers must go by the result.
    return best < uint64_t(tolerance);
}

void CCurveControl::ClickSelf(const SMouseDownEvent& event)
{
    if (!IsKeyDown(VK_MENU))
        return;
    float time = 0.0f;
    if (FindCurveTime(event.whereLocal, time))
        AddKeyFrameAt(time);
}

void CCurveControl::AdaptToNewSurroundings()
{
    LView::AdaptToNewSurroundings();
    UpdateControlPoints();
}

void CCurveControl::BeginPointDrag()
{
    mDragging = true;
    mActionPending = false;
}

void CCurveControl::EndPointDrag(bool rebuildNow)
{
    // Still dragging while the undoer performs the action: its messages only mark a rebuild.
    PostPendingActions();
    mDragging = false;
    mActionPending = false;
    // The mark is taken back before the points are built. With rebuildNow false it stays set and
    // DrawSelf picks it up, which lets the calling point outlive this call.
    if (mRebuildPending && rebuildNow) {
        mRebuildPending = false;
        BuildControlPoints();
        Refresh();
    }
}

void CCurveControl::RebuildOrDefer()
{
    if (mDragging) {
        mRebuildPending = true;
        return;
    }
    BuildControlPoints();
}

void CCurveControl::ListenToMessage(MessageT message, void*)
{
    switch (message) {
    case msg_KeyFrameCreated:
    case msg_KeyFramesDeleted:
    case msg_KeyFramesMoved:
    case msg_KeyFramesReset:
    case msg_KeyFramesRestored:
    case msg_InterpolationChanged:
        RebuildOrDefer();
        Refresh();
        UpdatePort();
        break;
    // New values move the points but don't change which ones exist, so they are repositioned in
    // place, which is allowed in mid-drag.
    case msg_ValueChanged:
        UpdateControlPoints();
        Refresh();
        UpdatePort();
        break;
    case msg_CurveSpanChanged:
        BroadcastMessage(msg_CurveSpanChanged, nullptr);
        break;
    default:
        break;
    }
}
