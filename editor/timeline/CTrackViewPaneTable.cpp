/*
 * Draws the rows of the time side and, over them, a vertical line at the current frame. The frame
 * number is kept here: it is taken from the host when the document is set and again on each 'CTIp'
 * message, and Draw turns it into a position through the tick counter. Until a tick counter is set
 * the rows draw without the line.
 */
#include "editor/timeline/CTrackViewPaneTable.h"
#include "base/Host.h"
#include "editor/curves/CTickCounter.h"
#include "editor/document/RenderTree.h"
#include "editor/timeline/PortInvalidation.h"
#include "editor/timeline/StColorPenSaver.h"
#include "port/LException.h"

CTrackViewPaneTable::CTrackViewPaneTable(LStream* stream) : CPaneTable(stream) {}

CTrackViewPaneTable::~CTrackViewPaneTable() = default;

void CTrackViewPaneTable::SetTickCounter(CTickCounter* counter)
{
    mTickCounter = ThrowIfNil(counter);
}

void CTrackViewPaneTable::SetRenderTree(RenderTree* document)
{
    CPaneTable::SetRenderTree(document);
    // Read at once, so the line is right before the first 'CTIp' arrives. The document must not be
    // null.
    mCurrentFrame = document->GetHost()->GetCurrentFrame();
}

void CTrackViewPaneTable::ListenToMessage(MessageT message, void* parameter)
{
    // Handled here alone: the base class does not see this message. Without a tick counter the old
    // frame number stays, but the table is still redrawn.
    if (message == 'CTIp') {
        if (mTickCounter != nullptr)
            mCurrentFrame = mTickCounter->GetHost()->GetCurrentFrame();
        Refresh();
        return;
    }
    CPaneTable::ListenToMessage(message, parameter);
}

void CTrackViewPaneTable::Draw(HRGN updateRegion)
{
    if (FocusDraw()) {
        Rect frame;
        CalcLocalFrameRect(frame);
        ApplyForeAndBackColors();
        EraseRectangle(&frame);
    }
    CPaneTable::Draw(updateRegion);
    if (mTickCounter == nullptr || !IsVisible() || !FocusDraw())
        return;
    Rect frame;
    CalcLocalFrameRect(frame);
    // Local and image coordinates are the same, so the image position is used as it is.
    const int16_t x = mTickCounter->FrameToPosition(uint32_t(mCurrentFrame));
    StColorPenSaver saver;
    const RGBColor dark = {0x28F5, 0x2147, 0x28F5}, white = {0xFFFF, 0xFFFF, 0xFFFF};
    // The dark line goes one pixel to the right of the white one: a frame at position 100 gives
    // white at 100 and dark at 101.
    SetForeColorRGB(&dark);
    PenMoveTo(int16_t(x + 1), frame.top);
    PenLineTo(int16_t(x + 1), frame.bottom);
    SetForeColorRGB(&white);
    PenMoveTo(x, frame.top);
    PenLineTo(x, frame.bottom);
}

void CTrackViewPaneTable::ScrollImageBy(int32_t dh, int32_t dv, bool refresh)
{
    // The current-time line lies over every row: moving pixels would smear it.
    CPaneTable::ScrollImageBy(dh, dv, false);
    // The whole frame is invalidated whatever the caller passed as refresh.
    Rect frame;
    CalcPortFrameRect(frame);
    InvalPortRect(this, frame);
}

void CTrackViewPaneTable::DrawDropMark(TableIndexT row, uint8_t placement, int32_t depth)
{
    if (placement != 2) {
        CPaneTable::DrawDropMark(row, placement, depth);
        return;
    }
    // The mirror of the name table's mark, so that the two halves frame the row together.
    FocusDraw();
    StColorPenSaver saver;
    const RGBColor black = {0, 0, 0}, white = {0xFFFF, 0xFFFF, 0xFFFF};
    SetForeColorRGB(&black);
    SetBackColorRGB(&white);
    Rect frame;
    CalcLocalFrameRect(frame);
    // Each level of depth moves the left end by 12 pixels, so depth 3 starts 36 pixels in.
    const int16_t left = int16_t(frame.left + 12 * depth);
    Rect cell;
    GetLocalCellRect(STableCell(row, 1), cell);
    // The pen hangs below and to the right of its position, so the bottom and right edges are
    // drawn 2 pixels short: with a cell bottom of 40, rows 38 and 39 are painted.
    PenSize(2, 2);
    PenMoveTo(left, int16_t(cell.bottom - 2));
    PenLineTo(frame.right, int16_t(cell.bottom - 2));
    PenMoveTo(left, cell.top);
    PenLineTo(int16_t(frame.right - 2), cell.top);
    PenMoveTo(int16_t(frame.right - 2), cell.top);
    PenLineTo(int16_t(frame.right - 2), int16_t(cell.bottom - 2));
}
