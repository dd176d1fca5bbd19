/*
 * Holds one selected cell, or the null cell for no selection, and tells the table about changes.
 * Selecting switches the old cell's highlight off, records the new cell, switches its highlight on
 * and then reports the change. Row insertions and removals renumber the recorded cell so that it
 * keeps naming the same content.
 */
#include "framework/LTableSelector.h"

bool LTableSingleSelector::CellIsSelected(const STableCell& cell) const
{
    return !cell.IsNullCell() && cell == mSelectedCell;
}

void LTableSingleSelector::SelectCell(const STableCell& cell)
{
    // Selecting the selected cell again sends no callbacks, and an invalid cell leaves the
    // selection alone.
    if (cell == mSelectedCell || !mTableView->IsValidCell(cell))
        return;
    if (!mSelectedCell.IsNullCell())
        mTableView->HiliteCell(mSelectedCell, false);
    mSelectedCell = cell;
    mTableView->HiliteCell(cell, true);
    mTableView->SelectionChanged();
}

void LTableSingleSelector::UnselectCell(const STableCell& cell)
{
    if (cell.IsNullCell() || cell != mSelectedCell)
        return;
    UnselectAllCells();
}

void LTableSingleSelector::UnselectAllCells()
{
    if (mSelectedCell.IsNullCell())
        return;
    // The copy is needed because the member is cleared first, so that CellIsSelected already
    // answers false during the callbacks.
    const STableCell was = mSelectedCell;
    mSelectedCell = STableCell();
    mTableView->HiliteCell(was, false);
    mTableView->SelectionChanged();
}

bool LTableSingleSelector::DragSelect(const STableCell& cell, const SMouseDownEvent& event)
{
    if (cell.IsNullCell())
        return false;
    ClickSelect(cell, event);
    return true;
}

void LTableSingleSelector::InsertRows(TableIndexT count, TableIndexT afterRow)
{
    // Rows up to afterRow keep their numbers: inserting 2 after row 2 turns selected row 3 into 5,
    // but leaves row 2.
    if (!mSelectedCell.IsNullCell() && mSelectedCell.row > afterRow)
        mSelectedCell.row += count;
}

void LTableSingleSelector::RemoveRows(TableIndexT count, TableIndexT fromRow)
{
    if (mSelectedCell.IsNullCell() || mSelectedCell.row < fromRow)
        return;
    // Removing 2 rows from row 3 clears a selection in row 3 or 4 and turns row 5 into 3. A
    // cleared cell gets no HiliteCell call, since its row has already left the table.
    if (mSelectedCell.row < fromRow + count) {
        mSelectedCell = STableCell();
        mTableView->SelectionChanged();
    } else {
        mSelectedCell.row -= count;
    }
}
