/*
 * Lets OLE ask a running drag whether to go on, and counts its references from 1 until the last
 * release deletes it.
 */
#include "port/XDropSource.h"

XDropSource::XDropSource(DragReference drag) : XOleManager(1), mDrag(drag) {}

HRESULT STDMETHODCALLTYPE XDropSource::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (!OleIsInitialized())
        return OLE_E_NOTRUNNING;
    if (iid != IID_IUnknown && iid != IID_IDropSource)
        return E_NOINTERFACE;
    *object = static_cast<IDropSource*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE XDropSource::AddRef()
{
    return ++mRefCount;
}

ULONG STDMETHODCALLTYPE XDropSource::Release()
{
    // A release too many is ignored; the unsigned count would wrap otherwise.
    if (mRefCount == 0)
        return 0;
    const ULONG count = --mRefCount;
    if (count == 0)
        delete this;
    return count;
}

HRESULT STDMETHODCALLTYPE XDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState)
{
    // Escape is tested first, so it wins over a button let go at the same moment.
    if (escapePressed)
        return DRAGDROP_S_CANCEL;
    if ((keyState & MK_LBUTTON) == 0)
        return DRAGDROP_S_DROP;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE XDropSource::GiveFeedback(DWORD effect)
{
    // An effect the drag does not allow is left out without a word.
    SetDragDropAction(mDrag, effect);
    // OLE then shows its own cursor for the effect.
    return DRAGDROP_S_USEDEFAULTCURSORS;
}
