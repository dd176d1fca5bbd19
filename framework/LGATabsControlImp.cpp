/*
 * Draws the tabs of an LTabsControl in order, asking the control for each tab's rectangle and
 * title and comparing its value with the tab number, from 1, to find the selected one.
 */
#include "framework/LGATabsControlImp.h"
#include "framework/LTabsControl.h"
#include "framework/UTextTraits.h"

void LGATabsControlImp::DrawSelf()
{
    // With any other kind of control nothing is drawn.
    auto* tabs = dynamic_cast<LTabsControl*>(mControlPane);
    if (tabs == nullptr)
        return;
    const bool dimmed = !IsActiveAndEnabled();
    for (int16_t tab = 1; tab <= tabs->CountTabs(); ++tab) {
        Rect rect;
        tabs->CalcTabRect(tab, rect);
        const bool selected = tabs->GetValue() == tab;
        FillWithRamp(rect, selected ? 1 : 3);
        DrawBevelEdges(rect, UGAColorRamp::colorRamp_White, 7);
        if (!selected)
            LineWithRamp(rect.left, int16_t(rect.bottom - 1), int16_t(rect.right - 1), int16_t(rect.bottom - 1), 10);
        Str255 title;
        tabs->GetTabTitle(tab, title);
        DrawLabel(title, rect, dimmed, teCenter);
    }
}
