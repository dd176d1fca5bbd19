/*
 * Runs one drag of the selected timeline rows from mouse press to posted action. Run makes a task
 * on the stack and DoDrag creates the move action, hands control to the framework's drag and posts
 * the action once that returns. AddFlavors supplies the data, a copy of the selection made by the
 * document, and MakeDragRegion the outline, built from the table's selected cells. The document
 * and table are borrowed and must outlive the drag.
 */
#include "editor/drag/CTrackDragTask.h"
#include "editor/document/RenderTree.h"
#include "editor/undo/TrackActions.h"
#include "framework/LCommander.h"
#include "framework/LTableView.h"
#include "port/LException.h"
#include "port/MemoryHandles.h"
#include <memory>

namespace {

constexpr ItemReference kItem = 1;
constexpr FlavorFlags kNotSaved = 4;
constexpr int32_t kRightMargin = 16;  // the rows' outline stops short of the vertical scroll bar

bool IsTrackKind(OSType kind)
{
    // The kinds of copy that also get a file promise in AddFlavors; data of another kind travels
    // under its own flavor alone.
    return kind == 'Kyfe' || kind == 'cont' || kind == 'shap' || kind == 'filt';
}

void PutOSType(uint8_t* out, OSType type)
{
    // Writes the high byte first, whatever the byte order of the machine, so the code's characters
    // stand in reading order: 'Kyfe' becomes the bytes K, y, f, e.
    out[0] = uint8_t(type >> 24);
    out[1] = uint8_t(type >> 16);
    out[2] = uint8_t(type >> 8);
    out[3] = uint8_t(type);
}

// The points of the region whose neighbours on all four sides are in it too.
HRGN InsetByOne(HRGN region)
{
    // CombineRgn needs a destination region that already exists, so both start as empty ones. The
    // caller owns the returned region and must delete it.
    HRGN inside = CreateRectRgn(0, 0, 0, 0);
    HRGN shifted = CreateRectRgn(0, 0, 0, 0);
    if (inside == nullptr || shifted == nullptr) {
        if (inside != nullptr)
            DeleteObject(inside);
        if (shifted != nullptr)
            DeleteObject(shifted);
        throw LException(memFullErr);
    }
    CombineRgn(inside, region, nullptr, RGN_COPY);
    const POINT steps[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const POINT& s : steps) {
        // OffsetRgn moves the region in place, so each step starts again from the original. A
        // point stays in the result only if all four shifted copies hold it: a rectangle from 0 to
        // 10 across and 0 to 4 down shrinks to 1 to 9 and 1 to 3.
        CombineRgn(shifted, region, nullptr, RGN_COPY);
        OffsetRgn(shifted, s.x, s.y);
        CombineRgn(inside, inside, shifted, RGN_AND);
    }
    DeleteObject(shifted);
    return inside;
}

// Owns a region and deletes it on every way out of the scope, exceptions included. Copying is
// forbidden because two owners would delete the same handle twice.
struct StRegion {
    HRGN region;
    explicit StRegion(HRGN r) : region(r)
    {
        if (region == nullptr)
            throw LException(memFullErr);
    }
    ~StRegion() { DeleteObject(region); }
    StRegion(const StRegion&) = delete;
    StRegion& operator=(const StRegion&) = delete;
};

}  // namespace

CTrackDragTask::CTrackDragTask(const EventRecord& event, RenderTree* document, LTableView* table)
    : LDragTask(event), mRenderTree(document), mTable(table)
{
    if (document == nullptr || table == nullptr)
        throw LException('nilP');
}

CTrackDragTask::~CTrackDragTask() = default;

void CTrackDragTask::Run(const EventRecord& press, RenderTree* document, LTableView* table)
{
    CTrackDragTask task(press, document, table);
    task.DoDrag();
}

OSErr CTrackDragTask::DoDrag()
{
    // Made before the drag so that a drop on a timeline finds it pending and hands it the paste.
    std::unique_ptr<CMoveTrackAction> move(new CMoveTrackAction(mRenderTree));
    SetDragDrawingProc(mDragRef, nullptr, nullptr);
    SetDragSendProc(mDragRef, nullptr, nullptr);
    OSErr result = noErr;
    try {
        result = LDragTask::DoDrag();
    } catch (...) {
        // The move locked the dragged tracks against the drop; nothing will unlock them now.
        mRenderTree->LockSelection(false);
        throw;
    }
    // The mark must be set before the action is posted, since release() gives up the pointer and
    // this method may not use the action afterwards.
    if (GetDropAction() == kDragActionMove)
        move->MarkSourceRemoved();
    // A drag that neither removed nor pasted anything gives an action the undoer only runs once.
    LCommander::PostAnAction(move.release());
    return result;
}

OSErr CTrackDragTask::AddItemFlavor(DragReference drag, FlavorType type, const void* data, int32_t size,
                                    FlavorFlags flags)
{
    return AddDragItemFlavor(drag, kItem, type, data, size, flags);
}

void CTrackDragTask::AddFlavors(DragReference drag)
{
    Handle data = nullptr;
    const OSType kind = mRenderTree->CopySelection(&data);
    if (data == nullptr)
        return;
    // Disposes of the copied data on each return below and on an exception. It is set up after the
    // null check, so it always holds a real handle.
    struct Freed {
        Handle handle;
        ~Freed() { DisposeMemHandle(handle); }
    } freed{data};
    const int32_t size = int32_t(GetMemHandleSize(data));
    if (size <= 0)
        return;
    AddItemFlavor(drag, kind, data->data, size, 0);
    if (!IsTrackKind(kind))
        return;
    // A file promise: file type, creator, Finder flags, then the flavor that would carry the file.
    uint8_t promise[14] = {};
    // The 14 bytes are the type at 0, the creator at 4, two flag bytes at 8 that stay zero, and
    // the promised flavor at 10.
    PutOSType(promise, 'Kyfe');
    PutOSType(promise + 4, 'ZEfx');
    PutOSType(promise + 10, 'fssP');
    // The promised flavor is added only if the promise naming it was accepted.
    if (AddItemFlavor(drag, 'phfs', promise, sizeof(promise), kNotSaved) == noErr)
        AddItemFlavor(drag, 'fssP', nullptr, 0, kNotSaved);
}

void CTrackDragTask::MakeDragRegion(DragReference drag, HRGN region)
{
    mTable->FocusDraw();
    // Only the left and right edges of the window are used below; the top and bottom of each row
    // come from its cell. Point holds the vertical coordinate first, hence the swapped order.
    RECT client = {};
    GetClientRect(mTable->GetTrackWindow(), &client);
    Point left = {int16_t(client.top), int16_t(client.left)}, right = {int16_t(client.bottom), int16_t(client.right)};
    mTable->PortToGlobalPoint(left);
    mTable->PortToGlobalPoint(right);

    StRegion rows(CreateRectRgn(0, 0, 0, 0));
    // The walk starts at cell 0, 0, before the first real cell, and GetNextCell advances it. A
    // selected cell for which the table gives no rectangle is left out of the outline.
    STableCell cell(0, 0);
    while (mTable->GetNextCell(cell)) {
        Rect r;
        if (!mTable->CellIsSelected(cell) || !mTable->GetLocalCellRect(cell, r))
            continue;
        Point top = {r.top, r.left}, bottom = {r.bottom, r.right};
        mTable->LocalToPortPoint(top);
        mTable->LocalToPortPoint(bottom);
        mTable->PortToGlobalPoint(top);
        mTable->PortToGlobalPoint(bottom);
        // With the window's client area from 100 to 500 on the screen, a row's rectangle runs from
        // 100 to 484.
        StRegion one(CreateRectRgn(left.h, top.v, right.h - kRightMargin, bottom.v));
        CombineRgn(rows.region, rows.region, one.region, RGN_OR);
    }
    // The rows are joined before the inset, so neighbouring rows share one outline with no line
    // between them. Taking the inside away from the whole leaves a border one pixel wide.
    StRegion inside(InsetByOne(rows.region));
    StRegion outline(CreateRectRgn(0, 0, 0, 0));
    CombineRgn(outline.region, rows.region, inside.region, RGN_DIFF);
    CombineRgn(region, region, outline.region, RGN_OR);
    RECT box = {};
    GetRgnBox(outline.region, &box);
    // Rect lists top, left, bottom, right, while RECT starts with left, so the fields are placed
    // one by one.
    const Rect bounds = {int16_t(box.top), int16_t(box.left), int16_t(box.bottom), int16_t(box.right)};
    SetDragItemBounds(drag, kItem, &bounds);
}
