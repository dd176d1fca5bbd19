/*
 * Holds the palette and the background drawing that track rows share, and reacts to timeline
 * messages. The constructors fill the palette, and a subclass can then call SetBarColors to
 * replace the bar's part of it. BarBand finds where the bar lies and PaintAroundBand fills the
 * rest, so a subclass can draw its bar without painting the background beneath it first. DrawSelf
 * here paints only the background.
 */
#include "editor/timeline/CBaseTrackView.h"
#include "editor/curves/CTickCounter.h"
#include "editor/document/DocumentMessages.h"
#include "editor/timeline/StColorPenSaver.h"
#include "editor/timeline/TrackColors.h"

CBaseTrackView::CBaseTrackView(CTickCounter* counter, const NodePath& path, RenderTree* document)
{
    SetTickCounter(counter);
    AssignNodePath(path);
    SetRenderTree(document);
    InitColors();
}

// No tick counter is set here, so BarBand spans the frame's full width.
CBaseTrackView::CBaseTrackView(RenderTree* document)
{
    SetRenderTree(document);
    InitColors();
}

CBaseTrackView::~CBaseTrackView() = default;

void CBaseTrackView::InitColors()
{
    SetRGBColorFromFloats(&mColors.background, 0.22f, 0.45f, 0.58f);
    SetRGBColorFromFloats(&mColors.outerBar, 0.31f, 0.51f, 0.63f);
    SetRGBColorFromFloats(&mColors.outerBarLight, 0.42f, 0.59f, 0.70f);
    SetRGBColorFromFloats(&mColors.outerBarDark, 0.18f, 0.40f, 0.52f);
    SetRGBColorFromFloats(&mColors.selectedBarLight, 1.0f, 1.0f, 1.0f);
    const float bar[3] = {0.45f, 0.61f, 0.71f};
    const float light[3] = {0.71f, 0.81f, 0.87f};
    const float dark[3] = {0.13f, 0.32f, 0.42f};
    SetBarColors(bar, light, dark);
}

void CBaseTrackView::SetBarColors(const float bar[3], const float light[3], const float dark[3])
{
    SetRGBColorFromFloats(&mColors.bar, bar[0], bar[1], bar[2]);
    SetRGBColorFromFloats(&mColors.barLight, light[0], light[1], light[2]);
    SetRGBColorFromFloats(&mColors.barDark, dark[0], dark[1], dark[2]);
    // The selected body and dark edge are derived here, so new bar colours need no separate
    // selected set. The selected light edge is not touched and keeps the white from InitColors.
    SaturateColor(mColors.bar, &mColors.selectedBar);
    DesaturateColor(mColors.barDark, &mColors.selectedBarDark);
}

void CBaseTrackView::DrawSelf()
{
    Rect frame;
    CalcLocalFrameRect(frame);
    StColorPenSaver saver;
    SetForeColorRGB(&mColors.background);
    PaintRectangle(&frame);
}

void CBaseTrackView::ListenToMessage(MessageT message, void* parameter)
{
    switch (message) {
    case 'tvwC': {
        // The window sends the width as an unsigned 16-bit value.
        const uint16_t width = *static_cast<const uint16_t*>(parameter);
        ResizeFrameTo(int16_t(width), mFrameSize.height, true);
        break;
    }
    case 'CTIp':
        // Refresh only marks the row for redrawing; UpdatePort draws it at once, so the row keeps
        // up with the time. Selection changes below wait for the next update.
        Refresh();
        UpdatePort();
        break;
    case msg_KeyFrameSelectionChanged:
    case msg_NodeSelectionChanged:
        Refresh();
        break;
    default:
        break;
    }
}

Rect CBaseTrackView::BarBand(const Rect& frame) const
{
    // A frame 20 high with a bar of 12 gives an inset of 4 at top and bottom. An odd remainder
    // goes to the band: at height 21 the inset is still 4 and the band is 13 high.
    const int16_t inset = int16_t((frame.bottom - frame.top - mBarHeight) / 2);
    Rect band = frame;
    band.top = int16_t(band.top + inset);
    band.bottom = int16_t(band.bottom - inset);
    if (mTickCounter != nullptr) {
        // The time scale replaces the frame's left and right edges, so the band may be narrower
        // than the row or reach past it.
        band.left = mTickCounter->FrameToPosition(0);
        band.right = mTickCounter->FrameToPosition(uint32_t(mTickCounter->GetDuration()));
    }
    return band;
}

void CBaseTrackView::PaintAroundBand(const Rect& frame, const Rect& band) const
{
    SetForeColorRGB(&mColors.background);
    // The pieces above and below span only the band's width, and the side pieces take the full
    // height. They do not overlap, and the band itself is left unpainted.
    PaintNonEmpty(band.left, frame.top, band.right, band.top);
    PaintNonEmpty(band.left, band.bottom, band.right, frame.bottom);
    PaintNonEmpty(frame.left, frame.top, band.left, frame.bottom);
    PaintNonEmpty(band.right, frame.top, frame.right, frame.bottom);
}

void CBaseTrackView::PaintNonEmpty(int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    // A band that starts left of the frame gives a left piece with right below left, which is
    // skipped here.
    if (right > left && bottom > top) {
        // Rect lists top and left before bottom and right, unlike the parameters.
        const Rect r = {top, left, bottom, right};
        PaintRectangle(&r);
    }
}
