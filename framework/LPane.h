// Panes: rectangles of a window with an ID, a frame in port coordinates (the window's client
// area), visible, active and enabled states, and a place inside a view's image. Views hold
// subpanes and an image that can be larger than their frame and scrolled.
#pragma once
#include "framework/LAttachable.h"
#include "port/EventRecord.h"
#include "port/XTrackable.h"
#include <cstdint>

class LStream;
class LView;
class LWindow;

typedef int32_t PaneIDT;
enum : PaneIDT { PaneIDT_Undefined = -1, PaneIDT_Unspecified = -2 };

struct SPoint32 {
    int32_t h;
    int32_t v;
};
struct SDimension16 {
    int16_t width;
    int16_t height;
};
struct SDimension32 {
    int32_t width;
    int32_t height;
};

// A click as panes see it.
struct SMouseDownEvent {
    EventRecord macEvent;
    Point wherePort;
    Point whereLocal;
    bool delaySelect;
};

// The pane data of a view resource, big-endian: pane ID (4), width (2), height (2), visible (1),
// enabled (1), bindings (4 x 1), left and top in the superview's image (4 each), user constant
// (4), superview (4: -1 the default view, 0 none).
struct SPaneInfo {
    PaneIDT paneID = 0;
    int16_t width = 0;
    int16_t height = 0;
    bool visible = true;
    bool enabled = true;
    uint8_t bindings[4] = {};
    int32_t left = 0;
    int32_t top = 0;
    int32_t userCon = 0;
    LView* superView = nullptr;
};

// Bindings: which edges of the pane follow the same edge of its superview when that resizes.
enum : uint8_t { binding_Left = 0, binding_Top = 1, binding_Right = 2, binding_Bottom = 3 };

class LPane : public virtual LAttachable, public XTrackOwner {
public:
    enum : uint32_t { class_ID = 'pane' };

    LPane();
    explicit LPane(const SPaneInfo& info);
    explicit LPane(LStream* stream);
    // Destroys the pane's native control, if any.
    ~LPane() override;

    // The last step of making a pane from a view resource, once the whole hierarchy exists.
    virtual void FinishCreate();

    // Text and value; a plain pane has none (empty text, value 0) and ignores new ones.
    virtual StringPtr GetDescriptor(Str255 descriptor) const;
    virtual void SetDescriptor(ConstStr255Param descriptor) {}
    virtual int32_t GetValue() const { return 0; }
    virtual void SetValue(int32_t value) {}

    PaneIDT GetPaneID() const { return mPaneID; }
    void SetPaneID(PaneIDT id) { mPaneID = id; }
    int32_t GetUserCon() const { return mUserCon; }
    virtual void SetUserCon(int32_t userCon) { mUserCon = userCon; }
    LView* GetSuperView() const { return mSuperView; }
    // Moves the pane into view, then AdaptToNewSurroundings. With orient a state the pane holds
    // latent (shown, active, enabled) comes on where the view's is on.
    virtual void PutInside(LView* view, bool orient = true);
    LWindow* GetWindow() const;  // the window the pane lies in (itself for a window)
    HWND GetTrackWindow() const override;
    virtual LPane* FindPaneByID(PaneIDT id);

    // Frame.
    void GetFrameSize(SDimension16& size) const { size = mFrameSize; }
    void GetFrameLocation(SPoint32& location) const { location = mFrameLocation; }
    bool CalcPortFrameRect(Rect& frame) const;
    // The frame in the coordinates the pane draws in: its superview's image, or for a view its
    // own image.
    virtual bool CalcLocalFrameRect(Rect& frame) const;
    virtual void ResizeFrameBy(int16_t dw, int16_t dh, bool refresh);
    void ResizeFrameTo(int16_t width, int16_t height, bool refresh);
    virtual void MoveBy(int32_t dh, int32_t dv, bool refresh);
    void PlaceInSuperImageAt(int32_t h, int32_t v, bool refresh);
    // The frame's place: width and height (2 each), then the port location h and v (4 each);
    // restoring moves and sizes the pane there through MoveBy and ResizeFrameBy, without refresh.
    virtual void SavePlace(LStream* place) const;
    virtual void RestorePlace(LStream* place);
    bool PointIsInFrame(int32_t h, int32_t v) const;  // port coordinates
    // The superview's image scrolled by (dh, dv): the pane's frame moves the other way.
    virtual void AdaptToSuperScroll(int32_t dh, int32_t dv);
    // The superview's frame changed size: the pane follows its bindings.
    virtual void AdaptToSuperFrameSize(int32_t dw, int32_t dh, bool refresh);
    // The pane was put into another view, moved there or resized.
    virtual void AdaptToNewSurroundings() {}
    void GetBindings(uint8_t bindings[4]) const;
    void SetBindings(const uint8_t bindings[4]);

    // The native child window (edit or scroll bar control) that some panes keep over their
    // frame: moved and sized with the pane, destroyed with it.
    HWND GetNativeControl() const { return mNativeControl; }

    // Coordinates: port (the window's client area), local (the superview's image for a pane,
    // its own image for a view) and global (the screen).
    virtual void PortToLocalPoint(Point& point) const;
    virtual void LocalToPortPoint(Point& point) const;
    void GlobalToPortPoint(Point& point) const;
    void PortToGlobalPoint(Point& point) const;

    // States.
    bool IsVisible() const { return mVisible == 2; }
    bool IsActive() const { return mActive == 2; }
    bool IsEnabled() const { return mEnabled == 2; }
    uint8_t GetVisibleState() const { return mVisible; }
    uint8_t GetActiveState() const { return mActive; }
    virtual void Show();
    virtual void Hide();
    virtual void Activate();
    virtual void Deactivate();
    virtual void Enable();
    virtual void Disable();
    virtual void SuperEnable();
    virtual void SuperDisable();
    virtual void SuperShow();
    virtual void SuperHide();
    virtual void SuperActivate();
    virtual void SuperDeactivate();

    // Drawing and clicks.
    virtual bool FocusDraw(LPane* subPane = nullptr);
    // Focuses when the pane is visible and its frame can be seen in its window.
    bool FocusExposed();
    virtual void Draw(HRGN updateRegion);
    virtual void Refresh();
    // Draws what is invalid in the pane's window now.
    virtual void UpdatePort();
    // The colours of the pane's surroundings (its window's, black on white without one), and
    // making them the current port's.
    virtual void GetForeAndBackColors(RGBColor* fore, RGBColor* back) const;
    virtual void ApplyForeAndBackColors() const;
    virtual void Click(SMouseDownEvent& event);
    virtual void ClickSelf(const SMouseDownEvent& event) {}
    virtual void MouseUp(const EventRecord& event) {}
    virtual void AdjustMouse(Point portPoint, const EventRecord& event) {}
    static LPane* GetLastPaneClicked() { return sLastPaneClicked; }
    static void SetLastPaneClicked(LPane* pane) { sLastPaneClicked = pane; }

protected:
    virtual void FinishCreateSelf() {}
    virtual void DrawSelf() {}
    virtual void ShowSelf() {}
    virtual void HideSelf() {}
    virtual void ActivateSelf() {}
    virtual void DeactivateSelf() {}
    virtual void EnableSelf() {}
    virtual void DisableSelf() {}

    void InitPane(const SPaneInfo& info);
    // Takes a native child window for the pane (null forgets it without destroying it).
    void SetNativeControl(HWND control) { mNativeControl = control; }
    // Where the native control lies, port coordinates: the frame unless a pane insets it.
    virtual void CalcNativeControlRect(Rect& rect) const { CalcPortFrameRect(rect); }
    void AlignNativeControl();

    PaneIDT mPaneID = 0;
    SDimension16 mFrameSize = {0, 0};
    SPoint32 mFrameLocation = {0, 0};  // port coordinates of the frame's top-left corner
    int32_t mUserCon = 0;
    LView* mSuperView = nullptr;
    uint8_t mVisible = 0;
    uint8_t mActive = 0;
    uint8_t mEnabled = 0;
    uint8_t mBindings[4] = {};
    HWND mNativeControl = nullptr;

    static LPane* sLastPaneClicked;
};

// Focuses a pane for drawing for a block, or, while its superview is hidden, clips every drawing
// away; the port's clip is put back at the end.
class StFocusAndClipIfHidden {
public:
    explicit StFocusAndClipIfHidden(LPane* pane);
    ~StFocusAndClipIfHidden();
    StFocusAndClipIfHidden(const StFocusAndClipIfHidden&) = delete;
    StFocusAndClipIfHidden& operator=(const StFocusAndClipIfHidden&) = delete;

private:
    HRGN mSavedClip = nullptr;
};

// Tells whether a pane was deleted while the caller ran something whose own message loop can
// delete it (a modal dialog or a pop-up menu): the caller touches the pane no more once it is gone.
class StPaneDeletionWatch {
public:
    explicit StPaneDeletionWatch(const LPane* pane);
    ~StPaneDeletionWatch();
    StPaneDeletionWatch(const StPaneDeletionWatch&) = delete;
    StPaneDeletionWatch& operator=(const StPaneDeletionWatch&) = delete;

    bool PaneIsGone() const { return mPane == nullptr; }
    // Called by every pane as it is destroyed.
    static void PaneGoing(const LPane* pane);

private:
    const LPane* mPane;
    StPaneDeletionWatch* mNext;
};
