// Drop areas: the framework's side of drag and drop. Every drop area names a native window,
// which is registered with OLE as a drop target; the Drag Manager's one tracking handler and one
// receive handler (installed by the first drop area) find the area under the mouse for each
// notification and call its operations:
//   entering an area that takes the drag:  EnterDropArea, then InsideDropArea on every move;
//   moving off it or out of the window:    LeaveDropArea;
//   the drop:                              LeaveDropArea, then DoDragReceive.
// An area takes a drag when the mouse is in it (PointInDropArea) and DragIsAcceptable says so;
// where areas overlap, the one made last is asked first. The handlers and the table of areas
// are framework statics, let go of at the end of every editor run (DisposeStatics).
#pragma once
#include "port/DragManager.h"
#include "port/MacTypes.h"
#include <windows.h>

class LDropArea {
public:
    explicit LDropArea(HWND window);
    virtual ~LDropArea();
    LDropArea(const LDropArea&) = delete;
    LDropArea& operator=(const LDropArea&) = delete;

    // True once OLE runs; the first call, and every call while it keeps failing, starts it.
    static Boolean DragAndDropIsPresent();

    // In screen coordinates; the base takes the window's client area.
    virtual Boolean PointInDropArea(Point globalPoint);
    // The drag allows copying or moving, has an item, and every item passes ItemIsAcceptable.
    virtual Boolean DragIsAcceptable(DragReference drag);
    // The base takes nothing.
    virtual Boolean ItemIsAcceptable(DragReference drag, ItemReference item);
    // The base focuses and highlights (neither draws on this platform).
    virtual void EnterDropArea(DragReference drag, Boolean dragHasLeftSender);
    virtual void LeaveDropArea(DragReference drag);
    virtual void InsideDropArea(DragReference drag) {}
    // The base hands every item to ReceiveDragItem.
    virtual void DoDragReceive(DragReference drag);
    virtual void ReceiveDragItem(DragReference drag, DragAttributes attributes, ItemReference item,
                                 Rect& itemBounds)
    {
    }
    virtual void FocusDropArea() {}
    virtual void HiliteDropArea(DragReference drag) {}
    virtual void UnhiliteDropArea(DragReference drag);

    HWND GetDropWindow() const { return mDragWindow; }
    bool IsRegistered() const { return mRegistered; }
    Boolean CanAcceptCurrentDrag() const { return mCanAcceptCurrentDrag; }
    Boolean IsHilited() const { return mIsHilited; }

    // The Drag Manager's handlers. A failure thrown by an area's operation is kept for the message
    // loop and the drag is refused.
    static OSErr HandleDragTracking(int16_t message, HWND window, void* refCon, DragReference drag);
    static OSErr HandleDragReceive(HWND window, void* refCon, DragReference drag);
    // The area of the window under the point that takes the drag; null when none does.
    static LDropArea* FindDropArea(HWND window, Point globalPoint, DragReference drag);
    static LDropArea* GetCurrentDropArea();

    // Removes the handlers, revokes what is still registered and empties the table, so that the
    // next run starts afresh.
    static void DisposeStatics();

protected:
    HWND mDragWindow;
    Boolean mCanAcceptCurrentDrag = false;
    Boolean mIsHilited = false;
    bool mRegistered = false;

private:
    void Register();
    static OSErr TrackMouse(HWND window, DragReference drag);
    static void LeaveCurrentDropArea(DragReference drag);
};
