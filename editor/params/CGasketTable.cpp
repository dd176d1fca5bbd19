/*
 * Keeps two records of each cell's pane: the table storage holds the pointer as the cell's data,
 * and the geometry made in the constructor hosts the pane itself. SetCellPane writes both, while
 * lookups ask only the geometry. Positions come from the cell's bounds in the table's image.
 */
#include "editor/params/CGasketTable.h"
#include "framework/LStream.h"
#include "framework/LTableGeometry.h"
#include "framework/LTableStorage.h"

namespace {
// The storage keeps each cell's pane pointer, so a cell is as wide as a pointer.
constexpr uint32_t kCellSize = sizeof(LPane*);
}  // namespace

CGasketTable::CGasketTable(LStream* stream) : LTableView(stream)
{
    mColumnWidth = stream->ReadInt32();
    mRowHeight = stream->ReadInt32();
    mUnused = stream->ReadInt32();
    SetTableGeometry(new LTablePaneHostingGeometry(this, uint16_t(mColumnWidth), uint16_t(mRowHeight)));
    SetTableStorage(new LTableArrayStorage(this, kCellSize));
    SetScrollUnit(SPoint32{5, 5});
}

LTablePaneHostingGeometry* CGasketTable::Geometry() const
{
    return static_cast<LTablePaneHostingGeometry*>(GetTableGeometry());
}

LPane* CGasketTable::GetCellPane(const STableCell& cell) const
{
    return IsValidCell(cell) ? Geometry()->GetCellPane(cell) : nullptr;
}

void CGasketTable::SetCellPane(const STableCell& cell, LPane* pane)
{
    if (!IsValidCell(cell) || pane == nullptr)
        return;
    FocusDraw();
    static_cast<LTableArrayStorage*>(GetTableStorage())->SetCellData(cell, &pane, kCellSize);
    // A pane that is already inside the table keeps its place among the subpanes; only one from
    // elsewhere is moved in.
    if (pane->GetSuperView() != this)
        pane->PutInside(this);
    Geometry()->SetCellPane(cell, pane);
}

bool CGasketTable::FindCellOfPane(STableCell& cell, const LPane* pane) const
{
    STableCell walk;
    // Without the null test, a null pane would match the first empty cell, whose hosted pane is
    // null too.
    while (pane != nullptr && GetNextCell(walk)) {
        if (Geometry()->GetCellPane(walk) == pane) {
            // The caller's cell is written only on a match and keeps its old value otherwise.
            cell = walk;
            return true;
        }
    }
    return false;
}

void CGasketTable::PlacePaneInCell(LPane* pane, const STableCell& cell)
{
    if (pane == nullptr || !IsValidCell(cell))
        return;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    GetImageCellBounds(cell, left, top, right, bottom);
    pane->PlaceInSuperImageAt(left, top, false);
}
