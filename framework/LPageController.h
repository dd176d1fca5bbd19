// A row of page tabs over a multi-panel view ('pctl'): the value is the chosen page, from 1 (0
// with no pages). A click on another tab, or a new value, broadcasts the value message with a
// pointer to the int32 page. Tabs are as wide as their titles and stand side by side from the
// left. Stream: the view data, then text traits (2), value message (4), title list STR# ID (2; 0
// none), selected page (2), background, face and selected-face colours (RGB, 3 x 2 each) and a
// flag byte (1, not used).
#pragma once
#include "framework/LBroadcaster.h"
#include "framework/LView.h"
#include <string>
#include <vector>

class LPageController : public LView, public LBroadcaster {
public:
    enum : uint32_t { class_ID = 'pctl' };

    explicit LPageController(LStream* stream);

    int16_t CountPages() const { return int16_t(mTitles.size()); }
    StringPtr GetPageTitle(int16_t page, Str255 title) const;  // empty outside the pages
    // Adds the items of a string list as titles after the present ones; a missing list adds none.
    void AddPageTitles(int16_t stringListId);
    void AddPage(ConstStr255Param title);
    void RemovePageAt(int16_t page);
    // No pages, value 0; nothing is broadcast.
    void RemoveAllPages();
    // Lays the tabs out again for the present titles and redraws.
    void RecalcLayout();

    int32_t GetValue() const override { return mValue; }
    // Held to the pages; broadcasts when the value changed.
    void SetValue(int32_t value) override;
    // The tab under a point in local coordinates; 0 none.
    int16_t PageAt(Point local) const;
    void CalcPageRect(int16_t page, Rect& rect) const;
    MessageT GetValueMessage() const { return mValueMessage; }
    // Chooses the tab under the click.
    void ClickSelf(const SMouseDownEvent& event) override;

protected:
    void DrawSelf() override;

private:
    int16_t mTextTraitsID;
    MessageT mValueMessage;
    int32_t mValue = 0;
    RGBColor mBackColor, mFaceColor, mSelectedColor;
    std::vector<std::string> mTitles;
    std::vector<int16_t> mRights;  // each tab's right edge from the frame's left
};
