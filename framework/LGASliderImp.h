// The framework's slider look ('isld'): a groove along the longer side of the frame with a
// square thumb; a press anywhere moves the thumb under the mouse and the value follows the drag.
#pragma once
#include "framework/LGAControlImp.h"
#include "port/XTrackable.h"

class LGASliderImp : public LGAControlImp, public XTrackable {
public:
    enum : uint32_t { class_ID = 'isld' };
    enum : int16_t { kThumbSize = 11 };
    explicit LGASliderImp(LStream* stream = nullptr) : LGAControlImp(stream) {}

    void DrawSelf() override;
    bool TrackHotSpot(int16_t hotSpot, Point where, int16_t modifiers) override;
    void TrackMouseMove(const EventRecord& event) override;
    void TrackMouseUp(const EventRecord& event) override;
    void TrackCaptureLost() override;
    // The value at a position along the track, and the thumb's place for a value.
    int32_t ValueForPoint(Point local) const;
    void CalcThumbRect(Rect& thumb) const;

private:
    bool IsHorizontal() const;
    void TrackTo(Point local);
};
