/*
 * Routes drag notifications to the drop area under the mouse. Constructors install the shared
 * handlers, register the window and add the area to a table; the handlers search that table and
 * move a single current area through enter, inside and leave. Several areas may share one window,
 * but only one of them carries its OLE registration, which passes on when that area is destroyed.
 * The table and the current area hold plain pointers, so the destructor has to remove the area
 * from both.
 */
#include "framework/LDropArea.h"
#include "framework/UEnvironment.h"
#include "port/LException.h"
#include "port/ProcedureGuard.h"
#include "port/TryAllocate.h"
#include "port/XDropTarget.h"
#include "port/XOleManager.h"
#include <algorithm>
#include <vector>

namespace {

// Every drop area, in the order they were made.
std::vector<LDropArea*>& Table()
{
    // Built on first use, so areas made during static initialisation find it ready.
    static std::vector<LDropArea*> table;
    return table;
}

bool gHandlersInstalled = false;
// The area that was entered and not yet left, or null; not owned.
LDropArea* gCurrentDropArea = nullptr;

}  // namespace

LDropArea::LDropArea(HWND window) : mDragWindow(window)
{
    if (!gHandlersInstalled && DragAndDropIsPresent()) {
        UEnvironment::SetFeature(env_HasDragAndDrop, true);
        OSErr error = InstallTrackingHandler(HandleDragTracking, nullptr, nullptr);
        if (error == noErr) {
            error = InstallReceiveHandler(HandleDragReceive, nullptr, nullptr);
            // Both handlers or neither: the first is taken out again, so a later area can retry
            // the whole installation.
            if (error != noErr)
                RemoveTrackingHandler(HandleDragTracking, nullptr);
        }
        if (error != noErr)
            throw LException(error);
        gHandlersInstalled = true;
    }
    // Without OLE the area is neither registered nor listed, so it is never offered a drag.
    if (UEnvironment::HasFeature(env_HasDragAndDrop)) {
        Register();
        try {
            Table().push_back(this);
        } catch (...) {
            // A throwing constructor gets no destructor call, so the registration is undone here.
            if (mRegistered)
                RevokeDragDrop(mDragWindow);
            throw;
        }
    }
}

LDropArea::~LDropArea()
{
    // Cleared so that no later notification calls a destroyed area.
    if (gCurrentDropArea == this)
        gCurrentDropArea = nullptr;
    // Revoked even after the statics went: a registration left behind would keep OLE running.
    const bool wasRegistered = mRegistered;
    if (mRegistered)
        RevokeDragDrop(mDragWindow);
    mRegistered = false;
    std::vector<LDropArea*>& table = Table();
    // Removed before the search below, which could otherwise choose this dying area as the heir.
    table.erase(std::remove(table.begin(), table.end(), this), table.end());
    // One registration serves every area of a window: another area of it takes it over.
    if (wasRegistered)
        for (LDropArea* area : table)
            if (area->mDragWindow == mDragWindow) {
                area->Register();
                break;
            }
}

void LDropArea::Register()
{
    XDropTarget* target = TryNew<XDropTarget>(mDragWindow);
    if (target == nullptr)
        return;
    // OLE refuses a second registration of the same window with a negative result, so further
    // areas of that window keep false here and do not revoke what they do not hold.
    mRegistered = RegisterDragDrop(mDragWindow, target) >= 0;
    target->Release();  // OLE keeps its own while the window is registered
}

Boolean LDropArea::DragAndDropIsPresent()
{
    return EnsureOleInitialized();
}

Boolean LDropArea::PointInDropArea(Point globalPoint)
{
    POINT p = {globalPoint.h, globalPoint.v};
    RECT client;
    if (!ScreenToClient(mDragWindow, &p) || !GetClientRect(mDragWindow, &client))
        return false;
    // PtInRect leaves out the right and bottom edges: a client area 200 wide takes x from 0 to
    // 199.
    return PtInRect(&client, p) != FALSE;
}

Boolean LDropArea::DragIsAcceptable(DragReference drag)
{
    DragActions allowed = 0;
    uint16_t count = 0;
    // Either action is enough; a drag that allows neither copy nor move is refused.
    if (GetDragAllowableActions(drag, &allowed) != noErr || (allowed & (kDragActionCopy | kDragActionMove)) == 0)
        return false;
    if (CountDragItems(drag, &count) != noErr || count == 0)
        return false;
    // Drag items are numbered from 1, and a single unacceptable item refuses the whole drag.
    for (uint16_t index = 1; index <= count; ++index) {
        ItemReference item = 0;
        if (GetDragItemReferenceNumber(drag, index, &item) != noErr || !ItemIsAcceptable(drag, item))
            return false;
    }
    return true;
}

Boolean LDropArea::ItemIsAcceptable(DragReference, ItemReference)
{
    // Subclasses must override this or the whole acceptance test, or the area takes no drag.
    return false;
}

void LDropArea::EnterDropArea(DragReference drag, Boolean)
{
    FocusDropArea();
    HiliteDropArea(drag);
}

void LDropArea::LeaveDropArea(DragReference drag)
{
    UnhiliteDropArea(drag);
    mCanAcceptCurrentDrag = false;
}

void LDropArea::UnhiliteDropArea(DragReference drag)
{
    mIsHilited = false;
    HideDragHilite(drag);
}

void LDropArea::DoDragReceive(DragReference drag)
{
    uint16_t count = 0;
    DragAttributes attributes = 0;
    if (CountDragItems(drag, &count) != noErr)
        return;
    GetDragAttributes(drag, &attributes);
    for (uint16_t index = 1; index <= count; ++index) {
        ItemReference item = 0;
        // Stops at the first item that cannot be fetched; items already handed over stay received.
        if (GetDragItemReferenceNumber(drag, index, &item) != noErr)
            return;
        Rect bounds = {0, 0, 0, 0};
        GetDragItemBounds(drag, item, &bounds);
        ReceiveDragItem(drag, attributes, item, bounds);
    }
}

LDropArea* LDropArea::FindDropArea(HWND window, Point globalPoint, DragReference drag)
{
    // Walked from a copy: an area's answer may make or destroy areas.
    const std::vector<LDropArea*> areas = Table();
    LDropArea* found = nullptr;
    // Walked backwards so that the newest area is asked first: of A, B and C made in that order, C
    // gets the first chance.
    for (auto it = areas.rbegin(); it != areas.rend() && found == nullptr; ++it) {
        LDropArea* area = *it;
        if (area->mDragWindow == window && area->PointInDropArea(globalPoint) && area->DragIsAcceptable(drag))
            found = area;
    }
    if (found != nullptr)
        found->mCanAcceptCurrentDrag = true;
    return found;
}

LDropArea* LDropArea::GetCurrentDropArea()
{
    return gCurrentDropArea;
}

void LDropArea::LeaveCurrentDropArea(DragReference drag)
{
    LDropArea* current = gCurrentDropArea;
    // Cleared before the call, so if leaving throws, the area is not left a second time.
    gCurrentDropArea = nullptr;
    if (current != nullptr)
        current->LeaveDropArea(drag);
}

OSErr LDropArea::TrackMouse(HWND window, DragReference drag)
{
    Point mouse;
    LDropArea* area = nullptr;
    if (GetDragMouse(drag, &mouse, nullptr) == noErr)
        area = FindDropArea(window, mouse, drag);
    // Moving within one area skips this block; moving from A to B leaves A before entering B, and
    // moving to no area only leaves.
    if (area != gCurrentDropArea) {
        LeaveCurrentDropArea(drag);
        if (area != nullptr) {
            DragAttributes attributes = 0;
            GetDragAttributes(drag, &attributes);
            // Set before entering, so an area destroyed by its own enter operation clears it and
            // the test below then skips the area.
            gCurrentDropArea = area;
            area->EnterDropArea(drag, (attributes & kDragHasLeftSenderWindow) != 0);
        }
    }
    // Without an area the drag's action stays none, which OLE shows as no drop here.
    if (area != nullptr && gCurrentDropArea == area) {
        area->InsideDropArea(drag);
        // Chosen again on each notification, so the action can change while the mouse stays in the
        // area.
        DragActions action = kDragActionNothing;
        if (ChooseDragDropAction(drag, &action) == noErr)
            SetDragDropAction(drag, action);
    }
    return noErr;
}

OSErr LDropArea::HandleDragTracking(int16_t message, HWND window, void*, DragReference drag)
{
    return GuardProcedure(OSErr(dragNotAcceptedErr), [&]() -> OSErr {
        switch (message) {
        case kDragTrackingEnterHandler:
        case kDragTrackingLeaveHandler:
            // Only forgets the area and sends it no leave call; leaving the window is the
            // notification that does that.
            gCurrentDropArea = nullptr;
            return noErr;
        case kDragTrackingEnterWindow:
        case kDragTrackingInWindow:
            return TrackMouse(window, drag);
        case kDragTrackingLeaveWindow:
            LeaveCurrentDropArea(drag);
            return noErr;
        default:
            return noErr;
        }
    });
}

OSErr LDropArea::HandleDragReceive(HWND window, void*, DragReference drag)
{
    return GuardProcedure(OSErr(dragNotAcceptedErr), [&]() -> OSErr {
        // The area is found again at the drop point: the drop need not follow a move.
        Point mouse;
        LDropArea* area = nullptr;
        if (GetDragMouse(drag, &mouse, nullptr) == noErr)
            area = FindDropArea(window, mouse, drag);
        // Left after the search but before the data arrives, so the highlight is gone when the
        // area receives its items.
        LeaveCurrentDropArea(drag);
        if (area == nullptr)
            return dragNotAcceptedErr;
        area->DoDragReceive(drag);
        return noErr;
    });
}

void LDropArea::DisposeStatics()
{
    // Forgotten without a leave call, as there is no drag to pass.
    gCurrentDropArea = nullptr;
    if (gHandlersInstalled) {
        RemoveTrackingHandler(HandleDragTracking, nullptr);
        RemoveReceiveHandler(HandleDragReceive, nullptr);
        gHandlersInstalled = false;
    }
    for (LDropArea* area : Table())
        if (area->mRegistered) {
            RevokeDragDrop(area->mDragWindow);
            // Marks the revocation as done, so an area destroyed later does not revoke the window
            // again.
            area->mRegistered = false;
        }
    // Swapping with an empty vector also frees the storage, which clear() need not do.
    std::vector<LDropArea*>().swap(Table());
    // Switched off with the handlers; the next area made while OLE runs installs them and sets it
    // again.
    UEnvironment::SetFeature(env_HasDragAndDrop, false);
}
