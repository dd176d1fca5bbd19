// The drop target registered for one window: each OLE notification becomes a call of the Drag
// Manager's installed tracking or receive handler through a short-lived drag record.
#pragma once
#include "port/DragManager.h"
#include "port/XOleManager.h"

class XDropTarget : public IDropTarget, public XOleManager {
public:
    explicit XDropTarget(HWND window);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // Tracking messages 1 and 2; the answer is the second's.
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* dataObject, DWORD keyState, POINTL point, DWORD* effect) override;
    // Tracking message 3.
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
    // Tracking messages 4 and 5.
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    // The receive handler, with the effect as the drag's allowable actions: 0 DRAGDROP_S_DROP;
    // -1857 DRAGDROP_S_CANCEL. The effect is not written.
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* dataObject, DWORD keyState, POINTL point, DWORD* effect) override;

    virtual ~XDropTarget();

    HWND GetWindow() const { return mWindow; }

private:
    OSErr Track(IDataObject* dataObject, int16_t message, DWORD* effect);
    void ForgetDataObject();

    ULONG mRefCount = 1;
    HWND mWindow;
    IDataObject* mDataObject = nullptr;  // counted, from DragEnter to DragLeave or Drop
    Point mMouse = {0, 0};
};
