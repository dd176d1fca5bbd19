// The composite preview window ('pvWd', view resource 2): the effect, or one node of it, at the
// current time. It never renders: the picture pane draws what the player rendered, and the window
// owns the layout round it (scale, scroll, standard size), the bottom bar's buttons and popups,
// the preview commands, the mouse tools over the picture and the pixel read-out to the tool
// window. A window made for a node deletes itself once its node is gone from the document.
#pragma once
#include "base/UserPrefs.h"
#include "editor/controls/CNoDeactivateWindow.h"
#include "editor/curves/PreviewCurveWindow.h"
#include "editor/document/NodePath.h"
#include "editor/document/RenderTreeDependent.h"
#include "editor/player/CPlayerClient.h"
#include "editor/preview/CPreviewColorPicker.h"
#include "framework/LBroadcaster.h"
#include "framework/LPeriodical.h"
#include <cstdint>

class CBevelButton;
class CPicturePreview;
class CPreviewGrayPane;
class CTimeCodeControl;
class CToolWindow;
class LBevelButton;
class RenderTreeNode;

class CPreviewWindow : public CNoDeactivateWindow,
                       public LListener,
                       public LBroadcaster,
                       public RenderTreeDependent,
                       public CPlayerClient,
                       public PreviewPickSource,
                       public UserPrefsListener,
                       public PreviewCurveWindow {
public:
    enum : uint32_t { class_ID = 'pvWd' };
    // Broadcast as the window goes; the parameter is the window.
    enum : MessageT { msg_PreviewWindowGone = 'pvWD' };
    // The current-tool preference's values that act on a click.
    enum : uint8_t { kArrowTool = 0, kHandTool = 1, kZoomTool = 2, kPickerTool = 4 };
    enum : int16_t {
        kScaleMenu = 304,
        kScaleItemCount = 9,
        kOpenHandCursor = 2000,
        kZoomInCursor = 1130,
        kZoomOutCursor = 1131,
        kNoZoomCursor = 1134,
    };

    explicit CPreviewWindow(LStream* stream);
    ~CPreviewWindow() override;

    // Attaches to the document; a null one throws 'nilP'.
    void SetRenderTree(RenderTree* document) override;
    // The document, then the node (null: the whole effect) and its path; re-targets a window
    // that showed another node.
    virtual void SetPreviewNode(RenderTree* document, RenderTreeNode* node, const NodePath& path);
    // "A : B" for the node at (a, b) named B under A; the whole effect keeps its own title.
    virtual void UpdateTitle();

    // One click operation per value of the current-tool preference.
    virtual void ArrowToolClick(const SMouseDownEvent&) {}
    virtual void HandToolClick(const SMouseDownEvent& event);
    virtual void ZoomToolClick(const SMouseDownEvent& event);
    virtual void Tool3Click(const SMouseDownEvent&) {}
    virtual void PickerToolClick(const SMouseDownEvent& event);

    // PreviewPickSource; the scale factor of the scale popup's current command.
    LView* GetPickView() override { return this; }
    float GetScaleFactor() override;
    RenderTreeNode* GetPreviewNode() override;
    // A scale command's factor: 4000 1/16 ... 4003 1/2, 4004 1 ... 4008 16; others 1.
    static float ScaleFactorOf(int32_t command);

    const NodePath& GetNodePath() const override { return mNodePath; }
    bool ShowsShape() const override { return mShowShape; }
    bool ShowsPositionPoint() const override { return mShowPositionPoint; }
    bool ShowsMotionPath() const override { return mShowMotionPath; }
    bool IsCaching() const override { return mCaching; }
    CPicturePreview* GetPicture() const { return mPicture; }
    CPreviewGrayPane* GetGrayPane() const { return mGrayPane; }
    // The standard (zoomed) size the last layout gave: the picture plus the bars round it.
    SDimension16 GetZoomSize() const { return mZoomSize; }
    // Set once the window found its node gone; it is deleted after the message that found it.
    bool IsClosePending() const { return mCloser.IsRepeating(); }

    // The tool window that shows sampled pixels for every preview window; null when none.
    static void SetCurrent(CToolWindow* toolWindow);
    static CToolWindow* GetCurrent();

    // The pixel (B, G, R, A) of the displayed image under the event's screen point; false off
    // the picture or the image.
    bool ReadPreviewPixel(const EventRecord& event, uint8_t pixel[4]);
    void Relayout();
    // Shows the picture at a scale command, keeping the point at the middle of the pane there.
    void ApplyScaleAroundCentre(int32_t command);
    // A composite window leaves its overlay switches with the document for the next one.
    void KeepOverlayChoice();

    void ListenToMessage(MessageT message, void* parameter) override;
    bool ObeyCommand(CommandT command, void* parameter) override;
    void FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, uint16_t& mark,
                           unsigned char* name) override;
    void Click(SMouseDownEvent& event) override;
    void AdjustMouse(Point portPoint, const EventRecord& event) override;
    virtual void AdjustCursorSelf(Point portPoint, const EventRecord& event);
    void DoSetBounds(const Rect& bounds) override;
    void DoSetZoom(bool toStandard) override;

    // CPlayerClient.
    void PlayStarted() override;
    void FramePlayed(int32_t frame) override;
    void PlayStopped() override;
    void CurrentFrameChanged(int32_t frame) override;
    uint32_t CacheRangeStarted(uint32_t count, const int32_t* frames) override;
    void FrameCached(int32_t frame) override;
    void CacheFinished() override;
    void CacheCleared() override;
    bool ShowOnMonitor(int32_t frame) override;

    // Routes a click of the selected window through Click, where the tools take it.
    void ClickInContent(const EventRecord& event) override;
    // The cursor AdjustCursorSelf chose last.
    int16_t GetCursorShown() const { return mCursorShown; }

protected:
    void FinishCreateSelf() override;

private:
    // Deletes the window from the loop's next turn, never inside the broadcast that found its
    // node gone: the broadcaster is still walking its listeners.
    class DeferredClose : public LPeriodical {
    public:
        explicit DeferredClose(CPreviewWindow& window) : mWindow(window) {}
        void SpendTime(const EventRecord&) override;

    private:
        CPreviewWindow& mWindow;
    };

    template <typename T>
    T* FindPane(PaneIDT id);
    bool IsChannelOrMediaNode();
    bool NodeIsGone();
    void CloseLater();
    void ShowLoopMode();
    void SetPopupToCommand(CBevelButton* popup, int32_t command);
    int32_t CurrentCommandOf(CBevelButton* popup) const;
    void ToggleControlsItem(int16_t item, bool& flag, bool rebuild);
    void FollowControlsItem(int32_t item);
    void StopHearingPrefs();
    void ShowCursor(int16_t id);

    LBevelButton* mLoopButton = nullptr;
    LBevelButton* mPlayButton = nullptr;
    CBevelButton* mChannelPopup = nullptr;
    CBevelButton* mQualityPopup = nullptr;
    CBevelButton* mResolutionPopup = nullptr;
    CBevelButton* mScalePopup = nullptr;
    CBevelButton* mControlsPopup = nullptr;
    CTimeCodeControl* mTimeCodeField = nullptr;
    CPicturePreview* mPicture = nullptr;
    CPreviewGrayPane* mGrayPane = nullptr;
    bool mShowMotionPath = false;
    bool mShowShape = false;
    bool mShowPositionPoint = true;
    NodePath mNodePath;
    RenderTreeNode* mPreviewNode = nullptr;
    bool mCaching = false;
    int32_t mLastImageWidth = 0;
    int32_t mLastImageHeight = 0;
    SDimension16 mZoomSize = {0, 0};
    Host* mPrefsHost = nullptr;
    int16_t mCursorShown = 0;
    DeferredClose mCloser{*this};
};
