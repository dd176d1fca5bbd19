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

class LPane : public virtual LAttachable, public XTrackOwner {
public:
    enum : uint32_t { class_ID = 'pane' };

    LPane();
    explicit LPane(const SPaneInfo& info);
    explicit LPane(LStream* stream);
    ~LPane() override;

    PaneIDT GetPaneID() const { return mPaneID; }
    void SetPaneID(PaneIDT id) { mPaneID = id; }
    int32_t GetUserCon() const { return mUserCon; }
    virtual void SetUserCon(int32_t userCon) { mUserCon = userCon; }
    LView* GetSuperView() const { return mSuperView; }
    virtual void PutInside(LView* view, bool orient = true);
    LWindow* GetWindow() const;  // the window the pane lies in (itself for a window)
    HWND GetTrackWindow() const override;
    virtual LPane* FindPaneByID(PaneIDT id);

    // Frame.
    void GetFrameSize(SDimension16& size) const { size = mFrameSize; }
    void GetFrameLocation(SPoint32& location) const { location = mFrameLocation; }
    bool CalcPortFrameRect(Rect& frame) const;
    bool CalcLocalFrameRect(Rect& frame) const;
    virtual void ResizeFrameBy(int16_t dw, int16_t dh, bool refresh);
    void ResizeFrameTo(int16_t width, int16_t height, bool refresh);
    virtual void MoveBy(int32_t dh, int32_t dv, bool refresh);
    void PlaceInSuperImageAt(int32_t h, int32_t v, bool refresh);
    bool PointIsInFrame(int32_t h, int32_t v) const;  // port coordinates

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
    virtual void SuperShow();
    virtual void SuperHide();
    virtual void SuperActivate();
    virtual void SuperDeactivate();

    // Drawing and clicks.
    virtual bool FocusDraw(LPane* subPane = nullptr);
    virtual void Draw(HRGN updateRegion);
    virtual void Refresh();
    virtual void Click(SMouseDownEvent& event);
    virtual void ClickSelf(const SMouseDownEvent& event) {}
    virtual void MouseUp(const EventRecord& event) {}
    virtual void AdjustMouse(Point portPoint, const EventRecord& event) {}
    static LPane* GetLastPaneClicked() { return sLastPaneClicked; }
    static void SetLastPaneClicked(LPane* pane) { sLastPaneClicked = pane; }

protected:
    virtual void DrawSelf() {}
    virtual void ShowSelf() {}
    virtual void HideSelf() {}
    virtual void ActivateSelf() {}
    virtual void DeactivateSelf() {}

    void InitPane(const SPaneInfo& info);

    PaneIDT mPaneID = 0;
    SDimension16 mFrameSize = {0, 0};
    SPoint32 mFrameLocation = {0, 0};  // port coordinates of the frame's top-left corner
    int32_t mUserCon = 0;
    LView* mSuperView = nullptr;
    uint8_t mVisible = 0;
    uint8_t mActive = 0;
    uint8_t mEnabled = 0;
    uint8_t mBindings[4] = {};

    static LPane* sLastPaneClicked;
};
