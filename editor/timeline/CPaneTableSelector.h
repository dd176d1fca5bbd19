// The selection of the timeline's tables: a row is selected exactly when its node's selected flag
// is set in the document, so the two tables always agree. The selector keeps only the anchor of
// Shift ranges, and handles the tables' presses: plain, Ctrl and Shift, and the start of a track
// drag when the mouse moves after a press on a track row.
#pragma once
#include "editor/document/NodePath.h"
#include "framework/LTableSelector.h"
#include "port/EventRecord.h"
#include <functional>

class CBaseCellView;
class CPaneTable;
class RenderTree;

class CPaneTableSelector : public LTableSelector {
public:
    // A null table or tree throws 'nilP'.
    CPaneTableSelector(CPaneTable* table, RenderTree* document);
    ~CPaneTableSelector() override;

    bool CellIsSelected(const STableCell& cell) const override;
    STableCell GetFirstSelectedCell() const override;
    TableIndexT GetFirstSelectedRow() const override;
    void SelectCell(const STableCell& cell) override;
    void SelectAllCells() override;
    void UnselectCell(const STableCell& cell) override;
    void UnselectAllCells() override;
    void ClickSelect(const STableCell& cell, const SMouseDownEvent& event) override;
    bool DragSelect(const STableCell& cell, const SMouseDownEvent& event) override;
    void InsertRows(TableIndexT count, TableIndexT afterRow) override;
    void InsertCols(TableIndexT count, TableIndexT afterCol) override;
    void RemoveRows(TableIndexT count, TableIndexT fromRow) override;
    void RemoveCols(TableIndexT count, TableIndexT fromCol) override;

    virtual void SelectCellQuietly(const STableCell& cell);
    virtual void UnselectCellQuietly(const STableCell& cell);
    virtual void UnselectAll(bool notify);
    virtual void SelectRange(const STableCell& from, const STableCell& to);

    const NodePath* GetRowNodePath(const STableCell& cell) const;
    // True when the cell's row is no sibling of the first selected row.
    bool IsOtherBranch(const STableCell& cell) const;
    void ClickSelectWithDrag(const SMouseDownEvent& event, const STableCell& cell, CBaseCellView* view);
    bool TryTrackDrag(const SMouseDownEvent& event, CBaseCellView* view);

    const STableCell& GetAnchor() const { return mAnchor; }

    // The drag of the selected tracks, run once the mouse moved after a press on a track row: the
    // track drag task unless replaced.
    typedef std::function<void(const EventRecord& press, RenderTree* document, CPaneTable* table)> TrackDragRunner;
    static TrackDragRunner SetTrackDragRunner(TrackDragRunner runner);
    // Whether drag and drop is at hand (OLE running); replaceable for tests.
    typedef bool (*DragAvailability)();
    static DragAvailability SetDragAvailability(DragAvailability probe);

private:
    CBaseCellView* CellViewAt(const STableCell& cell) const;
    void RepaintNow();
    void ToggleCell(const STableCell& cell);
    void ExtendFromAnchor(const STableCell& cell);
    void SetAnchor(const STableCell& cell);

    CPaneTable* mTable;
    RenderTree* mRenderTree;
    STableCell mAnchor;
    // The anchor was cleared by a Ctrl-press, not left behind by a change elsewhere.
    bool mAnchorDropped = false;
};
