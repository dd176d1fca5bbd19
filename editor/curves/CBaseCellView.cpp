/*
 * Answers a row's selection questions by looking up its node path in the render tree each time,
 * keeping no copy of the answer. Path and tree arrive after construction, through AssignNodePath
 * and SetRenderTree. A click on the row itself changes no selection here and only broadcasts a
 * message.
 */
#include "editor/curves/CBaseCellView.h"
#include "editor/document/RenderTree.h"
#include "port/QuickDraw.h"

CBaseCellView::CBaseCellView() = default;

CBaseCellView::CBaseCellView(LStream* stream) : LView(stream) {}

CBaseCellView::~CBaseCellView() = default;

void CBaseCellView::ListenToMessage(MessageT, void*) {}

void CBaseCellView::AssignNodePath(const NodePath& path)
{
    mNodePath = path;
    mDepth = int16_t(path.size());
}

bool CBaseCellView::IsSelected()
{
    return mRenderTree != nullptr && mRenderTree->IsNodeSelected(mNodePath);
}

void CBaseCellView::SetSelected(bool select, bool broadcast)
{
    if (mRenderTree != nullptr)
        mRenderTree->SelectNode(mNodePath, select, broadcast);
}

bool CBaseCellView::IsSelectable()
{
    return mRenderTree != nullptr && mRenderTree->IsNodeSelectableAt(mNodePath);
}

bool CBaseCellView::IsInSelectedBranch()
{
    // Climbs from the row's own node to its topmost ancestor by dropping the last step of a copy:
    // 2/1/3 asks for 2/1/3, 2/1 and 2. The empty path is not asked and gives false.
    NodePath path = mNodePath;
    while (!path.empty()) {
        if (mRenderTree->IsNodeSelected(path))
            return true;
        path.pop_back();
    }
    return false;
}

uint8_t CBaseCellView::FindHitPart(Point)
{
    if (mRenderTree == nullptr)
        return hitPart_Ignore;
    return mRenderTree->IsNodeSelectableAt(mNodePath) ? hitPart_Select : hitPart_Ignore;
}

void CBaseCellView::ClickSelf(const SMouseDownEvent&)
{
    // The window takes the keyboard back, which ends a name edit.
    BroadcastMessage('TofD', nullptr);
}

void CBaseCellView::DrawSelf()
{
    Rect frame;
    CalcLocalFrameRect(frame);
    ApplyForeAndBackColors();
    EraseRectangle(&frame);
}
