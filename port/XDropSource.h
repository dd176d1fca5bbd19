// The drop source of one drag: ends the drag on Escape or when the left button is up, and takes
// OLE's feedback as the drag's drop action.
#pragma once
#include "port/DragManager.h"
#include "port/XOleManager.h"

class XDropSource : public IDropSource, public XOleManager {
public:
    // The record is not counted: it owns the source.
    explicit XDropSource(DragReference drag);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override;

    virtual ~XDropSource() = default;

private:
    ULONG mRefCount = 1;
    DragReference mDrag;
};
