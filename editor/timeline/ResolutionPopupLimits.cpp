#include "editor/timeline/ResolutionPopupLimits.h"
#include "editor/controls/CBevelButton.h"
#include "editor/curves/CTickCounter.h"
#include "port/Menus.h"
#include <algorithm>

namespace ResolutionPopupLimits {

namespace {

// Pixels per frame of items 1 ... 9; negative entries are fractions 1 / -code.
const int8_t kItemCodes[kItemCount] = {16, 8, 4, 2, 1, -2, -4, -8, -40};

void SetItemEnabled(CBevelButton& popup, int16_t item, bool enabled)
{
    MenuHandle menu = popup.GetMacMenuH();
    // Item 0 stands for the menu as a whole, which a native popup has no switch for.
    if (menu == nullptr || item < 1)
        return;
    if (enabled)
        EnableMenuItemAt(menu, item);
    else
        DisableMenuItem(menu, item);
}

// Marks the item and makes it the value without a broadcast; 0 leaves no item marked.
void SetCurrentItem(CBevelButton& popup, int16_t item)
{
    if (item >= 1)
        popup.SetMenuItem(item, false);
    else
        popup.ClearMenuItem();
}

// The limits divide by the duration: an effect of no frames counts as one.
int32_t Duration(ResolutionScaleOwner& owner)
{
    const int32_t d = owner.GetDurationFrames();
    return d < 1 ? 1 : d;
}

// Item 9 is never too wide.
bool TooWide(int16_t item, int32_t duration)
{
    if (item >= kItemCount)
        return false;
    const int8_t code = kItemCodes[item - 1];
    // Whole scales compare whole widths; the fractions compare in floating point.
    return code > 0 ? int64_t(duration) * code > CTickCounter::kMaxTimelineWidth
                    : float(duration) * ItemPixelsPerFrame(item) > float(CTickCounter::kMaxTimelineWidth);
}

}  // namespace

float ItemPixelsPerFrame(int16_t item)
{
    if (item < 1 || item > kItemCount)
        return 0.0f;
    const int8_t code = kItemCodes[item - 1];
    return code > 0 ? float(code) : -1.0f / float(code);
}

void UpdateResolutionPopup(CBevelButton& popup, ResolutionScaleOwner& owner)
{
    // "1 Frame" stays whatever the width: where even it leaves the duration narrower than the
    // track area, it is still the finest resolution there is, and the popup keeps an item.
    const float fit = std::min(owner.GetFitPixelsPerFrame(), ItemPixelsPerFrame(1));
    int16_t highest = kItemCount;
    for (int16_t item = kItemCount; item >= 1; --item) {
        const bool tooCoarse = ItemPixelsPerFrame(item) < fit;
        SetItemEnabled(popup, item, !tooCoarse);
        if (tooCoarse)
            highest = int16_t(item - 1);
    }

    if (owner.IsFitToWidth()) {
        // The fit lies between two items: the popup shows the nearest one that still fits.
        SetCurrentItem(popup, highest);
        owner.SetPixelsPerFrame(owner.GetFitPixelsPerFrame());
    } else {
        int16_t current = popup.GetCurrentMenuItem();
        if (current == 0)
            current = highest;
        SetCurrentItem(popup, current < highest ? current : highest);
        owner.SetPixelsPerFrame(owner.GetResolutionPixelsPerFrame());
    }
    LimitResolutionToMaxWidth(popup, owner);
    popup.Refresh();
}

void LimitResolutionToMaxWidth(CBevelButton& popup, ResolutionScaleOwner& owner)
{
    const int32_t duration = Duration(owner);
    int16_t current = popup.GetCurrentMenuItem();
    int16_t lowest = 0;
    for (int16_t item = 1; item <= kItemCount - 1; ++item) {
        if (TooWide(item, duration)) {
            SetItemEnabled(popup, item, false);
            lowest = int16_t(item + 1);
        }
    }
    if (lowest > 0) {
        if (current == 0)
            current = lowest;
        SetCurrentItem(popup, current > lowest ? current : lowest);
        if (!owner.IsFitToWidth())
            owner.SetPixelsPerFrame(owner.GetResolutionPixelsPerFrame());
    }
    popup.Refresh();
}

void ShowFinestItem(CBevelButton& popup, ResolutionScaleOwner& owner)
{
    const int32_t duration = Duration(owner);
    int16_t item = 1;
    while (TooWide(item, duration))
        ++item;
    SetCurrentItem(popup, item);
    popup.Refresh();
}

}  // namespace ResolutionPopupLimits
