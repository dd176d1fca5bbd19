#include "port/XClipboardDataHandler.h"
#include "port/XDataObject.h"
#include "port/XOleManager.h"
#include "port/TryAllocate.h"

XClipboardDataHandler::XClipboardDataHandler(Boolean writing) : mWriting(writing)
{
    if (!EnsureOleInitialized())
        return;
    if (writing) {
        XDataObject* dataObject = TryNew<XDataObject>();
        if (dataObject != nullptr) {
            SetDataObject(dataObject);
            dataObject->Release();  // the handler holds the only reference
        }
    } else {
        IDataObject* clipboard = nullptr;
        if (SUCCEEDED(OleGetClipboard(&clipboard)) && clipboard != nullptr) {
            SetDataObject(clipboard);
            clipboard->Release();
        }
    }
}

XClipboardDataHandler::~XClipboardDataHandler()
{
    if (mWriting && OleIsInitialized() && mDataObject != nullptr) {
        IDataObject* dataObject = GetDataObject();
        OleSetClipboard(dataObject);  // takes a reference of its own
        dataObject->Release();
    }
}

OSErr XClipboardDataHandler::AddFlavor(OSType type, const void* data, int32_t size, uint32_t flags)
{
    // A writer without its data object while OLE runs could not allocate one.
    if (mWriting && mDataObject == nullptr && OleIsInitialized())
        return memFullErr;
    return XDataHandler::AddFlavor(type, data, size, flags);
}
