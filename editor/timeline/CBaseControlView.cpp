/*
 * Draws and colours the left-hand row cells and gives them default title handling. The node path
 * sets the indent, and the document decides by its selection which fill is used for drawing,
 * erasing and GetFillColor. Subclasses replace the colours in their constructors and adjust their
 * panes through AdjustControl. A document must be set before drawing or asking for the expanded
 * state, while the colour setup for captions also works without one.
 */
#include "editor/timeline/CBaseControlView.h"
#include "editor/document/RenderTree.h"
#include "editor/timeline/StColorPenSaver.h"
#include "port/LException.h"
#include "port/QuestionBox.h"
#include <cstring>

CBaseControlView::CBaseControlView(LStream* stream) : CBaseCellView(stream)
{
    FloatToRGBColor(&mFillColor, 0.75f, 0.75f, 0.75f);
    FloatToRGBColor(&mLightColor, 0.87f, 0.87f, 0.87f);
    FloatToRGBColor(&mDarkColor, 0.48f, 0.48f, 0.48f);
    FloatToRGBColor(&mIndentColor, 0.67f, 0.67f, 0.67f);
    FloatToRGBColor(&mSelectedFillColor, 0.64f, 0.72f, 0.88f);
    FloatToRGBColor(&mSelectedLightColor, 0.82f, 0.88f, 1.0f);
}

CBaseControlView::~CBaseControlView() = default;

void CBaseControlView::FinishCreateSelf()
{
    mTitlePane = FindPaneByID('Titl');
    if (mTitlePane == nullptr)
        throw LException('nilP');
}

void CBaseControlView::SetNodePath(const NodePath& path)
{
    AssignNodePath(path);
    // Runs after the path is assigned, so that subclasses indent for the new node and not the old
    // one.
    AdjustControl();
}

bool CBaseControlView::IsExpanded()
{
    return mRenderTree->IsNodeExpanded(mNodePath);
}

void CBaseControlView::SetCellTitle(ConstStr255Param title)
{
    if (mTitlePane == nullptr)
        return;
    Str255 copy;
    // A Pascal string keeps its length in byte 0, so "Hi" copies 3 bytes. The longest, 255, fills
    // the 256 bytes of Str255 exactly.
    std::memcpy(copy, title, size_t(title[0]) + 1);
    mTitlePane->SetDescriptor(copy);
}

StringPtr CBaseControlView::GetCellTitle(Str255 out)
{
    // A cell without a title pane returns an empty string.
    out[0] = 0;
    if (mTitlePane != nullptr)
        mTitlePane->GetDescriptor(out);
    return out;
}

RGBColor* CBaseControlView::GetFillColor(RGBColor& out)
{
    out = mRenderTree->IsNodeSelected(mNodePath) ? mSelectedFillColor : mFillColor;
    return &out;
}

void CBaseControlView::GetForeAndBackColors(RGBColor* fore, RGBColor* back) const
{
    CBaseCellView::GetForeAndBackColors(fore, back);
    // Captions and buttons erase with the row's own body colour.
    if (back != nullptr && mRenderTree != nullptr)
        *back = mRenderTree->IsNodeSelected(mNodePath) ? mSelectedFillColor : mFillColor;
}

void CBaseControlView::ApplyForeAndBackColors() const
{
    CBaseCellView::ApplyForeAndBackColors();
    // Before a document is set, the base class's colours stand.
    if (mRenderTree != nullptr) {
        const RGBColor& back = mRenderTree->IsNodeSelected(mNodePath) ? mSelectedFillColor : mFillColor;
        SetBackColorRGB(&back);
    }
}

uint8_t CBaseControlView::FindHitPart(Point portPoint)
{
    LPane* hit = FindSubPaneHitBy(portPoint.h, portPoint.v);
    // A hit on the title falls through to the base test, as if the bare row had been hit; other
    // subpanes count as controls.
    if (hit != nullptr && hit != mTitlePane)
        return hitPart_Subpane;
    return CBaseCellView::FindHitPart(portPoint);
}

void CBaseControlView::DrawSelf()
{
    FocusDraw();
    Rect frame;
    CalcLocalFrameRect(frame);
    Rect body = frame;
    Rect strip = frame;
    // Depth 3 gives 12 * 2 - 2 = 22: the strip ends at 22 and the body starts 22 further right. At
    // depth 1 or less both cover the whole frame.
    if (mDepth > 1) {
        const int16_t w = int16_t(12 * (mDepth - 1) - 2);
        strip.right = w;
        body.left = int16_t(body.left + w);
    }
    StColorPenSaver saver;
    const bool selected = mRenderTree->IsNodeSelected(mNodePath);
    const RGBColor& fill = selected ? mSelectedFillColor : mFillColor;
    const RGBColor& light = selected ? mSelectedLightColor : mLightColor;
    SetForeColorRGB(&mIndentColor);
    PaintRectangle(&strip);
    SetForeColorRGB(&mDarkColor);
    PenMoveTo(int16_t(strip.right - 1), int16_t(strip.top + 1));
    PenLineTo(int16_t(strip.right - 1), int16_t(strip.bottom - 2));
    // The body is painted after the strip and its dark line, so at depth 1 it hides them both.
    SetForeColorRGB(&fill);
    PaintRectangle(&body);
    // The edges go on after the fill, which would otherwise cover them. The dark bottom line lies
    // at bottom - 1, the last row inside the body.
    SetForeColorRGB(&light);
    PenMoveTo(body.right, body.top);
    PenLineTo(body.left, body.top);
    SetForeColorRGB(&mDarkColor);
    PenMoveTo(body.right, int16_t(body.bottom - 1));
    PenLineTo(body.left, int16_t(body.bottom - 1));
}

CBaseParamCellView::CBaseParamCellView(LStream* stream) : CBaseControlView(stream)
{
    // Set after the base constructor, so only the normal body and its edges change; a selected
    // parameter cell looks like other selected rows.
    FloatToRGBColor(&mFillColor, 0.84f, 0.84f, 0.84f);
    FloatToRGBColor(&mLightColor, 1.0f, 1.0f, 1.0f);
    FloatToRGBColor(&mDarkColor, 0.48f, 0.48f, 0.48f);
}
