// A view that shows one of several panels, each a view made from its own view resource ('mpvw').
// A panel's view is made the first time it is needed and kept, hidden, while another panel shows.
// The view switches panels when it hears its switch message with a pointer to the int32 panel
// index (a tab control's value message). Stream: the view data, then the panel count (2), a view
// resource ID per panel (2 each), the panel shown at first (2; 0 none), the switch message (4) and
// whether it listens to its superview (1).
#pragma once
#include "framework/LBroadcaster.h"
#include "framework/LView.h"
#include <vector>

class LMultiPanelView : public LView, public LListener {
public:
    enum : uint32_t { class_ID = 'mpvw' };

    explicit LMultiPanelView(LStream* stream);
    ~LMultiPanelView() override;

    int16_t CountPanels() const { return int16_t(mPanels.size()); }
    int16_t GetCurrentIndex() const { return mCurrentIndex; }
    // The shown panel's view; null when none shows.
    LView* GetCurrentPanel() const { return GetPanel(mCurrentIndex); }
    // Null outside the panels or before the panel's view was made.
    LView* GetPanel(int16_t index) const;
    int16_t GetPanelResID(int16_t index) const;
    MessageT GetSwitchMessage() const { return mSwitchMessage; }

    // Lists a panel at index (1-based; outside the panels: at the end), with an already made view
    // or none. The view, when given, is placed inside and hidden.
    void AddPanel(int16_t resId, LView* view = nullptr, int16_t index = 0);
    // Takes a panel out of the list and answers its view (the caller's to delete; null when it
    // was never made). The current panel taken out leaves none current.
    LView* RemovePanel(int16_t index);
    // Makes the panel's view when it has none; hidden unless it is the current panel. Answers it.
    LView* CreatePanel(int16_t index);
    // Makes every panel's view, so that what the panels hold can be searched.
    void CreateAllPanels();
    // Hides the current panel (deleting its view when asked) and shows the panel at index, made
    // when needed. An index outside the panels shows none.
    void SwitchToPanel(int16_t index, bool deleteOldPanel = false);

    void ListenToMessage(MessageT message, void* parameter) override;

protected:
    void FinishCreateSelf() override;

private:
    struct Panel {
        int16_t resId;
        LView* view;  // a subpane, so owned through the view
    };
    bool IsPanelIndex(int16_t index) const { return index >= 1 && index <= CountPanels(); }

    std::vector<Panel> mPanels;
    int16_t mCurrentIndex = 0;
    MessageT mSwitchMessage = 0;
    bool mListenToSuperView = false;
};
