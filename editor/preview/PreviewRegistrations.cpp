/*
 * Connects the preview's classes to the framework at startup level: it hands the grey pane a
 * function that builds curve overlays, then registers the window and pane classes with URegistrar.
 */
#include "editor/preview/PreviewRegistrations.h"
#include "editor/controls/CBumperPane.h"
#include "editor/curves/CPreviewCurveControl.h"
#include "editor/fields/CTimeCodeControl.h"
#include "editor/params/CTextureView.h"
#include "editor/preview/CPicturePreview.h"
#include "editor/preview/CPreviewGrayPane.h"
#include "editor/preview/CPreviewWindow.h"
#include "framework/UReanimator.h"

namespace {

// Matches the signature SetOverlayMaker takes, so the grey pane gets its overlay as a plain LView.
// The new control is handed to the caller.
LView* MakeCurveOverlay(const SPaneInfo& pane, const SViewInfo& view, RenderTree* document, float scaleH,
                        float scaleV, CPreviewWindow* window)
{
    return new CPreviewCurveControl(pane, view, document, scaleH, scaleV, window);
}

} // namespace

void RegisterPreviewClasses()
{
    // The motion paths and shape outlines lie over every preview picture.
    CPreviewGrayPane::SetOverlayMaker(MakeCurveOverlay);
    URegistrar::Register<CPreviewWindow>();
    URegistrar::Register<CPreviewGrayPane>();
    URegistrar::Register<CPicturePreview>();
    URegistrar::Register<CTextureView>();
    URegistrar::Register<CTimeCodeControl>();
    URegistrar::Register<CBumperPane>();
}
