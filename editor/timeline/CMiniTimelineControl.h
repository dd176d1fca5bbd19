// The strip across the top of the time side that always shows the whole duration: a grey box for
// the part of the track area in view, a two-pixel current-time marker, and a red line over the
// frames a RAM preview caches. Dragging the marker moves the current time; dragging the box
// scrolls the track area. As a player client its marker follows played and cached frames.
#pragma once
#include "editor/player/CPlayerClient.h"
#include "framework/LBroadcaster.h"
#include "framework/LControl.h"

class CTickCounter;
class CTrackViewPaneTable;

class CMiniTimelineControl : public LControl, public LListener, public CPlayerClient {
public:
    enum : uint32_t { class_ID = 'mtlC' };

    explicit CMiniTimelineControl(LStream* stream);
    ~CMiniTimelineControl() override;

    void DrawSelf() override;
    Boolean TrackMouseDown(const EventRecord& event) override;
    void TrackMouseUp(const EventRecord& event) override;
    void TrackMouseMove(const EventRecord& event) override;
    void ClickSelf(const SMouseDownEvent& event) override;
    void ListenToMessage(MessageT message, void* parameter) override;

    void PlayStarted() override {}
    void FramePlayed(int32_t frame) override;
    void PlayStopped() override {}
    void CacheProgressRange(int32_t first, int32_t last) override;
    void CacheProgressAt(int32_t frame) override;

    // Null throws 'nilP'.
    virtual void SetTickCounter(CTickCounter* counter);
    virtual void SetTrackTable(CTrackViewPaneTable* table);

    // The rectangle that stands for frames 0 ... D.
    Rect GetStripRect() const;
    uint32_t PositionToStripFrame(int16_t h) const;
    const Rect& GetViewBox() const { return mViewBox; }
    int16_t GetHitPart() const { return mHitPart; }

private:
    int32_t Duration() const;
    int32_t CurrentFrame() const;
    // The marker's strip position of a frame, kept on the strip.
    int32_t MarkerOffset(int32_t frame, int32_t width) const;

    CTickCounter* mTickCounter = nullptr;
    CTrackViewPaneTable* mTrackTable = nullptr;
    Rect mViewBox = {0, 0, 0, 0};
    int16_t mHitPart = -1;
    Point mLastPoint = {0, 0};
    bool mBroadcastingTime = false;
    uint32_t mProgressFirst = 0;
    uint32_t mProgressLast = 0;
    int32_t mShownFrame = 0;
};
