/*
 * Hosts one row view per cell and turns presses, selection changes and drop marks into work on
 * those views. SetUpTable, reached through SetRenderTree or InitTable, must run first: it installs
 * the geometry that holds the views, and without that geometry GetCellPane returns null.
 * SetCellPane then hands each view to the geometry, and the later methods reach rows through
 * GetCellPane. A press goes from Click to the view, the selector or both; the selector reports
 * back through SelectionChanged, whose broadcast makes a listening table repaint.
 */
#include "editor/timeline/CPaneTable.h"
#include "editor/curves/CBaseCellView.h"
#include "editor/timeline/CPaneTableSelector.h"
#include "editor/timeline/PortInvalidation.h"
#include "editor/timeline/StColorPenSaver.h"
#include "framework/LStream.h"
#include "framework/LTableGeometry.h"
#include "framework/LTableStorage.h"
#include "framework/LWindow.h"
#include "port/LException.h"

// The reads follow the stream, 4 + 4 + 4 + 2 + 4 + 1 + 6 = 25 bytes, so even the reserved fields
// must be read to keep the later ones in place. They stay in the body because the header declares
// mFitColumnToFrame before mReserved3: member initialisers would run in that order and read the
// two the wrong way round.
CPaneTable::CPaneTable(LStream* stream) : LTableView(stream)
{
    mColWidth = stream->ReadInt32();
    mRowHeight = stream->ReadInt32();
    mReserved1 = stream->ReadInt32();
    mReserved2 = stream->ReadInt16();
    mReserved3 = stream->ReadInt32();
    mFitColumnToFrame = stream->ReadUInt8() != 0;
    // The stream call yields a signed value; the cast restores the upper half of the range, so -1
    // becomes 65535.
    mBackColor.red = uint16_t(stream->ReadInt16());
    mBackColor.green = uint16_t(stream->ReadInt16());
    mBackColor.blue = uint16_t(stream->ReadInt16());
}

CPaneTable::~CPaneTable() = default;

void CPaneTable::SetRenderTree(RenderTree* document)
{
    ThrowIfNil(document);
    SetUpTable(document, new CPaneTableSelector(this, document));
}

// The table owns the selector from the moment of the call, so it is deleted on the failing path
// too and the caller must not delete it after the throw.
void CPaneTable::InitTable(RenderTree* document, LTableSelector* selector)
{
    if (document == nullptr) {
        delete selector;
        throw LException('nilP');
    }
    SetUpTable(document, selector);
}

void CPaneTable::SetUpTable(RenderTree* document, LTableSelector* selector)
{
    mRenderTree = document;
    SetTableGeometry(new LTablePaneHostingGeometry(this, uint16_t(mColWidth), uint16_t(mRowHeight)));
    SetTableSelector(selector);
    SetTableStorage(new LTableArrayStorage(this, 4));
    SetScrollUnit(SPoint32{1, 5});
}

// Checks the cell itself, so callers may ask for a cell outside the table and get null.
LPane* CPaneTable::GetCellPane(const STableCell& cell) const
{
    auto* geometry = dynamic_cast<LTablePaneHostingGeometry*>(mGeometry);
    return geometry != nullptr && IsValidCell(cell) ? geometry->GetCellPane(cell) : nullptr;
}

// The view goes inside the table first, because PlaceCellPane positions it in the table's image.
// After an early return the view has been neither placed nor stored, so it is still the caller's
// to deal with.
void CPaneTable::SetCellPane(const STableCell& cell, LPane* pane)
{
    auto* geometry = dynamic_cast<LTablePaneHostingGeometry*>(mGeometry);
    if (geometry == nullptr || pane == nullptr || !IsValidCell(cell))
        return;
    pane->PutInside(this, true);
    PlaceCellPane(pane, cell.row, cell.col);
    geometry->SetCellPane(cell, pane);
    // Rows are built hidden and appear once they have their place.
    pane->Show();
}

// Takes the width from the cell but keeps the view's own height: a 40-high view in a cell from 0
// to 200 becomes 200 wide and stays 40 high. Heights change through SetRowHeight instead.
void CPaneTable::PlaceCellPane(LPane* pane, TableIndexT row, TableIndexT col)
{
    int32_t left, top, right, bottom;
    GetImageCellBounds(STableCell(row, col), left, top, right, bottom);
    SDimension16 size;
    pane->GetFrameSize(size);
    pane->ResizeFrameTo(int16_t(right - left), size.height, true);
    pane->PlaceInSuperImageAt(left, top, false);
}

// Walks the cells until the pointer matches. The caller's cell is written only on success, so it
// keeps its old value when the result is false.
bool CPaneTable::FindCellOfPane(STableCell& cell, LPane* pane) const
{
    STableCell at;
    while (GetNextCell(at)) {
        if (GetCellPane(at) == pane) {
            cell = at;
            return true;
        }
    }
    return false;
}

const NodePath* CPaneTable::GetRowNodePath(const STableCell& cell) const
{
    auto* selector = dynamic_cast<CPaneTableSelector*>(mSelector);
    return selector != nullptr ? selector->GetRowNodePath(cell) : nullptr;
}

// Changes the row heights in the geometry and then resizes the hosted views to match, since
// PlaceCellPane never does so. The loop also stops at mRows, so toRow may lie past the last row.
// The image size is adjusted once, after all rows have changed.
void CPaneTable::SetRowHeight(uint16_t height, TableIndexT fromRow, TableIndexT toRow)
{
    if (mGeometry != nullptr)
        mGeometry->SetRowHeight(height, fromRow, toRow);
    for (TableIndexT row = fromRow; row <= toRow && row <= mRows; ++row)
        for (TableIndexT col = 1; col <= mCols; ++col)
            if (LPane* pane = GetCellPane(STableCell(row, col))) {
                SDimension16 size;
                pane->GetFrameSize(size);
                pane->ResizeFrameTo(size.width, int16_t(height), true);
            }
    AdjustImageSize(true);
}

void CPaneTable::SelectCell(const STableCell& cell)
{
    if (mSelector != nullptr)
        mSelector->SelectCell(cell);
}

void CPaneTable::UnselectCell(const STableCell& cell)
{
    if (mSelector != nullptr)
        mSelector->UnselectCell(cell);
}

void CPaneTable::HiliteCell(const STableCell& cell, bool on)
{
    // A row looks selected because its view draws its node's flag.
    if (auto* view = dynamic_cast<CBaseCellView*>(GetCellPane(cell))) {
        view->SetSelected(on, false);
        view->Refresh();
    }
}

// The table passes itself as the parameter so that ListenToMessage can tell its own message from
// another table's.
void CPaneTable::SelectionChanged()
{
    BroadcastMessage('clcC', this);
    BroadcastMessage('TofD', nullptr);
}

void CPaneTable::ListenToMessage(MessageT message, void* parameter)
{
    // The selection lives in the document, so the other table's rows must show it too.
    if (message == 'clcC' && parameter != this)
        Refresh();
}

// Cells are looked up in image coordinates, so the port point is converted twice; FindHitPart
// takes the unconverted port point. A press that hits no cell clears the selection, just like one
// on hitPart_OutsideRows.
void CPaneTable::Click(SMouseDownEvent& event)
{
    Point local = event.wherePort;
    PortToLocalPoint(local);
    SPoint32 image;
    LocalToImagePoint(local, image);
    STableCell cell;
    if (!GetCellHitBy(image, cell)) {
        BroadcastMessage('TofD', nullptr);
        UnselectAllCells();
        return;
    }
    auto* view = dynamic_cast<CBaseCellView*>(GetCellPane(cell));
    if (view == nullptr)
        return;
    // The timeline's selector also gets the view, which it needs to decide on a track drag.
    // Another kind of selector gets the plain ClickSelect.
    auto selectPress = [&] {
        if (auto* selector = dynamic_cast<CPaneTableSelector*>(mSelector))
            selector->ClickSelectWithDrag(event, cell, view);
        else if (mSelector != nullptr)
            mSelector->ClickSelect(cell, event);
    };
    switch (view->FindHitPart(event.wherePort)) {
    case hitPart_OutsideRows:
        BroadcastMessage('TofD', nullptr);
        UnselectAllCells();
        break;
    case hitPart_Subpane:
        view->Click(event);
        break;
    case hitPart_Select:
        selectPress();
        break;
    case hitPart_SelectThenPass:
        // Selection comes first, so the view handles the press with the selection already updated.
        selectPress();
        view->Click(event);
        break;
    default:
        break;
    }
}

// Runs after every resize and column insertion, because either may come first: with no column or
// no geometry yet there is nothing to fit. The views do not follow the column by themselves, so
// each is placed again at the new width.
void CPaneTable::FitColumn()
{
    if (!mFitColumnToFrame || mCols < 1 || mGeometry == nullptr)
        return;
    Rect frame;
    CalcLocalFrameRect(frame);
    mGeometry->SetColWidth(uint16_t(frame.right - frame.left), 1, 1);
    for (TableIndexT row = 1; row <= mRows; ++row)
        if (LPane* pane = GetCellPane(STableCell(row, 1)))
            PlaceCellPane(pane, row, 1);
    AdjustImageSize(false);
}

void CPaneTable::ResizeFrameBy(int16_t dw, int16_t dh, bool refresh)
{
    LTableView::ResizeFrameBy(dw, dh, refresh);
    FitColumn();
}

void CPaneTable::InsertCols(TableIndexT count, TableIndexT afterCol)
{
    LTableView::InsertCols(count, afterCol);
    FitColumn();
}

// Subtracts every cell's rectangle from the frame and paints the bounding box of what is left. In
// a frame 300 high whose rows fill the top 120 across the full width, the box runs from 120 to
// 300.
void CPaneTable::DrawSelf()
{
    Rect frame;
    CalcLocalFrameRect(frame);
    HRGN area = CreateRectRgn(frame.left, frame.top, frame.right, frame.bottom);
    if (area == nullptr)
        return;
    STableCell cell;
    while (GetNextCell(cell)) {
        Rect r;
        if (!GetLocalCellRect(cell, r))
            continue;
        HRGN covered = CreateRectRgn(r.left, r.top, r.right, r.bottom);
        // If the region could not be made, the cell is just not subtracted. Each region handle has
        // to be deleted here, or one would leak per cell on every draw.
        if (covered != nullptr) {
            CombineRgn(area, area, covered, RGN_DIFF);
            DeleteObject(covered);
        }
    }
    RECT box;
    const int kind = GetRgnBox(area, &box);
    DeleteObject(area);
    StColorPenSaver saver;
    ApplyForeAndBackColors();
    // NULLREGION means the rows cover the whole frame; after ERROR the box holds nothing usable,
    // so it is not read.
    if (kind != NULLREGION && kind != ERROR) {
        SetForeColorRGB(&mBackColor);
        // Rect is ordered top, left, bottom, right, unlike the Windows RECT, so the fields are
        // matched by name.
        const Rect paint = {int16_t(box.top), int16_t(box.left), int16_t(box.bottom), int16_t(box.right)};
        PaintRectangle(&paint);
    }
}

// Invalidates the area instead of painting over the mark, so the rows redraw themselves. Row 0
// stands for the top three pixels of the frame; any other row gives the band from its top edge to
// below the frame's bottom, which also covers a mark drawn under the row. The corners are
// converted because InvalPortRect is given port coordinates.
void CPaneTable::EraseDropMark(TableIndexT row)
{
    Rect r;
    CalcLocalFrameRect(r);
    if (row == 0) {
        r.bottom = int16_t(r.top + 3);
    } else {
        Rect cellRect;
        GetLocalCellRect(STableCell(row, 1), cellRect);
        r.top = cellRect.top;
        r.bottom = int16_t(r.bottom + 3);
    }
    Point topLeft = {r.top, r.left}, bottomRight = {r.bottom, r.right};
    LocalToPortPoint(topLeft);
    LocalToPortPoint(bottomRight);
    InvalPortRect(this, Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h});
    UpdatePort();
}

// Focuses the table itself, so it can be called outside a draw pass. The row must be a real one
// here, unlike in EraseDropMark, where 0 has a meaning of its own.
void CPaneTable::DrawDropMark(TableIndexT row, uint8_t placement, int32_t depth)
{
    FocusDraw();
    StColorPenSaver saver;
    const RGBColor black = {0, 0, 0}, white = {0xFFFF, 0xFFFF, 0xFFFF};
    SetForeColorRGB(&black);
    SetBackColorRGB(&white);
    Rect frame;
    CalcLocalFrameRect(frame);
    const int16_t left = int16_t(frame.left + 12 * depth);
    Rect cell;
    GetLocalCellRect(STableCell(row, 1), cell);
    switch (placement) {
    case 1:
        PenSize(3, 3);
        PenMoveTo(left, cell.top);
        PenLineTo(frame.right, cell.top);
        break;
    // Draws bottom, top and left edges only; the right side stays open at the frame's edge. The
    // bottom line sits two pixels up to leave room for the two-pixel pen within the row.
    case 2:
        PenSize(2, 2);
        PenMoveTo(left, int16_t(cell.bottom - 2));
        PenLineTo(frame.right, int16_t(cell.bottom - 2));
        PenMoveTo(left, cell.top);
        PenLineTo(frame.right, cell.top);
        PenMoveTo(left, cell.top);
        PenLineTo(left, int16_t(cell.bottom - 2));
        break;
    case 3:
        PenSize(3, 3);
        PenMoveTo(left, int16_t(cell.bottom - 1));
        PenLineTo(frame.right, int16_t(cell.bottom - 1));
        break;
    default:
        break;
    }
}
