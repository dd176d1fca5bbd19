/*
 * Draws a curve row's title cell with a value scale along its right edge, and lets a drag in the
 * resize strip change the row's height. SetRenderTree must succeed before the labels mean
 * anything, since it takes the parameter code from the parent node that GetScaleLabels later asks
 * the key frame list about. FindHitPart, ClickSelf and AdjustMouse all serve the strip.
 */
#include "editor/timeline/CParamCurveCellView.h"
#include "editor/document/ParamTree.h"
#include "editor/document/RenderTree.h"
#include "editor/timeline/RowControls.h"
#include "editor/timeline/StColorPenSaver.h"
#include "engine/KeyFrameList.h"
#include "framework/UTextTraits.h"
#include "port/LException.h"
#include "port/QuickDraw.h"
#include "port/StringHelpers.h"

CParamCurveCellView::CParamCurveCellView(LStream* stream) : CBaseParamCellView(stream), XRowHeightTracker(static_cast<CBaseCellView&>(*this)) {}

// The row's path extends its parameter's by one index: {3, 1, 0} belongs to the parameter at {3,
// 1}. The empty check must come before the path is cut, as there would be no last index to drop.
void CParamCurveCellView::SetRenderTree(RenderTree* document)
{
    ThrowIfNil(document);
    CBaseParamCellView::SetRenderTree(document);
    if (mNodePath.empty())
        throw LException('nilP');
    const NodePath paramPath(mNodePath.begin(), mNodePath.end() - 1);
    auto* param = dynamic_cast<ParamNode*>(document->FindNodeByPath(paramPath));
    if (param == nullptr)
        throw LException('nilP');
    mParamID = param->GetCode();
}

// The strip is tested first, so the table passes such a press to this view, where ClickSelf starts
// the height drag, and the row is not selected.
uint8_t CParamCurveCellView::FindHitPart(Point portPoint)
{
    Point local = portPoint;
    PortToLocalPoint(local);
    if (InResizeStrip(local))
        return hitPart_Subpane;
    return CBaseParamCellView::FindHitPart(portPoint);
}

void CParamCurveCellView::AdjustControl()
{
    RowControls::Indent(mIndent, mDepth, mTitlePane, nullptr);
}

void CParamCurveCellView::AdaptToNewSurroundings()
{
    CBaseParamCellView::AdaptToNewSurroundings();
    if (mTitlePane == nullptr)
        return;
    // The title stays where it is sideways and keeps to the middle of the row's height.
    SDimension16 cell, title;
    GetFrameSize(cell);
    mTitlePane->GetFrameSize(title);
    SPoint32 at, origin;
    mTitlePane->GetFrameLocation(at);
    GetFrameLocation(origin);
    const int32_t v = cell.height / 2 - title.height / 2;
    // Subtracting the cell's origin makes the title's position relative to the cell. A 16-high
    // title in a 60-high cell belongs at 30 - 8 = 22; if it stands at 10, it moves down by 12.
    const int32_t dv = v - (at.v - origin.v);
    if (dv != 0)
        mTitlePane->MoveBy(0, dv, true);
}

void CParamCurveCellView::ClickSelf(const SMouseDownEvent& event)
{
    // Outside the strip a press does nothing, not even the other cells' 'TofD'.
    BeginHeightDrag(event);
}

void CParamCurveCellView::AdjustMouse(Point portPoint, const EventRecord&)
{
    AdjustHeightCursor(portPoint);
}

int16_t CParamCurveCellView::TickPosition(int32_t i, int32_t height)
{
    // In single precision, as the scale was always drawn, so that rows agree to the pixel.
    const float twelfth = 1.0f / 12.0f;
    // Tick 0 falls on the top inset, tick 12 about on the bottom one and tick 6 near the middle;
    // the cast drops the fraction.
    return int16_t(float(i) * twelfth * float(height - 2 * kScaleInset) + float(kScaleInset));
}

int16_t CParamCurveCellView::TickLength(int32_t i)
{
    // Ticks 0, 6 and 12 are longest, 3 and 9 middling, the rest short.
    return i % 6 == 0 ? 10 : (i % 6 == 3 ? 7 : 4);
}

// Without a tree or a key frame list all three labels show zero. The middle one is the mean of the
// converted ends: -50 and 150 give 50.
void CParamCurveCellView::GetScaleLabels(Str255 top, Str255 middle, Str255 bottom)
{
    float low = 0.0f, high = 0.0f;
    KeyFrameList* list = mRenderTree != nullptr ? mRenderTree->GetShepherd().KeyFrameListForPath(mNodePath) : nullptr;
    if (list != nullptr) {
        low = list->ScaleToPixels(mParamID, list->GetParamDisplayMin(mParamID, false));
        high = list->ScaleToPixels(mParamID, list->GetParamDisplayMax(mParamID, false));
    }
    FloatToPString(high, top);
    FloatToPString((low + high) * 0.5f, middle);
    FloatToPString(low, bottom);
}

void CParamCurveCellView::DrawSelf()
{
    CBaseControlView::DrawSelf();
    Rect frame;
    CalcLocalFrameRect(frame);
    StColorPenSaver saver;
    // Must come before the labels are measured, because StringWidth depends on the port's text
    // settings.
    UTextTraits::SetPortTextTraits(kScaleTraits);
    ApplyForeAndBackColors();
    const int32_t height = frame.bottom - frame.top;
    for (int32_t i = 0; i < kScaleTicks; ++i) {
        const int16_t y = TickPosition(i, height);
        PenMoveTo(frame.right, y);
        PenLineTo(int16_t(frame.right - TickLength(i)), y);
    }
    Str255 top, middle, bottom;
    GetScaleLabels(top, middle, bottom);
    // Baselines, not top edges: in a frame from 0 to 100 they are 12, 54 and 96. Each label is
    // right-aligned by its own width, kLabelGap away from the edge.
    const struct {
        const unsigned char* text;
        int32_t baseline;
    } labels[] = {{top, frame.top + 12}, {middle, (frame.bottom + frame.top) / 2 + 4}, {bottom, frame.bottom - 4}};
    for (const auto& label : labels) {
        PenMoveTo(int16_t(frame.right - StringWidth(label.text) - kLabelGap), int16_t(label.baseline));
        DrawPascalString(label.text);
    }
    // Returns the port to the plain text style for whatever draws next.
    TextFace(0);
}
