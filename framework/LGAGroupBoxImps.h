// The look of group boxes: an etched frame round the box with the title at its top left, over
// the frame's line. The general group box ('gbxi') and the text group box ('itgb') show text;
// the check-box group box ('icbg') a check box, whose box and title take the clicks; the pop-up
// group box ('ipgb') a pop-up menu, which opens on a click on the title.
#pragma once
#include "framework/LGAControlImp.h"

class LGAGroupBoxImp : public LGAControlImp {
public:
    enum : uint32_t { class_ID = 'gbxi' };
    enum : int16_t { kTitleIndent = 8, kTitleHeight = 16 };
    explicit LGAGroupBoxImp(LStream* stream = nullptr) : LGAControlImp(stream) {}

    void DrawSelf() override;
    int16_t FindHotSpot(Point where) const override { return 0; }
    // The title's place: from the indent, as wide as the title's text (plus what the title
    // shows before it).
    virtual void CalcTitleRect(Rect& rect) const;

protected:
    virtual void DrawTitleArea(const Rect& titleRect, bool dimmed);
    virtual int16_t TitleLead() const { return 0; }
    // The text the title area shows, which sets its width.
    virtual void GetTitleText(Str255 text) const;
};

class LGATextGroupBoxImp : public LGAGroupBoxImp {
public:
    enum : uint32_t { class_ID = 'itgb' };
    explicit LGATextGroupBoxImp(LStream* stream = nullptr) : LGAGroupBoxImp(stream) {}
};

class LGACheckBoxGroupBoxImp : public LGAGroupBoxImp {
public:
    enum : uint32_t { class_ID = 'icbg' };
    explicit LGACheckBoxGroupBoxImp(LStream* stream = nullptr) : LGAGroupBoxImp(stream) {}
    int16_t FindHotSpot(Point where) const override;
    bool PointInHotSpot(Point where, int16_t hotSpot) const override { return FindHotSpot(where) == hotSpot; }

protected:
    void DrawTitleArea(const Rect& titleRect, bool dimmed) override;
    int16_t TitleLead() const override { return 16; }
};

class LGAPopupGroupBoxImp : public LGAGroupBoxImp {
public:
    enum : uint32_t { class_ID = 'ipgb' };
    explicit LGAPopupGroupBoxImp(LStream* stream = nullptr) : LGAGroupBoxImp(stream) {}
    int16_t FindHotSpot(Point where) const override;
    bool TrackHotSpot(int16_t hotSpot, Point where, int16_t modifiers) override;

protected:
    void DrawTitleArea(const Rect& titleRect, bool dimmed) override;
    // The chosen item's text, or the title while nothing is chosen.
    void GetTitleText(Str255 text) const override;
    // Room for the pop-up's frame on both sides of its text.
    int16_t TitleLead() const override { return 4; }
};
