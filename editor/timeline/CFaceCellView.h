// The row of a channel under an expanded shape track ('fceC', view resource 12120): the face's name,
// disclosure triangle, the channel's media button and enable toggle; with the window's options
// shown also the track-effects toggle and the source button. A collapsed channel shows its media
// on the button; an expanded one shows it in the media row below.
#pragma once
#include "editor/timeline/CBaseControlView.h"

class CBevelButton;
class CMediaBevelButton;
class LDisclosureTriangle;

class CFaceCellView : public CBaseControlView {
public:
    enum : uint32_t { class_ID = 'fceC' };

    explicit CFaceCellView(LStream* stream);
    ~CFaceCellView() override;

    void ListenToMessage(MessageT message, void* parameter) override;
    int32_t GetCellKind() override { return 3; }
    void SetRenderTree(RenderTree* document) override;
    void ExpandOptions() override;
    void AdjustControl() override;

    // 1 shows the options and moves the media button and the toggle left, anything else back.
    void SetHeaderExpanded(int16_t value);

protected:
    void FinishCreateSelf() override;

private:
    LDisclosureTriangle* mDisclosure = nullptr;
    CMediaBevelButton* mMediaButton = nullptr;
    CBevelButton* mEnableButton = nullptr;
    CBevelButton* mSourceButton = nullptr;
    CBevelButton* mTrackEffectsButton = nullptr;
    bool mButtonsShifted = false;
    int16_t mIndent = 0;
};
