// A row of tabs ('tabs', implementation 'itab'): the value is the selected tab, from 1. After
// LControlPane's stream data: the tab titles' string list ID (2). The range is the tabs.
#pragma once
#include "framework/LControlPane.h"
#include <string>
#include <vector>

class LTabsControl : public LControlPane {
public:
    enum : uint32_t { class_ID = 'tabs', imp_class_ID = 'itab' };
    explicit LTabsControl(LStream* stream, ClassIDT impId = imp_class_ID);

    int16_t CountTabs() const { return int16_t(mTitles.size()); }
    StringPtr GetTabTitle(int16_t tab, Str255 title) const;  // empty outside the tabs
    void SetTabTitles(int16_t stringListId);
    // Tabs share the frame's width equally; the answer is the tab under the point, 0 none.
    int16_t TabAt(Point local) const;
    void CalcTabRect(int16_t tab, Rect& rect) const;
    int16_t FindHotSpot(Point where) const override { return TabAt(where); }
    bool PointInHotSpot(Point where, int16_t hotSpot) const override { return TabAt(where) == hotSpot; }
    bool TrackHotSpot(int16_t hotSpot, Point where, int16_t modifiers) override { return true; }
    void HotSpotResult(int16_t hotSpot) override { SetValue(hotSpot); }

private:
    std::vector<std::string> mTitles;
};
