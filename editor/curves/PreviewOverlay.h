// What the grey pane of a composite preview needs of the curve overlay that lies over the picture:
// its scale and the rebuild of what it draws. The overlay is a view put inside the grey pane; the
// curve control that draws motion paths over the picture implements this and is made through the
// maker the editor installs (without one, the overlay is a bare transparent view).
#pragma once
#include "framework/LView.h"

class CPreviewWindow;
class RenderTree;

class PreviewOverlay {
public:
    // The preview's scale factor, horizontally and vertically.
    virtual void SetOverlayScale(float scaleH, float scaleV) = 0;
    // Builds its points again from the window's show flags.
    virtual void RebuildOverlay() = 0;

protected:
    ~PreviewOverlay() = default;
};

// Makes the overlay view with the given pane and view information, for the document and window,
// at the initial scale. The view may also be a PreviewOverlay.
typedef LView* (*PreviewOverlayMaker)(const SPaneInfo& pane, const SViewInfo& view, RenderTree* document,
                                      float scaleH, float scaleV, CPreviewWindow* window);
