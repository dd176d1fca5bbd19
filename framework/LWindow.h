// Framework windows: each is one native top-level window of the class "ZFX:LWindow", built from
// its window data record, 'WIND' template and 'wctb' colour table, with a menu bar named after
// its title, and a graphics port that holds the window's device context for its life.
#pragma once
#include "framework/LCommander.h"
#include "framework/LView.h"
#include "port/NativeWindows.h"
#include "port/XGrafPort.h"
#include "port/XTrackable.h"
#include <windows.h>
#undef CreateWindow  // a framework operation; the Win32 call is CreateWindowExA

// Attribute bits of a window.
enum : uint32_t {
    windAttr_Modal = 0x80000000,
    windAttr_Floating = 0x40000000,
    windAttr_Regular = 0x20000000,
    windAttr_CloseBox = 0x10000000,
    windAttr_GrowBox = 0x02000000,
    windAttr_ShowNew = 0x00800000,
    windAttr_Enabled = 0x00400000,
    windAttr_GetSelectClick = 0x00100000,  // the click that selects the window also acts
    windAttr_DelaySelect = 0x00040000,
    windAttr_LayerMask = 0xE0000000,
};

// The window data record of a view resource (24 bytes, big-endian).
struct SWindowData {
    int16_t resourceId;
    int16_t layer;  // 0 modal, 1 floating, other regular
    uint32_t attributes;
    int16_t minWidth, minHeight, maxWidth, maxHeight;
    int16_t standardWidth, standardHeight;
    int32_t userCon;
};

class LWindow : public LView, public XTrackable, public LCommander, public XNativeWindow {
public:
    enum : uint32_t { class_ID = 'wind' };
    enum : int16_t { kUnlimited = 16000, kStandardUnlimited = 32767, kGrowBoxSize = 20 };

    explicit LWindow(LStream* stream);
    LWindow(const SWindowData& data, LCommander* superCommander);
    ~LWindow() override;

    // A window from a view resource with the given super commander, shown when its attributes
    // ask for it. Raises what the reading raises; 'nilP' when the top object is no window.
    static LWindow* CreateWindow(int16_t resourceId, LCommander* superCommander);
    static LWindow* FetchWindowObject(HWND window);  // null when none

    void InitFromWindowData(const SWindowData& data);
    void InitWindowFromResource(int16_t resourceId);

    // XNativeWindow.
    LRESULT HandleWindowMessage(EventRecord& event) override;
    HWND GetNativeWindow() const override { return mNativeWindow; }
    void SetNativeWindow(HWND window) override { mNativeWindow = window; }
    HMENU GetNativeMenu() const override { return mNativeMenu; }

    XGrafPort* GetWindowPort() const { return mPort; }
    uint32_t GetAttributes() const { return mAttributes; }
    bool HasAttribute(uint32_t bits) const { return (mAttributes & bits) != 0; }
    void GetMinMaxSize(Rect& limits) const;  // {minHeight, minWidth, maxHeight, maxWidth}
    void GetStandardSize(SDimension16& size) const { size = mStandardSize; }
    void GetUserBounds(Rect& bounds) const { bounds = mUserBounds; }
    void GetForeAndBackColors(RGBColor* fore, RGBColor* back) const override;
    // The window's own colours (its colour table) become the port's.
    void ApplyForeAndBackColors() const override;
    // The title of the native window.
    StringPtr GetDescriptor(Str255 descriptor) const override;
    void SetDescriptor(ConstStr255Param descriptor) override;

    // Frame operations; rectangles are of the whole native window in global coordinates.
    void MoveWindowBy(int16_t dh, int16_t dv);
    void MoveWindowTo(int16_t h, int16_t v);
    void ResizeWindowBy(int16_t dw, int16_t dh);
    virtual void DoSetBounds(const Rect& bounds);
    virtual void DoSetZoom(bool toStandard) {}
    bool ComputeZoomBounds(Rect& bounds) const;
    void FitStandardSize(const Rect& workArea, Rect& bounds) const;
    void DrawGrowBox();

    // Desktop.
    void Show() override;
    void Hide() override;
    virtual void Select();
    virtual void ActivateWindow();    // the framework's activation operation
    virtual void DeactivateWindow();  // and its deactivation
    bool IsAwaitingRelease() const { return mAwaitingRelease; }

    // Commands and clicks. Close (4) is the window's only where it has the close-box attribute.
    bool ObeyCommand(CommandT command, void* parameter) override;
    void FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, uint16_t& mark,
                           unsigned char* name) override;
    virtual void AttemptClose();
    virtual void ClickInContent(const EventRecord& event);
    void MouseUp(const EventRecord& event) override;
    void UpdatePort() override;  // draws the update region now, outside a paint

protected:
    virtual void DrawWindow();
    void UpdateMenuPopup(HMENU popup);

private:
    void BuildFromResource();
    void SyncFrameToNative(bool refresh);

    HMENU mNativeMenu = nullptr;
    HWND mNativeWindow = nullptr;
    int16_t mMinHeight = 0, mMinWidth = 0, mMaxHeight = kUnlimited, mMaxWidth = kUnlimited;
    SDimension16 mStandardSize = {kStandardUnlimited, kStandardUnlimited};
    Rect mUserBounds = {0, 0, 0, 0};
    uint32_t mAttributes = 0;
    RGBColor mForeColor = {0, 0, 0};
    RGBColor mBackColor = {0xFFFF, 0xFFFF, 0xFFFF};
    int16_t mAppearance[4] = {};
    bool mZoomed = false;
    bool mAwaitingRelease = false;
    XGrafPort* mPort;  // owned; its destructor may raise, so it is held apart
};
