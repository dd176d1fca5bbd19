// The left half of a numeric parameter's row ('tedC', view resource 12140): a disclosure triangle
// that opens the parameter's curve row, the parameter's name and a field that shows the value
// and takes a typed one (the field does the showing and committing through this cell).
#pragma once
#include "editor/curves/CParamEditControl.h"
#include "editor/timeline/CBaseControlView.h"

class LDisclosureTriangle;

class CTextEditParamCellView : public CBaseParamCellView, public ParamEditCell {
public:
    enum : uint32_t { class_ID = 'tedC' };
    // The channel row's list: of its names only 'Flip' is in this row.
    enum : int16_t { kControlList = 12120 };

    explicit CTextEditParamCellView(LStream* stream);

    // 'Flip' opens or closes the curve row; the field's 'TofD' ends the window's text editing; a
    // restored keyframe list shows the value again.
    void ListenToMessage(MessageT message, void* parameter) override;
    int32_t GetCellKind() override { return 4; }
    // Binds the field; a cell without a path throws 'asrt', a node that is not a ParamNode 'nilP'.
    void SetRenderTree(RenderTree* document) override;
    void AdjustControl() override;

    RenderTree* GetCellDocument() override { return mRenderTree; }
    NodePath GetCellPath() override { return mNodePath; }
    int32_t GetCellParamCode() override { return mParamID; }
    // At the current keyframe's time while keyframes are selected, else at the current time.
    float GetCurrentValue() override;

    int32_t GetParamID() const { return mParamID; }

protected:
    void FinishCreateSelf() override;

private:
    LDisclosureTriangle* mDisclosure = nullptr;
    CParamEditControl* mEditControl = nullptr;
    int32_t mParamID = -1;
    int16_t mIndent = 0;
};
