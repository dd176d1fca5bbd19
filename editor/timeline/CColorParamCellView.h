// The left half of a colour parameter's row ('colC', view resource 12150): the parameter's name
// and a swatch that shows its colour at the selected keyframe or the current time, and commits a
// picked colour as one undoable change.
#pragma once
#include "editor/timeline/CBaseControlView.h"

class LGAColorSwatchControl;

class CColorParamCellView : public CBaseParamCellView {
public:
    enum : uint32_t { class_ID = 'colC' };
    enum : int16_t { kControlList = 12150 };

    explicit CColorParamCellView(LStream* stream);

    // Document changes and time moves update the swatch; 'Colr' commits the swatch's colour.
    void ListenToMessage(MessageT message, void* parameter) override;
    int32_t GetCellKind() override { return 4; }
    // The node must be a ParamNode ('nilP').
    void SetRenderTree(RenderTree* document) override;
    void AdjustControl() override;

    // Shows the parameter's colour without the swatch broadcasting it.
    void UpdateSwatch();
    // The swatch's colour as a colour word, opaque; posted only when it differs from the stored one.
    void CommitSwatchColor();
    int32_t GetParamID() const { return mParamID; }

    // Between the parameter's word (blue in the low byte) and the swatch's 16-bit channels.
    static RGBColor WordToSwatch(uint32_t word);
    static uint32_t SwatchToWord(const RGBColor& colour);

protected:
    void FinishCreateSelf() override;

private:
    LGAColorSwatchControl* mSwatch = nullptr;
    int32_t mParamID = 0;
    int16_t mIndent = 0;
};
