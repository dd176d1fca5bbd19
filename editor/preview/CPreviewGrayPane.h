// The scrolled view of the composite preview window ('pvGP'): it holds the picture pane and lays
// it out for the window's scale, centred while it is smaller than the visible area, and keeps the
// curve overlay's image centre over the picture's centre. It draws nothing itself: the grey
// round the picture is the window's background.
#pragma once
#include "editor/curves/PreviewOverlay.h"
#include "framework/LView.h"

class CPicturePreview;
class CPreviewWindow;
class RenderTree;

class CPreviewGrayPane : public LView {
public:
    enum : uint32_t { class_ID = 'pvGP' };
    // The overlay's image: far larger than any picture, so points can be dragged off the frame.
    enum : int32_t { kOverlayImageSize = 32768 };

    explicit CPreviewGrayPane(LStream* stream);
    ~CPreviewGrayPane() override;

    // Builds the overlay for the document and window and lays the picture out at the window's
    // scale. A null window throws 'nilP'.
    void AttachTo(RenderTree* document, CPreviewWindow* window);
    void SetScale(float scale);
    void ShowOverlay();
    void RebuildOverlay();

    CPicturePreview* GetPicture() const { return mPicture; }
    LView* GetOverlay() const { return mOverlay; }

    // The maker of the overlays of every grey pane; null returns to the bare view. Answers the
    // maker before.
    static PreviewOverlayMaker SetOverlayMaker(PreviewOverlayMaker maker);

protected:
    // Finds the picture 'prvU'; a missing one, or a pane of another kind, throws 'nilP'.
    void FinishCreateSelf() override;

private:
    void BuildOverlay();

    CPicturePreview* mPicture = nullptr;
    RenderTree* mDocument = nullptr;
    LView* mOverlay = nullptr;
    CPreviewWindow* mWindow = nullptr;
};
