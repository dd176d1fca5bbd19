/*
 * Keeps the row and column counts and passes the work on to the geometry, storage and selector,
 * each of which may be absent. A structural change is clamped here once, handed to the helpers in
 * that order, and ends with the image being resized to the geometry's new totals. Hit testing,
 * cell bounds and scrolling go through the geometry, and selection calls through the selector.
 */
#include "framework/LTableView.h"
#include "framework/LTableGeometry.h"
#include "framework/LTableSelector.h"
#include "framework/LTableStorage.h"

// A new table has no rows, columns or helpers. Helpers that read the table's size when built see
// the counts of that moment.
LTableView::LTableView(const SPaneInfo& pane, const SViewInfo& view) : LView(pane, view) {}

LTableView::LTableView(LStream* stream) : LView(stream) {}

LTableView::~LTableView()
{
    // The hosted panes are subpanes as well: the geometry deletes them first, so that the view
    // does not delete them a second time.
    delete mGeometry;
    mGeometry = nullptr;
    delete mSelector;
    mSelector = nullptr;
    delete mStorage;
    mStorage = nullptr;
}

void LTableView::SetTableGeometry(LTableGeometry* geometry)
{
    // Without this test, setting the geometry already in use would delete it and keep a dangling
    // pointer. Null is accepted and leaves the table without a geometry. The image is not resized
    // here; AdjustImageSize does that.
    if (geometry == mGeometry)
        return;
    delete mGeometry;
    mGeometry = geometry;
}

void LTableView::SetTableSelector(LTableSelector* selector)
{
    if (selector == mSelector)
        return;
    delete mSelector;
    mSelector = selector;
}

void LTableView::SetTableStorage(LTableStorage* storage)
{
    if (storage == mStorage)
        return;
    delete mStorage;
    mStorage = storage;
}

bool LTableView::IsValidCell(const STableCell& cell) const
{
    return cell.row >= 1 && cell.row <= mRows && cell.col >= 1 && cell.col <= mCols;
}

void LTableView::InsertRows(TableIndexT count, TableIndexT afterRow)
{
    if (count == 0)
        return;
    // A large afterRow therefore means appending at the end, and the helpers receive the clamped
    // value.
    if (afterRow > mRows)
        afterRow = mRows;
    mRows += count;
    if (mGeometry != nullptr)
        mGeometry->InsertRows(count, afterRow);
    if (mStorage != nullptr)
        mStorage->InsertRows(count, afterRow);
    if (mSelector != nullptr)
        mSelector->InsertRows(count, afterRow);
    AdjustImageSize(true);
}

void LTableView::RemoveRows(TableIndexT count, TableIndexT fromRow)
{
    // A count of 0 is harmless, so RemoveAllRows may be called on an empty table.
    if (count == 0 || fromRow < 1 || fromRow > mRows)
        return;
    // With 10 rows, removing 5 from row 8 is cut to 10 - 8 + 1 = 3. The test above guarantees that
    // the subtraction doesn't wrap.
    if (count > mRows - fromRow + 1)
        count = mRows - fromRow + 1;
    if (mGeometry != nullptr)
        mGeometry->RemoveRows(count, fromRow);
    if (mStorage != nullptr)
        mStorage->RemoveRows(count, fromRow);
    // The count drops before the selector is told, because the selector may call SelectionChanged,
    // and code run from there should see the new row count with geometry and storage already up to
    // date.
    mRows -= count;
    if (mSelector != nullptr)
        mSelector->RemoveRows(count, fromRow);
    // Comes last, since it asks the geometry for its new totals.
    AdjustImageSize(true);
}

void LTableView::InsertCols(TableIndexT count, TableIndexT afterCol)
{
    if (count == 0)
        return;
    if (afterCol > mCols)
        afterCol = mCols;
    // As with rows, the table's own count grows before the helpers hear of the change.
    mCols += count;
    if (mGeometry != nullptr)
        mGeometry->InsertCols(count, afterCol);
    if (mStorage != nullptr)
        mStorage->InsertCols(count, afterCol);
    if (mSelector != nullptr)
        mSelector->InsertCols(count, afterCol);
    AdjustImageSize(true);
}

void LTableView::RemoveCols(TableIndexT count, TableIndexT fromCol)
{
    if (count == 0 || fromCol < 1 || fromCol > mCols)
        return;
    if (count > mCols - fromCol + 1)
        count = mCols - fromCol + 1;
    if (mGeometry != nullptr)
        mGeometry->RemoveCols(count, fromCol);
    if (mStorage != nullptr)
        mStorage->RemoveCols(count, fromCol);
    // Lowered before the selector's turn for the same reason as in RemoveRows.
    mCols -= count;
    if (mSelector != nullptr)
        mSelector->RemoveCols(count, fromCol);
    AdjustImageSize(true);
}

// Steps right, then to the start of the next row: in a 2 by 3 table, (1, 3) is followed by (2, 1).
// After the last cell it returns false and leaves the cell at (3, 1), which is not valid, so a
// loop must test the result before using the cell.
bool LTableView::GetNextCell(STableCell& cell) const
{
    if (mRows == 0 || mCols == 0)
        return false;
    if (cell.row == 0) {
        cell = STableCell(1, 1);
        return true;
    }
    if (cell.col < mCols) {
        ++cell.col;
    } else {
        ++cell.row;
        cell.col = 1;
    }
    return cell.row <= mRows;
}

bool LTableView::GetCellHitBy(const SPoint32& imagePoint, STableCell& cell) const
{
    // The geometry leaves the cell alone on a miss, so it is nulled first. The final IsValidCell
    // test refuses a cell that the geometry has but the table does not.
    cell = STableCell();
    return mGeometry != nullptr && mGeometry->GetCellHitBy(imagePoint, cell) && IsValidCell(cell);
}

void LTableView::GetImageCellBounds(const STableCell& cell, int32_t& left, int32_t& top, int32_t& right,
                                    int32_t& bottom) const
{
    left = top = right = bottom = 0;
    if (mGeometry != nullptr && IsValidCell(cell))
        mGeometry->GetImageCellBounds(cell, left, top, right, bottom);
}

// The result is the whole cell, not clipped to the frame, even if only part of it shows.
bool LTableView::GetLocalCellRect(const STableCell& cell, Rect& rect) const
{
    rect = Rect{0, 0, 0, 0};
    if (!IsValidCell(cell))
        return false;
    int32_t left, top, right, bottom;
    GetImageCellBounds(cell, left, top, right, bottom);
    // Local coordinates are image coordinates; only what lies in the frame can be seen.
    Rect frame;
    if (!CalcLocalFrameRect(frame))
        return false;
    // Edges that merely touch do not count as visible. The test is done on 32-bit values, before
    // the bounds are narrowed to the 16-bit fields of Rect.
    if (right <= frame.left || left >= frame.right || bottom <= frame.top || top >= frame.bottom)
        return false;
    rect = Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
    return true;
}

// Scrolls by the least distance that brings the cell in, and not at all along a direction where it
// already fits.
void LTableView::ScrollCellIntoFrame(const STableCell& cell)
{
    if (!IsValidCell(cell))
        return;
    int32_t left, top, right, bottom;
    GetImageCellBounds(cell, left, top, right, bottom);
    SPoint32 pos;
    GetScrollPosition(pos);
    int32_t dh = 0, dv = 0;
    // With the scroll position at 100 and a frame 200 high, a cell from 290 to 320 gives dv = 320
    // - 300 = 20, and one from 80 to 110 gives -20. The top is tested first, so a cell taller than
    // the frame that starts above it is aligned by its top.
    if (top < pos.v)
        dv = top - pos.v;
    else if (bottom > pos.v + mFrameSize.height)
        dv = bottom - (pos.v + mFrameSize.height);
    if (left < pos.h)
        dh = left - pos.h;
    else if (right > pos.h + mFrameSize.width)
        dh = right - (pos.h + mFrameSize.width);
    ScrollPinnedImageBy(dh, dv, true);
}

void LTableView::SetRowHeight(uint16_t height, TableIndexT fromRow, TableIndexT toRow)
{
    if (mGeometry != nullptr)
        mGeometry->SetRowHeight(height, fromRow, toRow);
    // New heights change the total, so the image has to follow.
    AdjustImageSize(true);
}

void LTableView::SetColWidth(uint16_t width, TableIndexT fromCol, TableIndexT toCol)
{
    if (mGeometry != nullptr)
        mGeometry->SetColWidth(width, fromCol, toCol);
    AdjustImageSize(true);
}

bool LTableView::CellIsSelected(const STableCell& cell) const
{
    // Without a selector no cell counts as selected, and the selection calls below do nothing.
    return mSelector != nullptr && mSelector->CellIsSelected(cell);
}

void LTableView::SelectCell(const STableCell& cell)
{
    if (mSelector != nullptr)
        mSelector->SelectCell(cell);
}

void LTableView::UnselectCell(const STableCell& cell)
{
    if (mSelector != nullptr)
        mSelector->UnselectCell(cell);
}

void LTableView::SelectAllCells()
{
    if (mSelector != nullptr)
        mSelector->SelectAllCells();
}

void LTableView::UnselectAllCells()
{
    if (mSelector != nullptr)
        mSelector->UnselectAllCells();
}

void LTableView::AdjustImageSize(bool refresh)
{
    // The zeros stand when there is no geometry, giving an empty image.
    uint32_t width = 0, height = 0;
    if (mGeometry != nullptr)
        mGeometry->GetTableDimensions(width, height);
    ResizeImageTo(int32_t(width), int32_t(height), refresh);
}
