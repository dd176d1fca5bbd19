/*
 * Turns hits on the scroller's own and linked bars into scrolling of one view, and the view's
 * position back into bar values. ListenToMessage sends arrow and page parts to VertScroll or
 * HorizScroll, and thumb moves to ThumbScroll. Bars count in scroll units and the view in image
 * coordinates, so each crossing multiplies or divides by ScrollUnit. While an absolute scroll
 * runs, mIsAdjusting keeps AdjustScrollBars from rewriting the bars, so the bars have to be
 * adjusted after it.
 */
#include "editor/controls/CScrollerView.h"
#include "port/LException.h"
#include "port/QuickDraw.h"
#include <algorithm>

LScrollBar* CScrollerView::LinkedVertical() const
{
    // The stored pointer is not cleared when the bar goes away. It counts only while this listener
    // still has the bar among its broadcasters, so read the link through here and not from the
    // field.
    return mLinkedVerticalBar != nullptr && HasBroadcaster(mLinkedVerticalBar) ? mLinkedVerticalBar : nullptr;
}

LScrollBar* CScrollerView::LinkedHorizontal() const
{
    return mLinkedHorizontalBar != nullptr && HasBroadcaster(mLinkedHorizontalBar) ? mLinkedHorizontalBar : nullptr;
}

bool CScrollerView::IsHorizontalBar(const LScrollBar* bar) const
{
    // Without the null test a null bar would match a missing own or linked bar, which is null too.
    return bar != nullptr && (bar == mHorizontalBar || bar == LinkedHorizontal());
}

bool CScrollerView::IsVerticalBar(const LScrollBar* bar) const
{
    return bar != nullptr && (bar == mVerticalBar || bar == LinkedVertical());
}

void CScrollerView::SetLinkedVerticalBar(LScrollBar* bar)
{
    if (bar == nullptr)
        throw LException('nilP');
    mLinkedVerticalBar = bar;
    // The link takes effect here: LinkedVertical returns the bar only once this scroller listens
    // to it.
    bar->AddListener(this);
}

void CScrollerView::SetLinkedHorizontalBar(LScrollBar* bar)
{
    if (bar == nullptr)
        throw LException('nilP');
    mLinkedHorizontalBar = bar;
    bar->AddListener(this);
}

void CScrollerView::DrawSelf()
{
    // The pen is made ready, but the scroller has no frame line.
    PenNormal();
    const RGBColor black = {0, 0, 0}, grey = {0x5294, 0x5294, 0x5294};
    SetForeColorRGB(IsActive() ? &black : &grey);
}

void CScrollerView::AdjustScrollBars()
{
    // The vertical pair comes first and the horizontal pair second, as the two loops below rely
    // on. Each entry may be null.
    LScrollBar* const bars[4] = {mVerticalBar, LinkedVertical(), mHorizontalBar, LinkedHorizontal()};
    LView* view = GetScrollingView();
    if (view == nullptr) {
        // With nothing to scroll the bars are emptied, even during an adjusting scroll, since this
        // comes before the mIsAdjusting test.
        for (LScrollBar* bar : bars)
            if (bar != nullptr)
                bar->SetScrollExtent(0, 0, 0);
        return;
    }
    if (mIsAdjusting)
        return;
    const SPoint32 unit = ScrollUnit();
    SDimension32 image;
    view->GetImageSize(image);
    SPoint32 position;
    view->GetScrollPosition(position);
    // Whole units only, the rest is dropped: with a unit of 16, an image 330 high, a frame of 100
    // and a position of 40 give 20, 6 and 2.
    for (int i = 0; i < 2; ++i)
        if (bars[i] != nullptr)
            bars[i]->SetScrollExtent(image.height / unit.v, mFrameSize.height / unit.v, position.v / unit.v);
    for (int i = 2; i < 4; ++i)
        if (bars[i] != nullptr)
            bars[i]->SetScrollExtent(image.width / unit.h, mFrameSize.width / unit.h, position.h / unit.h);
}

void CScrollerView::ListenToMessage(MessageT message, void* parameter)
{
    if (message == msg_ScrollBarAction && parameter != nullptr) {
        const SScrollBarMessage record = *static_cast<const SScrollBarMessage*>(parameter);
        if (!IsHorizontalBar(record.scrollBar) && !IsVerticalBar(record.scrollBar))
            return;
        // Another scroller's own bar took that scroller's step before this one hears it: this one
        // follows the bar, so that scrollers of different sizes stay in step.
        const bool othersOwn = record.scrollBar != mHorizontalBar && record.scrollBar != mVerticalBar &&
                               dynamic_cast<LScrollerView*>(record.scrollBar->GetSuperView()) != nullptr;
        // Following means going to the bar's value. A step through VertScroll or HorizScroll would
        // add its delta to the linked bar a second time.
        if (record.hotSpot == LScrollBar::kThumbHotSpot || othersOwn)
            ThumbScroll(record.scrollBar, record.scrollBar->GetValue());
        else if (IsHorizontalBar(record.scrollBar))
            HorizScroll(record.hotSpot);
        else
            VertScroll(record.hotSpot);
        // An arrow or page step moved the bar: its value now.
        int32_t value = record.scrollBar->GetValue();
        // The pointer is to a local variable, so a listener that wants to keep the value must copy
        // it before returning.
        BroadcastMessage(IsHorizontalBar(record.scrollBar) ? msg_HorizontalScroll : msg_VerticalScroll, &value);
    } else if (message == msg_ScrollBarEnd && parameter != nullptr) {
        auto* bar = static_cast<LScrollBar*>(parameter);
        if (!IsHorizontalBar(bar) && !IsVerticalBar(bar))
            return;
        ThumbScroll(bar, bar->GetValue());
        // AdjustScrollBars was held off during ThumbScroll. Now it sets both bars of each axis to
        // the place the view really reached.
        AdjustScrollBars();
    }
}

// Gives the signed step in scroll units, or 0 for a part that does not step. A page keeps one unit
// of the old view in sight but is at least one unit long: a frame of 10 units steps by 9, a frame
// of 1 steps by 1 and not by 0.
static int32_t StepFor(int16_t part, int32_t frameUnits)
{
    switch (part) {
    case LScrollerView::kPartLineUp:
        return -CScrollerView::kArrowStep;
    case LScrollerView::kPartLineDown:
        return CScrollerView::kArrowStep;
    case LScrollerView::kPartPageUp: {
        const int32_t delta = 1 - frameUnits;
        return delta < -1 ? delta : -1;
    }
    case LScrollerView::kPartPageDown: {
        const int32_t delta = frameUnits - 1;
        return delta > 1 ? delta : 1;
    }
    default:
        return 0;
    }
}

void CScrollerView::VertScroll(int16_t part)
{
    LView* view = GetScrollingView();
    if (view == nullptr)
        return;
    const SPoint32 unit = ScrollUnit();
    const int32_t delta = StepFor(part, mFrameSize.height / unit.v);
    if (delta == 0)
        return;
    // Own and linked bar take the same step, so the two stay level whichever of them was hit.
    for (LScrollBar* bar : {mVerticalBar, LinkedVertical()})
        if (bar != nullptr)
            bar->SetValue(bar->GetValue() + delta);
    // The step goes back to image coordinates: an arrow step of 3 with a unit of 16 moves the view
    // by 48.
    view->ScrollPinnedImageBy(0, delta * unit.v, true);
}

void CScrollerView::HorizScroll(int16_t part)
{
    LView* view = GetScrollingView();
    if (view == nullptr)
        return;
    const SPoint32 unit = ScrollUnit();
    const int32_t delta = StepFor(part, mFrameSize.width / unit.h);
    if (delta == 0)
        return;
    for (LScrollBar* bar : {mHorizontalBar, LinkedHorizontal()})
        if (bar != nullptr)
            bar->SetValue(bar->GetValue() + delta);
    view->ScrollPinnedImageBy(delta * unit.h, 0, true);
}

void CScrollerView::ScrollPinnedWhileAdjusting(int32_t h, int32_t v)
{
    LView* view = GetScrollingView();
    if (view == nullptr)
        return;
    // The earlier state is put back rather than false, so that a nested scroll does not end the
    // outer one's hold. It is put back on an exception too, or AdjustScrollBars would do nothing
    // from then on.
    const bool was = mIsAdjusting;
    mIsAdjusting = true;
    try {
        view->ScrollPinnedImageTo(h, v, true);
    } catch (...) {
        mIsAdjusting = was;
        throw;
    }
    mIsAdjusting = was;
}

void CScrollerView::ThumbScroll(LScrollBar* bar, int32_t value)
{
    LView* view = GetScrollingView();
    if (view == nullptr || bar == nullptr)
        return;
    SPoint32 position;
    // Starting from the present position keeps the other axis where it is, as the bar gives only
    // one coordinate.
    view->GetScrollPosition(position);
    const SPoint32 unit = ScrollUnit();
    if (IsHorizontalBar(bar))
        position.h = value * unit.h;
    else if (IsVerticalBar(bar))
        position.v = value * unit.v;
    ScrollPinnedWhileAdjusting(position.h, position.v);
}

void CScrollerView::LimitsOf(int32_t& limitH, int32_t& limitV) const
{
    // Without a view both limits stay 0. Otherwise an image 800 wide in a frame of 300 can scroll
    // to 500.
    limitH = limitV = 0;
    LView* view = GetScrollingView();
    if (view == nullptr)
        return;
    SDimension32 image;
    view->GetImageSize(image);
    SDimension16 frame;
    view->GetFrameSize(frame);
    // The scrolled view's frame as it is now: the scroller's own image keeps its resource size
    // whatever the window's width, and a limit below 0 would send every scroll back to 0.
    limitH = std::max<int32_t>(image.width - frame.width, 0);
    limitV = std::max<int32_t>(image.height - frame.height, 0);
}

static int32_t Clamp(int32_t value, int32_t low, int32_t high)
{
    if (value > high)
        value = high;
    // The low end is tested last and so wins if the range is ever reversed.
    if (value < low)
        value = low;
    return value;
}

bool CScrollerView::ScrollHorizontally(int32_t dh)
{
    LView* view = GetScrollingView();
    if (view == nullptr)
        return false;
    int32_t limitH, limitV;
    LimitsOf(limitH, limitV);
    SPoint32 position;
    view->GetScrollPosition(position);
    // Only an exact match with a limit counts as being there. At 480 with a limit of 500, a dh of
    // 50 scrolls to 500 and gives true, and the next call gives false. A position past the limit
    // is pulled back, even by a dh of 0.
    if ((position.h == 0 && dh <= 0) || (position.h == limitH && dh >= 0))
        return false;
    ScrollPinnedWhileAdjusting(Clamp(position.h + dh, 0, limitH), position.v);
    AdjustScrollBars();
    return true;
}

bool CScrollerView::ScrollVertically(int32_t dv)
{
    LView* view = GetScrollingView();
    if (view == nullptr)
        return false;
    int32_t limitH, limitV;
    LimitsOf(limitH, limitV);
    SPoint32 position;
    view->GetScrollPosition(position);
    if ((position.v == 0 && dv <= 0) || (position.v == limitV && dv >= 0))
        return false;
    ScrollPinnedWhileAdjusting(position.h, Clamp(position.v + dv, 0, limitV));
    // Needed because the scroll above ran with the bars held.
    AdjustScrollBars();
    return true;
}

void CScrollerView::ScrollByDelta(int16_t dh, int16_t dv)
{
    LView* view = GetScrollingView();
    if (view == nullptr)
        return;
    int32_t limitH, limitV;
    LimitsOf(limitH, limitV);
    SPoint32 position;
    view->GetScrollPosition(position);
    ScrollPinnedWhileAdjusting(Clamp(position.h + dh, 0, limitH), Clamp(position.v + dv, 0, limitV));
    AdjustScrollBars();
}

void CScrollerView::ScrollToPosition(int16_t h, int16_t v)
{
    LView* view = GetScrollingView();
    if (view == nullptr)
        return;
    SPoint32 position;
    view->GetScrollPosition(position);
    // Going through a delta applies the same limits: from 100, a request for -20 becomes a delta
    // of -120 and ends at 0.
    ScrollByDelta(int16_t(h - position.h), int16_t(v - position.v));
}
