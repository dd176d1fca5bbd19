// The limits of the timeline's resolution popup (menu 12002, "1 Frame" ... "10 Seconds"): scales
// that would leave the whole duration narrower than the track area, and scales that would make the
// timeline wider than 16368 pixels, are disabled; the current item moves into what is left and the
// resulting scale is applied. The window runs it whenever its width or the duration changes.
#pragma once
#include <cstdint>

class CBevelButton;

// What the limits need of the timeline window.
class ResolutionScaleOwner {
public:
    virtual ~ResolutionScaleOwner() = default;
    // The duration in frames.
    virtual int32_t GetDurationFrames() = 0;
    // The scale at which the duration fills the track table at its present width, at most the
    // finest zoom.
    virtual float GetFitPixelsPerFrame() = 0;
    virtual bool IsFitToWidth() = 0;
    // The scale of the popup's current item.
    virtual float GetResolutionPixelsPerFrame() = 0;
    virtual void SetPixelsPerFrame(float pixelsPerFrame) = 0;
};

namespace ResolutionPopupLimits {

enum : int16_t { kItemCount = 9 };

// The scale of an item (1 ... 9) as the limits count it, at 30 frames per second; 0 outside.
float ItemPixelsPerFrame(int16_t item);

// Disables the items coarser than the fit scale ("1 Frame" always stays), moves the current item
// under them (in fit mode to the coarsest item left, the nearest to the fit) and applies
// the scale (the fit scale in fit mode), then LimitResolutionToMaxWidth and a refresh of the popup.
void UpdateResolutionPopup(CBevelButton& popup, ResolutionScaleOwner& owner);

// Disables the items whose timeline would be wider than 16368 pixels and raises the current item
// above them. Outside fit mode the raised item's scale is applied; in fit mode only the item moves,
// since the fit scale already keeps the timeline within the track area.
void LimitResolutionToMaxWidth(CBevelButton& popup, ResolutionScaleOwner& owner);

// Shows the finest item the width limit leaves, as the zoom-in button's scale.
void ShowFinestItem(CBevelButton& popup, ResolutionScaleOwner& owner);

}  // namespace ResolutionPopupLimits
