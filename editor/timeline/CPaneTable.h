// A one-column table whose cells each host a row view (a CBaseCellView). It places and sizes the
// views, routes a press to the row or to its selector by the row's hit part, tells the other table
// and the window when the selection changed, paints what no row covers and draws drop marks.
#pragma once
#include "editor/document/NodePath.h"
#include "framework/LBroadcaster.h"
#include "framework/LTableView.h"

class RenderTree;

class CPaneTable : public LTableView, public LBroadcaster, public LListener {
public:
    enum : uint32_t { class_ID = 'PnTb' };

    // The view data, then 25 bytes: column width, row height, three reserved fields, the fit flag
    // and the background colour.
    explicit CPaneTable(LStream* stream);
    ~CPaneTable() override;

    // Geometry, a selector of the timeline, storage and scroll unit; a null tree throws 'nilP'
    // before anything changes.
    virtual void SetRenderTree(RenderTree* document);
    // The same with the caller's selector, which the table then owns.
    void InitTable(RenderTree* document, LTableSelector* selector);
    RenderTree* GetRenderTree() const { return mRenderTree; }

    virtual LPane* GetCellPane(const STableCell& cell) const;
    // Nothing for an invalid cell or a null view; a different view the cell held is deleted.
    virtual void SetCellPane(const STableCell& cell, LPane* pane);
    virtual bool FindCellOfPane(STableCell& cell, LPane* pane) const;
    virtual void EraseDropMark(TableIndexT row);
    // Placement 1 above the row, 2 around it, 3 below it; depth moves the mark right by 12 each.
    virtual void DrawDropMark(TableIndexT row, uint8_t placement, int32_t depth);
    virtual void PlaceCellPane(LPane* pane, TableIndexT row, TableIndexT col);
    // Null when the selector is not the timeline's.
    const NodePath* GetRowNodePath(const STableCell& cell) const;

    void SetRowHeight(uint16_t height, TableIndexT fromRow, TableIndexT toRow) override;
    void SelectCell(const STableCell& cell) override;
    void UnselectCell(const STableCell& cell) override;
    void HiliteCell(const STableCell& cell, bool on) override;
    void SelectionChanged() override;
    void ListenToMessage(MessageT message, void* parameter) override;
    void Click(SMouseDownEvent& event) override;
    void ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) override;
    void InsertCols(TableIndexT count, TableIndexT afterCol) override;

    bool FitsColumnToFrame() const { return mFitColumnToFrame; }
    const RGBColor& GetBackColor() const { return mBackColor; }
    int32_t GetDefaultColWidth() const { return mColWidth; }
    int32_t GetDefaultRowHeight() const { return mRowHeight; }

protected:
    void DrawSelf() override;
    void SetUpTable(RenderTree* document, LTableSelector* selector);
    // Column 1 as wide as the frame, for the name table.
    void FitColumn();

    int32_t mColWidth;
    int32_t mRowHeight;
    int32_t mReserved1;
    int16_t mReserved2;
    bool mFitColumnToFrame;
    int32_t mReserved3;
    RGBColor mBackColor;
    RenderTree* mRenderTree = nullptr;
};
