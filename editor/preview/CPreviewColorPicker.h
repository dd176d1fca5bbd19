// The composite preview's colour picker: while the button is held after a click in the picture,
// the pixel of the rendered effect under the mouse (not the display image with its checkerboard)
// shows in the tool window. One for the program.
#pragma once
#include "framework/LBroadcaster.h"
#include "port/XTrackable.h"
#include <cstdint>

class CToolWindow;
class LView;
class RenderTreeNode;

// What the picker needs of the composite preview window.
class PreviewPickSource {
public:
    // The window that holds the picture pane "prvU".
    virtual LView* GetPickView() = 0;
    // The zoom of the picture: 1/16 ... 16.
    virtual float GetScaleFactor() = 0;
    // The node whose image the preview shows, or null for the whole effect.
    virtual RenderTreeNode* GetPreviewNode() = 0;

protected:
    ~PreviewPickSource() = default;
};

class CPreviewColorPicker : public XTrackable, public LListener {
public:
    enum : int16_t { kEyeDropperCursor = 1132 };

    static CPreviewColorPicker& Shared();

    // Remembers the preview; without a tool window nothing starts. The tool window holds the mouse
    // capture while picking.
    void BeginPicking(CToolWindow* toolWindow, PreviewPickSource* preview);
    CToolWindow* GetToolWindow() const { return mToolWindow; }

    // The 4 bytes (B, G, R, A) of the rendered frame under the message's screen point, through
    // the zoom and the preview's resolution; a point off the picture pane or the image leaves the
    // pixel as it was. A missing picture pane throws 'nilP'. Always true.
    bool SamplePreviewPixel(const EventRecord& event, uint8_t pixel[4]);

    void TrackMouseMove(const EventRecord& event) override;
    void TrackMouseUp(const EventRecord& event) override;
    Boolean TrackSetCursor(const EventRecord& event) override;
    // Another mouse tool ends picking; the tool window going away ends it and is forgotten.
    void ListenToMessage(MessageT message, void* parameter) override;
    // The preview window going ends picking and is forgotten, as is the tool window.
    void TrackOwnerGoing(XTrackOwner* pane) override;

private:
    Point mLastPoint = {-32768, -32768};
    CToolWindow* mToolWindow = nullptr;
    PreviewPickSource* mPreview = nullptr;
    XTrackOwner* mPreviewPane = nullptr;  // the preview as a pane, known when it goes
};
