// The appearance of bevel buttons ('ibbt'). Drawing runs: erase the background, the bevel for
// the state (normal, pushed or dimmed), the content (title, icon or picture), then the pop-up
// arrow of a button with a menu. A button with a menu pops it up on a click; a chosen item is
// marked, becomes the value and the value message is broadcast.
#pragma once
#include "framework/LGAControlImp.h"
#include "port/Menus.h"

class LBevelButton;

class LGABevelButtonImp : public LGAControlImp {
public:
    enum : uint32_t { class_ID = 'ibbt' };
    enum : int16_t { kArrowWidth = 7, kDefaultBevelWidth = 2 };
    explicit LGABevelButtonImp(LStream* stream = nullptr) : LGAControlImp(stream) {}

    void DrawSelf() override;
    bool TrackHotSpot(int16_t hotSpot, Point where, int16_t modifiers) override;
    // A button with a menu shows the item of the value as its current item.
    void SetValue(int32_t value) override;

    LBevelButton* GetBevelButton() const;
    // The current item of the button's menu (drawn at the next paint).
    virtual void SetCurrentMenuItem(int16_t item);
    // Unmarks the current item (unless several may be marked) and marks item, or toggles its
    // mark in a menu of several marks.
    virtual void MarkMenuItem(MenuHandle menu, int16_t item);
    // -1: no bevel frame at all. Changing it does not redraw.
    void SetBevelWidth(int16_t width) { mBevelWidth = width; }
    int16_t GetBevelWidth() const { return mBevelWidth; }
    // Where the menu opens, in local coordinates: the bottom-left corner of the frame.
    Point CalcPopupLocation() const;

protected:
    virtual void EraseBackground();
    virtual void DrawNormalBevel();
    virtual void DrawPushedBevel();
    virtual void DrawDimmedBevel();
    virtual void DrawContent(bool dimmed);
    virtual void DrawPopupArrow();
    // The menu pop-up of a click; answers the chosen item, 0 when cancelled.
    int16_t PopUpButtonMenu();

    int16_t mBevelWidth = kDefaultBevelWidth;
};
