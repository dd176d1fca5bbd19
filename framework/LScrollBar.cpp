/*
 * Ties a control value to a native Windows scroll bar. Both constructors make the child window and
 * store the pane in its user data, which is how FromNativeBar finds the pane again.
 * SetScrollExtent sets the native range and the control's range together. Scroll messages enter
 * through HandleScrollCode, which sets the value or names the part clicked, broadcasts it, and
 * then moves the native thumb to whatever value the listeners left.
 */
#include "framework/LScrollBar.h"
#include "framework/LWindow.h"
#include "port/MemoryHandles.h"
#include <cstring>

LScrollBar::LScrollBar(const SPaneInfo& pane, MessageT valueMessage, int32_t value, int32_t minValue,
                       int32_t maxValue, bool liveTracking, ClassIDT impId)
    : LControlPane(pane, impId, liveTracking ? kLiveTrackingKind : kTrackingKind, nullptr, 0, valueMessage, value,
                   minValue, maxValue)
{
    CreateNativeScrollBar();
}

LScrollBar::LScrollBar(LStream* stream, ClassIDT impId) : LControlPane(stream, impId)
{
    CreateNativeScrollBar();
}

void LScrollBar::CreateNativeScrollBar()
{
    Rect frame;
    CalcPortFrameRect(frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    DWORD style = WS_CHILD | WS_VISIBLE;
    if (width <= height)
        style |= SBS_VERT;  // a square bar is vertical
    LWindow* window = GetWindow();
    HWND parent = window != nullptr ? window->GetNativeWindow() : nullptr;
    if (parent != nullptr) {
        HWND bar = CreateWindowExA(0, "SCROLLBAR", nullptr, style, frame.left, frame.top, width, height, parent,
                                   reinterpret_cast<HMENU>(intptr_t(kControlID)), GetModuleInstance(), nullptr);
        if (bar != nullptr) {
            SetNativeControl(bar);
            // Stored as an LPane pointer because FromNativeBar casts the user data back to that
            // very type before its dynamic_cast; the address of another base class could differ.
            SetWindowLongPtrA(bar, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<LPane*>(this)));
        }
    }
    // Within the range without a broadcast.
    if (mValue < mMinValue)
        mValue = mMinValue;
    if (mValue > mMaxValue)
        mValue = mMaxValue;
    mControlImp->SetValue(mValue);
}

LScrollBar* LScrollBar::FromNativeBar(HWND bar)
{
    if (bar == nullptr || !IsWindow(bar))
        return nullptr;
    char name[16] = {};
    GetClassNameA(bar, name, sizeof(name));
    // Windows of other classes may keep anything in their user data, so the class is checked
    // before the data is taken as a pane. The comparison ignores case, so the "SCROLLBAR" given at
    // creation matches.
    if (lstrcmpiA(name, "ScrollBar") != 0)
        return nullptr;
    auto* pane = reinterpret_cast<LPane*>(GetWindowLongPtrA(bar, GWLP_USERDATA));
    auto* scrollBar = dynamic_cast<LScrollBar*>(pane);
    return scrollBar != nullptr && scrollBar->GetNativeControl() == bar ? scrollBar : nullptr;
}

bool LScrollBar::IsVertical() const
{
    return mFrameSize.width <= mFrameSize.height;
}

void LScrollBar::SetScrollExtent(int32_t total, int32_t page, int32_t position)
{
    HWND bar = mNativeControl;
    if (bar == nullptr)
        return;
    // Content that fits its page leaves nothing to scroll. The range of 0 to 0 also makes
    // ActivateSelf keep the bar disabled later on.
    if (total <= page) {
        EnableWindow(bar, FALSE);
        mMinValue = 0;
        mMaxValue = 0;
        mValue = 0;
        return;
    }
    EnableWindow(bar, TRUE);
    SCROLLINFO info;
    std::memset(&info, 0, sizeof(info));
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // nMax is inclusive, and a native thumb stops at nMax - nPage + 1. With total 100 and page 30
    // the range is 0 to 99 and the last position is 70, the same as mMaxValue below.
    info.nMax = total - 1;
    info.nPage = UINT(page);
    info.nPos = position;
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
    // SetScrollInfo answers a position, not success: the range it left tells.
    SCROLLINFO check;
    std::memset(&check, 0, sizeof(check));
    check.cbSize = sizeof(check);
    check.fMask = SIF_RANGE;
    if (!GetScrollInfo(bar, SB_CTL, &check) || check.nMax != total - 1)
        SetScrollRange(bar, SB_CTL, 0, total - 1, TRUE);
    mMinValue = 0;
    mMaxValue = total - page;
    SetValue(position);
}

void LScrollBar::HandleScrollCode(int16_t code, int16_t position)
{
    HWND bar = mNativeControl;
    // Stays the thumb's part for the cases below that set the value themselves.
    int16_t hotSpot = kThumbHotSpot;
    switch (code) {
    case SB_LINEUP:
        hotSpot = kUpArrowHotSpot;
        break;
    case SB_LINEDOWN:
        hotSpot = kDownArrowHotSpot;
        break;
    case SB_PAGEUP:
        hotSpot = kPageUpHotSpot;
        break;
    case SB_PAGEDOWN:
        hotSpot = kPageDownHotSpot;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // The message carries 16 bits; a longer range reads the 32-bit track position.
        int32_t value = position;
        SCROLLINFO info;
        std::memset(&info, 0, sizeof(info));
        info.cbSize = sizeof(info);
        info.fMask = SIF_TRACKPOS;
        // A position of 40000 would arrive in 16 bits as -25536, so ranges above 32767 ask the bar
        // itself.
        if (mMaxValue > 0x7FFF && bar != nullptr && GetScrollInfo(bar, SB_CTL, &info))
            value = info.nTrackPos;
        SetValue(value);
        break;
    }
    case SB_TOP:
        SetValue(0);
        break;
    case SB_BOTTOM:
        SetValue(mMaxValue);
        break;
    case SB_ENDSCROLL:
        // The parameter is the bar itself, not an SScrollBarMessage, so listeners must check the
        // message before they cast.
        BroadcastMessage(msg_ScrollBarEnd, this);
        return;
    default:
        break;
    }
    // An arrow or page part leaves the value to the listeners: a scroller steps by its own units
    // and sets the value it scrolled to.
    BroadcastScroll(hotSpot);
    // A native bar does not keep its thumb at a new place by itself. This runs after the
    // broadcast, so that mValue already holds what a listener set in answer to an arrow or page
    // click.
    if (mNativeControl != nullptr)
        SetScrollPos(mNativeControl, SB_CTL, mValue, TRUE);
}

void LScrollBar::BroadcastScroll(int16_t hotSpot)
{
    SScrollBarMessage record = {this, hotSpot, mValue};
    BroadcastMessage(msg_ScrollBarAction, &record);
}

void LScrollBar::DoTrackAction(int16_t hotSpot, int32_t value)
{
    // The value is set before the broadcast, so listeners see it in the control as well; for parts
    // below the thumb's, only the record carries it.
    if (hotSpot >= kThumbHotSpot)
        SetValue(value);
    SScrollBarMessage record = {this, hotSpot, value};
    BroadcastMessage(msg_ScrollBarAction, &record);
}

void LScrollBar::HotSpotResult(int16_t hotSpot)
{
    LControlPane::HotSpotResult(hotSpot);
    BroadcastMessage(hotSpot < kThumbHotSpot ? msg_ScrollBarBegin : msg_ScrollBarEnd, this);
}

void LScrollBar::ActivateSelf()
{
    // A bar with an empty range stays disabled even in an active window.
    if (mNativeControl != nullptr)
        EnableWindow(mNativeControl, mMinValue < mMaxValue);
}

void LScrollBar::DeactivateSelf()
{
    if (mNativeControl != nullptr)
        EnableWindow(mNativeControl, FALSE);
}

void LScrollBar::ShowSelf()
{
    if (mNativeControl != nullptr)
        ShowWindow(mNativeControl, SW_SHOW);
}

void LScrollBar::HideSelf()
{
    if (mNativeControl != nullptr)
        ShowWindow(mNativeControl, SW_HIDE);
}
