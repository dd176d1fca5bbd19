// Which cells of a table are selected. The table forwards its selection calls and its row and
// column changes; a selector reports back through the table's HiliteCell and SelectionChanged.
#pragma once
#include "framework/LTableView.h"

// Interface between the table and its way of selecting. The table deletes its selector, while the
// selector only points back at the table, so the pointer must stay valid for as long as selection
// calls are made.
class LTableSelector {
public:
    explicit LTableSelector(LTableView* table) : mTableView(table) {}
    virtual ~LTableSelector() = default;
    LTableSelector(const LTableSelector&) = delete;
    LTableSelector& operator=(const LTableSelector&) = delete;

    virtual bool CellIsSelected(const STableCell& cell) const = 0;
    virtual STableCell GetFirstSelectedCell() const = 0;
    virtual TableIndexT GetFirstSelectedRow() const = 0;
    virtual void SelectCell(const STableCell& cell) = 0;
    virtual void SelectAllCells() = 0;
    virtual void UnselectCell(const STableCell& cell) = 0;
    virtual void UnselectAllCells() = 0;
    virtual void ClickSelect(const STableCell& cell, const SMouseDownEvent& event) = 0;
    virtual bool DragSelect(const STableCell& cell, const SMouseDownEvent& event) = 0;
    // These four do nothing by default, so a selector overrides just the changes it has to follow.
    // The table calls them after its own row and column counts have changed.
    virtual void InsertRows(TableIndexT count, TableIndexT afterRow) {}
    virtual void InsertCols(TableIndexT count, TableIndexT afterCol) {}
    virtual void RemoveRows(TableIndexT count, TableIndexT fromRow) {}
    virtual void RemoveCols(TableIndexT count, TableIndexT fromCol) {}

protected:
    // Not owned, and used without a null test by the single selector.
    LTableView* mTableView;
};

// At most one selected cell.
class LTableSingleSelector : public LTableSelector {
public:
    explicit LTableSingleSelector(LTableView* table) : LTableSelector(table) {}

    bool CellIsSelected(const STableCell& cell) const override;
    // With no selection this is the null cell, and GetFirstSelectedRow accordingly answers 0.
    STableCell GetFirstSelectedCell() const override { return mSelectedCell; }
    TableIndexT GetFirstSelectedRow() const override { return mSelectedCell.row; }
    void SelectCell(const STableCell& cell) override;
    // Left empty because at most one cell can be selected; the current selection stays.
    void SelectAllCells() override {}
    void UnselectCell(const STableCell& cell) override;
    void UnselectAllCells() override;
    // The event is ignored, so modifier keys make no difference to a click.
    void ClickSelect(const STableCell& cell, const SMouseDownEvent& event) override { SelectCell(cell); }
    bool DragSelect(const STableCell& cell, const SMouseDownEvent& event) override;
    void InsertRows(TableIndexT count, TableIndexT afterRow) override;
    void RemoveRows(TableIndexT count, TableIndexT fromRow) override;

private:
    // Starts as the null cell, meaning no selection.
    STableCell mSelectedCell;
};
