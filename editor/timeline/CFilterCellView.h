// The left half of a filter track's header row ('ftrC', view resource 12130): disclosure triangle,
// the filter's name, the filter menu (the application's categorised filter menu) and the enable
// toggle. Choosing a filter posts a track change; the toggle an on/off change.
#pragma once
#include "editor/timeline/CBaseControlView.h"

class CBevelButton;

class CFilterCellView : public CBaseControlView {
public:
    enum : uint32_t { class_ID = 'ftrC' };
    // Filter n is command kFirstFilterCommand + n of the filter menu.
    enum : int16_t { kFirstFilterCommand = 2000 };

    explicit CFilterCellView(LStream* stream);
    ~CFilterCellView() override;

    void ListenToMessage(MessageT message, void* parameter) override;
    int32_t GetCellKind() override { return 6; }
    void SetRenderTree(RenderTree* document) override;
    bool CanDragTrack(Point portPoint) override;
    void ExpandOptions() override;
    void AdjustControl() override;

    // 1 moves the filter menu and the toggle left to make room for the options, anything else back.
    void SetHeaderExpanded(int16_t value);

protected:
    void FinishCreateSelf() override;

private:
    LPane* mDisclosure = nullptr;
    CBevelButton* mEnableButton = nullptr;
    CBevelButton* mFilterMenuButton = nullptr;
    bool mButtonsShifted = false;
    int16_t mIndent = 0;
};
