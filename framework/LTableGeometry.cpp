/*
 * Keeps a list of row heights, a list of column widths and one flat grid of owned pane pointers,
 * which must stay in step: the grid has rows times columns entries, row after row. Cell positions
 * are not stored but summed from the sizes on each query, while the panes carry their own
 * positions and are shifted by MovePanesFrom when row heights change or rows come and go. Callers
 * count rows and columns from 1 and the vectors from 0, hence the subtractions of 1.
 */
#include "framework/LTableGeometry.h"

// The grid takes the table's size as it is now; later changes must come through the insert and
// remove methods. A null table gives an empty grid.
LTablePaneHostingGeometry::LTablePaneHostingGeometry(LTableView* table, uint16_t colWidth, uint16_t rowHeight)
    : LTableGeometry(table), mDefaultColWidth(colWidth), mDefaultRowHeight(rowHeight)
{
    TableIndexT rows = 0, cols = 0;
    if (table != nullptr)
        table->GetTableSize(rows, cols);
    mRowHeights.assign(rows, rowHeight);
    mColWidths.assign(cols, colWidth);
    mPanes.assign(size_t(rows) * cols, nullptr);
}

LTablePaneHostingGeometry::~LTablePaneHostingGeometry()
{
    for (LPane* pane : mPanes)
        delete pane;
}

// Adds up the sizes ahead of the cell: with row heights 20 and 30, row 2 gets top 20 and bottom
// 50. A cell outside the grid gives four zeros.
void LTablePaneHostingGeometry::GetImageCellBounds(const STableCell& cell, int32_t& left, int32_t& top,
                                                   int32_t& right, int32_t& bottom) const
{
    left = top = right = bottom = 0;
    if (cell.row < 1 || cell.row > mRowHeights.size() || cell.col < 1 || cell.col > mColWidths.size())
        return;
    for (TableIndexT r = 1; r < cell.row; ++r)
        top += mRowHeights[r - 1];
    for (TableIndexT c = 1; c < cell.col; ++c)
        left += mColWidths[c - 1];
    bottom = top + mRowHeights[cell.row - 1];
    right = left + mColWidths[cell.col - 1];
}

// A cell includes its top and left edges but not its bottom and right ones: with row heights 20
// and 30, v = 20 hits row 2 and v = 50 hits none. A row of height 0 can't be hit. On a miss the
// cell argument is left as it was.
bool LTablePaneHostingGeometry::GetCellHitBy(const SPoint32& imagePoint, STableCell& cell) const
{
    if (imagePoint.h < 0 || imagePoint.v < 0)
        return false;
    int32_t v = 0;
    TableIndexT row = 0;
    for (size_t r = 0; r < mRowHeights.size(); ++r) {
        if (imagePoint.v < v + mRowHeights[r]) {
            row = TableIndexT(r + 1);
            break;
        }
        v += mRowHeights[r];
    }
    int32_t h = 0;
    TableIndexT col = 0;
    for (size_t c = 0; c < mColWidths.size(); ++c) {
        if (imagePoint.h < h + mColWidths[c]) {
            col = TableIndexT(c + 1);
            break;
        }
        h += mColWidths[c];
    }
    // Still 0 means the loop ran out, so the point lies below the last row or right of the last
    // column.
    if (row == 0 || col == 0)
        return false;
    cell = STableCell(row, col);
    return true;
}

void LTablePaneHostingGeometry::GetTableDimensions(uint32_t& width, uint32_t& height) const
{
    width = height = 0;
    for (uint16_t w : mColWidths)
        width += w;
    for (uint16_t h : mRowHeights)
        height += h;
}

// A row outside the grid answers 0, just as a row whose height is 0 does.
uint16_t LTablePaneHostingGeometry::GetRowHeight(TableIndexT row) const
{
    return row >= 1 && row <= mRowHeights.size() ? mRowHeights[row - 1] : 0;
}

uint16_t LTablePaneHostingGeometry::GetColWidth(TableIndexT col) const
{
    return col >= 1 && col <= mColWidths.size() ? mColWidths[col - 1] : 0;
}

// Shifts the panes of firstRow and of the rows below it; cells without a pane are skipped. Rows
// are looked up by their present numbers, so heights and grid must already have their new shape. A
// firstRow past the end moves nothing.
void LTablePaneHostingGeometry::MovePanesFrom(TableIndexT firstRow, int32_t dv)
{
    if (dv == 0)
        return;
    for (size_t r = firstRow; r <= mRowHeights.size(); ++r)
        for (size_t c = 1; c <= mColWidths.size(); ++c)
            if (LPane* pane = mPanes[IndexOf(STableCell(TableIndexT(r), TableIndexT(c)))])
                pane->MoveBy(0, dv, true);
}

void LTablePaneHostingGeometry::SetRowHeight(uint16_t height, TableIndexT fromRow, TableIndexT toRow)
{
    if (fromRow < 1)
        fromRow = 1;
    // After both limits are clamped, a range wholly past the end is empty: with three rows, 5 to 9
    // becomes 5 to 3 and the loop does not run.
    if (toRow > mRowHeights.size())
        toRow = TableIndexT(mRowHeights.size());
    // Each row moves the panes below it by its own change, so the shifts add up. With three rows
    // of 20, setting rows 1 and 2 to 30 moves row 2 by 10 and row 3 by 10 twice.
    for (TableIndexT r = fromRow; r <= toRow; ++r) {
        const int32_t dv = int32_t(height) - mRowHeights[r - 1];
        mRowHeights[r - 1] = height;
        MovePanesFrom(r + 1, dv);
    }
}

void LTablePaneHostingGeometry::SetColWidth(uint16_t width, TableIndexT fromCol, TableIndexT toCol)
{
    if (fromCol < 1)
        fromCol = 1;
    if (toCol > mColWidths.size())
        toCol = TableIndexT(mColWidths.size());
    for (TableIndexT c = fromCol; c <= toCol; ++c)
        mColWidths[c - 1] = width;
}

void LTablePaneHostingGeometry::InsertRows(TableIndexT count, TableIndexT afterRow)
{
    if (afterRow > mRowHeights.size())
        afterRow = TableIndexT(mRowHeights.size());
    mRowHeights.insert(mRowHeights.begin() + afterRow, count, mDefaultRowHeight);
    // The new cells start without panes. The offset is whole rows times the column count, so
    // existing rows stay intact.
    mPanes.insert(mPanes.begin() + ptrdiff_t(size_t(afterRow) * mColWidths.size()),
                  size_t(count) * mColWidths.size(), nullptr);
    // The old row afterRow + 1 now has this number. Inserting 2 rows of 20 after row 1 turns row 2
    // into row 4 and moves it down by 40.
    MovePanesFrom(afterRow + count + 1, int32_t(count) * mDefaultRowHeight);
}

void LTablePaneHostingGeometry::RemoveRows(TableIndexT count, TableIndexT fromRow)
{
    if (fromRow < 1 || fromRow > mRowHeights.size())
        return;
    // Cuts the count to the rows that exist: with 5 rows, removing 10 from row 4 removes 5 - 4 + 1
    // = 2. The check on fromRow above keeps this unsigned subtraction from wrapping.
    if (count > mRowHeights.size() - fromRow + 1)
        count = TableIndexT(mRowHeights.size() - fromRow + 1);
    // Summed before the heights are erased, because the rows below must move up by exactly this
    // much.
    int32_t removed = 0;
    for (TableIndexT r = fromRow; r < fromRow + count; ++r)
        removed += mRowHeights[r - 1];
    const size_t first = size_t(fromRow - 1) * mColWidths.size();
    const size_t n = size_t(count) * mColWidths.size();
    for (size_t i = first; i < first + n; ++i)
        delete mPanes[i];
    mPanes.erase(mPanes.begin() + ptrdiff_t(first), mPanes.begin() + ptrdiff_t(first + n));
    mRowHeights.erase(mRowHeights.begin() + (fromRow - 1), mRowHeights.begin() + (fromRow - 1 + count));
    // The first row after the removed ones has taken the number fromRow, so moving starts there.
    MovePanesFrom(fromRow, -removed);
}

void LTablePaneHostingGeometry::InsertCols(TableIndexT count, TableIndexT afterCol)
{
    if (afterCol > mColWidths.size())
        afterCol = TableIndexT(mColWidths.size());
    const size_t oldCols = mColWidths.size();
    std::vector<LPane*> panes;
    panes.reserve(mRowHeights.size() * (oldCols + count));
    // Widening changes the length of every row, so the grid is rebuilt instead of patched. With 2
    // columns and 1 inserted after column 1, each row becomes old entry 0, null, old entry 1.
    for (size_t r = 0; r < mRowHeights.size(); ++r) {
        for (size_t c = 0; c < oldCols + count; ++c) {
            if (c < afterCol)
                panes.push_back(mPanes[r * oldCols + c]);
            else if (c < afterCol + count)
                panes.push_back(nullptr);
            else
                panes.push_back(mPanes[r * oldCols + c - count]);
        }
    }
    mPanes.swap(panes);
    // The number of widths is the row length that IndexOf multiplies by, so it has to change along
    // with the grid.
    mColWidths.insert(mColWidths.begin() + afterCol, count, mDefaultColWidth);
}

void LTablePaneHostingGeometry::RemoveCols(TableIndexT count, TableIndexT fromCol)
{
    if (fromCol < 1 || fromCol > mColWidths.size())
        return;
    if (count > mColWidths.size() - fromCol + 1)
        count = TableIndexT(mColWidths.size() - fromCol + 1);
    const size_t oldCols = mColWidths.size();
    std::vector<LPane*> panes;
    for (size_t r = 0; r < mRowHeights.size(); ++r) {
        for (size_t c = 0; c < oldCols; ++c) {
            LPane* pane = mPanes[r * oldCols + c];
            // Here c counts from 0 and fromCol from 1. Removing 1 column from column 2 of 3
            // deletes the pane at c = 1 and keeps those at 0 and 2.
            if (c + 1 >= fromCol && c + 1 < fromCol + count)
                delete pane;
            else
                panes.push_back(pane);
        }
    }
    mPanes.swap(panes);
    mColWidths.erase(mColWidths.begin() + (fromCol - 1), mColWidths.begin() + (fromCol - 1 + count));
}

// Null means either an empty cell or one outside the grid. The geometry still owns the pane it
// returns.
LPane* LTablePaneHostingGeometry::GetCellPane(const STableCell& cell) const
{
    if (cell.row < 1 || cell.row > mRowHeights.size() || cell.col < 1 || cell.col > mColWidths.size())
        return nullptr;
    return mPanes[IndexOf(cell)];
}

void LTablePaneHostingGeometry::SetCellPane(const STableCell& cell, LPane* pane)
{
    // The pane is not taken over for a cell outside the grid; it remains the caller's to delete.
    if (cell.row < 1 || cell.row > mRowHeights.size() || cell.col < 1 || cell.col > mColWidths.size())
        return;
    LPane*& held = mPanes[IndexOf(cell)];
    // Setting the same pane again must not delete it. Passing null deletes the held pane and
    // empties the cell.
    if (held != pane)
        delete held;
    held = pane;
}
