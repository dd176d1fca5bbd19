// A scrolling view of cells in rows and columns, numbered from 1. What a cell holds, how big the
// rows and columns are and which cells are selected are asked of three helpers the table owns: a
// storage, a geometry and a selector. The table tells each of them about inserted and removed rows.
#pragma once
#include "framework/LView.h"

typedef uint32_t TableIndexT;

// (0, 0) is no cell.
struct STableCell {
    TableIndexT row = 0;
    TableIndexT col = 0;
    STableCell() = default;
    STableCell(TableIndexT r, TableIndexT c) : row(r), col(c) {}
    bool IsNullCell() const { return row == 0 && col == 0; }
    bool operator==(const STableCell& o) const { return row == o.row && col == o.col; }
    bool operator!=(const STableCell& o) const { return !(*this == o); }
};

class LTableGeometry;
class LTableSelector;
class LTableStorage;

class LTableView : public LView {
public:
    enum : uint32_t { class_ID = 'tabv' };

    LTableView(const SPaneInfo& pane, const SViewInfo& view);
    explicit LTableView(LStream* stream);
    ~LTableView() override;

    // The table owns its helpers; setting one deletes the one before.
    void SetTableGeometry(LTableGeometry* geometry);
    void SetTableSelector(LTableSelector* selector);
    void SetTableStorage(LTableStorage* storage);
    LTableGeometry* GetTableGeometry() const { return mGeometry; }
    LTableSelector* GetTableSelector() const { return mSelector; }
    LTableStorage* GetTableStorage() const { return mStorage; }

    void GetTableSize(TableIndexT& rows, TableIndexT& cols) const
    {
        rows = mRows;
        cols = mCols;
    }
    bool IsValidCell(const STableCell& cell) const;
    bool IsValidRow(TableIndexT row) const { return row >= 1 && row <= mRows; }

    virtual void InsertRows(TableIndexT count, TableIndexT afterRow);
    virtual void RemoveRows(TableIndexT count, TableIndexT fromRow);
    virtual void InsertCols(TableIndexT count, TableIndexT afterCol);
    virtual void RemoveCols(TableIndexT count, TableIndexT fromCol);
    void RemoveAllRows() { RemoveRows(mRows, 1); }

    // Cell iteration, row by row: a null cell gives (1, 1); false past the last cell.
    bool GetNextCell(STableCell& cell) const;
    // Image coordinates.
    bool GetCellHitBy(const SPoint32& imagePoint, STableCell& cell) const;
    void GetImageCellBounds(const STableCell& cell, int32_t& left, int32_t& top, int32_t& right,
                            int32_t& bottom) const;
    // False, and an empty rectangle with top 0, for a cell that cannot be seen.
    bool GetLocalCellRect(const STableCell& cell, Rect& rect) const;
    void ScrollCellIntoFrame(const STableCell& cell);

    virtual void SetRowHeight(uint16_t height, TableIndexT fromRow, TableIndexT toRow);
    virtual void SetColWidth(uint16_t width, TableIndexT fromCol, TableIndexT toCol);

    // Selection goes through the selector, which calls back HiliteCell and SelectionChanged.
    virtual bool CellIsSelected(const STableCell& cell) const;
    virtual void SelectCell(const STableCell& cell);
    virtual void UnselectCell(const STableCell& cell);
    void SelectAllCells();
    void UnselectAllCells();
    virtual void HiliteCell(const STableCell& cell, bool on) {}
    virtual void SelectionChanged() {}

    // The image is as large as the rows and columns.
    void AdjustImageSize(bool refresh);

protected:
    TableIndexT mRows = 0;
    TableIndexT mCols = 0;
    LTableGeometry* mGeometry = nullptr;
    LTableSelector* mSelector = nullptr;
    LTableStorage* mStorage = nullptr;
};
