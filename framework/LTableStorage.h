// What a table's cells hold: the array kind keeps a fixed number of bytes per cell.
#pragma once
#include "framework/LTableView.h"
#include <vector>

class LTableStorage {
public:
    explicit LTableStorage(LTableView* table) : mTable(table) {}
    virtual ~LTableStorage() = default;
    LTableStorage(const LTableStorage&) = delete;
    LTableStorage& operator=(const LTableStorage&) = delete;

    virtual void InsertRows(TableIndexT count, TableIndexT afterRow) = 0;
    virtual void RemoveRows(TableIndexT count, TableIndexT fromRow) = 0;
    virtual void InsertCols(TableIndexT count, TableIndexT afterCol) = 0;
    virtual void RemoveCols(TableIndexT count, TableIndexT fromCol) = 0;

protected:
    LTableView* mTable;
};

class LTableArrayStorage : public LTableStorage {
public:
    LTableArrayStorage(LTableView* table, uint32_t cellSize);

    // Bytes beyond the cell size are not copied; an invalid cell reads and writes nothing.
    void SetCellData(const STableCell& cell, const void* data, uint32_t size);
    bool GetCellData(const STableCell& cell, void* data, uint32_t size) const;

    void InsertRows(TableIndexT count, TableIndexT afterRow) override;
    void RemoveRows(TableIndexT count, TableIndexT fromRow) override;
    void InsertCols(TableIndexT count, TableIndexT afterCol) override;
    void RemoveCols(TableIndexT count, TableIndexT fromCol) override;

private:
    uint32_t mCellSize;
    TableIndexT mRows = 0;
    TableIndexT mCols = 0;
    std::vector<uint8_t> mData;  // row by row
};
