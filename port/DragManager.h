// The Drag Manager over OLE drag and drop. The source side builds a drag record with a drop
// source and a data object and runs DoDragDrop in TrackDrag; the target side is a drop target
// registered for a window (XDropTarget), which wraps each OLE notification in a short-lived drag
// record and calls the one installed tracking or receive handler. Everything runs on the editor's
// thread; the handlers and the source window are process-wide.
#pragma once
#include "port/EventRecord.h"
#include "port/MacTypes.h"
#include <ole2.h>

struct DragRecord {
    IDropSource* dropSource;     // owned; source side only
    IDataObject* dataObject;     // owned: the drag's own, or the incoming one on the target side
    IUnknown* extraInterface;    // never set; released when present
    Point mouse;                 // target side: the screen position OLE gave; source side 0, 0
    HWND window;                 // target side: the drop target's window; source side null
    uint32_t allowableActions;   // drop-effect bits
    uint32_t dropAction;         // 0 none, 1 copy, 2 move
};
typedef DragRecord* DragReference;
typedef uint32_t ItemReference;
typedef uint32_t DragAttributes;
typedef uint32_t DragActions;
typedef uint32_t FlavorType;
typedef uint32_t FlavorFlags;

enum : DragAttributes {
    kDragHasLeftSenderWindow = 1,
    kDragInsideSenderApplication = 2,
    kDragInsideSenderWindow = 4,
};
enum : DragActions { kDragActionNothing = 0, kDragActionCopy = 1, kDragActionMove = 2 };
enum : int16_t {
    kDragTrackingEnterHandler = 1,
    kDragTrackingEnterWindow = 2,
    kDragTrackingInWindow = 3,
    kDragTrackingLeaveWindow = 4,
    kDragTrackingLeaveHandler = 5,
};
enum : OSErr {
    badDragRefErr = -1850,
    badDragFlavorErr = -1852,
    cantGetFlavorErr = -1854,
    duplicateHandlerErr = -1855,
};

// Handlers get reference constant 0 and the window of the drop target.
typedef OSErr (*DragTrackingHandler)(int16_t message, HWND window, void* refCon, DragReference drag);
typedef OSErr (*DragReceiveHandler)(HWND window, void* refCon, DragReference drag);

// A source-side record with a new drop source and data object: 0, or -108 without memory.
OSErr NewDrag(DragReference* drag);
// Releases what the record holds and frees it; a null drag is ignored.
OSErr DisposeDrag(DragReference drag);
// Runs the drag from the window of the event (the press) until the drop or cancel: 0 dropped,
// -128 cancelled. The region is not drawn.
OSErr TrackDrag(DragReference drag, const EventRecord* event, HRGN region);
OSErr AddDragItemFlavor(DragReference drag, ItemReference item, FlavorType type, const void* data, int32_t size,
                        FlavorFlags flags);
// One item when the drag has a data object.
OSErr CountDragItems(DragReference drag, uint16_t* count);
OSErr GetDragItemReferenceNumber(DragReference drag, uint16_t index, ItemReference* item);
OSErr GetDragAttributes(DragReference drag, DragAttributes* attributes);
// The screen position of the drag; -1850 when the drag's window is gone.
OSErr GetDragMouse(DragReference drag, Point* mouse, Point* pinnedMouse);
DragActions GetDragDropAction(DragReference drag);
// 0 always goes; another action must share a bit with the allowable ones, else -50.
OSErr SetDragDropAction(DragReference drag, DragActions action);
OSErr GetDragAllowableActions(DragReference drag, DragActions* actions);
// Shift moves, Alt copies, a drag outside its sender window copies, else it moves, each only
// where allowed.
OSErr ChooseDragDropAction(DragReference drag, DragActions* action);

// One handler of each kind for the whole process; the window and reference constant are not kept.
// Installing over another: -1855; null clears.
OSErr InstallTrackingHandler(DragTrackingHandler handler, HWND window, void* refCon);
OSErr InstallReceiveHandler(DragReceiveHandler handler, HWND window, void* refCon);
OSErr RemoveTrackingHandler(DragTrackingHandler handler, HWND window);
OSErr RemoveReceiveHandler(DragReceiveHandler handler, HWND window);

// No outline or highlight is drawn; item bounds stay as they are.
OSErr ShowDragHilite(DragReference drag, HRGN region, Boolean inside);
OSErr HideDragHilite(DragReference drag);
OSErr GetDragItemBounds(DragReference drag, ItemReference item, Rect* bounds);
OSErr SetDragItemBounds(DragReference drag, ItemReference item, const Rect* bounds);
OSErr SetDragDrawingProc(DragReference drag, void* proc, void* refCon);
OSErr SetDragSendProc(DragReference drag, void* proc, void* refCon);

// Waits for the first mouse message and leaves it queued: true for a move, false for a button.
// Tells a drag from a click.
Boolean WaitMouseMoved(Point start);

// The drop target's side. A record around an incoming data object (one reference added), the
// screen position and the target's window; null without memory.
DragReference NewReceivingDrag(IDataObject* dataObject, Point mouse, HWND window);
// With an effect: the allowable actions are taken from it first, and a handler's success writes
// the drop action back to it. No handler: -4.
OSErr CallDragTrackingHandler(DragReference drag, int16_t message, DWORD* effect);
OSErr CallDragReceiveHandler(DragReference drag);
// S_OK and DRAGDROP_S_DROP 0, DRAGDROP_S_CANCEL -128, E_OUTOFMEMORY -108, DV_E_FORMATETC and
// DV_E_LINDEX -1852, STG_E_MEDIUMFULL -1854, anything else -1850.
OSErr DropResultToOSErr(HRESULT result);
