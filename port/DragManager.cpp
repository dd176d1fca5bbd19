/*
 * Carries a drag through a DragRecord at both ends of OLE drag and drop. A source calls NewDrag,
 * adds flavors, runs TrackDrag and then DisposeDrag; a target wraps the incoming data object with
 * NewReceivingDrag and passes the record to the installed handler, which answers through
 * SetDragDropAction. The two ends meet in gSourceWindow, set while DoDragDrop runs, from which
 * GetDragAttributes tells where the drag began.
 */
#include "port/DragManager.h"
#include "port/QuestionBox.h"
#include "port/TryAllocate.h"
#include "port/XDataObject.h"
#include "port/XDragDataHandler.h"
#include "port/XDropSource.h"

namespace {

// Process-wide and unguarded, like everything of the editor's thread.
HWND gSourceWindow = nullptr;
DragTrackingHandler gTrackingHandler = nullptr;
DragReceiveHandler gReceiveHandler = nullptr;

// Every pointer starts null, so DisposeDrag can be run on a record that was only partly filled.
DragRecord* NewRecord()
{
    DragRecord* drag = TryNew<DragRecord>();
    if (drag != nullptr)
        *drag = DragRecord{nullptr, nullptr, nullptr, Point{0, 0}, nullptr, 0, 0};
    return drag;
}

bool IsLiveWindow(HWND window)
{
    return window != nullptr && IsWindow(window);
}

}  // namespace

OSErr NewDrag(DragReference* drag)
{
    if (drag == nullptr)
        return noErr;
    *drag = nullptr;
    DragRecord* record = NewRecord();
    if (record == nullptr)
        return memFullErr;
    record->dropSource = TryNew<XDropSource>(record);
    record->dataObject = TryNew<XDataObject>();
    // One test covers both allocations because DisposeDrag releases whichever succeeded; *drag is
    // still null for the caller.
    if (record->dropSource == nullptr || record->dataObject == nullptr) {
        DisposeDrag(record);
        return memFullErr;
    }
    *drag = record;
    return noErr;
}

OSErr DisposeDrag(DragReference drag)
{
    if (drag == nullptr)
        return noErr;
    if (drag->dropSource != nullptr)
        drag->dropSource->Release();
    if (drag->dataObject != nullptr)
        drag->dataObject->Release();
    if (drag->extraInterface != nullptr)
        drag->extraInterface->Release();
    delete drag;
    return noErr;
}

OSErr TrackDrag(DragReference drag, const EventRecord* event, HRGN)
{
    // A record from NewReceivingDrag has no drop source and is refused here.
    if (drag == nullptr || drag->dropSource == nullptr || drag->dataObject == nullptr)
        return badDragRefErr;
    // Must be set before DoDragDrop, which calls drop targets in this process before it returns,
    // and cleared afterwards, or a later drag from another program would look like our own.
    gSourceWindow = event != nullptr ? event->hwnd : nullptr;
    drag->allowableActions = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_SCROLL;
    // The drop source sets the drop action from OLE's feedback; the effect answered here is not
    // what the drag reports.
    DWORD effect = 0;
    const HRESULT result = DoDragDrop(drag->dataObject, drag->dropSource, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
    gSourceWindow = nullptr;
    return DropResultToOSErr(result);
}

OSErr AddDragItemFlavor(DragReference drag, ItemReference item, FlavorType type, const void* data, int32_t size,
                        FlavorFlags flags)
{
    if (drag == nullptr)
        return badDragRefErr;
    XDragDataHandler handler(drag, item);
    return handler.AddFlavor(type, data, size, flags);
}

OSErr CountDragItems(DragReference drag, uint16_t* count)
{
    if (drag == nullptr)
        return badDragRefErr;
    *count = drag->dataObject != nullptr ? 1 : 0;
    return noErr;
}

OSErr GetDragItemReferenceNumber(DragReference drag, uint16_t, ItemReference* item)
{
    if (drag == nullptr)
        return badDragRefErr;
    *item = 1;
    return noErr;
}

// Over the window the drag began in the result is 2 | 4 = 6, over another window of this process 2
// | 1 = 3, and for a drag from another program, with gSourceWindow null, 1.
OSErr GetDragAttributes(DragReference drag, DragAttributes* attributes)
{
    if (drag == nullptr)
        return badDragRefErr;
    DragAttributes result = 0;
    if (IsLiveWindow(gSourceWindow))
        result |= kDragInsideSenderApplication;
    // The live check also keeps two null windows from counting as the same window.
    if (IsLiveWindow(drag->window) && drag->window == gSourceWindow)
        result |= kDragInsideSenderWindow;
    else
        result |= kDragHasLeftSenderWindow;
    *attributes = result;
    return noErr;
}

OSErr GetDragMouse(DragReference drag, Point* mouse, Point* pinnedMouse)
{
    if (drag == nullptr || !IsLiveWindow(drag->window))
        return badDragRefErr;
    if (mouse != nullptr)
        *mouse = drag->mouse;
    if (pinnedMouse != nullptr)
        *pinnedMouse = drag->mouse;
    return noErr;
}

DragActions GetDragDropAction(DragReference drag)
{
    return drag != nullptr ? drag->dropAction : kDragActionNothing;
}

OSErr SetDragDropAction(DragReference drag, DragActions action)
{
    if (drag == nullptr)
        return badDragRefErr;
    // With only copy allowed (1), a move (2) gives 2 & 1 = 0 and paramErr, and the earlier drop
    // action stays.
    if (action != kDragActionNothing && (action & drag->allowableActions) == 0)
        return paramErr;
    drag->dropAction = action;
    return noErr;
}

OSErr GetDragAllowableActions(DragReference drag, DragActions* actions)
{
    if (drag == nullptr)
        return badDragRefErr;
    *actions = drag->allowableActions;
    return noErr;
}

OSErr ChooseDragDropAction(DragReference drag, DragActions* action)
{
    *action = kDragActionNothing;
    DragActions allowed = 0;
    DragAttributes attributes = 0;
    OSErr error = GetDragAllowableActions(drag, &allowed);
    if (error == noErr)
        error = GetDragAttributes(drag, &attributes);
    if (error != noErr)
        return error;
    const bool copyAllowed = (allowed & kDragActionCopy) != 0;
    const bool moveAllowed = (allowed & kDragActionMove) != 0;
    // Keys are tested before the window, so they override it. With both actions allowed and no
    // key, the sender window gives move and other places copy. With copy alone allowed, Shift
    // falls through to the later tests.
    if (IsKeyDown(VK_SHIFT) && moveAllowed)
        *action = kDragActionMove;
    else if (IsKeyDown(VK_MENU) && copyAllowed)
        *action = kDragActionCopy;
    else if ((attributes & kDragInsideSenderWindow) == 0 && copyAllowed)
        *action = kDragActionCopy;
    else if (moveAllowed)
        *action = kDragActionMove;
    return noErr;
}

OSErr InstallTrackingHandler(DragTrackingHandler handler, HWND, void*)
{
    if (gTrackingHandler != nullptr && handler != nullptr)
        return duplicateHandlerErr;
    gTrackingHandler = handler;
    return noErr;
}

OSErr InstallReceiveHandler(DragReceiveHandler handler, HWND, void*)
{
    if (gReceiveHandler != nullptr && handler != nullptr)
        return duplicateHandlerErr;
    gReceiveHandler = handler;
    return noErr;
}

// Clears whatever handler is installed; the argument is not compared with it.
OSErr RemoveTrackingHandler(DragTrackingHandler, HWND)
{
    gTrackingHandler = nullptr;
    return noErr;
}

OSErr RemoveReceiveHandler(DragReceiveHandler, HWND)
{
    gReceiveHandler = nullptr;
    return noErr;
}

OSErr ShowDragHilite(DragReference, HRGN, Boolean)
{
    return noErr;
}

OSErr HideDragHilite(DragReference)
{
    return noErr;
}

OSErr GetDragItemBounds(DragReference, ItemReference, Rect*)
{
    return noErr;
}

OSErr SetDragItemBounds(DragReference, ItemReference, const Rect*)
{
    return noErr;
}

OSErr SetDragDrawingProc(DragReference, void*, void*)
{
    return noErr;
}

OSErr SetDragSendProc(DragReference, void*, void*)
{
    return noErr;
}

// The start point is not used, so even the smallest move ends the wait. The range stops below
// WM_MOUSEWHEEL (0x20A), so turning the wheel does not end it.
Boolean WaitMouseMoved(Point)
{
    MSG message;
    while (!PeekMessageA(&message, nullptr, WM_MOUSEFIRST, 0x209, PM_NOREMOVE))
        // Sleeps until mouse input arrives instead of spinning; the short limit keeps the poll
        // going should the wake-up be missed.
        MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_MOUSE, MWMO_INPUTAVAILABLE);
    return message.message == WM_MOUSEMOVE;
}

// The added reference is the one DisposeDrag releases. It is taken after the record exists, so a
// failed allocation leaves the object's count alone.
DragReference NewReceivingDrag(IDataObject* dataObject, Point mouse, HWND window)
{
    DragRecord* drag = NewRecord();
    if (drag == nullptr)
        return nullptr;
    if (dataObject != nullptr)
        dataObject->AddRef();
    drag->dataObject = dataObject;
    drag->mouse = mouse;
    drag->window = window;
    return drag;
}

// Effect bits and drag actions share their values (copy 1, move 2), so they are copied without
// translation. An incoming 3 with a handler that chooses copy goes back as 1; success on a fresh
// record without a choice gives 0, which refuses the drop. On failure *effect keeps the incoming
// value.
OSErr CallDragTrackingHandler(DragReference drag, int16_t message, DWORD* effect)
{
    if (effect != nullptr)
        drag->allowableActions = *effect;
    const OSErr result = gTrackingHandler != nullptr ? gTrackingHandler(message, drag->window, nullptr, drag) : OSErr(unimpErr);
    if (result == noErr && effect != nullptr)
        *effect = drag->dropAction;
    return result;
}

OSErr CallDragReceiveHandler(DragReference drag)
{
    return gReceiveHandler != nullptr ? gReceiveHandler(drag->window, nullptr, drag) : OSErr(unimpErr);
}

OSErr DropResultToOSErr(HRESULT result)
{
    // Both DRAGDROP codes are success values, so SUCCEEDED could not tell a drop from a cancel;
    // the exact codes are compared.
    switch (result) {
    case S_OK:
    case DRAGDROP_S_DROP:
        return noErr;
    case DRAGDROP_S_CANCEL:
        return userCanceledErr;
    case E_OUTOFMEMORY:
        return memFullErr;
    case DV_E_FORMATETC:
    case DV_E_LINDEX:
        return badDragFlavorErr;
    case STG_E_MEDIUMFULL:
        return cantGetFlavorErr;
    default:
        return badDragRefErr;
    }
}
