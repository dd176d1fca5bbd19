// The base of every track view, the time side of a row: built in code, owns the row's palette,
// paints the row background, follows the timeline's width and redraws on selection and time moves.
#pragma once
#include "editor/curves/CBaseCellView.h"

class CBaseTrackView : public CBaseCellView {
public:
    CBaseTrackView(CTickCounter* counter, const NodePath& path, RenderTree* document);
    // For views outside the timeline: no time scale and no path.
    explicit CBaseTrackView(RenderTree* document);
    ~CBaseTrackView() override;

    void ListenToMessage(MessageT message, void* parameter) override;
    int32_t GetCellKind() override { return 1; }
    // Plain track rows take no presses.
    uint8_t FindHitPart(Point portPoint) override { return hitPart_Ignore; }

    struct Palette {
        RGBColor background;
        RGBColor bar, barLight, barDark;
        RGBColor outerBar, outerBarLight, outerBarDark;
        RGBColor selectedBar, selectedBarLight, selectedBarDark;
    };
    const Palette& GetPalette() const { return mColors; }
    int16_t GetBarHeight() const { return mBarHeight; }

protected:
    void DrawSelf() override;
    void InitColors();
    // The body and edges of the bar; the selected body and dark edge follow from them.
    void SetBarColors(const float bar[3], const float light[3], const float dark[3]);
    // The bar's band in the frame: the bar's height, centred, from frame 0 to the duration on a
    // row with a time scale, else the frame's width.
    Rect BarBand(const Rect& frame) const;
    // Paints the row's background around the band (the current port, focused).
    void PaintAroundBand(const Rect& frame, const Rect& band) const;
    // An empty rectangle paints nothing.
    static void PaintNonEmpty(int16_t left, int16_t top, int16_t right, int16_t bottom);

    int16_t mBarHeight = 0;
    Palette mColors;
};
