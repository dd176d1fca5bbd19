// An option whose value is the choice of a pop-up group box ('BOpt'), showing the matching panel
// of the multi-panel view inside it: the choice (from 0) shows panel choice + 1. A user's pick is
// broadcast as 'oSet' with the view; a value set from the model is not. Holds the group box
// 'PopM' and the multi-panel view 'MPVW'. Stream: the view's data.
#pragma once
#include "editor/params/COptionView.h"

class LMultiPanelView;
class LPopupGroupBox;

class COptionPopupBoxView : public COptionView {
public:
    enum : uint32_t { class_ID = 'BOpt' };
    explicit COptionPopupBoxView(LStream* stream) : COptionView(stream) {}

    int32_t GetValue() const override;
    void SetValue(int32_t choice) override;
    void ListenToMessage(MessageT message, void* parameter) override;
    LPopupGroupBox* GetPopup() const { return mPopup; }
    LMultiPanelView* GetPanels() const { return mPanels; }

protected:
    // Makes every panel, hides them all and shows the current one.
    void FinishCreateSelf() override;

private:
    LPopupGroupBox* mPopup = nullptr;
    LMultiPanelView* mPanels = nullptr;
};
