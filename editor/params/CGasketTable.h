// A table whose cells hold panes ('GkTb'): the plug-in page's one column of parameter rows. Each
// cell's pane lives inside the table and is placed at the cell's top left corner. Stream: the
// view's data, then column width, row height and a value not used (4 each).
#pragma once
#include "editor/document/RenderTreeDependent.h"
#include "framework/LBroadcaster.h"
#include "framework/LTableView.h"

class LTablePaneHostingGeometry;

class CGasketTable : public LTableView, public LBroadcaster, public RenderTreeDependent {
public:
    enum : uint32_t { class_ID = 'GkTb' };

    explicit CGasketTable(LStream* stream);

    // Null for a cell outside the table or one that holds no pane.
    LPane* GetCellPane(const STableCell& cell) const;
    // Puts the pane inside the table for a valid cell; the table owns it from then on, and a
    // different pane the cell held before is deleted.
    void SetCellPane(const STableCell& cell, LPane* pane);
    // Walks the cells from (1, 1) row by row; false when no cell holds the pane.
    bool FindCellOfPane(STableCell& cell, const LPane* pane) const;
    // Moves the pane to the cell's top left corner in the table's image, without a refresh.
    void PlacePaneInCell(LPane* pane, const STableCell& cell);

    int32_t GetColumnWidth() const { return mColumnWidth; }
    int32_t GetRowHeight() const { return mRowHeight; }

private:
    LTablePaneHostingGeometry* Geometry() const;

    int32_t mColumnWidth;
    int32_t mRowHeight;
    int32_t mUnused;
};
