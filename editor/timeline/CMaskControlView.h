// The row of a mask channel ('mskV', view resource 12180): disclosure triangle, title and render
// toggle; with the window's options shown also the source button.
#pragma once
#include "editor/timeline/CBaseControlView.h"

class CBevelButton;
class LDisclosureTriangle;

class CMaskControlView : public CBaseControlView {
public:
    enum : uint32_t { class_ID = 'mskV' };

    explicit CMaskControlView(LStream* stream);
    ~CMaskControlView() override;

    void ListenToMessage(MessageT message, void* parameter) override;
    int32_t GetCellKind() override { return 8; }
    void SetRenderTree(RenderTree* document) override;
    // The options shown, for a cell made while the window shows them.
    void ExpandOptions() override;
    void AdjustControl() override;

    // 1 shows the source button and moves the toggle left to make room, anything else back.
    void SetOptionsShown(int16_t value);

protected:
    void FinishCreateSelf() override;

private:
    LDisclosureTriangle* mDisclosure = nullptr;
    CBevelButton* mEnableButton = nullptr;
    CBevelButton* mSourceButton = nullptr;
    bool mButtonsShifted = false;
    int16_t mIndent = 0;
};
