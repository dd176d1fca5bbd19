// A scroll bar: a native SCROLLBAR child window that draws itself and tracks the mouse. Its
// window hands every WM_HSCROLL and WM_VSCROLL of the bar back here (HandleScrollCode). Arrow and
// page clicks are broadcast as their parts, for the scroller to take its own steps; the thumb and
// the ends set the control's value, which is broadcast. The native thumb then moves to the value.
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
    // The parts an arrow or page click is broadcast as (the scroller's steps).
    enum : int16_t { kUpArrowHotSpot = 20, kDownArrowHotSpot = 21, kPageUpHotSpot = 22, kPageDownHotSpot = 23 };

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
