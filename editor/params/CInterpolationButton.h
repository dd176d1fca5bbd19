// The interpolation button of a parameter row ('InBb', pane 'Terp', menu 1133): its items carry
// commands 3100 + interpolation kind. Alt-click broadcasts 'intT' with the button instead of
// opening the menu. It remembers an interpolation for the control window's toggle. Stream: the
// bevel button's.
#pragma once
#include "editor/controls/CBroadcastBevelButton.h"

class CInterpolationButton : public CBroadcastBevelButton {
public:
    enum : uint32_t { class_ID = 'InBb' };
    enum : MessageT { msg_ToggleInterpolation = 'intT' };
    enum : int16_t { kFirstInterpolationCommand = 3100 };

    explicit CInterpolationButton(LStream* stream) : CBroadcastBevelButton(stream) {}

    void ClickSelf(const SMouseDownEvent& event) override;

    // The kind of the current item (its command - 3100).
    int16_t GetInterpolationChoice() const;
    // Shows the item of a kind without broadcasting; a kind without an item changes nothing.
    void ShowInterpolationChoice(int16_t kind);

    int16_t GetRememberedInterpolation() const { return mRemembered; }
    void SetRememberedInterpolation(int16_t kind) { mRemembered = kind; }

private:
    int16_t mRemembered = 0;
};
