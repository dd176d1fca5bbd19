/*
 * Implements the base pane, which builds a frame from resource data, keeps it in port coordinates
 * and hands drawing, clicks and state changes to overridable hooks. A pane reaches its window,
 * colours, local coordinates and drawing focus through its chain of superviews. The visible,
 * active and enabled states share a latent value, meaning wanted but held back by the superview.
 * Size and place changes end in ResizeFrameBy and MoveBy, which also carry the native control
 * along. Destruction clears the pointers to the pane held by the last click and by the deletion
 * watches.
 */
#include "framework/LPane.h"
#include "framework/LStream.h"
#include "framework/LView.h"
#include "framework/LWindow.h"
#include "port/QuickDraw.h"
#include "port/Regions.h"

LPane* LPane::sLastPaneClicked = nullptr;

static SPaneInfo ReadPaneInfo(LStream* stream)
{
    // The reads follow the order of the stream and take 30 bytes in all, so a subclass constructor
    // can go on reading its own data right behind them.
    SPaneInfo info;
    info.paneID = stream->ReadInt32();
    info.width = stream->ReadInt16();
    info.height = stream->ReadInt16();
    info.visible = stream->ReadUInt8() != 0;
    info.enabled = stream->ReadUInt8() != 0;
    for (uint8_t& b : info.bindings)
        b = stream->ReadUInt8();
    info.left = stream->ReadInt32();
    info.top = stream->ReadInt32();
    info.userCon = stream->ReadInt32();
    const int32_t super = stream->ReadInt32();
    // Any value but -1 leaves the superview null, and InitPane then takes left and top as port
    // coordinates.
    info.superView = super == -1 ? LView::GetDefaultView() : nullptr;
    return info;
}

LPane::LPane() : LPane(SPaneInfo{}) {}

LPane::LPane(const SPaneInfo& info)
{
    InitPane(info);
}

LPane::LPane(LStream* stream)
{
    InitPane(ReadPaneInfo(stream));
}

// Runs inside the LPane constructors, where virtual calls reach LPane's own versions: no subclass
// override takes part in this first placement.
void LPane::InitPane(const SPaneInfo& info)
{
    mPaneID = info.paneID;
    mFrameSize = SDimension16{info.width, info.height};
    mUserCon = info.userCon;
    for (int i = 0; i < 4; ++i)
        mBindings[i] = info.bindings[i];
    // Latent lets a later SuperShow or SuperEnable switch the state on; off stays off until Show
    // or Enable is called on the pane itself.
    mVisible = info.visible ? triState_Latent : triState_Off;
    mEnabled = info.enabled ? triState_Latent : triState_Off;
    mActive = triState_Latent;
    if (info.superView != nullptr) {
        // Orient is false because the states are set directly below, without running ShowSelf,
        // ActivateSelf or EnableSelf. The superview has to be set before PlaceInSuperImageAt,
        // which asks it where its image lies.
        PutInside(info.superView, false);
        mFrameLocation = SPoint32{0, 0};
        PlaceInSuperImageAt(info.left, info.top, false);
        // States follow the superview's.
        if (info.superView->IsVisible() && info.visible)
            mVisible = triState_On;
        if (info.superView->IsEnabled() && info.enabled)
            mEnabled = triState_On;
        if (info.superView->IsActive())
            mActive = triState_On;
    } else {
        mFrameLocation = SPoint32{info.left, info.top};
    }
}

LPane::~LPane()
{
    // A tracker following the mouse for this pane, or holding it, must not reach it any more.
    XTrackable::ForgetOwner(this);
    // Watches are cleared early, before DestroyWindow below can run window procedures that look at
    // them.
    StPaneDeletionWatch::PaneGoing(this);
    if (sLastPaneClicked == this)
        sLastPaneClicked = nullptr;
    if (mNativeControl != nullptr) {
        // Late messages of the control find no pane.
        SetWindowLongPtrA(mNativeControl, GWLP_USERDATA, 0);
        // DestroyWindow sends the control its closing messages before it returns, which is why the
        // user data is cleared first.
        DestroyWindow(mNativeControl);
        mNativeControl = nullptr;
    }
    if (mSuperView != nullptr)
        mSuperView->RemoveSubPane(this);
}

void LPane::FinishCreate()
{
    FinishCreateSelf();
}

StringPtr LPane::GetDescriptor(Str255 descriptor) const
{
    // The first byte of a Str255 is its length, so zero makes the text empty whatever the other
    // bytes hold.
    descriptor[0] = 0;
    return descriptor;
}

void LPane::PutInside(LView* view, bool orient)
{
    // Leaving the old superview comes first, so that the pane is not listed in two views. With a
    // null view the pane ends up detached, and neither the states nor the surroundings are
    // adapted.
    if (mSuperView != nullptr)
        mSuperView->RemoveSubPane(this);
    mSuperView = view;
    if (view != nullptr) {
        view->AddSubPane(this);
        // A pane made before its superview was shown, enabled or active waits in the latent state:
        // in a view that is, it is too. A view passes the states on to its subpanes.
        if (orient) {
            if (view->IsVisible())
                SuperShow();
            if (view->IsActive())
                SuperActivate();
            if (view->IsEnabled())
                SuperEnable();
        }
        AdaptToNewSurroundings();
    }
}

LWindow* LPane::GetWindow() const
{
    for (const LPane* p = this; p != nullptr; p = p->mSuperView)
        if (auto* window = dynamic_cast<const LWindow*>(p))
            return const_cast<LWindow*>(window);
    return nullptr;
}

HWND LPane::GetTrackWindow() const
{
    LWindow* window = GetWindow();
    return window != nullptr ? window->GetNativeWindow() : nullptr;
}

LPane* LPane::FindPaneByID(PaneIDT id)
{
    return id == mPaneID ? this : nullptr;
}

bool LPane::CalcPortFrameRect(Rect& frame) const
{
    frame.left = int16_t(mFrameLocation.h);
    frame.top = int16_t(mFrameLocation.v);
    frame.right = int16_t(mFrameLocation.h + mFrameSize.width);
    frame.bottom = int16_t(mFrameLocation.v + mFrameSize.height);
    return true;
}

bool LPane::CalcLocalFrameRect(Rect& frame) const
{
    CalcPortFrameRect(frame);
    Point topLeft = {frame.top, frame.left}, bottomRight = {frame.bottom, frame.right};
    // The qualified call skips overrides: even for a view this converts through the superview and
    // not into the view's own image. Points and rectangles list the vertical coordinate first.
    LPane::PortToLocalPoint(topLeft);
    LPane::PortToLocalPoint(bottomRight);
    frame = Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
    return true;
}

void LPane::ResizeFrameBy(int16_t dw, int16_t dh, bool refresh)
{
    // Refreshing before and after the change invalidates both the old and the new area; with only
    // the second call, a shrinking pane would leave its former edge on the screen.
    if (refresh)
        Refresh();
    mFrameSize.width = int16_t(mFrameSize.width + dw);
    mFrameSize.height = int16_t(mFrameSize.height + dh);
    AlignNativeControl();
    if (refresh)
        Refresh();
    AdaptToNewSurroundings();
}

void LPane::ResizeFrameTo(int16_t width, int16_t height, bool refresh)
{
    // Expressed as a difference so that overrides of ResizeFrameBy see this change too: from width
    // 100 to 140 it passes 40.
    ResizeFrameBy(int16_t(width - mFrameSize.width), int16_t(height - mFrameSize.height), refresh);
}

void LPane::MoveBy(int32_t dh, int32_t dv, bool refresh)
{
    if (refresh)
        Refresh();
    mFrameLocation.h += dh;
    mFrameLocation.v += dv;
    AlignNativeControl();
    if (refresh)
        Refresh();
}

void LPane::SavePlace(LStream* place) const
{
    place->WriteInt16(mFrameSize.width);
    place->WriteInt16(mFrameSize.height);
    place->WriteInt32(mFrameLocation.h);
    place->WriteInt32(mFrameLocation.v);
}

void LPane::RestorePlace(LStream* place)
{
    // All four values are read before anything changes, in the order SavePlace wrote them. The
    // move is worked out after the resize, from wherever the frame then lies.
    const int16_t width = place->ReadInt16();
    const int16_t height = place->ReadInt16();
    const int32_t h = place->ReadInt32();
    const int32_t v = place->ReadInt32();
    ResizeFrameTo(width, height, false);
    MoveBy(h - mFrameLocation.h, v - mFrameLocation.v, false);
}

void LPane::PlaceInSuperImageAt(int32_t h, int32_t v, bool refresh)
{
    SPoint32 image = {0, 0};
    if (mSuperView != nullptr)
        mSuperView->GetImageLocation(image);
    // The target is the image's port location plus the offset, and MoveBy gets the distance to it.
    // With the image at h 10, an offset of 5 and the frame now at 40, the move is 10 + 5 - 40 =
    // -25, which puts the frame at 15.
    MoveBy(image.h + h - mFrameLocation.h, image.v + v - mFrameLocation.v, refresh);
    AdaptToNewSurroundings();
}

void LPane::AdaptToSuperScroll(int32_t dh, int32_t dv)
{
    MoveBy(-dh, -dv, false);
}

void LPane::AdaptToSuperFrameSize(int32_t dw, int32_t dh, bool refresh)
{
    // Each axis either grows, moves or stays. When the superview gets 20 wider, a pane bound left
    // and right grows by 20, one bound only right moves by 20, and one not bound right keeps its
    // place and width.
    int32_t moveH = 0, moveV = 0, growW = 0, growH = 0;
    if (mBindings[binding_Right]) {
        if (mBindings[binding_Left])
            growW = dw;
        else
            moveH = dw;
    }
    if (mBindings[binding_Bottom]) {
        if (mBindings[binding_Top])
            growH = dh;
        else
            moveV = dh;
    }
    if (growW != 0 || growH != 0)
        ResizeFrameBy(int16_t(growW), int16_t(growH), refresh);
    if (moveH != 0 || moveV != 0)
        MoveBy(moveH, moveV, refresh);
}

void LPane::GetBindings(uint8_t bindings[4]) const
{
    for (int i = 0; i < 4; ++i)
        bindings[i] = mBindings[i];
}

void LPane::SetBindings(const uint8_t bindings[4])
{
    for (int i = 0; i < 4; ++i)
        mBindings[i] = bindings[i];
}

void LPane::AlignNativeControl()
{
    if (mNativeControl == nullptr)
        return;
    Rect r;
    CalcNativeControlRect(r);
    // MoveWindow wants a width and height, not the far corner. Port coordinates serve directly
    // because they are those of the window's client area.
    MoveWindow(mNativeControl, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

bool LPane::PointIsInFrame(int32_t h, int32_t v) const
{
    // The right and bottom edges lie outside: a frame at h 10 with width 20 takes 10 to 29, so a
    // neighbour starting at 30 shares no point with it.
    return h >= mFrameLocation.h && h < mFrameLocation.h + mFrameSize.width && v >= mFrameLocation.v &&
           v < mFrameLocation.v + mFrameSize.height;
}

void LPane::PortToLocalPoint(Point& point) const
{
    if (mSuperView != nullptr)
        mSuperView->PortToLocalPoint(point);
}

void LPane::LocalToPortPoint(Point& point) const
{
    if (mSuperView != nullptr)
        mSuperView->LocalToPortPoint(point);
}

void LPane::GlobalToPortPoint(Point& point) const
{
    HWND window = GetTrackWindow();
    POINT p = {point.h, point.v};
    // Without a window the point comes back unchanged.
    if (window != nullptr)
        ScreenToClient(window, &p);
    point = Point{int16_t(p.y), int16_t(p.x)};
}

void LPane::PortToGlobalPoint(Point& point) const
{
    HWND window = GetTrackWindow();
    POINT p = {point.h, point.v};
    if (window != nullptr)
        ClientToScreen(window, &p);
    point = Point{int16_t(p.y), int16_t(p.x)};
}

void LPane::Show()
{
    if (mVisible == triState_On)
        return;
    // Inside a hidden superview the pane only becomes latent, and ShowSelf waits for SuperShow.
    mVisible = (mSuperView == nullptr || mSuperView->IsVisible()) ? triState_On : triState_Latent;
    if (mVisible == triState_On) {
        ShowSelf();
        Refresh();
    }
}

void LPane::Hide()
{
    if (mVisible == triState_Off)
        return;
    const bool wasVisible = mVisible == triState_On;
    // Has to come before the state changes, since Refresh ignores a pane that is not visible.
    if (wasVisible)
        Refresh();
    mVisible = triState_Off;
    if (wasVisible)
        HideSelf();
}

void LPane::Activate()
{
    if (mActive == triState_On)
        return;
    mActive = (mSuperView == nullptr || mSuperView->IsActive()) ? triState_On : triState_Latent;
    if (mActive == triState_On)
        ActivateSelf();
}

void LPane::Deactivate()
{
    const bool wasActive = mActive == triState_On;
    // Falls back to latent, not off, so the pane becomes active again when its superview passes on
    // SuperActivate.
    mActive = triState_Latent;
    if (wasActive)
        DeactivateSelf();
}

void LPane::Enable()
{
    if (mEnabled == triState_On)
        return;
    mEnabled = (mSuperView == nullptr || mSuperView->IsEnabled()) ? triState_On : triState_Latent;
    if (mEnabled == triState_On)
        EnableSelf();
}

void LPane::Disable()
{
    const bool wasEnabled = mEnabled == triState_On;
    // Off, unlike the latent state SuperDisable leaves, keeps a later SuperEnable from switching
    // the pane back on.
    mEnabled = triState_Off;
    if (wasEnabled)
        DisableSelf();
}

void LPane::SuperEnable()
{
    if (mEnabled == triState_Latent) {
        mEnabled = triState_On;
        EnableSelf();
    }
}

void LPane::SuperDisable()
{
    if (mEnabled == triState_On) {
        mEnabled = triState_Latent;
        DisableSelf();
    }
}

void LPane::SuperShow()
{
    if (mVisible == triState_Latent) {
        mVisible = triState_On;
        ShowSelf();
    }
}

void LPane::SuperHide()
{
    if (mVisible == triState_On) {
        mVisible = triState_Latent;
        HideSelf();
    }
}

void LPane::SuperActivate()
{
    if (mActive == triState_Latent) {
        mActive = triState_On;
        ActivateSelf();
    }
}

void LPane::SuperDeactivate()
{
    if (mActive == triState_On) {
        mActive = triState_Latent;
        DeactivateSelf();
    }
}

bool LPane::FocusDraw(LPane*)
{
    // The request climbs to the superview, which gets this pane as the one to focus for. A pane
    // without a superview has nothing to draw in and answers false.
    return mSuperView != nullptr && mSuperView->FocusDraw(this);
}

bool LPane::FocusExposed()
{
    if (!IsVisible())
        return false;
    Rect frame, revealed;
    CalcPortFrameRect(frame);
    // Both rectangles are in port coordinates; an empty intersection means the frame is scrolled
    // or clipped out of sight.
    if (mSuperView != nullptr && mSuperView->CalcRevealedRect(revealed) && !SectRect(&frame, &revealed, &frame))
        return false;
    return FocusDraw();
}

void LPane::UpdatePort()
{
    if (LWindow* window = GetWindow())
        window->UpdatePort();
}

void LPane::GetForeAndBackColors(RGBColor* fore, RGBColor* back) const
{
    if (mSuperView != nullptr) {
        mSuperView->GetForeAndBackColors(fore, back);
        return;
    }
    // Reached only at the top of the chain; either pointer may be null when just one colour is
    // wanted.
    if (fore != nullptr)
        *fore = RGBColor{0, 0, 0};
    if (back != nullptr)
        *back = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
}

void LPane::ApplyForeAndBackColors() const
{
    XGrafPort* port = nullptr;
    GetPort(&port);
    if (port == nullptr)
        return;
    RGBColor fore, back;
    GetForeAndBackColors(&fore, &back);
    port->SetForeColor(&fore);
    port->SetBackColor(&back);
}

void LPane::Draw(HRGN updateRegion)
{
    Rect frame;
    CalcPortFrameRect(frame);
    RECT r = {frame.left, frame.top, frame.right, frame.bottom};
    // The update region is compared with the port frame, before focusing. A null region means draw
    // without that test.
    if (!IsVisible() || (updateRegion != nullptr && !RectInRegion(updateRegion, &r)))
        return;
    if (FocusDraw()) {
        Rect local;
        CalcLocalFrameRect(local);
        // Attachments run first and can suppress DrawSelf by making ExecuteAttachments return
        // false.
        if (ExecuteAttachments(msg_DrawOrPrint, &local))
            DrawSelf();
    }
}

void LPane::Refresh()
{
    HWND window = GetTrackWindow();
    if (window == nullptr || !IsVisible())
        return;
    Rect frame;
    CalcPortFrameRect(frame);
    RECT r = {frame.left, frame.top, frame.right, frame.bottom};
    InvalidateRect(window, &r, FALSE);
}

void LPane::Click(SMouseDownEvent& event)
{
    if (!IsEnabled())
        return;
    // The local point is derived here from the port point, so callers need to fill in only
    // wherePort.
    event.whereLocal = event.wherePort;
    PortToLocalPoint(event.whereLocal);
    // Recorded before the attachments and ClickSelf run, so both already find this pane as the
    // last one clicked.
    sLastPaneClicked = this;
    if (ExecuteAttachments(msg_Click, &event))
        ClickSelf(event);
}

StFocusAndClipIfHidden::StFocusAndClipIfHidden(LPane* pane)
{
    // On these early exits mSavedClip stays null, which tells the destructor there is nothing to
    // put back.
    if (pane == nullptr || !pane->FocusDraw())
        return;
    XGrafPort* port = nullptr;
    GetPort(&port);
    if (port == nullptr)
        return;
    mSavedClip = NewRegion();
    port->GetClip(mSavedClip);
    LView* super = pane->GetSuperView();
    if (super != nullptr && !super->IsVisible()) {
        const Rect nothing = {0, 0, 0, 0};
        port->ClipRect(&nothing);
    }
}

StFocusAndClipIfHidden::~StFocusAndClipIfHidden()
{
    if (mSavedClip == nullptr)
        return;
    // The clip goes back to whichever port is current now, so the enclosed block must leave the
    // same port current.
    XGrafPort* port = nullptr;
    GetPort(&port);
    if (port != nullptr)
        port->SetClip(mSavedClip);
    DeleteObject(mSavedClip);
}

// Head of a list linked through the watches themselves, newest first. It has no lock, so watches
// and panes must stay on one thread.
static StPaneDeletionWatch* gDeletionWatches = nullptr;

StPaneDeletionWatch::StPaneDeletionWatch(const LPane* pane) : mPane(pane), mNext(gDeletionWatches)
{
    gDeletionWatches = this;
}

StPaneDeletionWatch::~StPaneDeletionWatch()
{
    // The link is the pointer leading to the current watch, so the head and a later entry are
    // unlinked the same way.
    for (StPaneDeletionWatch** link = &gDeletionWatches; *link != nullptr; link = &(*link)->mNext) {
        if (*link == this) {
            *link = mNext;
            break;
        }
    }
}

void StPaneDeletionWatch::PaneGoing(const LPane* pane)
{
    // The walk does not stop at the first match, because nested calls may each watch the same
    // pane.
    for (StPaneDeletionWatch* watch = gDeletionWatches; watch != nullptr; watch = watch->mNext)
        if (watch->mPane == pane)
            watch->mPane = nullptr;
}
