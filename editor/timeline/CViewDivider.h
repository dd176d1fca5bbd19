// Splits a window into two panes, side by side or stacked, decided from their places. Dragging the
// gap between them moves the border, each pane keeping a minimum size; a resized window shares the
// change out; the expand button widens the first pane by a fixed step. Every move is broadcast.
#pragma once
#include "framework/LBroadcaster.h"
#include "framework/LView.h"
#include "port/XTrackable.h"

class CViewDivider : public LView, public LListener, public LBroadcaster, public XTrackable {
public:
    enum : uint32_t { class_ID = 'Dviw' };
    static constexpr int16_t kExpandStep = 56;

    // The view data, then each pane's ID, minimum size and no-minimum flag.
    explicit CViewDivider(LStream* stream);
    ~CViewDivider() override;

    void AdaptToSuperFrameSize(int32_t dw, int32_t dh, bool refresh) override;
    void ClickSelf(const SMouseDownEvent& event) override;
    void AdjustMouse(Point portPoint, const EventRecord& event) override;
    virtual void TrackDivider(int16_t dh, int16_t dv, bool refresh);
    // Clamped by both minimum sizes; false when nothing moved.
    virtual bool MoveDivider(int16_t dh, int16_t dv, bool refresh);
    void ListenToMessage(MessageT message, void* parameter) override;
    void TrackMouseMove(const EventRecord& event) override;
    void TrackMouseUp(const EventRecord& event) override;

    virtual void DetermineOrientation();
    virtual void StoreRatio();
    // Port coordinates.
    virtual void GetDividerRect(Rect& rect);
    // Local coordinates.
    virtual void CalcDragLimits(Rect& divider, Rect& bounds);
    void GetPanePortRect(LPane* pane, Rect& rect) const;

    bool IsSideBySide() const { return mSideBySide; }
    int16_t GetFirstMinimum() const { return mPaneAMinSize; }
    float GetRatio() const { return mRatio; }

protected:
    void DrawSelf() override;
    void FinishCreateSelf() override;

private:
    PaneIDT mPaneAID;
    int16_t mPaneAMinSize;
    bool mPaneANoMinimum;
    PaneIDT mPaneBID;
    int16_t mPaneBMinSize;
    bool mPaneBNoMinimum;
    float mRatio = 0.8f;
    bool mSideBySide = true;
    Point mLastMousePt = {0, 0};
};
