/*
 * Turns mouse drags on the curve's small point panes into value edits made by the owning curve
 * control. A press opens the owner's drag and records the starting mouse position and values;
 * moves send new values worked out from them; release, lost capture or destruction closes the drag
 * through EndPointDrag. The subclasses differ in where their values come from: a keyframe's time,
 * one of its handles, or the current values. A point gets its pixel through the owner and is
 * placed again when it draws or the view scrolls.
 */
#include "editor/curves/CParamControlPoint.h"
#include "base/Host.h"
#include "editor/curves/CCurveControl.h"
#include "editor/document/KeyFrameShepherd.h"
#include "editor/document/RenderTree.h"
#include "engine/KeyFrameList.h"
#include "framework/LView.h"
#include "port/QuestionBox.h"
#include "port/QuickDraw.h"

// ---- CParamControlPoint ----

CParamControlPoint::CParamControlPoint(const SPaneInfo& pane, CCurveControl* owner)
    : LControl(pane, 0, 0, 0, 0), mOwner(owner)
{
}

CParamControlPoint::~CParamControlPoint()
{
    if (!mTracking || !mOwner->IsDragging())
        return;
    // Gone in the middle of its drag: the change made so far keeps its undo step.
    mTracking = false;
    // An exception that left a destructor would end the program, so a failure to post the action
    // stops here. Passing false keeps the owner from rebuilding its points while it may be
    // deleting them.
    try {
        mOwner->EndPointDrag(false);
    } catch (...) {
    }
}

void CParamControlPoint::SetValues(float h, float v)
{
    mOwner->SetPointValues(h, GetHorizontalParam(), v, GetVerticalParam(), GetTime());
}

float CParamControlPoint::GetHorizontalScale() { return mOwner->GetHorizontalScale(); }

float CParamControlPoint::GetVerticalScale() { return mOwner->GetVerticalScale(); }

float CParamControlPoint::GetTime() { return mOwner->GetDocument()->GetHost()->GetEffectTime(); }

void CParamControlPoint::UpdatePosition() { CenterAt(GetHorizontalPixel(), GetVerticalPixel()); }

void CParamControlPoint::CenterAt(int32_t h, int32_t v)
{
    // Halves are cut down: a 6-pixel point starts 3 left of the pixel, a 15-pixel one starts 7
    // left and has it exactly in the middle.
    PlaceInSuperImageAt(h - mFrameSize.width / 2, v - mFrameSize.height / 2, false);
}

void CParamControlPoint::AdaptToSuperScroll(int32_t, int32_t) { UpdatePosition(); }

void CParamControlPoint::ClickSelf(const SMouseDownEvent& event)
{
    if (TrackMouseDown(event.macEvent))
        BeginTracking(this);
}

Boolean CParamControlPoint::TrackMouseDown(const EventRecord& event)
{
    // Must come first: selecting the keyframe in BeginDrag may send messages, and outside a drag a
    // rebuild would delete this point while its own method is still running.
    mOwner->BeginPointDrag();
    const Point where = LocalPointOf(event);
    mTracking = true;
    BeginDrag();
    mOwner->SetActionPending(false);
    mLastMouse = where;
    mStartMouse = where;
    mStartHorizontal = GetHorizontalValue();
    mStartVertical = GetVerticalValue();
    Refresh();
    return true;
}

void CParamControlPoint::TrackMouseMove(const EventRecord& event)
{
    if (!mTracking)
        return;
    Point p = LocalPointOf(event);
    if (p.h == mLastMouse.h && p.v == mLastMouse.v)
        return;
    // Shift freezes one coordinate at the previous step's, not at the press.
    if (IsKeyDown(VK_SHIFT)) {
        // Shift alone keeps v, Shift with Alt keeps h. The held coordinate goes back into
        // mLastMouse, so it stays put for as long as the same keys are down.
        if (IsKeyDown(VK_MENU))
            p.h = mLastMouse.h;
        else
            p.v = mLastMouse.v;
    }
    mLastMouse = p;
    // Measured from the press instead of added up step by step, so rounding doesn't build up. With
    // a scale of 0.01, a start value of 0.5 and the mouse 20 pixels to the right, h is 0.7.
    const float h = GetHorizontalScale() * float(p.h - mStartMouse.h) + mStartHorizontal;
    const float v = GetVerticalScale() * float(p.v - mStartMouse.v) + mStartVertical;
    SetValues(h, v);
}

void CParamControlPoint::EndDrag(bool endTracking)
{
    if (!mTracking)
        return;
    // Cleared before anything else, so that a second end, through lost capture or through the
    // destructor when the rebuild deletes this point, returns at once and posts nothing twice.
    mTracking = false;
    if (endTracking)
        EndTracking();
    FocusDraw();
    Refresh();
    // Last: a rebuild the document asked for during the drag may delete this point.
    CCurveControl* owner = mOwner;
    owner->EndPointDrag(endTracking);
}

void CParamControlPoint::TrackMouseUp(const EventRecord&) { EndDrag(true); }

void CParamControlPoint::TrackCaptureLost()
{
    // The caller still uses this tracker afterwards: any rebuild waits for the next drawing.
    EndDrag(false);
}

// Leaves the fore colour changed for the caller to restore. The region belongs to this call and is
// deleted here; if it can't be made, nothing is painted.
void CParamControlPoint::DrawOval(const RGBColor& fill, const RGBColor& frame)
{
    Rect r;
    CalcLocalFrameRect(r);
    HRGN oval = CreateEllipticRgn(r.left, r.top, r.right, r.bottom);
    if (oval == nullptr)
        return;
    SetForeColorRGB(&fill);
    PaintRegion(oval);
    SetForeColorRGB(&frame);
    FrameRegion(oval);
    DeleteObject(oval);
}

// ---- CPositionControlPoint ----

CPositionControlPoint::CPositionControlPoint(const SPaneInfo& pane, CCurveControl* owner, int32_t horizontalId,
                                             int32_t verticalId, float keyTime, const RGBColor& fill,
                                             const RGBColor& frame)
    : CParamControlPoint(pane, owner),
      mHorizontalId(horizontalId),
      mVerticalId(verticalId),
      mKeyTime(keyTime),
      mFill(fill),
      mFrame(frame)
{
}

void CPositionControlPoint::BeginDrag()
{
    KeyFrameList* list = mOwner->GetKeyFrameList();
    if (list == nullptr)
        return;
    mOwner->GetDocument()->GetShepherd().SelectKeyFrame(mOwner->GetNodePath(), mKeyTime, IsKeyDown(VK_SHIFT) != 0);
    list->SetCurrentIndex(list->FindKeyFrameAtTime(mKeyTime, 1));
}

int32_t CPositionControlPoint::GetHorizontalPixel() { return mOwner->HorizontalToPixel(GetHorizontalValue()); }

int32_t CPositionControlPoint::GetVerticalPixel() { return mOwner->VerticalToPixel(GetVerticalValue()); }

float CPositionControlPoint::GetHorizontalValue() { return mOwner->TimeToHorizontal(mKeyTime); }

float CPositionControlPoint::GetVerticalValue() { return mOwner->TimeToVertical(mKeyTime); }

void CPositionControlPoint::DrawSelf()
{
    // Placed before focusing, so that drawing uses the frame that fits the point's present value.
    UpdatePosition();
    if (!FocusDraw())
        return;
    RGBColor savedFore;
    PenState savedPen;
    GetForeColor(&savedFore);
    GetPenState(&savedPen);
    PenNormal();
    DrawOval(mFill, mFrame);
    SetForeColorRGB(&savedFore);
    SetPenState(&savedPen);
}

// ---- CBezierControlPoint ----

CBezierControlPoint::CBezierControlPoint(const SPaneInfo& pane, CCurveControl* owner, int32_t horizontalId,
                                         int32_t verticalId, float keyTime, const RGBColor& fill,
                                         const RGBColor& frame, int32_t selector)
    : CPositionControlPoint(pane, owner, horizontalId, verticalId, keyTime, fill, frame), mSelector(selector)
{
}

void CBezierControlPoint::SetValues(float h, float v) { mOwner->SetHandleValues(h, v, mKeyTime, mSelector); }

int32_t CBezierControlPoint::GetHorizontalPixel() { return mOwner->HandleHorizontalPixel(mKeyTime, mSelector); }

int32_t CBezierControlPoint::GetVerticalPixel() { return mOwner->HandleVerticalPixel(mKeyTime, mSelector); }

float CBezierControlPoint::GetHorizontalValue()
{
    KeyFrameList* list = mOwner->GetKeyFrameList();
    if (list == nullptr)
        return 0.0f;
    // Horizontal components follow an offset given by the owner, vertical ones start at 0: were
    // the base 2, selector 1 would read component 3 here and component 1 in GetVerticalValue.
    return list->GetHandleAt(mKeyTime, mHorizontalId, int16_t(mOwner->GetHandleComponentBase() + mSelector));
}

float CBezierControlPoint::GetVerticalValue()
{
    KeyFrameList* list = mOwner->GetKeyFrameList();
    return list != nullptr ? list->GetHandleAt(mKeyTime, mVerticalId, int16_t(mSelector)) : 0.0f;
}

// ---- CXYPositionTracker ----

CXYPositionTracker::CXYPositionTracker(const SPaneInfo& pane, CCurveControl* owner, int32_t horizontalId,
                                       int32_t verticalId, const RGBColor& colour, const RGBColor& secondColour)
    : CParamControlPoint(pane, owner),
      mHorizontalId(horizontalId),
      mVerticalId(verticalId),
      mColour(colour),
      mSecondColour(secondColour)
{
}

int32_t CXYPositionTracker::GetHorizontalPixel() { return mOwner->HorizontalToPixel(GetHorizontalValue()); }

int32_t CXYPositionTracker::GetVerticalPixel() { return mOwner->VerticalToPixel(GetVerticalValue()); }

// Read from the list's current values, not from a keyframe, so the tracker can stand between
// keyframes. Without a list it falls back to 0.
float CXYPositionTracker::GetHorizontalValue()
{
    KeyFrameList* list = mOwner->GetKeyFrameList();
    return list != nullptr ? list->GetValueNow(mHorizontalId) : 0.0f;
}

float CXYPositionTracker::GetVerticalValue()
{
    KeyFrameList* list = mOwner->GetKeyFrameList();
    return list != nullptr ? list->GetValueNow(mVerticalId) : 0.0f;
}

void CXYPositionTracker::DrawSelf()
{
    UpdatePosition();
    if (!FocusDraw())
        return;
    RGBColor savedFore;
    PenState savedPen;
    GetForeColor(&savedFore);
    GetPenState(&savedPen);
    PenNormal();
    // Always drawn in this blue, whatever colour it was made with.
    mColour = RGBColor{0x07AE, 0x07AE, 0xFAE0};
    SetForeColorRGB(&mColour);
    Rect r;
    CalcLocalFrameRect(r);
    // Inset by 2 so the ticks stick out beyond the ring: in a 15-pixel pane it spans 2 to 13.
    HRGN ring = CreateEllipticRgn(r.left + 2, r.top + 2, r.right - 2, r.bottom - 2);
    if (ring != nullptr) {
        FrameRegion(ring);
        DeleteObject(ring);
    }
    // Half the width serves both axes, which relies on a square pane. At 15 pixels m is 7, the top
    // tick runs from 0 to 5 and the bottom one from 14 to 9, leaving the middle open.
    const int16_t m = int16_t((r.right - r.left) / 2);
    PenMoveTo(int16_t(r.left + m), r.top);
    PenLineTo(int16_t(r.left + m), int16_t(r.top + 5));
    PenMoveTo(int16_t(r.left + m), int16_t(r.bottom - 1));
    PenLineTo(int16_t(r.left + m), int16_t(r.bottom - 6));
    PenMoveTo(r.left, int16_t(r.top + m));
    PenLineTo(int16_t(r.left + 5), int16_t(r.top + m));
    PenMoveTo(int16_t(r.right - 1), int16_t(r.top + m));
    PenLineTo(int16_t(r.right - 6), int16_t(r.top + m));
    SetForeColorRGB(&savedFore);
    SetPenState(&savedPen);
}
