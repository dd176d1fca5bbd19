// Turns a tab set's pages into a track's parameter tree: each page's views are made from its view
// resource without a window, read off and deleted again. A view with user constant -1 starts a tab
// (the page's top view, a titled group box, a sub-panel's top view), a parameter view adds a row
// for its parameter, and an option pop-up box makes its tab a selector over the sub-panels.
#pragma once
#include <cstdint>

class KeyFrameList;
class LView;
class ParamTabNode;
class RenderTreeNode;

// The root "Transformations" with one tab a page, owned by the caller. A missing TbId passes the
// resource loader's exception on, a page that cannot be made throws 'nilP'; nothing is left
// allocated when it throws.
ParamTabNode* BuildParamPages(int16_t tabSetId, KeyFrameList* owner);

// Adds to parent what one view hierarchy holds; page is the view's page index in the tab set.
void BindParamViews(ParamTabNode* parent, KeyFrameList* owner, LView* view, int16_t tabSetId, int16_t page);

// The track actions' form: a tree, or null when the pages cannot be built (the track then shows no
// rows and asks again next time), so that one faulty page does not stop the timeline.
RenderTreeNode* BuildTrackParamTree(int16_t tabSetId, KeyFrameList* owner);
