// A scroll bar: a native SCROLLBAR child window that draws itself and tracks the mouse. Its
// window hands every WM_HSCROLL and WM_VSCROLL of the bar back here (HandleScrollCode), which
// steps or sets the control's value, broadcasts it and moves the native thumb to the value.
// The control's value is always the native position; SetScrollExtent maps a content of total
// size T with a visible page P onto the range 0 .. T - P (native range 0 .. T - 1, page P).
#pragma once
#include "framework/LControlPane.h"

// What a scroll bar broadcasts with msg_ScrollBarAction (205).
struct SScrollBarMessage {
    class LScrollBar* scrollBar;
    int16_t hotSpot;
    int32_t value;
};

class LScrollBar : public LControlPane {
public:
    enum : uint32_t { class_ID = 'sbar', imp_class_ID = 'isba' };
    enum : int16_t { kThumbHotSpot = 129, kLiveTrackingKind = 386, kTrackingKind = 384, kControlID = 100 };
    enum : int32_t { kFallbackPage = 5 };

    LScrollBar(const SPaneInfo& pane, MessageT valueMessage, int32_t value, int32_t minValue, int32_t maxValue,
               bool liveTracking, ClassIDT impId = imp_class_ID);
    LScrollBar(LStream* stream, ClassIDT impId = imp_class_ID);

    // Nothing without a native bar.
    void SetScrollExtent(int32_t total, int32_t page, int32_t position);
    // A scroll message of the bar: code and thumb position are the halves of its wParam.
    void HandleScrollCode(int16_t code, int16_t position);
    // The scroll bar of a native bar, or null for any other window.
    static LScrollBar* FromNativeBar(HWND bar);
    HWND GetNativeBar() const { return mNativeControl; }
    bool IsVertical() const;

    void DoTrackAction(int16_t hotSpot, int32_t value) override;
    void HotSpotResult(int16_t hotSpot) override;

protected:
    void ActivateSelf() override;
    void DeactivateSelf() override;
    void ShowSelf() override;
    void HideSelf() override;

private:
    void CreateNativeScrollBar();
    void BroadcastScroll(int16_t hotSpot);
};
