/*
 * Translates OLE's drop notifications for one window into drag handler calls and turns the
 * handler's error code into an HRESULT. DragEnter takes a counted reference to the data object,
 * because DragOver and DragLeave are not given one; DragLeave and Drop let it go whatever the
 * outcome. The last mouse point is kept in the same way. The notification methods catch exceptions
 * themselves, since none may cross into OLE.
 */
#include "port/XDropTarget.h"

namespace {

// Point holds v before h, so the order is swapped: x 300, y 200 becomes {200, 300}. Each value is
// narrowed to 16 bits.
Point ToPoint(POINTL point)
{
    return Point{int16_t(point.y), int16_t(point.x)};
}

// A temporary drag record for one notification, always disposed of before OLE gets its answer.
class ReceivingDrag {
public:
    ReceivingDrag(IDataObject* dataObject, Point mouse, HWND window)
        : mDrag(NewReceivingDrag(dataObject, mouse, window))
    {
    }
    ~ReceivingDrag() { DisposeDrag(mDrag); }
    // A copy would dispose of the same record twice.
    ReceivingDrag(const ReceivingDrag&) = delete;
    ReceivingDrag& operator=(const ReceivingDrag&) = delete;
    DragReference Get() const { return mDrag; }

private:
    DragReference mDrag;
};

}  // namespace

XDropTarget::XDropTarget(HWND window) : XOleManager(1), mWindow(window) {}

XDropTarget::~XDropTarget()
{
    // Covers a target destroyed between DragEnter and the end of the drag.
    ForgetDataObject();
}

HRESULT STDMETHODCALLTYPE XDropTarget::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (!OleIsInitialized())
        return OLE_E_NOTRUNNING;
    if (iid != IID_IUnknown && iid != IID_IDropTarget)
        return E_NOINTERFACE;
    *object = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE XDropTarget::AddRef()
{
    return ++mRefCount;
}

ULONG STDMETHODCALLTYPE XDropTarget::Release()
{
    if (mRefCount == 0)
        return 0;
    // The count is copied first, since the member is gone after the delete.
    const ULONG count = --mRefCount;
    if (count == 0)
        delete this;
    return count;
}

void XDropTarget::ForgetDataObject()
{
    if (mDataObject != nullptr)
        mDataObject->Release();
    mDataObject = nullptr;
}

OSErr XDropTarget::Track(IDataObject* dataObject, int16_t message, DWORD* effect)
{
    ReceivingDrag drag(dataObject, mMouse, mWindow);
    if (drag.Get() == nullptr)
        return memFullErr;
    return CallDragTrackingHandler(drag.Get(), message, effect);
}

HRESULT STDMETHODCALLTYPE XDropTarget::DragEnter(IDataObject* dataObject, DWORD, POINTL point, DWORD* effect)
{
    try {
        // Counted before the old one is released: if the same object enters again, its count must
        // not touch zero in between.
        if (dataObject != nullptr)
            dataObject->AddRef();
        ForgetDataObject();
        mDataObject = dataObject;
        mMouse = ToPoint(point);
        ReceivingDrag drag(mDataObject, mMouse, mWindow);
        if (drag.Get() == nullptr)
            return E_OUTOFMEMORY;
        // Both messages are offered what the source allows: an action chosen on entering the
        // handler must not narrow what the window may choose.
        DWORD offered = effect != nullptr ? *effect : 0;
        CallDragTrackingHandler(drag.Get(), kDragTrackingEnterHandler, effect != nullptr ? &offered : nullptr);
        return OSErrToHResult(CallDragTrackingHandler(drag.Get(), kDragTrackingEnterWindow, effect));
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT STDMETHODCALLTYPE XDropTarget::DragOver(DWORD, POINTL point, DWORD* effect)
{
    try {
        mMouse = ToPoint(point);
        return OSErrToHResult(Track(mDataObject, kDragTrackingInWindow, effect));
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT STDMETHODCALLTYPE XDropTarget::DragLeave()
{
    // This answer stands if a handler throws, as the catch block below leaves it alone.
    HRESULT answer = E_UNEXPECTED;
    try {
        // DragLeave brings no point, so the record gets the one from the last DragEnter or
        // DragOver.
        ReceivingDrag drag(mDataObject, mMouse, mWindow);
        if (drag.Get() == nullptr) {
            answer = E_OUTOFMEMORY;
        } else {
            CallDragTrackingHandler(drag.Get(), kDragTrackingLeaveWindow, nullptr);
            answer = OSErrToHResult(CallDragTrackingHandler(drag.Get(), kDragTrackingLeaveHandler, nullptr));
        }
    } catch (...) {
    }
    // The drag record ended with the try block, so it never outlives the reference released here.
    ForgetDataObject();
    return answer;
}

HRESULT STDMETHODCALLTYPE XDropTarget::Drop(IDataObject* dataObject, DWORD, POINTL point, DWORD* effect)
{
    HRESULT answer = E_UNEXPECTED;
    try {
        mMouse = ToPoint(point);
        // Uses the object passed with the drop, not the one held since DragEnter.
        ReceivingDrag drag(dataObject, mMouse, mWindow);
        if (drag.Get() == nullptr) {
            answer = E_OUTOFMEMORY;
        } else {
            // The drop is offered what the source allows, as every tracking message is: a receiver
            // that checks for an allowed action must not find none.
            if (effect != nullptr)
                drag.Get()->allowableActions = *effect;
            const OSErr result = CallDragReceiveHandler(drag.Get());
            answer = result == noErr ? DRAGDROP_S_DROP : OSErrToHResult(result);
        }
    } catch (...) {
    }
    ForgetDataObject();
    return answer;
}
