// Which tab set the control window shows for a selection, and the tab set resources: TbId t (a
// count, then the page view resources in tab order) and STR# t (a title a page; none for 2099).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum : int32_t {
    kBlankTabSet = 2099,
    kMediaTabSet = 2700,
    kPluginTabSet = 3600,
};

// The tab set for the selected node's kind (its view resource id; 0 for no selection). The
// track's own tab set serves its rows too.
int32_t ChooseTabSet(int32_t nodeKind, int32_t trackTabSet);

struct TabSet {
    std::vector<int16_t> pages;
    std::vector<std::string> titles;  // empty when the set has no titles
};

// Reads a tab set; false when its TbId is missing or shorter than its count says.
bool LoadTabSet(int16_t id, TabSet& tabSet);
