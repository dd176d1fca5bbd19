// The editor's picture buttons: a bevel button whose pop-up menu speaks in command numbers, whose
// picture can follow its value, whose icon content is drawn flat on the colour of the row it sits
// in, and whose pop-up can return a command instead of changing the value.
// Stream: the bevel button's data, then followsValue (1), showsPopupArrow (1), commandPopup (1)
// and the background colour (3 x 2): 9 bytes.
#pragma once
#include "framework/LBevelButton.h"

class LView;

class CBevelButton : public LBevelButton {
public:
    enum : uint32_t { class_ID = 'Bbev', imp_class_ID = 'BbvI' };

    explicit CBevelButton(LStream* stream, ClassIDT impId = imp_class_ID);

    // The command number of a 1-based item of the menu's first submenu, read from the menu
    // resource of the button's menu ID.
    int16_t CommandForMenuItem(int16_t item) const;
    // The item that carries the command, searched from the last item; 0 when none does.
    int16_t MenuItemForCommand(int16_t command) const;
    int16_t FirstMenuItem() const { return 1; }
    int16_t CountMenuItems() const;
    // Marks the item and makes it the value; broadcasts only when asked. An item outside the
    // menu changes nothing.
    void SetMenuItem(int16_t item, bool broadcast);
    void SetCurrentMenuItem(int16_t item) override;
    // No item: the mark goes and the value becomes 0, without a broadcast.
    void ClearMenuItem();

    // The colour a flat button is drawn on: the colour source's background, else its own.
    RGBColor GetBackgroundColor() const;
    void SetColorSource(LView* view) { mColorSource = view; }
    LView* GetColorSource() const { return mColorSource; }

    virtual void SetChosenCommand(int16_t command) { mChosenCommand = command; }
    virtual int16_t GetChosenCommand() const { return mChosenCommand; }

    bool FollowsValue() const { return mFollowsValue; }
    bool ShowsPopupArrow() const { return mShowsPopupArrow; }
    bool IsCommandPopup() const { return mCommandPopup; }
    // The icon content types, drawn flat.
    bool IsFlat() const;

private:
    bool mFollowsValue = false;
    bool mShowsPopupArrow = false;
    bool mCommandPopup = false;
    RGBColor mBackgroundColor = {0, 0, 0};
    int16_t mChosenCommand = 0;
    LView* mColorSource = nullptr;
};
