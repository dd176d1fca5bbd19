/*
 * Scrolls one subview and keeps up to two scroll bars in step with it. The bars count in the
 * view's scroll units while the view's positions are in image coordinates, so AdjustScrollBars
 * divides by the unit and the scroll methods multiply by it. Bar messages arrive in
 * ListenToMessage, which sends thumb moves to ThumbScroll and arrow or page clicks to VertScroll
 * or HorizScroll. Changes of the view's image or of the scroller's frame lead back to
 * AdjustScrollBars.
 */
#include "framework/LScrollerView.h"
#include "framework/LStream.h"
#include "port/QuickDraw.h"

LScrollerView::LScrollerView(LStream* stream) : LView(stream)
{
    const int16_t horizLeft = stream->ReadInt16();
    const int16_t horizRight = stream->ReadInt16();
    const int16_t vertTop = stream->ReadInt16();
    const int16_t vertBottom = stream->ReadInt16();
    mScrollingViewID = stream->ReadInt32();
    mLiveScrolling = stream->ReadUInt8() != 0;
    // The bars come last because their kind of tracking depends on the live scrolling flag just
    // read.
    MakeScrollBars(horizLeft, horizRight, vertTop, vertBottom);
}

LScrollerView::LScrollerView(const SPaneInfo& pane, const SViewInfo& view, int16_t horizLeftIndent,
                             int16_t horizRightIndent, int16_t vertTopIndent, int16_t vertBottomIndent,
                             bool liveScrolling)
    : LView(pane, view), mLiveScrolling(liveScrolling)
{
    MakeScrollBars(horizLeftIndent, horizRightIndent, vertTopIndent, vertBottomIndent);
}

void LScrollerView::MakeScrollBars(int16_t horizLeft, int16_t horizRight, int16_t vertTop, int16_t vertBottom)
{
    SPoint32 scroll;
    GetScrollPosition(scroll);
    const int32_t width = mFrameSize.width, height = mFrameSize.height;
    // One negative indent is enough to leave the bar out. Its pointer then stays null, so code
    // that calls a bar checks for that first.
    if (vertTop >= 0 && vertBottom >= 0) {
        SPaneInfo info;
        info.paneID = PaneIDT_Undefined;
        info.width = kBarThickness;
        info.height = int16_t(height - vertTop - vertBottom);
        // The scroll position is added because subpanes are placed in image coordinates. In an
        // unscrolled frame 200 wide the bar starts at 184 and fills the last 16.
        info.left = scroll.h + width - kBarThickness;
        info.top = scroll.v + vertTop;
        info.superView = this;
        // Bound at top and bottom, the bar grows with the frame's height; bound at the right but
        // not the left, it follows that edge and keeps its thickness.
        info.bindings[binding_Top] = info.bindings[binding_Right] = info.bindings[binding_Bottom] = 1;
        info.bindings[binding_Left] = 0;
        mVerticalBar = new LScrollBar(info, msg_Nothing, 0, 0, 0, mLiveScrolling);
        mVerticalBar->AddListener(this);
    }
    if (horizLeft >= 0 && horizRight >= 0) {
        SPaneInfo info;
        info.paneID = PaneIDT_Undefined;
        info.width = int16_t(width - horizLeft - horizRight);
        info.height = kBarThickness;
        info.left = scroll.h + horizLeft;
        info.top = scroll.v + height - kBarThickness;
        info.superView = this;
        info.bindings[binding_Left] = info.bindings[binding_Right] = info.bindings[binding_Bottom] = 1;
        info.bindings[binding_Top] = 0;
        mHorizontalBar = new LScrollBar(info, msg_Nothing, 0, 0, 0, mLiveScrolling);
        mHorizontalBar->AddListener(this);
    }
}

void LScrollerView::FinishCreateSelf()
{
    // A view installed earlier is kept. The search covers direct subpanes only, which is also
    // where GetScrollingView looks.
    if (mScrollingViewID != PaneIDT_Undefined && mScrollingView == nullptr) {
        for (int32_t i = 1; i <= CountSubPanes(); ++i)
            if (auto* view = dynamic_cast<LView*>(GetSubPaneAt(i)))
                if (view->GetPaneID() == mScrollingViewID) {
                    InstallView(view);
                    break;
                }
    }
    AdjustScrollBars();
}

void LScrollerView::InstallView(LView* scrollingView)
{
    mScrollingView = scrollingView;
    AdjustScrollBars();
}

LView* LScrollerView::GetScrollingView() const
{
    // A scrolling view that went away is forgotten.
    for (int32_t i = 1; i <= CountSubPanes(); ++i)
        if (GetSubPaneAt(i) == mScrollingView)
            return mScrollingView;
    return nullptr;
}

SPoint32 LScrollerView::ScrollUnit() const
{
    SPoint32 unit = {1, 1};
    if (LView* view = GetScrollingView())
        view->GetScrollUnit(unit);
    // Callers divide by the unit, so a 0 from the view must not get through.
    if (unit.h < 1)
        unit.h = 1;
    if (unit.v < 1)
        unit.v = 1;
    return unit;
}

void LScrollerView::AdjustScrollBars()
{
    LView* view = GetScrollingView();
    if (view == nullptr) {
        // An extent of 0 disables a bar and empties its range.
        for (LScrollBar* bar : {mVerticalBar, mHorizontalBar})
            if (bar != nullptr)
                bar->SetScrollExtent(0, 0, 0);
        return;
    }
    const SPoint32 unit = ScrollUnit();
    SDimension32 image;
    view->GetImageSize(image);
    SPoint32 position;
    view->GetScrollPosition(position);
    SDimension16 frame;
    view->GetFrameSize(frame);
    // With an image 1000 high, a frame of 200 and a unit of 10, the bar gets total 100 and page
    // 20. Its last value is 80, which ThumbScroll turns back into 800, where the image's end meets
    // the frame's.
    if (mVerticalBar != nullptr)
        mVerticalBar->SetScrollExtent(image.height / unit.v, frame.height / unit.v, position.v / unit.v);
    if (mHorizontalBar != nullptr)
        mHorizontalBar->SetScrollExtent(image.width / unit.h, frame.width / unit.h, position.h / unit.h);
}

void LScrollerView::ListenToMessage(MessageT message, void* parameter)
{
    if (message == msg_ScrollBarAction && parameter != nullptr) {
        const auto* record = static_cast<const SScrollBarMessage*>(parameter);
        // The record's value is used only for the thumb; other parts become steps from the view's
        // own position.
        if (record->hotSpot == LScrollBar::kThumbHotSpot)
            ThumbScroll(record->scrollBar, record->value);
        else if (record->scrollBar == mVerticalBar)
            VertScroll(record->hotSpot);
        else if (record->scrollBar == mHorizontalBar)
            HorizScroll(record->hotSpot);
    } else if (message == msg_ScrollBarEnd && parameter != nullptr) {
        // This message passes the bar itself as its parameter. The view is brought to the bar's
        // final value once tracking ends.
        auto* bar = static_cast<LScrollBar*>(parameter);
        ThumbScroll(bar, bar->GetValue());
    }
}

static int32_t ArrowOrPageDelta(int16_t part, int32_t frame, int32_t unit)
{
    switch (part) {
    case LScrollerView::kPartLineUp:
        return -1;
    case LScrollerView::kPartLineDown:
        return 1;
    case LScrollerView::kPartPageUp:
        // A page step keeps one unit of the old page in sight: a frame of 200 with a unit of 10
        // moves 19 units. A frame of fewer than two units still moves by one, so a page click is
        // never a step of 0.
        return frame / unit > 1 ? 1 - frame / unit : -1;
    case LScrollerView::kPartPageDown:
        return frame / unit > 1 ? frame / unit - 1 : 1;
    default:
        return 0;
    }
}

void LScrollerView::VertScroll(int16_t part)
{
    LView* view = GetScrollingView();
    if (view == nullptr)
        return;
    SDimension16 frame;
    view->GetFrameSize(frame);
    const SPoint32 unit = ScrollUnit();
    const int32_t delta = ArrowOrPageDelta(part, frame.height, unit.v);
    if (delta != 0)
        view->ScrollPinnedImageBy(0, delta * unit.v, true);
}

void LScrollerView::HorizScroll(int16_t part)
{
    LView* view = GetScrollingView();
    if (view == nullptr)
        return;
    SDimension16 frame;
    view->GetFrameSize(frame);
    const SPoint32 unit = ScrollUnit();
    const int32_t delta = ArrowOrPageDelta(part, frame.width, unit.h);
    if (delta != 0)
        view->ScrollPinnedImageBy(delta * unit.h, 0, true);
}

void LScrollerView::ThumbScroll(LScrollBar* bar, int32_t value)
{
    LView* view = GetScrollingView();
    if (view == nullptr || bar == nullptr)
        return;
    SPoint32 position;
    view->GetScrollPosition(position);
    const SPoint32 unit = ScrollUnit();
    // Only the axis of the bar changes; the other keeps the position read above. A value of 42
    // with a unit of 10 gives 420.
    if (bar == mHorizontalBar)
        position.h = value * unit.h;
    else if (bar == mVerticalBar)
        position.v = value * unit.v;
    view->ScrollPinnedImageTo(position.h, position.v, true);
}

void LScrollerView::SubImageChanged(LView* subView)
{
    // The null test matters because GetScrollingView answers null as well when there is no view to
    // scroll.
    if (subView != nullptr && subView == GetScrollingView())
        AdjustScrollBars();
}

void LScrollerView::ResizeFrameBy(int16_t dw, int16_t dh, bool refresh)
{
    LView::ResizeFrameBy(dw, dh, refresh);
    // Runs after the base class has resized the frame, as the page sizes are taken from the
    // scrolling view's frame as it is now.
    AdjustScrollBars();
}

void LScrollerView::DrawSelf()
{
    Rect frame;
    CalcLocalFrameRect(frame);
    PenNormal();
    ApplyForeAndBackColors();
    FrameRectangle(&frame);
}
