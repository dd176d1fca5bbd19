// A view that scrolls one subview (the scrolling view) with a vertical bar along its right edge
// and a horizontal bar along its bottom edge, and frames its rectangle. The bars are native
// scroll bars made with implementation 'isba'; the scroller listens to them and keeps their
// extents to the scrolling view's image, frame and position.
#pragma once
#include "framework/LScrollBar.h"
#include "framework/LView.h"

class LScrollerView : public LView, public LListener {
public:
    enum : uint32_t { class_ID = 'sclv' };
    enum : int16_t { kBarThickness = 16, kNoBar = -1 };
    // Parts a framework-tracked bar reports.
    enum : int16_t { kPartLineUp = 20, kPartLineDown = 21, kPartPageUp = 22, kPartPageDown = 23 };

    // After the view data: horizontal bar's left and right indents (2 each), vertical bar's top
    // and bottom indents (2 each; an indent below 0 means no bar), scrolling view's pane ID (4),
    // live scrolling (1).
    explicit LScrollerView(LStream* stream);
    LScrollerView(const SPaneInfo& pane, const SViewInfo& view, int16_t horizLeftIndent, int16_t horizRightIndent,
                  int16_t vertTopIndent, int16_t vertBottomIndent, bool liveScrolling);

    // The view to scroll, one of the scroller's subpanes (null: none).
    virtual void InstallView(LView* scrollingView);
    LView* GetScrollingView() const;
    LScrollBar* GetVerticalBar() const { return mVerticalBar; }
    LScrollBar* GetHorizontalBar() const { return mHorizontalBar; }

    virtual void AdjustScrollBars();
    void ListenToMessage(MessageT message, void* parameter) override;
    virtual void VertScroll(int16_t part);
    virtual void HorizScroll(int16_t part);
    virtual void ThumbScroll(LScrollBar* bar, int32_t value);

    void SubImageChanged(LView* subView) override;
    void ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) override;

protected:
    void FinishCreateSelf() override;
    void DrawSelf() override;
    void MakeScrollBars(int16_t horizLeftIndent, int16_t horizRightIndent, int16_t vertTopIndent,
                        int16_t vertBottomIndent);
    // Scroll units of the scrolling view, each at least 1.
    SPoint32 ScrollUnit() const;

    LView* mScrollingView = nullptr;
    PaneIDT mScrollingViewID = PaneIDT_Undefined;
    LScrollBar* mVerticalBar = nullptr;
    LScrollBar* mHorizontalBar = nullptr;
    bool mLiveScrolling = false;
};
