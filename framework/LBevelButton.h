// The appearance bevel button ('bbut', implementation 'ibbt'): a bevelled face with text, an
// icon or a picture, that pushes, toggles, sticks or pops up a menu.
// Stream: LControl's data with its fields used as the button's own: the value is the menu ID
// (0 none), the minimum holds the behaviour (high byte of its low word) and the content type
// (low byte), the maximum the content's resource ID; then the implementation's bevel kind (2),
// text traits (2) and title (Str255); then title placement (2), title alignment (2), title
// offset (2), graphic alignment (2) and the initial menu item (2).
// Behaviour: 0 push (a click broadcasts the value message), 0x0100 toggles (0 and 1), 0x0200
// sticky (a click sets 1), 0x4000 several items of the menu may be marked.
// Content types: 0 text only, 1 icon suite, 2 colour icon, 3 picture (resources); 129 icon
// suite, 130 colour icon, 131 picture (handles), 132 icon reference.
#pragma once
#include "framework/LControlPane.h"
#include "framework/LMenuController.h"

class LBevelButton : public LControlPane, public LMenuController {
public:
    enum : uint32_t { class_ID = 'bbut', imp_class_ID = 'ibbt' };
    enum : int16_t {
        behavior_Pushbutton = 0,
        behavior_Toggles = 0x0100,
        behavior_Sticky = 0x0200,
        behavior_CommandMenu = 0x2000,
        behavior_MultiValueMenu = 0x4000,
        behavior_Mask = 0x0300,
    };
    enum : int16_t {
        content_TextOnly = 0,
        content_IconSuiteRes = 1,
        content_CIconRes = 2,
        content_PictRes = 3,
        content_IconSuiteHandle = 129,
        content_CIconHandle = 130,
        content_PictHandle = 131,
        content_IconRef = 132,
    };

    explicit LBevelButton(LStream* stream, ClassIDT impId = imp_class_ID);

    int16_t GetBehavior() const { return mBehavior; }
    int16_t GetContentType() const { return mContentType; }
    int16_t GetContentResourceID() const { return mContentID; }
    // A new image by resource ID, drawn at the next paint.
    void SetContentResourceID(int16_t id);
    bool IsMultiValueMenu() const { return (mBehavior & behavior_MultiValueMenu) != 0; }
    int16_t GetTitlePlacement() const { return mTitlePlacement; }
    int16_t GetTitleAlignment() const { return mTitleAlignment; }
    int16_t GetGraphicAlignment() const { return mGraphicAlignment; }

    // The value of a button with a menu is its current item.
    void SetValue(int32_t value) override;
    void SetCurrentMenuItem(int16_t item) override;
    void HotSpotResult(int16_t hotSpot) override;

protected:
    void FinishCreateSelf() override;

    int16_t mBehavior = 0;
    int16_t mContentType = 0;
    int16_t mContentID = 0;
    int16_t mTitlePlacement = 0;
    int16_t mTitleAlignment = 0;
    int16_t mTitleOffset = 0;
    int16_t mGraphicAlignment = 0;
};

// A bevel button that sends a command to the target when clicked: the bevel button's stream,
// then the command (4).
class LCmdBevelButton : public LBevelButton {
public:
    enum : uint32_t { class_ID = 'cbbt' };
    explicit LCmdBevelButton(LStream* stream, ClassIDT impId = imp_class_ID);
    int32_t GetCommand() const { return mCommand; }
    void HotSpotResult(int16_t hotSpot) override;

private:
    int32_t mCommand = 0;
};
