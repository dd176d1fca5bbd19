// A view drawn without flicker. The window's paints already draw every pane into one offscreen
// buffer before they reach the screen, so this is a plain view; it keeps its class ID.
#pragma once
#include "framework/LView.h"

class LOffscreenView : public LView {
public:
    enum : uint32_t { class_ID = 'offv' };
    explicit LOffscreenView(LStream* stream) : LView(stream) {}
    LOffscreenView(const SPaneInfo& pane, const SViewInfo& view) : LView(pane, view) {}
};
