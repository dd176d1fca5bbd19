// The scroller of the editor's panes ('BASv'): the framework's scroller without a frame line,
// with arrow steps of three units, a second pair of scroll bars that it keeps in step (so the
// timeline's ruler scrolls with its tracks), clamped scrolling for the program, and a broadcast
// of every user scroll ('Hsrl' or 'Vsrl' with a pointer to the bar's value).
#pragma once
#include "framework/LBroadcaster.h"
#include "framework/LScrollerView.h"

enum : MessageT { msg_HorizontalScroll = 'Hsrl', msg_VerticalScroll = 'Vsrl' };

class CScrollerView : public LScrollerView, public LBroadcaster {
public:
    enum : uint32_t { class_ID = 'BASv' };
    enum : int32_t { kArrowStep = 3 };

    explicit CScrollerView(LStream* stream) : LScrollerView(stream) {}

    void AdjustScrollBars() override;
    void ListenToMessage(MessageT message, void* parameter) override;
    void VertScroll(int16_t part) override;
    void HorizScroll(int16_t part) override;
    void ThumbScroll(LScrollBar* bar, int32_t value) override;

    // Another scroller's bar kept in step with this one's; a null bar raises 'nilP'.
    virtual void SetLinkedVerticalBar(LScrollBar* bar);
    virtual void SetLinkedHorizontalBar(LScrollBar* bar);
    virtual LScrollBar* GetHorizontalScrollBar() const { return mHorizontalBar; }

    // Scrolls the scrolling view by the amount, held between 0 and the scrolling view's image
    // less the scroller's own image, as wide and high as the scroller is now; false (and nothing
    // done) at the limit already.
    bool ScrollHorizontally(int32_t dh);
    bool ScrollVertically(int32_t dv);
    // Both coordinates, each held within its limits.
    void ScrollByDelta(int16_t dh, int16_t dv);
    void ScrollToPosition(int16_t h, int16_t v);
    bool IsAdjusting() const { return mIsAdjusting; }

protected:
    void DrawSelf() override;

private:
    bool IsHorizontalBar(const LScrollBar* bar) const;
    bool IsVerticalBar(const LScrollBar* bar) const;
    // The linked bars that still exist.
    LScrollBar* LinkedVertical() const;
    LScrollBar* LinkedHorizontal() const;
    void ScrollPinnedWhileAdjusting(int32_t h, int32_t v);
    void LimitsOf(int32_t& limitH, int32_t& limitV) const;

    LScrollBar* mLinkedVerticalBar = nullptr;
    LScrollBar* mLinkedHorizontalBar = nullptr;
    bool mIsAdjusting = false;
};
