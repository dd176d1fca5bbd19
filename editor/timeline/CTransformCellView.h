// The row of a parameter tab of a track ('tnsC', view resource 12110): a group of the track's
// parameters as the control window shows them on one tab. A triangle opens it onto its parameter
// rows; the caption shows the tab's name.
#pragma once
#include "editor/timeline/CBaseControlView.h"

class CTransformCellView : public CBaseControlView {
public:
    enum : uint32_t { class_ID = 'tnsC' };

    explicit CTransformCellView(LStream* stream);
    ~CTransformCellView() override;

    void ListenToMessage(MessageT message, void* parameter) override;
    int32_t GetCellKind() override { return 1; }
    void AdjustControl() override;

protected:
    void FinishCreateSelf() override;

private:
    LPane* mDisclosure = nullptr;
    int16_t mIndent = 0;
};
