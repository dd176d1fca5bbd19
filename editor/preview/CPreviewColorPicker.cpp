/*
 * Follows the mouse while the tool window holds the capture, and shows there the rendered pixel
 * under it. BeginPicking stores both windows, listens to the tool window and starts tracking; each
 * move to a new point is sampled and handed on, until the button is released, another tool is
 * chosen or a window goes. The one shared picker outlives its windows and keeps plain pointers to
 * them, so ListenToMessage and TrackOwnerGoing must clear these in time.
 */
#include "editor/preview/CPreviewColorPicker.h"
#include "base/Host.h"
#include "editor/controls/TimelineCursors.h"
#include "editor/preview/CPicturePreview.h"
#include "editor/tools/CToolWindow.h"
#include "engine/RenderTreeNode.h"
#include "imaging/PixWorld.h"
#include "port/LException.h"
#include <cstring>

namespace {

constexpr PaneIDT kPicturePane = 'prvU';

// Point takes v before h, so y comes first.
Point ScreenPointOf(const EventRecord& event) { return Point{int16_t(event.pt.y), int16_t(event.pt.x)}; }

}  // namespace

CPreviewColorPicker& CPreviewColorPicker::Shared()
{
    static CPreviewColorPicker picker;
    return picker;
}

void CPreviewColorPicker::BeginPicking(CToolWindow* toolWindow, PreviewPickSource* preview)
{
    mPreview = preview;
    // Kept apart from mPreview because TrackOwnerGoing is given a pane and compares it with this
    // one.
    mPreviewPane = preview != nullptr ? preview->GetPickView() : nullptr;
    if (toolWindow == nullptr)
        return;
    mToolWindow = toolWindow;
    // A point the mouse will not report, so the first move is sampled even where the last pick
    // ended.
    mLastPoint = Point{-32768, -32768};
    // The picker stays a listener after a pick, so a second pick with the same window must not add
    // it again.
    if (!toolWindow->HasListener(this))
        toolWindow->AddListener(this);
    XTrackable::BeginTracking(toolWindow);
}

bool CPreviewColorPicker::SamplePreviewPixel(const EventRecord& event, uint8_t pixel[4])
{
    if (mPreview == nullptr)
        return true;
    LView* window = ThrowIfNil(mPreview->GetPickView());
    auto* picture = dynamic_cast<CPicturePreview*>(window->FindPaneByID(kPicturePane));
    ThrowIfNil(picture);
    Host* host = picture->GetHost();
    const float reduction = host != nullptr ? float(host->GetUserPrefs().previewResolution) : 1.0f;
    // The picture is drawn at zoom times reduction per rendered pixel. At zoom 2 and reduction 2
    // the factor is 4, and image point 100 falls on pixel 25.
    const float factor = mPreview->GetScaleFactor() * reduction;

    Point where = ScreenPointOf(event);
    picture->GlobalToPortPoint(where);
    // The frame test needs port coordinates, so it must come before the conversion to local ones.
    if (!picture->PointIsInFrame(where.h, where.v))
        return true;
    picture->PortToLocalPoint(where);
    SPoint32 image;
    picture->LocalToImagePoint(where, image);
    // Written as a negation so that a NaN is turned away along with zero and negative factors.
    if (!(factor > 0.0f))
        return true;
    const int32_t h = int32_t(float(image.h) / factor);
    const int32_t v = int32_t(float(image.v) / factor);

    // The rendered picture, never the display image with its checkerboard.
    PixWorld* source = nullptr;
    if (RenderTreeNode* node = mPreview->GetPreviewNode())
        source = node->GetPixWorld();
    else if (host != nullptr)
        source = host->GetFrameWorld();
    if (source == nullptr || !source->HasPixels())
        return true;
    Rect bounds;
    source->GetBounds(&bounds);
    // The limits are the width and height, since rows and columns count from zero whatever the
    // origin of the bounds.
    if (h < 0 || v < 0 || h >= bounds.right - bounds.left || v >= bounds.bottom - bounds.top)
        return true;
    std::memcpy(pixel, source->PixelRow(v) + h, 4);
    return true;
}

void CPreviewColorPicker::TrackMouseMove(const EventRecord& event)
{
    const Point now = ScreenPointOf(event);
    if (!IsTracking() || (now.h == mLastPoint.h && now.v == mLastPoint.v))
        return;
    // Opaque black is shown when the point is off the picture, as the sampling then leaves these
    // bytes alone.
    uint8_t pixel[4] = {0, 0, 0, 255};
    SamplePreviewPixel(event, pixel);
    if (mToolWindow != nullptr)
        mToolWindow->ShowPixelValues(pixel);
    mLastPoint = now;
}

void CPreviewColorPicker::TrackMouseUp(const EventRecord&)
{
    if (IsTracking())
        EndTracking();
}

Boolean CPreviewColorPicker::TrackSetCursor(const EventRecord&)
{
    SetTimelineCursor(kEyeDropperCursor);
    return true;
}

void CPreviewColorPicker::ListenToMessage(MessageT message, void*)
{
    switch (message) {
    case 'Arrw':
    case 'Hand':
    case 'Mgfy':
    case 'Text':
        // Messages also arrive between picks, when there is no tracking to end.
        if (IsTracking())
            EndTracking();
        break;
    case CToolWindow::msg_ToolWindowGone:
        // The capture is the going window's: it cannot be held past it.
        if (IsTracking())
            EndTracking();
        mToolWindow = nullptr;
        break;
    default:
        break;
    }
}

void CPreviewColorPicker::TrackOwnerGoing(XTrackOwner* pane)
{
    if (pane == nullptr)
        return;
    if (pane == mPreviewPane) {
        // Tracking ends before the preview is forgotten.
        if (IsTracking())
            EndTracking();
        mPreview = nullptr;
        mPreviewPane = nullptr;
    }
    if (pane == GetTrackOwner())
        mToolWindow = nullptr;
    XTrackable::TrackOwnerGoing(pane);
}
