/*
 * Fits the picture pane and the overlay above it to the window's scale. FinishCreateSelf finds the
 * picture, AttachTo builds the overlay through the current maker, and SetScale then sizes the
 * picture, centres it or makes it scrollable, and scrolls the overlay so that both centres meet.
 * The overlay may be a bare view, so calls special to PreviewOverlay are made only after a cast
 * succeeds.
 */
#include "editor/preview/CPreviewGrayPane.h"
#include "editor/preview/CPicturePreview.h"
#include "editor/preview/CPreviewWindow.h"
#include "port/LException.h"

namespace {

constexpr PaneIDT kPicturePane = 'prvU';
constexpr PaneIDT kOverlayPane = 1;
// The overlay starts at the scale a new window shows (1:2).
constexpr float kInitialScale = 0.5f;

LView* MakeBareOverlay(const SPaneInfo& pane, const SViewInfo& view, RenderTree*, float, float, CPreviewWindow*)
{
    return new LView(pane, view);
}

PreviewOverlayMaker gOverlayMaker = MakeBareOverlay;

}  // namespace

// The maker is shared by the panes and used only for overlays built later. Null is replaced by the
// bare maker, so BuildOverlay can call it without a test.
PreviewOverlayMaker CPreviewGrayPane::SetOverlayMaker(PreviewOverlayMaker maker)
{
    PreviewOverlayMaker previous = gOverlayMaker;
    gOverlayMaker = maker != nullptr ? maker : MakeBareOverlay;
    return previous;
}

CPreviewGrayPane::CPreviewGrayPane(LStream* stream) : LView(stream) {}

CPreviewGrayPane::~CPreviewGrayPane()
{
    // The overlay is one of the subpanes, but it is ours to delete; its destructor takes it out.
    delete mOverlay;
    mOverlay = nullptr;
}

void CPreviewGrayPane::FinishCreateSelf()
{
    mPicture = dynamic_cast<CPicturePreview*>(FindPaneByID(kPicturePane));
    // SetScale uses the picture without a test, so creation must fail here if it is not found.
    ThrowIfNil(mPicture);
}

void CPreviewGrayPane::AttachTo(RenderTree* document, CPreviewWindow* window)
{
    ThrowIfNil(window);
    mDocument = document;
    mWindow = window;
    // The overlay must exist before SetScale, which also gives it its scale and scroll position.
    BuildOverlay();
    SetScale(window->GetScaleFactor());
}

void CPreviewGrayPane::BuildOverlay()
{
    Rect frame;
    CalcLocalFrameRect(frame);
    SPaneInfo pane;
    pane.paneID = kOverlayPane;
    pane.width = int16_t(frame.right - frame.left);
    pane.height = int16_t(frame.bottom - frame.top);
    pane.visible = true;
    pane.enabled = true;
    for (uint8_t& binding : pane.bindings)
        binding = 1;
    pane.left = 0;
    pane.top = 0;
    pane.userCon = 0;
    pane.superView = this;
    SViewInfo view;
    view.imageSize = SDimension32{kOverlayImageSize, kOverlayImageSize};
    // Starts at the middle of the overlay's image, 16384 each way, leaving equal room on each
    // side.
    view.scrollPos = SPoint32{kOverlayImageSize / 2, kOverlayImageSize / 2};
    view.scrollUnit = SPoint32{1, 1};
    view.reconcileOverhang = false;
    // An overlay made for an earlier attachment stays among the subpanes and goes with them.
    LView* overlay = gOverlayMaker(pane, view, mDocument, kInitialScale, kInitialScale, mWindow);
    ThrowIfNil(overlay);
    mOverlay = overlay;
    overlay->FinishCreate();
    // Last in the list: drawn over the picture and hit first.
    overlay->PutInside(this, true);
}

void CPreviewGrayPane::SetScale(float scale)
{
    int32_t width = 0, height = 0;
    // This size is without the zoom: 720 by 480 at scale 0.5 is laid out as 360 by 240.
    mPicture->GetImageSize(width, height);
    // Float products, truncated towards zero.
    const int32_t w = static_cast<int32_t>(static_cast<float>(width) * scale);
    const int32_t h = static_cast<int32_t>(static_cast<float>(height) * scale);

    // Hidden until the layout is complete, so that the steps between do not show.
    mPicture->Hide();
    mPicture->ResizeImageTo(w, h, false);
    mPicture->ResizeFrameTo(int16_t(w), int16_t(h), false);
    SDimension16 frame;
    GetFrameSize(frame);
    const int32_t fw = frame.width, fh = frame.height;
    // A picture 360 wide in a frame of 500 starts at 70; one that is larger than the frame starts
    // at 0 and is scrolled.
    mPicture->PlaceInSuperImageAt(fw > w ? (fw - w) / 2 : 0, fh > h ? (fh - h) / 2 : 0, false);
    ResizeImageTo(w, h, false);
    // This can change the scroll position, so it must come before the position is read for the
    // overlay.
    ReconcileFrameAndImage(false);

    if (mOverlay != nullptr) {
        if (auto* overlay = dynamic_cast<PreviewOverlay*>(mOverlay))
            overlay->SetOverlayScale(scale, scale);
        SDimension16 overlayFrame;
        mOverlay->GetFrameSize(overlayFrame);
        SDimension32 overlayImage;
        mOverlay->GetImageSize(overlayImage);
        SPoint32 scroll;
        GetScrollPosition(scroll);
        const int32_t cw = overlayFrame.width, ch = overlayFrame.height;
        const int32_t iw = overlayImage.width, ih = overlayImage.height;
        // The overlay's image centre lies over the picture's centre, centred or scrolled.
        const int32_t x = w < fw ? (iw - cw) / 2 : iw / 2 - w / 2 + scroll.h;
        // With an overlay image of 32768, a picture 960 high in a lower frame, scrolled by 100,
        // gives 16384 - 480 + 100 = 16004. A picture lower than the frame needs no scroll term: an
        // overlay frame of 400 gives 16184.
        const int32_t y = h < fh ? (ih - ch) / 2 : ih / 2 - h / 2 + scroll.v;
        mOverlay->ScrollImageTo(x, y, false);
    }
    mPicture->Show();
}

void CPreviewGrayPane::ShowOverlay()
{
    if (mOverlay == nullptr)
        return;
    mOverlay->Show();
    mOverlay->Refresh();
}

void CPreviewGrayPane::RebuildOverlay()
{
    if (mOverlay == nullptr)
        return;
    if (auto* overlay = dynamic_cast<PreviewOverlay*>(mOverlay))
        overlay->RebuildOverlay();
    // A bare view has nothing to rebuild but is still redrawn.
    mOverlay->Refresh();
}
