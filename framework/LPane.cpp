#include "framework/LPane.h"
#include "framework/LStream.h"
#include "framework/LView.h"
#include "framework/LWindow.h"

LPane* LPane::sLastPaneClicked = nullptr;

static SPaneInfo ReadPaneInfo(LStream* stream)
{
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

void LPane::InitPane(const SPaneInfo& info)
{
    mPaneID = info.paneID;
    mFrameSize = SDimension16{info.width, info.height};
    mUserCon = info.userCon;
    for (int i = 0; i < 4; ++i)
        mBindings[i] = info.bindings[i];
    mVisible = info.visible ? triState_Latent : triState_Off;
    mEnabled = info.enabled ? triState_Latent : triState_Off;
    mActive = triState_Latent;
    if (info.superView != nullptr) {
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
    if (sLastPaneClicked == this)
        sLastPaneClicked = nullptr;
    if (mSuperView != nullptr)
        mSuperView->RemoveSubPane(this);
}

void LPane::PutInside(LView* view, bool orient)
{
    if (mSuperView != nullptr)
        mSuperView->RemoveSubPane(this);
    mSuperView = view;
    if (view != nullptr)
        view->AddSubPane(this);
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
    LPane::PortToLocalPoint(topLeft);
    LPane::PortToLocalPoint(bottomRight);
    frame = Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
    return true;
}

void LPane::ResizeFrameBy(int16_t dw, int16_t dh, bool refresh)
{
    if (refresh)
        Refresh();
    mFrameSize.width = int16_t(mFrameSize.width + dw);
    mFrameSize.height = int16_t(mFrameSize.height + dh);
    if (refresh)
        Refresh();
}

void LPane::ResizeFrameTo(int16_t width, int16_t height, bool refresh)
{
    ResizeFrameBy(int16_t(width - mFrameSize.width), int16_t(height - mFrameSize.height), refresh);
}

void LPane::MoveBy(int32_t dh, int32_t dv, bool refresh)
{
    if (refresh)
        Refresh();
    mFrameLocation.h += dh;
    mFrameLocation.v += dv;
    if (refresh)
        Refresh();
}

void LPane::PlaceInSuperImageAt(int32_t h, int32_t v, bool refresh)
{
    SPoint32 image = {0, 0};
    if (mSuperView != nullptr)
        mSuperView->GetImageLocation(image);
    MoveBy(image.h + h - mFrameLocation.h, image.v + v - mFrameLocation.v, refresh);
}

bool LPane::PointIsInFrame(int32_t h, int32_t v) const
{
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
    mActive = triState_Latent;
    if (wasActive)
        DeactivateSelf();
}

void LPane::Enable()
{
    mEnabled = (mSuperView == nullptr || mSuperView->IsEnabled()) ? triState_On : triState_Latent;
}

void LPane::Disable()
{
    mEnabled = triState_Off;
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
    return mSuperView != nullptr && mSuperView->FocusDraw(this);
}

void LPane::Draw(HRGN updateRegion)
{
    Rect frame;
    CalcPortFrameRect(frame);
    RECT r = {frame.left, frame.top, frame.right, frame.bottom};
    if (!IsVisible() || (updateRegion != nullptr && !RectInRegion(updateRegion, &r)))
        return;
    if (FocusDraw())
        DrawSelf();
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
    event.whereLocal = event.wherePort;
    PortToLocalPoint(event.whereLocal);
    sLastPaneClicked = this;
    ClickSelf(event);
}
