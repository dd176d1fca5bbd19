/*
 * Splits the control's frame into equal tabs titled from a string list and finds the tab under a
 * point. Loading titles also sets the value range, so the value stays a tab number from 1, or 0
 * when there are no tabs. Drawing positions and hit tests share CalcTabRect and so agree.
 */
#include "framework/LTabsControl.h"
#include "framework/LStream.h"
#include "port/Resources.h"
#include "port/StringHelpers.h"

LTabsControl::LTabsControl(LStream* stream, ClassIDT impId) : LControlPane(stream, impId)
{
    // Must follow the base constructor, which reads its own part of the stream first. SetTabTitles
    // then replaces the range the base left.
    SetTabTitles(stream->ReadInt16());
}

void LTabsControl::SetTabTitles(int16_t stringListId)
{
    mTitles.clear();
    Str255 title;
    // No list, no tabs; a list's items end where the texts come back empty.
    Handle list = LoadMacResource('STR#', stringListId);
    // The handle serves only to show that the list exists; after the release it is compared with
    // null but not dereferenced.
    if (list != nullptr)
        ReleaseResource(list);
    // Stops at the first item that can't be fetched, and after 99 titles at the latest.
    for (int16_t i = 1; list != nullptr && i < 100 && GetIndexedString(stringListId, i, title, 255); ++i) {
        std::string text;
        PStringToString(title, text);
        mTitles.push_back(text);
    }
    mMinValue = mTitles.empty() ? 0 : 1;
    mMaxValue = int32_t(mTitles.size());
    // Pulls the old value into the new range: value 5 with three tabs becomes 3, and with none 0.
    if (mValue < mMinValue)
        mValue = mMinValue;
    if (mValue > mMaxValue)
        mValue = mMaxValue;
    Refresh();
}

StringPtr LTabsControl::GetTabTitle(int16_t tab, Str255 title) const
{
    title[0] = 0;
    if (tab >= 1 && tab <= CountTabs())
        StringToPString(mTitles[size_t(tab - 1)], title);
    return title;
}

void LTabsControl::CalcTabRect(int16_t tab, Rect& rect) const
{
    Rect frame;
    CalcLocalFrameRect(frame);
    const int32_t count = CountTabs();
    // Also keeps the divisions below from dividing by zero.
    if (count == 0 || tab < 1 || tab > count) {
        rect = Rect{0, 0, 0, 0};
        return;
    }
    const int32_t width = frame.right - frame.left;
    // Multiplying before dividing spreads the leftover pixels and leaves no gaps: a width of 100
    // with three tabs gives edges 0, 33, 66 and 100.
    rect = Rect{frame.top, int16_t(frame.left + width * (tab - 1) / count), frame.bottom,
                int16_t(frame.left + width * tab / count)};
}

int16_t LTabsControl::TabAt(Point local) const
{
    for (int16_t tab = 1; tab <= CountTabs(); ++tab) {
        Rect rect;
        CalcTabRect(tab, rect);
        // The right edge is excluded, so a point on the border shared by two tabs belongs to the
        // right one.
        if (local.h >= rect.left && local.h < rect.right && local.v >= rect.top && local.v < rect.bottom)
            return tab;
    }
    return 0;
}
