/*
 * Draws the motion path, its control points, the position crosshair and a shape's outline over the
 * preview image, and edits a pair of parameters by dragging. BindToTab picks the horizontal and
 * vertical parameter from a tab of the parameter tree, and SetScale sets the mapping between model
 * values and pixels; both must be in place before points are built. During a drag the moves go to
 * the document at once, while one pending action collects the latest values for
 * PostPendingActions. Messages that would rebuild the points in that time only set
 * mRebuildPending, and the first drawing after the drag does the work.
 */
#include "editor/curves/CPreviewCurveControl.h"
#include "base/Host.h"
#include "base/UserPrefs.h"
#include "editor/curves/PreviewCurveWindow.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/KeyFrameShepherd.h"
#include "editor/document/ParamTree.h"
#include "editor/document/RenderTree.h"
#include "editor/undo/KeyFrameActions.h"
#include "engine/BaseTrack.h"
#include "engine/KeyFrameList.h"
#include "engine/TrackAction.h"
#include "framework/LCommander.h"
#include "imaging/PixWorld.h"
#include "port/QuickDraw.h"
#include "shapes/BaseShape.h"
#include <cstdint>
#include <memory>

namespace {

// Truncates toward zero; a NaN lands on 0 and the rest is held where 32-bit pixels still add up.
int32_t TruncatedPixel(float value)
{
    // Only a NaN differs from itself. It is caught first because it would pass both limit tests
    // and reach the integer conversion, which is undefined for it.
    if (!(value == value))
        return 0;
    const float limit = float(1 << 30);
    if (value > limit)
        return int32_t(limit);
    if (value < -limit)
        return -int32_t(limit);
    return int32_t(value);
}

float Clamped(float value, float low, float high)
{
    // The negated test sends a NaN to the low end, where a plain less-than would let it through.
    if (!(value >= low))
        return low;
    if (value > high)
        return high;
    return value;
}

}  // namespace

CPreviewCurveControl::CPreviewCurveControl(const SPaneInfo& pane, const SViewInfo& view, RenderTree* document,
                                           float scaleX, float scaleY, PreviewCurveWindow* window)
    : CCurveControl(pane, view, document), mWindow(window)
{
    curveColor = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    pointFillColor = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    pointFrameColor = RGBColor{0, 0x30A4, 0xFFFF};
    handleColor = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    handleFrameColor = RGBColor{0xFAE0, 0x3333, 0xDC28};
    penWidth = 2;
    // One 2 x 2 dot per frame along the path.
    dotsOnly = true;
    // The scale comes before the tab, because BindToTab already builds the points and these need
    // the pixel mapping.
    SetScale(scaleX, scaleY);
    BindToTab(1);
}

CPreviewCurveControl::~CPreviewCurveControl()
{
    // An action still held here was never posted, so this control owns it. After
    // PostPendingActions both pointers are null and the deletes do nothing.
    delete mPendingValue;
    delete mPendingHandle;
}

void CPreviewCurveControl::RebuildOverlay()
{
    BuildControlPoints();
    Refresh();
}

void CPreviewCurveControl::SetScale(float scaleX, float scaleY)
{
    Host* host = mDocument->GetHost();
    // The aspect is multiplied in before mScaleX is stored, so DrawShapeOutline gets it as well
    // and the outline stays in line with the path.
    if (host->GetUserPrefs().previewAt4x3 != 0)
        scaleX *= host->GetPixelAspect();
    mScaleX = scaleX;
    mScaleY = scaleY;
    // A scale of 0.5 on a frame 640 wide gives 320 pixels, 1/320 of the width per pixel and a half
    // of 160. Only numbers change here: points that already exist are not moved and nothing is
    // redrawn.
    mHorizontalPixels = scaleX * host->GetFrameWidth();
    mVerticalPixels = scaleY * host->GetFrameHeight();
    // A frame of no size maps nothing back.
    mHorizontalScale = mHorizontalPixels != 0.0f ? 1.0f / mHorizontalPixels : 0.0f;
    mVerticalScale = mVerticalPixels != 0.0f ? 1.0f / mVerticalPixels : 0.0f;
    mHorizontalHalf = mHorizontalPixels * 0.5f;
    mVerticalHalf = mVerticalPixels * 0.5f;
}

void CPreviewCurveControl::BindToTab(int32_t tab)
{
    // Tabs count from 1, so 0 and negative numbers fall back to the first.
    if (tab < 2)
        tab = 1;
    // Zero means unbound. Both are reset before the lookup, so a missing list, track, action, tree
    // or page leaves no parameters of the previous tab behind, and BuildControlPoints then just
    // removes the points.
    mHorizontalParam = 0;
    mVerticalParam = 0;
    if (KeyFrameList* list = GetKeyFrameList()) {
        BaseTrack* track = list->GetOwningTrack();
        TrackAction* action = track != nullptr ? track->GetTrackAction() : nullptr;
        RenderTreeNode* tree = action != nullptr ? action->GetParamTree() : nullptr;
        // GetChild takes a 16-bit signed index, while the message can bring up to 65535. Without
        // the limit, 40000 would turn into a negative index.
        if (tree != nullptr && tab <= INT16_MAX) {
            if (auto* page = dynamic_cast<ParamTabNode*>(tree->GetChild(int16_t(tab)))) {
                mHorizontalParam = page->FindHorizontalParam();
                mVerticalParam = page->FindVerticalParam();
            }
        }
    }
    BuildControlPoints();
    Refresh();
}

bool CPreviewCurveControl::ShowsMotionPath() const
{
    // Without a window, or while it is caching, nothing of the overlay is shown; the same holds
    // for the two tests below.
    return mWindow != nullptr && !mWindow->IsCaching() && mWindow->ShowsMotionPath();
}

bool CPreviewCurveControl::ShowsPositionPoint() const
{
    return mWindow != nullptr && !mWindow->IsCaching() && mWindow->ShowsPositionPoint();
}

bool CPreviewCurveControl::ShowsShape() const
{
    return mWindow != nullptr && !mWindow->IsCaching() && mWindow->ShowsShape();
}

NodePath CPreviewCurveControl::GetNodePath()
{
    // The window's own path takes precedence, and the document's selection serves only when there
    // is no window or its path is empty.
    if (mWindow != nullptr && !mWindow->GetNodePath().empty())
        return mWindow->GetNodePath();
    return mDocument->GetSelectedPath();
}

int32_t CPreviewCurveControl::ImageWidth() const
{
    SDimension32 size;
    GetImageSize(size);
    return size.width;
}

int32_t CPreviewCurveControl::ImageHeight() const
{
    SDimension32 size;
    GetImageSize(size);
    return size.height;
}

int32_t CPreviewCurveControl::HorizontalToPixel(float x)
{
    // The frame is centred in the image. With an image 400 wide and a frame of 300 pixels, x = 0
    // gives 200 - 150 = 50 and x = 1 gives 350.
    return TruncatedPixel(x * mHorizontalPixels + float(ImageWidth() / 2) - mHorizontalHalf);
}

int32_t CPreviewCurveControl::VerticalToPixel(float y)
{
    return TruncatedPixel(y * mVerticalPixels + float(ImageHeight() / 2) - mVerticalHalf);
}

float CPreviewCurveControl::TimeToHorizontal(float time)
{
    KeyFrameList* list = GetKeyFrameList();
    return list != nullptr ? list->GetValueAtTime(time, mHorizontalParam) : 0.0f;
}

float CPreviewCurveControl::TimeToVertical(float time)
{
    KeyFrameList* list = GetKeyFrameList();
    return list != nullptr ? list->GetValueAtTime(time, mVerticalParam) : 0.0f;
}

int32_t CPreviewCurveControl::HandleHorizontalPixel(float keyTime, int32_t selector)
{
    KeyFrameList* list = GetKeyFrameList();
    // Both axes use the same handle component, each from its own parameter, since both coordinates
    // here are values and neither is a time.
    const float x = list != nullptr ? list->GetHandleAt(keyTime, mHorizontalParam, int16_t(selector)) : 0.0f;
    return HorizontalToPixel(x);
}

int32_t CPreviewCurveControl::HandleVerticalPixel(float keyTime, int32_t selector)
{
    KeyFrameList* list = GetKeyFrameList();
    const float y = list != nullptr ? list->GetHandleAt(keyTime, mVerticalParam, int16_t(selector)) : 0.0f;
    return VerticalToPixel(y);
}

void CPreviewCurveControl::BuildControlPoints()
{
    // The old points go first in any case, so an unbound tab or a missing list leaves the overlay
    // empty. The path's points and the crosshair are then added independently, as the window's
    // settings ask.
    ClearControlPoints();
    if (mHorizontalParam == 0 || mVerticalParam == 0 || GetKeyFrameList() == nullptr)
        return;
    if (ShowsMotionPath())
        CCurveControl::BuildControlPoints();
    if (ShowsPositionPoint())
        AddPositionTracker();
}

void CPreviewCurveControl::SetPointValues(float x, int32_t xId, float y, int32_t yId, float time)
{
    KeyFrameList* list = GetKeyFrameList();
    if (list == nullptr)
        return;
    // Each coordinate is held within its own parameter's limits before it reaches the document or
    // the action, so both get the same numbers. With limits 0 and 1, a drag to 1.3 is stored as 1.
    x = Clamped(x, list->GetMin(xId), list->GetMax(xId));
    y = Clamped(y, list->GetMin(yId), list->GetMax(yId));
    KeyFrameShepherd& shepherd = mDocument->GetShepherd();
    const NodePath path = GetNodePath();
    // One action covers both parameters for the whole drag. It is created on the first move,
    // before the shepherd call, so its constructor still meets the old values.
    if (!mActionPending) {
        mActionPending = true;
        delete mPendingValue;
        mPendingValue = nullptr;
        mPendingValue = new CXYParamChangeAction(path, &shepherd, time, x, xId, y, yId);
    }
    // At a time without a keyframe this makes one; the rebuild it asks for waits for the release.
    shepherd.SetPointParamValue(path, xId, x, yId, y, time);
    mPendingValue->SetValues(x, y);
}

void CPreviewCurveControl::SetHandleValues(float x, float y, float keyTime, int32_t selector)
{
    KeyFrameShepherd& shepherd = mDocument->GetShepherd();
    const NodePath path = GetNodePath();
    if (!mActionPending) {
        mActionPending = true;
        delete mPendingHandle;
        mPendingHandle = nullptr;
        // Unlike a point, which brings its own parameter ids, a handle uses the pair bound to the
        // tab. The position is passed on without being limited here.
        mPendingHandle = new CXYBezierChangeAction(path, &shepherd, keyTime, x, mHorizontalParam, y, mVerticalParam,
                                                   selector);
    }
    shepherd.SetPointBezierHandle(path, mHorizontalParam, x, mVerticalParam, y, keyTime, int16_t(selector),
                                  HandleModeFromKeys());
    mPendingHandle->SetValues(x, y);
}

void CPreviewCurveControl::PostPendingActions()
{
    // The local owners take both actions and the members are cleared before the first post, so
    // nothing reached from a post can find them here again. If the first post throws, the second
    // action is still freed.
    std::unique_ptr<LAction> value(mPendingValue);
    std::unique_ptr<LAction> handle(mPendingHandle);
    mPendingValue = nullptr;
    mPendingHandle = nullptr;
    if (value)
        LCommander::PostAnAction(value.release());
    if (handle)
        LCommander::PostAnAction(handle.release());
}

void CPreviewCurveControl::AddKeyFrameAt(float time)
{
    // Only a path that is shown can be clicked, and only a bound point has one.
    if (!ShowsMotionPath() || mHorizontalParam == 0 || mVerticalParam == 0)
        return;
    LCommander::PostAnAction(
        new CNewXYKeyFrameAction(GetNodePath(), &mDocument->GetShepherd(), time, mHorizontalParam, mVerticalParam));
}

void CPreviewCurveControl::DrawSelf()
{
    // This is where a rebuild put off by a drag is caught up on. It comes before the early returns
    // and before the points are drawn, so that stale ones are not used.
    if (mRebuildPending && !mDragging) {
        mRebuildPending = false;
        BuildControlPoints();
    }
    if (GetNodePath().empty())
        return;
    KeyFrameList* list = GetKeyFrameList();
    if (list == nullptr)
        return;
    if (ShowsMotionPath() && HasPoints())
        CCurveControl::DrawSelf();
    // The outline needs only a list and the window's setting, so a shape without any control
    // points is still drawn. FocusDraw must succeed first because the outline goes to the current
    // port.
    if (ShowsShape() && FocusDraw())
        DrawShapeOutline(*list);
}

void CPreviewCurveControl::DrawShapeOutline(KeyFrameList& list)
{
    BaseTrack* track = list.GetOwningTrack();
    // Only a track whose action is a BaseShape has an outline; a null track or another kind of
    // action ends here.
    auto* shape = track != nullptr ? dynamic_cast<BaseShape*>(track->GetTrackAction()) : nullptr;
    if (shape == nullptr)
        return;
    Host* host = mDocument->GetHost();
    Rect bounds;
    host->GetFrameWorld()->GetBounds(&bounds);
    const float workWidth = float(bounds.right - bounds.left);
    const float workHeight = float(bounds.bottom - bounds.top);
    const float hostWidth = host->GetFrameWidth();
    const float hostHeight = host->GetFrameHeight();
    // The sizes are divisors below, and written this way the test also rejects a NaN.
    if (!(workWidth > 0.0f && workHeight > 0.0f && hostWidth > 0.0f && hostHeight > 0.0f))
        return;
    // The outline comes in working pixels (the document's resolution); the frame is sx x sy
    // pixels, centred in the image.
    const float offsetV = (float(ImageHeight()) - mVerticalPixels) * 0.5f;
    const float offsetH = (float(ImageWidth()) - mHorizontalPixels) * 0.5f;
    // Converts working pixels straight to screen pixels. If the working image is 360 wide for a
    // host frame of 720 and the scale is 0.5, the factor is 0.5 / (360 / 720) = 1, so the
    // outline's 360 pixels cover the frame's 720 * 0.5 = 360. Note that DrawOutline takes the
    // vertical offset before the horizontal one, but the factors the other way round.
    const float factorH = mScaleX / (workWidth / hostWidth);
    const float factorV = mScaleY / (workHeight / hostHeight);
    RGBColor savedFore;
    RGBColor savedBack;
    PenState savedPen;
    // Colours and pen are saved around DrawOutline so that what the shape sets does not carry over
    // into later drawing.
    GetForeColor(&savedFore);
    GetBackColor(&savedBack);
    GetPenState(&savedPen);
    // No pixels: the outline goes to the current port, which FocusDraw made this control's.
    PixWorld none;
    shape->DrawOutline(none, offsetV, offsetH, factorH, factorV);
    SetForeColorRGB(&savedFore);
    SetBackColorRGB(&savedBack);
    SetPenState(&savedPen);
}

void CPreviewCurveControl::AdaptToSuperScroll(int32_t dh, int32_t dv)
{
    // Calls the pane's version directly and then scrolls the image by the same distance, so that
    // the contents follow the pane.
    LPane::AdaptToSuperScroll(dh, dv);
    ScrollImageBy(dh, dv, false);
}

void CPreviewCurveControl::ListenToMessage(MessageT message, void* parameter)
{
    switch (message) {
    case msg_ShownTab:
        // The page index is an unsigned 16-bit number; none (0) counts as the first.
        BindToTab(parameter != nullptr ? int32_t(*static_cast<const uint16_t*>(parameter)) : 0);
        break;
    case msg_StructureChanged:
    case msg_NodeSelectionChanged:
        // A point in the middle of its drag stays until the release.
        if (GetKeyFrameList() == nullptr) {
            if (mDragging)
                mRebuildPending = true;
            else
                ClearControlPoints();
        }
        Refresh();
        UpdatePort();
        break;
    case msg_KeyFrameCreated:
    case msg_KeyFramesDeleted:
    case msg_KeyFramesReset:
    case msg_KeyFramesRestored:
    case msg_InterpolationChanged:
        // The point being dragged must outlive the drag: the rebuild waits for the release.
        if (mDragging) {
            mRebuildPending = true;
            break;
        }
        BuildControlPoints();
        Refresh();
        UpdatePort();
        break;
    default:
        // Everything else, changed values among them, is left to the base class.
        CCurveControl::ListenToMessage(message, parameter);
        break;
    }
}
