// The base of the editor's main windows. Several of them stand side by side and only one holds the
// native focus, yet all must keep looking and behaving active: deactivation here hands the target
// on but leaves the window and its panes active, and showing activates the panes whatever window
// is in front.
#pragma once
#include "framework/LWindow.h"

class CNoDeactivateWindow : public LWindow {
public:
    explicit CNoDeactivateWindow(LStream* stream) : LWindow(stream) {}

    void Show() override;
    void ActivateWindow() override;
    void DeactivateWindow() override;
};
