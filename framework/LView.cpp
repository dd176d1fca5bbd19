/*
 * Implements a pane that owns a list of subpanes and an image that slides behind its frame. The
 * geometry rests on mImageLocation, the port position of the image's top-left corner: the scroll
 * position is the frame location minus it, and local coordinates are port coordinates minus it.
 * Scrolling, moving and resizing update the view's own state first and then tell the subpanes;
 * scrolling and image resizing also report to the superview. Drawing points the port at this view,
 * records it in the shared sInFocusView, and then goes on to the subpanes.
 */
#include "framework/LView.h"
#include "framework/LStream.h"
#include "framework/LWindow.h"
#include "port/QuickDraw.h"

LView* LView::sInFocusView = nullptr;
LView* LView::sDefaultView = nullptr;

// The stream carries no field names, so the reads must keep this order: six 4-byte integers and a
// flag byte, 25 bytes in all.
static SViewInfo ReadViewInfo(LStream* stream)
{
    SViewInfo info;
    info.imageSize.width = stream->ReadInt32();
    info.imageSize.height = stream->ReadInt32();
    info.scrollPos.h = stream->ReadInt32();
    info.scrollPos.v = stream->ReadInt32();
    info.scrollUnit.h = stream->ReadInt32();
    info.scrollUnit.v = stream->ReadInt32();
    info.reconcileOverhang = stream->ReadUInt8() != 0;
    return info;
}

LView::LView()
{
    InitView(SViewInfo{});
}

LView::LView(const SPaneInfo& pane, const SViewInfo& view) : LPane(pane)
{
    InitView(view);
}

LView::LView(LStream* stream) : LPane(stream)
{
    InitView(ReadViewInfo(stream));
}

void LView::InitView(const SViewInfo& info)
{
    mImageSize = info.imageSize;
    mScrollUnit = info.scrollUnit;
    mReconcileOverhang = info.reconcileOverhang;
    // The scroll position is not stored but folded in here: a frame at h 100 scrolled by 30 puts
    // the image corner at 70, and GetScrollPosition gets back 100 - 70 = 30.
    mImageLocation = SPoint32{mFrameLocation.h - info.scrollPos.h, mFrameLocation.v - info.scrollPos.v};
}

LView::~LView()
{
    // The static pointers must not outlive the view they name.
    if (sInFocusView == this)
        sInFocusView = nullptr;
    if (sDefaultView == this)
        sDefaultView = nullptr;
    // Done here because mSubPanes is already destroyed by the time the LPane destructor runs.
    DeleteAllSubPanes();
}

void LView::AddSubPane(LPane* sub)
{
    // FetchIndexOf gives 0 for a pane not in the list, as indexes start at 1. A pane listed twice
    // would be deleted twice by DeleteAllSubPanes.
    if (sub != nullptr && mSubPanes.FetchIndexOf(sub) == 0)
        mSubPanes.AddItem(sub);
}

void LView::RemoveSubPane(LPane* sub)
{
    // Only unlists the pane; it is not deleted, so whoever removes it must see to that.
    mSubPanes.Remove(sub);
}

void LView::DeleteAllSubPanes()
{
    // Each pane removes itself from the list as it goes.
    while (mSubPanes.GetCount() > 0) {
        // Taken from the back and unlisted before the delete, so the loop ends whatever the pane's
        // destructor does to the list.
        LPane* sub = mSubPanes[mSubPanes.GetCount()];
        mSubPanes.RemoveItemsAt(1, mSubPanes.GetCount());
        delete sub;
    }
}

LPane* LView::GetSubPaneAt(int32_t index) const
{
    LPane* sub = nullptr;
    mSubPanes.FetchItemAt(index, sub);
    return sub;
}

LPane* LView::FindPaneByID(PaneIDT id)
{
    // The view itself matches first, then the subpanes in list order, each searched to its full
    // depth before the next; with duplicate IDs the first found wins.
    if (id == mPaneID)
        return this;
    for (LPane* sub : mSubPanes.Snapshot())
        if (LPane* found = sub->FindPaneByID(id))
            return found;
    return nullptr;
}

LPane* LView::FindSubPaneHitBy(int32_t h, int32_t v) const
{
    // Only direct subpanes are tested. Click gets deeper because a subpane that is itself a view
    // repeats the search in its own Click.
    const auto subs = mSubPanes.Snapshot();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)  // the last added lies in front
        if ((*it)->IsVisible() && (*it)->PointIsInFrame(h, v))
            return *it;
    return nullptr;
}

void LView::GetScrollPosition(SPoint32& position) const
{
    position = SPoint32{mFrameLocation.h - mImageLocation.h, mFrameLocation.v - mImageLocation.v};
}

void LView::FinishCreate()
{
    // Walks a snapshot because a subpane's FinishCreate may change the list; the index test skips
    // panes removed meanwhile, and panes added meanwhile are not visited.
    for (LPane* sub : mSubPanes.Snapshot())
        if (mSubPanes.FetchIndexOf(sub) != 0)
            sub->FinishCreate();
    FinishCreateSelf();
}

void LView::ResizeImageTo(int32_t width, int32_t height, bool refresh)
{
    mImageSize = SDimension32{width, height};
    if (mReconcileOverhang)
        ReconcileFrameAndImage(refresh);
    else if (refresh)
        Refresh();
    // Told after any reconciling, so the superview sees the final position; a reconcile that
    // scrolled has already told it once through ScrollImageBy.
    if (mSuperView != nullptr)
        mSuperView->SubImageChanged(this);
}

void LView::ResizeImageBy(int32_t dw, int32_t dh, bool refresh)
{
    ResizeImageTo(mImageSize.width + dw, mImageSize.height + dh, refresh);
}

void LView::ScrollImageTo(int32_t left, int32_t top, bool refresh)
{
    SPoint32 now;
    GetScrollPosition(now);
    ScrollImageBy(left - now.h, top - now.v, refresh);
}

void LView::ScrollImageBy(int32_t dh, int32_t dv, bool refresh)
{
    if (dh == 0 && dv == 0)
        return;
    // Scrolling forward moves the image back: with the frame at 100 and the corner at 70, dh 10
    // gives 60, and the scroll position goes from 30 to 40.
    mImageLocation.h -= dh;
    mImageLocation.v -= dv;
    for (LPane* sub : mSubPanes.Snapshot())
        sub->AdaptToSuperScroll(dh, dv);
    if (refresh)
        Refresh();
    if (mSuperView != nullptr)
        mSuperView->SubImageChanged(this);
}

bool LView::ScrollPinnedImageBy(int32_t dh, int32_t dv, bool refresh)
{
    SPoint32 pos;
    GetScrollPosition(pos);
    // Returns the distance that may really be scrolled on one axis. Image 500 and frame 200 give a
    // last position of 300, so from 280 a delta of 50 yields 20. From 350, already beyond, +10
    // yields 0, while -10 yields -50, straight back to 300.
    auto pin = [](int32_t position, int32_t delta, int32_t image, int32_t frame) {
        int32_t target = position + delta;
        const int32_t last = image > frame ? image - frame : 0;
        if (target > last)
            target = last;
        if (target < 0)
            target = 0;
        // Never away from the range: an image already beyond it only comes back.
        if ((delta > 0 && target < position) || (delta < 0 && target > position) || delta == 0)
            target = position;
        return target - position;
    };
    // The axes are pinned separately, so a diagonal scroll blocked on one still moves along the
    // other.
    dh = pin(pos.h, dh, mImageSize.width, mFrameSize.width);
    dv = pin(pos.v, dv, mImageSize.height, mFrameSize.height);
    if (dh == 0 && dv == 0)
        return false;
    ScrollImageBy(dh, dv, refresh);
    return true;
}

bool LView::ScrollPinnedImageTo(int32_t left, int32_t top, bool refresh)
{
    SPoint32 pos;
    GetScrollPosition(pos);
    return ScrollPinnedImageBy(left - pos.h, top - pos.v, refresh);
}

void LView::ReconcileFrameAndImage(bool refresh)
{
    // Pulls the scroll position back when the frame would show beyond the image.
    SPoint32 pos;
    GetScrollPosition(pos);
    int32_t h = pos.h, v = pos.v;
    if (h + mFrameSize.width > mImageSize.width)
        h = mImageSize.width - mFrameSize.width;
    if (v + mFrameSize.height > mImageSize.height)
        v = mImageSize.height - mFrameSize.height;
    // Must follow the far-edge tests: an image of 100 in a frame of 200 gives -100 there, and this
    // brings it back to 0.
    if (h < 0)
        h = 0;
    if (v < 0)
        v = 0;
    ScrollImageTo(h, v, refresh);
}

void LView::LocalToImagePoint(const Point& local, SPoint32& image) const
{
    image = SPoint32{local.h, local.v};
}

void LView::ImageToLocalPoint(const SPoint32& image, Point& local) const
{
    local = Point{int16_t(image.v), int16_t(image.h)};
}

bool LView::CalcLocalFrameRect(Rect& frame) const
{
    CalcPortFrameRect(frame);
    // Point lists v before h and Rect lists top before left, so the corners are built in that
    // order.
    Point topLeft = {frame.top, frame.left}, bottomRight = {frame.bottom, frame.right};
    PortToLocalPoint(topLeft);
    PortToLocalPoint(bottomRight);
    frame = Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
    return true;
}

void LView::PortToLocalPoint(Point& point) const
{
    // With the image corner at -30, port position 10 becomes local 40.
    point.h = int16_t(point.h - mImageLocation.h);
    point.v = int16_t(point.v - mImageLocation.v);
}

void LView::LocalToPortPoint(Point& point) const
{
    point.h = int16_t(point.h + mImageLocation.h);
    point.v = int16_t(point.v + mImageLocation.v);
}

bool LView::CalcRevealedRect(Rect& revealed) const
{
    CalcPortFrameRect(revealed);
    if (mSuperView != nullptr) {
        Rect super;
        mSuperView->CalcRevealedRect(super);
        // Each level cuts the rectangle by what its superview reveals, up to the top. The result
        // is false when nothing is left to see.
        return SectRect(&revealed, &super, &revealed);
    }
    return !EmptyRect(&revealed);
}

void LView::ResizeFrameBy(int16_t dw, int16_t dh, bool refresh)
{
    // The base call goes first because the reconcile below works with the new mFrameSize.
    LPane::ResizeFrameBy(dw, dh, refresh);
    for (LPane* sub : mSubPanes.Snapshot())
        sub->AdaptToSuperFrameSize(dw, dh, refresh);
    if (mReconcileOverhang)
        ReconcileFrameAndImage(refresh);
}

void LView::MoveBy(int32_t dh, int32_t dv, bool refresh)
{
    LPane::MoveBy(dh, dv, refresh);
    // The image moves with the frame, which keeps the scroll position unchanged.
    mImageLocation.h += dh;
    mImageLocation.v += dv;
    for (LPane* sub : mSubPanes.Snapshot())
        sub->MoveBy(dh, dv, false);
}

bool LView::FocusDraw(LPane*)
{
    LWindow* window = GetWindow();
    if (window == nullptr || window->GetNativeWindow() == nullptr)
        return false;
    XGrafPort* port = window->GetWindowPort();
    if (port->GetDC() == nullptr)
        return false;
    SetPort(port);
    // Local coordinates of a view are those of its image.
    port->SetOrigin(int16_t(-mImageLocation.h), int16_t(-mImageLocation.v));
    // The revealed rectangle comes in port coordinates, but the origin just set makes the port
    // expect local ones, so both corners are converted before clipping.
    Rect revealed;
    CalcRevealedRect(revealed);
    Point topLeft = {revealed.top, revealed.left}, bottomRight = {revealed.bottom, revealed.right};
    PortToLocalPoint(topLeft);
    PortToLocalPoint(bottomRight);
    const Rect clip = {topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
    port->ClipRect(&clip);
    sInFocusView = this;
    return true;
}

void LView::OutOfFocus(LView* view)
{
    if (view == nullptr || sInFocusView == view)
        sInFocusView = nullptr;
}

void LView::Draw(HRGN updateRegion)
{
    Rect frame;
    CalcPortFrameRect(frame);
    RECT r = {frame.left, frame.top, frame.right, frame.bottom};
    // The region is tested in port coordinates, and null means draw everything. Returning here
    // skips the subpanes too.
    if (!IsVisible() || (updateRegion != nullptr && !RectInRegion(updateRegion, &r)))
        return;
    if (FocusDraw()) {
        Rect local;
        CalcLocalFrameRect(local);
        // An attachment can suppress DrawSelf, but the subpanes are drawn regardless, each view
        // among them setting its own focus.
        if (ExecuteAttachments(msg_DrawOrPrint, &local))
            DrawSelf();
    }
    for (LPane* sub : mSubPanes.Snapshot())
        sub->Draw(updateRegion);
}

void LView::Click(SMouseDownEvent& event)
{
    if (LPane* sub = FindSubPaneHitBy(event.wherePort.h, event.wherePort.v)) {
        sub->Click(event);
        return;
    }
    LPane::Click(event);
}

void LView::SuperShow()
{
    LPane::SuperShow();
    // A view that is itself still hidden must not reveal its subpanes just because its superview
    // appeared. Hiding needs no such test and is passed down unconditionally.
    if (IsVisible())
        for (LPane* sub : mSubPanes.Snapshot())
            sub->SuperShow();
}

void LView::SuperHide()
{
    LPane::SuperHide();
    for (LPane* sub : mSubPanes.Snapshot())
        sub->SuperHide();
}

void LView::SuperActivate()
{
    LPane::SuperActivate();
    // Tested after the base call, so the subpanes follow the state the view really reached.
    if (IsActive())
        for (LPane* sub : mSubPanes.Snapshot())
            sub->SuperActivate();
}

void LView::SuperDeactivate()
{
    LPane::SuperDeactivate();
    for (LPane* sub : mSubPanes.Snapshot())
        sub->SuperDeactivate();
}

void LView::Show()
{
    LPane::Show();
    // The subpanes get SuperShow rather than Show: the change is their superview's, not their own.
    if (IsVisible())
        for (LPane* sub : mSubPanes.Snapshot())
            sub->SuperShow();
}

void LView::Hide()
{
    LPane::Hide();
    for (LPane* sub : mSubPanes.Snapshot())
        sub->SuperHide();
}

void LView::Activate()
{
    LPane::Activate();
    if (IsActive())
        for (LPane* sub : mSubPanes.Snapshot())
            sub->SuperActivate();
}

void LView::Deactivate()
{
    LPane::Deactivate();
    for (LPane* sub : mSubPanes.Snapshot())
        sub->SuperDeactivate();
}

void LView::Enable()
{
    LPane::Enable();
    // A view that stays disabled after the base call, for instance under a disabled superview,
    // leaves its subpanes alone.
    if (IsEnabled())
        for (LPane* sub : mSubPanes.Snapshot())
            sub->SuperEnable();
}

void LView::Disable()
{
    LPane::Disable();
    for (LPane* sub : mSubPanes.Snapshot())
        sub->SuperDisable();
}

void LView::SuperEnable()
{
    LPane::SuperEnable();
    if (IsEnabled())
        for (LPane* sub : mSubPanes.Snapshot())
            sub->SuperEnable();
}

void LView::SuperDisable()
{
    LPane::SuperDisable();
    for (LPane* sub : mSubPanes.Snapshot())
        sub->SuperDisable();
}
