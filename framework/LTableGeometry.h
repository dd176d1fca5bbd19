// The sizes of a table's rows and columns; the pane-hosting kind also holds one pane per cell,
// which it owns and keeps in place as rows come and go.
#pragma once
#include "framework/LTableView.h"
#include <vector>

class LTableGeometry {
public:
    explicit LTableGeometry(LTableView* table) : mTable(table) {}
    virtual ~LTableGeometry() = default;
    LTableGeometry(const LTableGeometry&) = delete;
    LTableGeometry& operator=(const LTableGeometry&) = delete;

    virtual void GetImageCellBounds(const STableCell& cell, int32_t& left, int32_t& top, int32_t& right,
                                    int32_t& bottom) const = 0;
    virtual bool GetCellHitBy(const SPoint32& imagePoint, STableCell& cell) const = 0;
    virtual void GetTableDimensions(uint32_t& width, uint32_t& height) const = 0;
    virtual uint16_t GetRowHeight(TableIndexT row) const = 0;
    virtual void SetRowHeight(uint16_t height, TableIndexT fromRow, TableIndexT toRow) = 0;
    virtual uint16_t GetColWidth(TableIndexT col) const = 0;
    virtual void SetColWidth(uint16_t width, TableIndexT fromCol, TableIndexT toCol) = 0;
    virtual void InsertRows(TableIndexT count, TableIndexT afterRow) = 0;
    virtual void RemoveRows(TableIndexT count, TableIndexT fromRow) = 0;
    virtual void InsertCols(TableIndexT count, TableIndexT afterCol) = 0;
    virtual void RemoveCols(TableIndexT count, TableIndexT fromCol) = 0;

protected:
    LTableView* mTable;
};

class LTablePaneHostingGeometry : public LTableGeometry {
public:
    LTablePaneHostingGeometry(LTableView* table, uint16_t colWidth, uint16_t rowHeight);
    // Deletes the hosted panes.
    ~LTablePaneHostingGeometry() override;

    void GetImageCellBounds(const STableCell& cell, int32_t& left, int32_t& top, int32_t& right,
                            int32_t& bottom) const override;
    bool GetCellHitBy(const SPoint32& imagePoint, STableCell& cell) const override;
    void GetTableDimensions(uint32_t& width, uint32_t& height) const override;
    uint16_t GetRowHeight(TableIndexT row) const override;
    void SetRowHeight(uint16_t height, TableIndexT fromRow, TableIndexT toRow) override;
    uint16_t GetColWidth(TableIndexT col) const override;
    void SetColWidth(uint16_t width, TableIndexT fromCol, TableIndexT toCol) override;
    // Removing rows deletes their panes and moves the panes below up; inserting moves them down.
    void InsertRows(TableIndexT count, TableIndexT afterRow) override;
    void RemoveRows(TableIndexT count, TableIndexT fromRow) override;
    void InsertCols(TableIndexT count, TableIndexT afterCol) override;
    void RemoveCols(TableIndexT count, TableIndexT fromCol) override;

    LPane* GetCellPane(const STableCell& cell) const;
    // A different pane the cell held before is deleted.
    void SetCellPane(const STableCell& cell, LPane* pane);

private:
    size_t IndexOf(const STableCell& cell) const { return size_t(cell.row - 1) * mColWidths.size() + (cell.col - 1); }
    void MovePanesFrom(TableIndexT firstRow, int32_t dv);

    uint16_t mDefaultColWidth;
    uint16_t mDefaultRowHeight;
    std::vector<uint16_t> mRowHeights;
    std::vector<uint16_t> mColWidths;
    std::vector<LPane*> mPanes;  // row by row
};
