// The editor's sliders ('isld', in place of the framework's): a flat grey bar with a groove and
// a picture thumb. A click jumps the thumb under the mouse, a drag moves it with the value
// following live, and the slider broadcasts 'BgnT' and 'EndT' around every drag.
//
// Geometry, frame {top, left, bottom, right} in local coordinates:
//   horizontal: track from left + 5 (the minimum) to right - 9 (the maximum); the thumb at
//     position p is {top + 4, p, top + 13, p + 6};
//   vertical: track from bottom - 5 (the minimum) to top + 18 (the maximum); the thumb at p is
//     {p - 6, left + 4, p, left + 13}.
#pragma once
#include "framework/LAttachable.h"
#include "framework/LGAControlImp.h"
#include "port/XTrackable.h"

enum : MessageT { msg_BeginTracking = 'BgnT', msg_EndTracking = 'EndT' };

class CSliderImp : public LGAControlImp, public XTrackable {
public:
    enum : uint32_t { class_ID = 'isld' };
    enum : int16_t { kThumbPart = 129, kTrackPart = 214, kThumbPicture = 2007, kTrackingSlop = 20 };

    explicit CSliderImp(LStream* stream = nullptr) : LGAControlImp(stream) {}

    void Init(LControlPane* controlPane, LStream* stream) override { LGAControlImp::Init(controlPane, stream); }
    void Init(LControlPane* controlPane, int16_t controlKind, ConstStr255Param title, int16_t textTraitsId,
              int32_t refCon) override;
    void SetValue(int32_t value) override;
    int16_t FindHotSpot(Point where) const override;
    bool PointInHotSpot(Point where, int16_t hotSpot) const override;
    bool TrackHotSpot(int16_t hotSpot, Point where, int16_t modifiers) override;
    void DrawSelf() override;
    Boolean TrackMouseDown(const EventRecord& event) override { return false; }
    void TrackMouseUp(const EventRecord& event) override;
    void TrackMouseMove(const EventRecord& event) override;
    void TrackCaptureLost() override;

    virtual void DrawTrack();
    virtual void DrawThumb(const Rect& rect);
    // The value from a float, moving the thumb as SetValue does.
    virtual void SetValueFloat(float value);
    virtual void CalcThumbRect(Rect& rect, int16_t position) const;
    virtual int16_t TrackLength() const;
    // The thumb's rectangle as a region (the caller disposes of it).
    virtual HRGN ThumbRegion(const Rect& rect) const;

    int16_t TrackStart() const;
    int16_t TrackEnd() const;
    int16_t ValueToPosition(int32_t value) const;
    int16_t ValueToPositionFloat(float value) const;
    int32_t PositionToValue(int16_t position) const;
    float PositionToValueFloat(int16_t position) const;
    // Redraws the track where the thumb was at from and draws it at to.
    void MoveThumb(int16_t from, int16_t to);

    bool IsHorizontal() const { return mIsHorizontal; }
    bool IsTrackingThumb() const { return mIsTracking; }
    bool IsMouseDown() const { return mMouseIsDown; }
    int16_t GetThumbPosition() const { return mThumbPos; }

private:
    Point LocalPointOf(const EventRecord& event) const;

    bool mIsTracking = false;
    bool mIsHorizontal = true;
    int16_t mDownThumbPos = 0;
    int16_t mThumbPos = 0;
    Point mDownPoint = {0, 0};
    bool mMouseIsDown = false;
    int32_t mDownValue = 0;  // the value the click gave, restored when the drag is lost
};
