// The appearance of pop-up buttons ('ipop'): the label in the title width, then a raised box with
// the current item's text and a down arrow; a click opens the menu over the box with the current
// item checked, and a chosen item becomes the value.
#pragma once
#include "framework/LGAControlImp.h"

class LPopupButton;

class LGAPopupButtonImp : public LGAControlImp {
public:
    enum : uint32_t { class_ID = 'ipop' };
    explicit LGAPopupButtonImp(LStream* stream = nullptr) : LGAControlImp(stream) {}

    void DrawSelf() override;
    int16_t FindHotSpot(Point where) const override;
    bool TrackHotSpot(int16_t hotSpot, Point where, int16_t modifiers) override;
    LPopupButton* GetPopupButton() const;

protected:
    // The box right of the label, in the framework's colours; an implementation may draw its own
    // face and arrow and leave the label and the item's text to the framework.
    virtual void DrawPopupFace(const Rect& box, bool pushed, bool dimmed);
    virtual void DrawPopupArrow(const Rect& box, bool pushed, bool dimmed);
    void DrawPopupText(const Rect& box, bool dimmed);
};
