/*
 * Stores the cells of a table as one block of bytes, row after row, with the same number of bytes
 * for each cell. Reads and writes compute an offset from the 1-based cell. Inserting or removing
 * rows shifts whole stretches of the block, whereas column changes alter the row length and so
 * rebuild it. The row and column counts kept here must match the block's size after each change.
 */
#include "framework/LTableStorage.h"
#include <cstring>

LTableArrayStorage::LTableArrayStorage(LTableView* table, uint32_t cellSize) : LTableStorage(table), mCellSize(cellSize)
{
    // The size is read once; later changes arrive through the insert and remove methods. With a
    // null table both counts stay 0.
    if (table != nullptr)
        table->GetTableSize(mRows, mCols);
    mData.assign(size_t(mRows) * mCols * mCellSize, 0);
}

void LTableArrayStorage::SetCellData(const STableCell& cell, const void* data, uint32_t size)
{
    if (cell.row < 1 || cell.row > mRows || cell.col < 1 || cell.col > mCols || data == nullptr)
        return;
    // With 3 columns and 4 bytes per cell, cell (2, 3) starts at (1 * 3 + 2) * 4 = 20.
    const size_t at = (size_t(cell.row - 1) * mCols + (cell.col - 1)) * mCellSize;
    // Shorter data overwrites just the front of the cell; its remaining bytes keep their old
    // values.
    std::memcpy(&mData[at], data, size < mCellSize ? size : mCellSize);
}

bool LTableArrayStorage::GetCellData(const STableCell& cell, void* data, uint32_t size) const
{
    if (cell.row < 1 || cell.row > mRows || cell.col < 1 || cell.col > mCols || data == nullptr)
        return false;
    const size_t at = (size_t(cell.row - 1) * mCols + (cell.col - 1)) * mCellSize;
    // When the buffer is larger than a cell, the bytes past the cell size are left untouched.
    std::memcpy(data, &mData[at], size < mCellSize ? size : mCellSize);
    return true;
}

void LTableArrayStorage::InsertRows(TableIndexT count, TableIndexT afterRow)
{
    if (afterRow > mRows)
        afterRow = mRows;
    const size_t rowBytes = size_t(mCols) * mCellSize;
    // New rows are zero-filled.
    mData.insert(mData.begin() + ptrdiff_t(afterRow * rowBytes), count * rowBytes, 0);
    mRows += count;
}

void LTableArrayStorage::RemoveRows(TableIndexT count, TableIndexT fromRow)
{
    if (fromRow < 1 || fromRow > mRows)
        return;
    // With 5 rows, removing 9 from row 4 is cut to 2.
    if (count > mRows - fromRow + 1)
        count = mRows - fromRow + 1;
    const size_t rowBytes = size_t(mCols) * mCellSize;
    mData.erase(mData.begin() + ptrdiff_t((fromRow - 1) * rowBytes),
                mData.begin() + ptrdiff_t((fromRow - 1 + count) * rowBytes));
    mRows -= count;
}

void LTableArrayStorage::InsertCols(TableIndexT count, TableIndexT afterCol)
{
    if (afterCol > mCols)
        afterCol = mCols;
    std::vector<uint8_t> data(size_t(mRows) * (mCols + count) * mCellSize, 0);
    for (size_t r = 0; r < mRows; ++r)
        for (size_t c = 0; c < mCols; ++c) {
            // Columns after the insertion point move right by count. Inserting 1 after column 1
            // sends c = 1 to 2 and leaves entry 1 zeroed.
            const size_t to = c < afterCol ? c : c + count;
            std::memcpy(&data[(r * (mCols + count) + to) * mCellSize], &mData[(r * mCols + c) * mCellSize], mCellSize);
        }
    mData.swap(data);
    mCols += count;
}

void LTableArrayStorage::RemoveCols(TableIndexT count, TableIndexT fromCol)
{
    if (fromCol < 1 || fromCol > mCols)
        return;
    if (count > mCols - fromCol + 1)
        count = mCols - fromCol + 1;
    std::vector<uint8_t> data;
    // Copies the kept cells in order; mCols must stay the old count until the loop is done, as it
    // locates the source bytes.
    for (size_t r = 0; r < mRows; ++r)
        for (size_t c = 0; c < mCols; ++c)
            if (c + 1 < fromCol || c + 1 >= fromCol + count)
                data.insert(data.end(), mData.begin() + ptrdiff_t((r * mCols + c) * mCellSize),
                            mData.begin() + ptrdiff_t((r * mCols + c + 1) * mCellSize));
    mData.swap(data);
    mCols -= count;
}
