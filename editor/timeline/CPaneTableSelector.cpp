/*
 * Turns presses on rows into selection changes and, if the mouse then moves, into a track drag.
 * Selection is read and written through the row views in column 1, whichever column a cell names,
 * while the anchor of Shift ranges is kept here. The quiet calls leave out the notification, so
 * that a change of many rows can end in a single SelectionChanged. Selecting a row also moves the
 * anchor, which is why the range methods set it again when they finish.
 */
#include "editor/timeline/CPaneTableSelector.h"
#include "editor/curves/CBaseCellView.h"
#include "editor/document/RenderTree.h"
#include "editor/drag/CTrackDragTask.h"
#include "editor/timeline/CPaneTable.h"
#include "framework/LDropArea.h"
#include "framework/LWindow.h"
#include "port/DragManager.h"
#include "port/LException.h"

namespace {

// A function-local static is built on first use, so the runner can be replaced during another
// file's static initialisation. It is returned by reference so that SetTrackDragRunner can assign
// to it.
CPaneTableSelector::TrackDragRunner& DragRunner()
{
    static CPaneTableSelector::TrackDragRunner runner = [](const EventRecord& press, RenderTree* document,
                                                           CPaneTable* table) {
        CTrackDragTask::Run(press, document, table);
    };
    return runner;
}

bool OleDragAvailable()
{
    return LDropArea::DragAndDropIsPresent();
}

CPaneTableSelector::DragAvailability gDragAvailability = OleDragAvailable;

}  // namespace

CPaneTableSelector::TrackDragRunner CPaneTableSelector::SetTrackDragRunner(TrackDragRunner runner)
{
    TrackDragRunner previous = DragRunner();
    DragRunner() = std::move(runner);
    return previous;
}

// Null brings back the OLE probe, so the pointer is never null and TryTrackDrag calls it
// unchecked. An empty runner, by contrast, is stored as it is and tested before use.
CPaneTableSelector::DragAvailability CPaneTableSelector::SetDragAvailability(DragAvailability probe)
{
    DragAvailability previous = gDragAvailability;
    gDragAvailability = probe != nullptr ? probe : OleDragAvailable;
    return previous;
}

CPaneTableSelector::CPaneTableSelector(CPaneTable* table, RenderTree* document)
    : LTableSelector(ThrowIfNil(table)), mTable(table), mRenderTree(ThrowIfNil(document))
{
}

CPaneTableSelector::~CPaneTableSelector() = default;

// Puts column 1 in place of the cell's own, so a cell in any column answers for its row. Null
// means a null cell or a row without a CBaseCellView.
CBaseCellView* CPaneTableSelector::CellViewAt(const STableCell& cell) const
{
    if (cell.IsNullCell())
        return nullptr;
    return dynamic_cast<CBaseCellView*>(mTable->GetCellPane(STableCell(cell.row, 1)));
}

bool CPaneTableSelector::CellIsSelected(const STableCell& cell) const
{
    CBaseCellView* view = CellViewAt(cell);
    return view != nullptr && view->IsSelected();
}

// First means topmost in the table, not selected earliest; a null cell means that no row here is
// selected.
STableCell CPaneTableSelector::GetFirstSelectedCell() const
{
    TableIndexT rows, cols;
    mTable->GetTableSize(rows, cols);
    for (TableIndexT row = 1; row <= rows && cols >= 1; ++row)
        if (CellIsSelected(STableCell(row, 1)))
            return STableCell(row, 1);
    return STableCell();
}

TableIndexT CPaneTableSelector::GetFirstSelectedRow() const
{
    return GetFirstSelectedCell().row;
}

// Does nothing, not even move the anchor, when the row is already selected or cannot be selected.
// Callers that need the anchor on the cell regardless call SetAnchor themselves.
void CPaneTableSelector::SelectCell(const STableCell& cell)
{
    if (cell.IsNullCell() || CellIsSelected(cell))
        return;
    CBaseCellView* view = CellViewAt(cell);
    if (view == nullptr || !view->IsSelectable())
        return;
    view->SetSelected(true, true);
    SetAnchor(cell);
    mTable->SelectionChanged();
}

void CPaneTableSelector::SelectCellQuietly(const STableCell& cell)
{
    if (cell.IsNullCell() || CellIsSelected(cell))
        return;
    CBaseCellView* view = CellViewAt(cell);
    if (view == nullptr || !view->IsSelectable())
        return;
    view->SetSelected(true, false);
    SetAnchor(cell);
}

void CPaneTableSelector::UnselectCell(const STableCell& cell)
{
    if (cell.IsNullCell() || !CellIsSelected(cell))
        return;
    // No null check is needed: CellIsSelected is true only when the row has a view.
    CellViewAt(cell)->SetSelected(false, true);
    mTable->SelectionChanged();
}

void CPaneTableSelector::UnselectCellQuietly(const STableCell& cell)
{
    if (cell.IsNullCell() || !CellIsSelected(cell))
        return;
    CellViewAt(cell)->SetSelected(false, false);
}

// With notify false the caller must announce the change, usually through the SelectCell or
// SelectRange that follows. The repaint happens either way, and the anchor is left alone.
void CPaneTableSelector::UnselectAll(bool notify)
{
    // Hidden nodes too: the selection is the document's.
    mRenderTree->DeselectAll(notify);
    if (notify)
        mTable->SelectionChanged();
    mTable->Refresh();
}

void CPaneTableSelector::UnselectAllCells()
{
    UnselectAll(true);
}

void CPaneTableSelector::SelectAllCells()
{
    TableIndexT rows, cols;
    mTable->GetTableSize(rows, cols);
    if (rows == 0 || cols == 0)
        return;
    for (TableIndexT row = 1; row <= rows; ++row)
        SelectCellQuietly(STableCell(row, 1));
    // Each quiet selection moved the anchor to its own row, so after five selectable rows it would
    // stand at 5; it is put back to the top.
    SetAnchor(STableCell(1, 1));
    mTable->SelectionChanged();
}

const NodePath* CPaneTableSelector::GetRowNodePath(const STableCell& cell) const
{
    CBaseCellView* view = CellViewAt(cell);
    return view != nullptr ? &view->GetNodePath() : nullptr;
}

// Compares all path indices but the last: {0, 2, 1} and {0, 2, 4} are siblings, {0, 3, 1} and {0,
// 2} belong to other branches. With nothing selected the answer is false, so the first row of a
// new selection is accepted whatever its branch.
bool CPaneTableSelector::IsOtherBranch(const STableCell& cell) const
{
    const STableCell first = GetFirstSelectedCell();
    if (first.IsNullCell())
        return false;
    const NodePath* a = GetRowNodePath(first);
    const NodePath* b = GetRowNodePath(cell);
    if (a == nullptr || b == nullptr)
        return false;
    if (a->size() != b->size())
        return true;
    // Siblings differ at most in their last index.
    for (size_t i = 0; i + 1 < a->size(); ++i)
        if ((*a)[i] != (*b)[i])
            return true;
    return false;
}

// Both ends are included and either may be the upper one: 5 to 3 visits 5, 4, 3. When the caller
// has cleared the selection, the first row selected, normally the anchor, fixes the branch, and
// rows of other branches in between are skipped. The 64-bit counter cannot wrap when stepping
// down.
void CPaneTableSelector::SelectRange(const STableCell& from, const STableCell& to)
{
    if (from.IsNullCell() || to.IsNullCell())
        return;
    const int32_t step = to.row >= from.row ? 1 : -1;
    for (int64_t row = from.row;; row += step) {
        const STableCell cell(TableIndexT(row), 1);
        if (!IsOtherBranch(cell))
            SelectCellQuietly(cell);
        if (TableIndexT(row) == to.row)
            break;
    }
    // The rows were selected quietly, so the document's listeners and the table's are each told
    // once here.
    mRenderTree->BroadcastMessage(12, nullptr);
    mTable->SelectionChanged();
}

void CPaneTableSelector::RepaintNow()
{
    if (LWindow* window = mTable->GetWindow())
        window->UpdatePort();
}

// Ctrl: the cell leaves the selection, or joins it (alone when it lies in another branch).
void CPaneTableSelector::ToggleCell(const STableCell& cell)
{
    if (CellIsSelected(cell)) {
        UnselectCell(cell);
        // The flag makes the next Shift-press start from its own cell, where a merely lost anchor
        // would fall back to the first selected row.
        mAnchor = STableCell();
        mAnchorDropped = true;
    } else {
        // Must be tested before the cell is selected, because the test compares it with the rows
        // selected so far.
        if (IsOtherBranch(cell))
            UnselectAllCells();
        SelectCell(cell);
    }
}

void CPaneTableSelector::SetAnchor(const STableCell& cell)
{
    mAnchor = cell;
    mAnchorDropped = false;
}

// Shift: the range from the anchor to the cell, or the cell itself as the anchor when there is none.
void CPaneTableSelector::ExtendFromAnchor(const STableCell& cell)
{
    // A selection made elsewhere (a new track, Select All, the other table) leaves this table's
    // anchor behind, or cleared by a rebuild of the rows: the range then starts at the selection.
    // Only a Ctrl-press that unselected the anchor leaves none on purpose.
    if (!mAnchorDropped && (mAnchor.IsNullCell() || !CellIsSelected(mAnchor)))
        mAnchor = GetFirstSelectedCell();
    // With no anchor, an unselected cell becomes the whole selection; a selected one leaves the
    // selection as it is and only becomes the anchor.
    if (mAnchor.IsNullCell()) {
        if (!CellIsSelected(cell)) {
            UnselectAll(false);
            SelectCell(cell);
        }
        SetAnchor(cell);
    } else {
        // A copy is needed because SelectRange moves mAnchor along with each row it selects.
        // Restoring it lets the next Shift-press span from the same row: among siblings with the
        // anchor at 4, Shift on 7 selects 4 to 7, and Shift on 2 then selects 2 to 4.
        const STableCell anchor = mAnchor;
        UnselectAll(false);
        SelectRange(anchor, cell);
        SetAnchor(anchor);
    }
}

// Reads the modifier keys at the time of the call, not from the event. The branches that change
// the selection up front repaint before TryTrackDrag, so the new selection shows while it waits
// for the mouse to move.
void CPaneTableSelector::ClickSelectWithDrag(const SMouseDownEvent& event, const STableCell& cell, CBaseCellView* view)
{
    if (cell.IsNullCell() || view == nullptr)
        return;
    const uint16_t modifiers = ModifierKeyState();
    // Ctrl first: Ctrl+Shift acts as Ctrl.
    if ((modifiers & cmdKey) != 0) {
        ToggleCell(cell);
        mTable->Refresh();
        RepaintNow();
        TryTrackDrag(event, view);
    } else if ((modifiers & shiftKey) != 0) {
        ExtendFromAnchor(cell);
        RepaintNow();
        TryTrackDrag(event, view);
    } else if (!CellIsSelected(cell)) {
        UnselectAll(false);
        SelectCell(cell);
        RepaintNow();
        TryTrackDrag(event, view);
        SetAnchor(cell);
    } else {
        // The whole selection may be dragged; a click alone selects the row by itself.
        if (TryTrackDrag(event, view))
            return;
        UnselectAllCells();
        SelectCell(cell);
        // The view is searched for by pointer, so the anchor lands on the cell that holds it after
        // the listeners have run.
        STableCell own;
        if (mTable->FindCellOfPane(own, view))
            SetAnchor(own);
    }
}

// The wait for the mouse comes last, so it is skipped where no drag could follow. True means the
// press became a drag, and a press on a selected row then keeps the whole selection.
bool CPaneTableSelector::TryTrackDrag(const SMouseDownEvent& event, CBaseCellView* view)
{
    if (view == nullptr || !view->CanDragTrack(event.wherePort))
        return false;
    // Without drag and drop the press has selected, and no drag is offered.
    if (!gDragAvailability())
        return false;
    if (!WaitMouseMoved(event.wherePort))
        return false;
    RenderTree* document = view->GetRenderTree();
    // The pressed row's key frames are deselected before the runner starts.
    document->GetShepherd().DeselectKeyFrames(view->GetNodePath());
    if (DragRunner())
        DragRunner()(event.macEvent, document, mTable);
    return true;
}

// The press without a drag. Clearing quietly first means that even a row already selected goes
// through SelectCell again and is announced there.
void CPaneTableSelector::ClickSelect(const STableCell& cell, const SMouseDownEvent&)
{
    if (cell.IsNullCell())
        return;
    const uint16_t modifiers = ModifierKeyState();
    if ((modifiers & cmdKey) != 0) {
        ToggleCell(cell);
        mTable->SelectionChanged();
        mTable->Refresh();
    } else if ((modifiers & shiftKey) != 0) {
        ExtendFromAnchor(cell);
    } else {
        UnselectAll(false);
        SelectCell(cell);
        SetAnchor(cell);
    }
}

bool CPaneTableSelector::DragSelect(const STableCell& cell, const SMouseDownEvent& event)
{
    if (cell.IsNullCell())
        return false;
    ClickSelect(cell, event);
    return true;
}

// Keeps the anchor on its row: two rows inserted after row 3 move an anchor at 5 to 7, while one
// at 3 stays.
void CPaneTableSelector::InsertRows(TableIndexT count, TableIndexT afterRow)
{
    if (!GetFirstSelectedCell().IsNullCell() && mAnchor.row > afterRow)
        mAnchor.row += count;
}

void CPaneTableSelector::InsertCols(TableIndexT count, TableIndexT afterCol)
{
    if (!GetFirstSelectedCell().IsNullCell() && mAnchor.col > afterCol)
        mAnchor.col += count;
}

// Removing two rows from row 3 moves an anchor at 5 to 3, clears one at 4 and leaves one at 2.
// Clearing does not touch mAnchorDropped, so a Shift-press can still fall back to the first
// selected row.
void CPaneTableSelector::RemoveRows(TableIndexT count, TableIndexT fromRow)
{
    if (fromRow > mAnchor.row)
        return;
    if (fromRow + count - 1 >= mAnchor.row)
        mAnchor = STableCell();
    else
        mAnchor.row -= count;
}

void CPaneTableSelector::RemoveCols(TableIndexT count, TableIndexT fromCol)
{
    if (fromCol <= mAnchor.col) {
        if (fromCol + count - 1 >= mAnchor.col)
            mAnchor = STableCell();
        else
            mAnchor.col -= count;
    }
    mTable->SelectionChanged();
}
