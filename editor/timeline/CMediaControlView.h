// The row of a channel's media ('medV', view resource 12190): title, media popup button and
// render toggle; with the window's options shown also the source button.
#pragma once
#include "editor/timeline/CBaseControlView.h"

class CBevelButton;
class CMediaBevelButton;

class CMediaControlView : public CBaseControlView {
public:
    enum : uint32_t { class_ID = 'medV' };

    explicit CMediaControlView(LStream* stream);
    ~CMediaControlView() override;

    void ListenToMessage(MessageT message, void* parameter) override;
    int32_t GetCellKind() override { return 9; }
    void SetRenderTree(RenderTree* document) override;
    // The options shown, for a cell made while the window shows them.
    void ExpandOptions() override;
    void AdjustControl() override;

    // 1 shows the source button and moves the media button and the toggle left, anything else back.
    void SetOptionsShown(int16_t value);

protected:
    void FinishCreateSelf() override;

private:
    CMediaBevelButton* mMediaButton = nullptr;
    CBevelButton* mEnableButton = nullptr;
    CBevelButton* mSourceButton = nullptr;
    bool mButtonsShifted = false;
    int16_t mIndent = 0;
};
