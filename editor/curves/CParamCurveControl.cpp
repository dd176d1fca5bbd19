/*
 * Plots one parameter's value against time and turns the dragging of its points and handles into
 * document changes. The pixel functions map time and value into the band, and the two scale
 * functions give the time or value one pixel is worth for the way back. During a drag each move
 * writes to the document through the shepherd and updates a single pending action, which
 * PostPendingActions hands on at the end. The node path is read afresh from the row view for each
 * change, and the last one read is kept for the destructor.
 */
#include "editor/curves/CParamCurveControl.h"
#include "editor/curves/CBaseCellView.h"
#include "editor/curves/CTickCounter.h"
#include "editor/document/KeyFrameShepherd.h"
#include "editor/document/ParamTree.h"
#include "editor/document/RenderTree.h"
#include "editor/undo/KeyFrameActions.h"
#include "engine/KeyFrameList.h"
#include "framework/LCommander.h"
#include "port/LException.h"
#include <cmath>
#include <memory>

namespace {

// Truncates toward zero; what cannot be a pixel (a NaN of an empty range) lands on 0, the rest is
// held where 32-bit pixels still add up.
int32_t TruncatedPixel(double value)
{
    // A NaN is the one value unequal to itself. It has to go first, since both limit tests below
    // are false for it and converting it to an integer is undefined.
    if (!(value == value))
        return 0;
    const double limit = 1 << 30;
    if (value > limit)
        return int32_t(limit);
    if (value < -limit)
        return -int32_t(limit);
    return int32_t(value);
}

// Gives the parameter node that owns the curve node at the path, or null when the path is empty,
// leads to something other than a curve node, or has no parameter node above it. The empty test
// must come first, because end() - 1 needs at least one element.
ParamNode* ParamNodeAbove(RenderTree& document, const NodePath& curvePath)
{
    if (curvePath.empty() || dynamic_cast<ParamCurveNode*>(document.FindNodeByPath(curvePath)) == nullptr)
        return nullptr;
    const NodePath parentPath(curvePath.begin(), curvePath.end() - 1);
    return dynamic_cast<ParamNode*>(document.FindNodeByPath(parentPath));
}

}  // namespace

CParamCurveControl::CParamCurveControl(const SPaneInfo& pane, const SViewInfo& view, CBaseCellView* rowView,
                                       RenderTree* document, CTickCounter* counter)
    : CCurveControl(pane, view, document), mTickCounter(counter), mRowView(rowView)
{
    ThrowIfNil(rowView);
    ThrowIfNil(counter);
    // The path is stored before the parameter is looked up, as the destructor depends on it too. A
    // throw further down leaves no finished object, so the destructor then does not run.
    mLastPath = rowView->GetNodePath();
    ParamNode* param = ParamNodeAbove(*document, mLastPath);
    ThrowIfNil(param);
    KeyFrameList* list = GetKeyFrameList();
    ThrowIfNil(list);
    mParamId = param->GetCode();
    // Minimum and range are read once here and not again in this code, so the plot keeps the scale
    // it was built with.
    mValueMin = list->GetParamDisplayMin(mParamId, false);
    mValueRange = list->GetParamDisplayMax(mParamId, false) - mValueMin;

    pointFillColor = RGBColor{0xCCCC, 0xCCCC, 0xCCCC};
    pointFrameColor = RGBColor{0, 0, 0};
    handleColor = RGBColor{0xFFFF, 0x1999, 0x1999};
    handleFrameColor = RGBColor{0xFFFF, 0x1999, 0x1999};
    curveColor = RGBColor{0, 0, 0};
    // Clicks count within 25 pixels along the curve: 25² + 4² = 641.
    firstHitTolerance = 25;
}

CParamCurveControl::~CParamCurveControl()
{
    delete mPendingValue;
    delete mPendingHandle;
    // The row is the plot's frame plus the band's margins above and below: keeping only the frame
    // would shrink the row at every rebuild.
    try {
        // This repeats the constructor's check, because the node may have left the document since.
        // A non-null result also proves that the path ends at a ParamCurveNode, which is what
        // makes the static_cast below valid. The catch keeps exceptions from leaving the
        // destructor.
        if (ParamNodeAbove(*mDocument, mLastPath) != nullptr) {
            auto* curve = static_cast<ParamCurveNode*>(mDocument->FindNodeByPath(mLastPath));
            curve->SetSetting(mFrameSize.height + 2 * kPlotInset);
        }
    } catch (...) {
    }
}

NodePath CParamCurveControl::GetNodePath()
{
    mLastPath = mRowView->GetNodePath();
    return mLastPath;
}

int32_t CParamCurveControl::PlotHeight() const
{
    Rect frame;
    CalcLocalFrameRect(frame);
    return frame.bottom - frame.top - 2 * kPlotInset;
}

int32_t CParamCurveControl::HorizontalToPixel(float time)
{
    // The plot starts 8 pixels in: with a timeline 400 pixels wide, time 0 lands on 8 and time
    // 0.25 on 108. GetHorizontalScale leaves the 8 out, as it converts distances and not
    // positions.
    const float w = mTickCounter->GetTimelineWidth();
    return TruncatedPixel(double(w * time) + 8.0);
}

int32_t CParamCurveControl::VerticalToPixel(float value)
{
    Rect frame;
    CalcLocalFrameRect(frame);
    const float plot = float(frame.bottom - frame.top - 2 * kPlotInset);
    // The minimum lies at the bottom of the plot and the maximum at the top. With a frame 108 high
    // from top 0, minimum 0 and range 200, the plot is 100 high and the value 50 gives 100 * (1 -
    // 0.25) + 4 = 79. A range of 0 divides by zero, and TruncatedPixel turns the result into 0 or
    // a limit.
    const float fromTop = plot * (1.0f - (value - mValueMin) / mValueRange);
    return TruncatedPixel(double(float(frame.top + kPlotInset) + fromTop));
}

float CParamCurveControl::TimeToVertical(float time)
{
    KeyFrameList* list = GetKeyFrameList();
    return list != nullptr ? list->GetValueAtTime(time, mParamId) : 0.0f;
}

int32_t CParamCurveControl::HandleHorizontalPixel(float keyTime, int32_t selector)
{
    KeyFrameList* list = GetKeyFrameList();
    // Components 2 and 3 hold the times of the outgoing and incoming handle, and components 0 and
    // 1, read in HandleVerticalPixel, hold their values.
    const float t = list != nullptr ? list->GetHandleAt(keyTime, mParamId, int16_t(2 + selector)) : 0.0f;
    return HorizontalToPixel(t);
}

int32_t CParamCurveControl::HandleVerticalPixel(float keyTime, int32_t selector)
{
    KeyFrameList* list = GetKeyFrameList();
    const float v = list != nullptr ? list->GetHandleAt(keyTime, mParamId, int16_t(selector)) : 0.0f;
    return VerticalToPixel(v);
}

float CParamCurveControl::GetVerticalScale()
{
    // Negative: pixels grow downwards. A plot of no height moves nothing.
    const int32_t plot = PlotHeight();
    // With a range of 200 over a plot of 100 pixels the scale is -2, so a move 10 pixels down
    // lowers the value by 20.
    return plot > 0 ? -mValueRange / float(plot) : 0.0f;
}

float CParamCurveControl::GetHorizontalScale()
{
    const float w = mTickCounter->GetTimelineWidth();
    return w > 0.0f ? 1.0f / w : 0.0f;
}

void CParamCurveControl::SetPointValues(float, int32_t, float v, int32_t, float keyTime)
{
    // Held within the display range without a message.
    float value = v;
    // Written as a negated test so that a NaN also ends up at the minimum.
    if (!(value >= mValueMin))
        value = mValueMin;
    if (value > mValueMin + mValueRange)
        value = mValueMin + mValueRange;
    KeyFrameShepherd& shepherd = mDocument->GetShepherd();
    const NodePath path = GetNodePath();
    // The first move of a drag creates the action while the document still holds the old value;
    // later moves only update it. The pointer is cleared between delete and new so that a throwing
    // constructor does not leave it dangling.
    if (!mActionPending) {
        mActionPending = true;
        delete mPendingValue;
        mPendingValue = nullptr;
        mPendingValue = new CFrameParamChangeAction(path, &shepherd, keyTime, value, mParamId);
    }
    shepherd.SetFrameParamValue(path, mParamId, value);
    mPendingValue->SetValue(value);
}

void CParamCurveControl::SetHandleValues(float h, float v, float keyTime, int32_t selector)
{
    KeyFrameShepherd& shepherd = mDocument->GetShepherd();
    const NodePath path = GetNodePath();
    if (!mActionPending) {
        mActionPending = true;
        delete mPendingHandle;
        mPendingHandle = nullptr;
        mPendingHandle = new CParamControlChangeAction(path, &shepherd, keyTime, h, v, mParamId, selector);
    }
    shepherd.SetCurveHandle(path, mParamId, h, v, keyTime, int16_t(selector), HandleModeFromKeys());
    mPendingHandle->SetHandle(h, v);
}

void CParamCurveControl::PostPendingActions()
{
    // Both members are emptied before anything is posted, and the local owners free whatever has
    // not been released if a post throws. The setters make a new action only while mActionPending
    // is false, so the flag has to be down again before the next drag.
    std::unique_ptr<LAction> value(mPendingValue);
    std::unique_ptr<LAction> handle(mPendingHandle);
    mPendingValue = nullptr;
    mPendingHandle = nullptr;
    if (value)
        LCommander::PostAnAction(value.release());
    if (handle)
        LCommander::PostAnAction(handle.release());
}

void CParamCurveControl::AddKeyFrameAt(float time)
{
    LCommander::PostAnAction(new CNewKeyFrameOnCurveAction(GetNodePath(), &mDocument->GetShepherd(), time, mParamId));
}
