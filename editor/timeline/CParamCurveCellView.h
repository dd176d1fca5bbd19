// The left half of a parameter's curve row ('parC', view resource 12160): the row's title and a
// value scale with the parameter's display range written out at its top, middle and bottom. Its
// bottom strip drags the row's height.
#pragma once
#include "editor/timeline/CBaseControlView.h"
#include "editor/timeline/XRowHeightTracker.h"

class CParamCurveCellView : public CBaseParamCellView, public XRowHeightTracker {
public:
    enum : uint32_t { class_ID = 'parC' };
    enum : int16_t { kScaleTicks = 13, kScaleInset = 8, kLabelGap = 14, kScaleTraits = 12000 };

    explicit CParamCurveCellView(LStream* stream);

    void AdaptToNewSurroundings() override;
    void AdjustMouse(Point portPoint, const EventRecord& event) override;

    // Reacts to no message.
    void ListenToMessage(MessageT message, void* parameter) override {}
    int32_t GetCellKind() override { return 5; }
    // Takes the parameter from the ParamNode above the curve node; 'nilP' without one.
    void SetRenderTree(RenderTree* document) override;
    // The strip is the cell's own; elsewhere as any row.
    uint8_t FindHitPart(Point portPoint) override;
    int32_t GetRequestedHeight() override { return GetRequestedRowHeight(); }
    void AdjustControl() override;

    int32_t GetParamID() const { return mParamID; }
    // The three labels of the scale: the display maximum, the middle and the minimum, in pixels
    // for the frame-measured types.
    void GetScaleLabels(Str255 top, Str255 middle, Str255 bottom);
    // Where tick i (0 to 12) of a cell h pixels high lies, and how long it is.
    static int16_t TickPosition(int32_t i, int32_t height);
    static int16_t TickLength(int32_t i);

protected:
    void ClickSelf(const SMouseDownEvent& event) override;
    void DrawSelf() override;

private:
    int32_t mParamID = 0;
    int16_t mIndent = 0;
};
